/*
 * Checks how numbers become text and how text is read back as numbers, along with the rounding
 * helpers. Literal inputs go straight into the functions and the results are compared, so the
 * tests share no state and can run in any order. Bad text has to raise ConvertError, and its
 * message is compared word for word.
 */
#include "common/errors.h"
#include "common/numtext.h"

#include "qtprint.h"

#include <gtest/gtest.h>

using namespace zuka;

TEST(FormatFixed, RoundsTheWayReportsAlwaysHave) {
    struct Case {
        long double v;
        int decimals;
        const char* want;
    };
    // The rows without an L suffix are doubles widened to long double, so they keep the double's
    // error: 2.675 is stored a little below itself and gives 2.67, not 2.68.
    const Case cases[] = {
        {0.0625L, 3, "0.063"}, // half-way in binary: away from zero (printf gives 0.062)
        {-0.0625L, 3, "-0.063"},
        {1.5L, 3, "1.500"},
        {1.0005, 3, "1.000"}, // the double lies just below the half
        {2.675, 2, "2.67"},
        {999.9996L, 3, "1000.000"}, // the carry runs into a new digit
        {0.0L, 3, "0.000"},
        {-0.0004L, 3, "0.000"}, // rounds to zero: no minus
        {-0.0L, 1, "0.0"},
        {2.5L, 0, "3"},
        {0.5L, 0, "1"},
        {0.4L, 0, "0"},
        {123456789.125L, 2, "123456789.13"},
        {1e20L, 1, "100000000000000000000.0"},
        {0.000123456L, 5, "0.00012"},
        {37.5L, 3, "37.500"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixed(c.v, c.decimals), QString::fromLatin1(c.want)) << c.want;
}

// Eight digits is a minimum, so 123456789 keeps all nine, and a minus is not counted among them.
TEST(FrameText, EightDigitsAndASignBeforeTheVideo) {
    EXPECT_EQ(FrameText(42), u"00000042");
    EXPECT_EQ(FrameText(0), u"00000000");
    EXPECT_EQ(FrameText(123456789), u"123456789");
    EXPECT_EQ(FrameText(-37), u"-00000037"); // Qt's own padding gave "000000-37"
}

TEST(FormatFixed, UsesTheGivenSeparatorAndWidth) {
    EXPECT_EQ(FormatFixed(1.5, 3, u','), u"1,500");
    EXPECT_EQ(FormatFixedWidth(1.5, 8, 3, u','), u"   1,500");
    // The width is a minimum too: five characters stay whole in a width of 3.
    EXPECT_EQ(FormatFixedWidth(-12.25, 3, 1), u"-12.3");
}

TEST(StrToInt, AcceptsWhatThePlatformAcceptsAndNamesTheBadText) {
    EXPECT_EQ(StrToInt(u"12"), 12);
    EXPECT_EQ(StrToInt(u"  12"), 12);
    EXPECT_EQ(StrToInt(u"-5"), -5);
    EXPECT_EQ(StrToInt(u"+7"), 7);
    EXPECT_EQ(StrToInt(u"00000123"), 123);
    EXPECT_EQ(StrToInt(u"-2147483648"), INT32_MIN);
    EXPECT_EQ(StrToInt(u"2147483647"), INT32_MAX);
    // Leading blanks pass above but the trailing one in "12 " does not. 2147483648 is one past
    // INT32_MAX and must throw, not wrap round.
    for (const char16_t* bad : {u"12x", u"", u" ", u"12 ", u"-", u"2147483648", u"1.5", u"x1"}) {
        try {
            StrToInt(bad);
            ADD_FAILURE() << "accepted " << QString::fromUtf16(bad).toStdString();
        } catch (const ConvertError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(bad));
        }
    }
}

TEST(StrToFloat, ReadsWithTheGivenSeparatorOnly) {
    EXPECT_DOUBLE_EQ(StrToFloat(u"1.5", u'.'), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloat(u"1,5", u','), 1.5);
    // Unlike StrToInt, this takes a blank after the number.
    EXPECT_DOUBLE_EQ(StrToFloat(u" -2.25 ", u'.'), -2.25);
    EXPECT_DOUBLE_EQ(StrToFloat(u"1e3", u'.'), 1000.0);
    EXPECT_DOUBLE_EQ(StrToFloat(u"7", u','), 7.0);
    EXPECT_DOUBLE_EQ(StrToFloat(u".5", u'.'), 0.5);
    for (const char16_t* bad : {u"1.500", u"abc", u"", u"1,5,0", u"1e", u"--1"}) {
        try {
            StrToFloat(bad, u',');
            ADD_FAILURE() << "accepted " << QString::fromUtf16(bad).toStdString();
        } catch (const ConvertError& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("'%1' is not a valid floating point value").arg(bad));
        }
    }
}

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    // FormatFixed turns the same 2.5 into "3", so the two roundings cannot stand in for each
    // other.
    EXPECT_EQ(RoundHalfEven(2.5L), 2);
    EXPECT_EQ(RoundHalfEven(3.5L), 4);
    EXPECT_EQ(RoundHalfEven(-2.5L), -2);
    EXPECT_EQ(RoundHalfEven(2.5000001L), 3);
    EXPECT_EQ(RoundSignificant(1.0L / 3, 15), 0.333333333333333L);
    EXPECT_EQ(RoundSignificant(0, 15), 0);
}
