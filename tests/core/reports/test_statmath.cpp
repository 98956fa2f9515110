#include "reports/statmath.h"

#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <gtest/gtest.h>

using namespace zuka;

// Every row of the 95 % column lies within five parts in a million of the exact quantile, and
// the rows the program has always printed from hold exactly those values.
TEST(StatMath, TColumnAgainstTheExactQuantile) {
    for (int r = 1; r <= 120; ++r) {
        const double exact = boost::math::quantile(boost::math::students_t(r), 0.975);
        EXPECT_NEAR(StudentT(r, 4) / exact, 1.0, 5e-6) << "row " << r;
    }
    const std::pair<int, double> held[] = {{1, 12.7061503},   {2, 4.302655725},  {3, 3.182449291},
                                           {5, 2.570577635},  {10, 2.228139238}, {30, 2.042270353},
                                           {60, 2.000297172}, {120, 1.979929038}};
    for (const auto& [row, value] : held)
        EXPECT_EQ(StudentT(row, 4), value) << row;
    EXPECT_EQ(StudentT(150, 4), StudentT(120, 4));
    EXPECT_NEAR(StudentT(10, 1), 4.586894, 1e-5); // 0.0005 upper tail
    EXPECT_NEAR(StudentT(10, 9), 0.699812, 1e-5); // 0.25 upper tail
}

TEST(StatMath, TheReportsCheckValues) {
    struct Case {
        int n;
        float mean, sd;
        float low, high, pctError;
        int required; // at 5 %
    };
    const Case cases[] = {
        {10, 2.0f, 0.5f, 1.6477003f, 2.3522997f, 17.615f, 124},
        {1, 10.0f, 10.0f, -117.0615f, 137.06151f, 1270.615f, 64579},
        {150, 1.0f, 0.2f, 0.96766788f, 1.0323321f, 3.2332f, 63},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(CILow(c.n, c.mean, c.sd), c.low) << c.n;
        EXPECT_FLOAT_EQ(CIHigh(c.n, c.mean, c.sd), c.high) << c.n;
        EXPECT_NEAR(PercentError(c.n, c.mean, c.sd) * 100, c.pctError, 5e-4) << c.n;
        EXPECT_EQ(RequiredN(c.n, c.mean, c.sd, 0.05f), c.required) << c.n;
    }
}

TEST(StatMath, ZeroCountsMeansAndErrorFractions) {
    EXPECT_EQ(CILow(0, 0, 0), 0);
    EXPECT_EQ(CIHigh(0, 0, 0), 0);
    EXPECT_EQ(PercentError(0, 0, 0), 0);
    EXPECT_EQ(RequiredN(0, 0, 0, 0.05f), 0);
    // A zero mean: limits around zero, no error fraction, nothing required.
    const float half = static_cast<float>(StudentT(4, 4) * 2 / 2);
    EXPECT_FLOAT_EQ(CIHigh(4, 0, 2), half);
    EXPECT_FLOAT_EQ(CILow(4, 0, 2), -half);
    EXPECT_EQ(PercentError(4, 0, 2), 0);
    EXPECT_EQ(RequiredN(4, 0, 2, 0.05f), 0);
    // No error percentage chosen: nothing is required, and nothing crashes.
    EXPECT_EQ(RequiredN(10, 2, 0.5f, 0), 0);
    // A requirement past 32 bits reads as the largest count.
    EXPECT_EQ(RequiredN(2, 1e-6f, 100, 0.01f), 2147483647);
}
