// The time base: its factors, its text and what it accepts as a rate.

#include "common/timebase.h"

#include <gtest/gtest.h>

using zuka::TimeBase;

TEST(TimeBase, ThirtyGivesExactlyTheFixedFactors) {
    const TimeBase tb;
    EXPECT_TRUE(tb.isDefault());
    // Bit for bit the constants the reports used before the rate could change.
    EXPECT_EQ(tb.timeFactor(0), 1000.0 / 30);
    // EXPECT_EQ allows no difference in the last bit, so a factor worked out by another order of
    // divisions could fail here.
    EXPECT_EQ(tb.timeFactor(1), 1.0 / 30);
    EXPECT_EQ(tb.timeFactor(2), 1.0 / 1800);
    EXPECT_EQ(tb.timeFactor(3), 1.0);
    EXPECT_EQ(tb.rateFactor(0), 0.03);
    EXPECT_EQ(tb.rateFactor(1), 30.0);
    EXPECT_EQ(tb.rateFactor(2), 1800.0);
    // Compared as float, so only that precision is asked of twice the rate.
    EXPECT_EQ(float(tb.sampleRate(2)), float(2 * 30));
}

TEST(TimeBase, FactorsFollowTheRate) {
    const TimeBase tb(25);
    EXPECT_EQ(tb.timeFactor(0), 40.0);
    EXPECT_EQ(tb.timeFactor(1), 0.04);
    // 60 times 25 is 1500. EXPECT_DOUBLE_EQ leaves room for a few units in the last place, unlike
    // the exact checks around it.
    EXPECT_DOUBLE_EQ(tb.timeFactor(2), 1.0 / 1500);
    EXPECT_EQ(tb.rateFactor(0), 0.025);
    EXPECT_EQ(tb.rateFactor(2), 1500.0);
    // 3596.4 frames at 59.94 a second last 60 seconds.
    EXPECT_DOUBLE_EQ(TimeBase(59.94).seconds(3596.4), 60.0);
    EXPECT_EQ(TimeBase(60).sampleRate(4), 240.0);
}

TEST(TimeBase, ParsesDecimalNumbersWithAPointOnly) {
    struct Case {
        const char* text;
        double fps; // 0: refused
    };
    // The upper limit lies between 999.999, which passes, and 1000, which does not. Blanks around
    // the number are fine; a sign, even a plus, or an exponent is refused.
    const Case cases[] = {{"25", 25},   {"29.97", 29.97}, {"59.94", 59.94},
                          {" 30 ", 30}, {"0.5", 0.5},     {"999.999", 999.999},
                          {"0", 0},     {"1000", 0},      {"-25", 0},
                          {"25,5", 0},  {"abc", 0},       {"", 0},
                          {"1e2", 0},   {"nan", 0},       {"2.5.1", 0},
                          {".", 0},     {"0.000", 0},     {"+25", 0}};
    for (const Case& c : cases) {
        QString problem;
        const auto tb = TimeBase::parse(QString::fromLatin1(c.text), &problem);
        if (c.fps == 0) {
            EXPECT_FALSE(tb) << c.text;
            // A refusal must also give its reason through the second argument.
            EXPECT_FALSE(problem.isEmpty()) << c.text;
        } else {
            // ASSERT, because the next line dereferences the result.
            ASSERT_TRUE(tb) << c.text << " " << problem.toStdString();
            EXPECT_EQ(tb->fps(), c.fps) << c.text;
        }
    }
}

TEST(TimeBase, TextReadsBackAsTheSameRate) {
    for (double r : {30.0, 25.0, 29.97, 59.94, 23.976, 0.5}) {
        const TimeBase tb(r);
        // The text must hold enough digits to give back the very same double, yet stay short:
        // 29.97, and 30 without a point.
        EXPECT_EQ(TimeBase::parse(tb.text())->fps(), r) << tb.text().toStdString();
    }
    EXPECT_EQ(TimeBase(29.97).text(), QStringLiteral("29.97"));
    EXPECT_EQ(TimeBase(30).text(), QStringLiteral("30"));
    // The constructor takes a bad rate quietly and uses the default, where parse would refuse it
    // with a reason.
    EXPECT_TRUE(TimeBase(5000).isDefault()); // out of range falls back to 30
}
