// Slope and intercept as the scaling dialog shows them: the fewest digits that read back as the
// very 6-byte real the file holds, in the user's decimal separator.

#include "common/numtext.h"
#include "data/biomechdata.h"

#include <gtest/gtest.h>

using namespace zuka;

TEST(Real48Text, FewestDigitsThatReadBackExactly) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{0.0078125, "0.0078125"},
                          {0.1, "0.1"},
                          {-1234.5678, "-1234.5678"},
                          {0.0012, "0.0012"},
                          {1, "1"},
                          {0, "0"},
                          {2.5e-5, "0.000025"},
                          {123456789.0, "123456789"}};
    for (const Case& c : cases) {
        const Real48 r = DoubleToReal48(c.value);
        EXPECT_EQ(Real48Text(r), QString::fromLatin1(c.text)) << c.value;
        QString comma = QString::fromLatin1(c.text);
        comma.replace(u'.', u',');
        EXPECT_EQ(Real48Text(r, u','), comma) << c.value;
        EXPECT_EQ(DoubleToReal48(StrToFloat(Real48Text(r, u','), u',')), r) << c.value;
    }
    // A value with no short decimal form shows every digit it needs, and no more.
    for (double v : {1.0 / 3.0, 2.0 / 7.0, 1e30 / 3.0, 3.14159265358979}) {
        const Real48 r = DoubleToReal48(v);
        const QString t = Real48Text(r);
        EXPECT_EQ(DoubleToReal48(StrToFloat(t, u'.')), r) << t.toStdString();
        EXPECT_FALSE(t.contains(u'e')) << t.toStdString();
    }
    EXPECT_EQ(FormatExact(-0.0), QStringLiteral("0"));
    EXPECT_EQ(FormatExact(0.1, u','), QStringLiteral("0,1"));
}
