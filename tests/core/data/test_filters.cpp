// Conditioning stages and the summary of a selection, on signals whose right answer is known.

#include "data/filters.h"

#include "qtprint.h"
#include <random>

#include <gtest/gtest.h>

using namespace zuka;

namespace {

std::vector<float> ramp(size_t n, float step = 1.0f) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = float(i) * step;
    return v;
}

using Stage = void (*)(float*, size_t);

} // namespace

TEST(Filters, SmoothersKeepConstantsAndTheInsideOfRamps) {
    struct Case {
        const char* name;
        Stage stage;
        size_t half;
    };
    const Case cases[] = {{"Smooth", Smooth, 3}, {"Smooth2", Smooth2, 4}, {"Smooth3", Smooth3, 5}};
    for (const Case& c : cases) {
        for (size_t n : {1u, 2u, 5u, 30u}) {
            std::vector<float> v(n, 7.25f);
            c.stage(v.data(), n);
            EXPECT_EQ(v, std::vector<float>(n, 7.25f)) << c.name << " n " << n;
        }
        // A quadratic fit reproduces a straight line away from the padded ends.
        std::vector<float> r = ramp(40, 0.5f);
        c.stage(r.data(), r.size());
        for (size_t i = c.half; i + c.half < r.size(); ++i)
            EXPECT_FLOAT_EQ(r[i], float(i) * 0.5f) << c.name << " " << i;
        // At the ends the padding pulls the line towards the end value.
        EXPECT_GT(r[0], 0.0f) << c.name;
        EXPECT_LT(r[39], 19.5f) << c.name;
    }
    // One spike spreads out with the 7-point weights (-2, 3, 6, 7, 6, 3, -2) / 21.
    std::vector<float> spike(11, 0.0f);
    spike[5] = 21.0f;
    Smooth(spike.data(), spike.size());
    EXPECT_EQ(spike, (std::vector<float>{0, 0, -2, 3, 6, 7, 6, 3, -2, 0, 0}));
    spike.assign(13, 0.0f);
    spike[6] = 429.0f;
    Smooth3(spike.data(), spike.size());
    EXPECT_EQ(spike, (std::vector<float>{0, -36, 9, 44, 69, 84, 89, 84, 69, 44, 9, -36, 0}));
    spike.assign(11, 0.0f);
    spike[5] = 231.0f;
    Smooth2(spike.data(), spike.size());
    EXPECT_EQ(spike, (std::vector<float>{0, -21, 14, 39, 54, 59, 54, 39, 14, -21, 0}));
}

namespace {

// The five-point derivative of samples 2 .. n - 3 from their neighbours, the rest as they were.
std::vector<float> fivePointInside(std::vector<float> y, float rate) {
    const std::vector<float> x = y;
    for (size_t i = 2; i + 2 < x.size(); ++i)
        y[i] =
            float(((2.0 * x[i + 2] + double(x[i + 1]) - double(x[i - 1]) - 2.0 * x[i - 2]) / 10.0) *
                  double(rate));
    return y;
}

// `n` samples of noise between -100 and 100, the same for the same seed.
std::vector<float> noise(unsigned seed, size_t n) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-100, 100);
    std::vector<float> x(n);
    for (float& v : x)
        v = dist(rng);
    return x;
}

std::vector<float> squares(size_t n) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = float(i * i);
    return v;
}

} // namespace

TEST(Filters, DerivativesInUnitsPerSecondToTheChannelsEnds) {
    // At the ends the value of the nearest sample whose window lies inside the channel; a channel
    // too short for any such window takes the slope (or curvature) of the line (parabola) fitted
    // through all of it. A constant gives 0 and a line its slope everywhere.
    struct Case {
        const char* what;
        std::vector<float> in;
        bool twice;
        float rate;
        std::vector<float> out;
    };
    const Case cases[] = {
        {"ramp", ramp(10), false, 60, std::vector<float>(10, 60)},
        {"constant", std::vector<float>(6, 3), false, 90, std::vector<float>(6, 0)},
        {"x^2: ends hold the nearest whole window",
         squares(8),
         false,
         1,
         {4, 4, 4, 6, 8, 10, 10, 10}},
        {"four samples of a ramp", ramp(4), false, 60, std::vector<float>(4, 60)},
        {"two samples", {1, 4}, false, 2, {6, 6}},
        {"one sample", {5}, false, 60, {0}},
        {"no sample", {}, false, 60, {}},
        {"second, constant", std::vector<float>(12, 10), true, 30, std::vector<float>(12, 0)},
        {"second, ramp", ramp(12), true, 30, std::vector<float>(12, 0)},
        {"second, x^2", squares(12), true, 1, std::vector<float>(12, 2)},
        {"second, x^2 shorter than a window", squares(6), true, 2, std::vector<float>(6, 8)},
        {"second, two samples", {1, 4}, true, 2, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> v = c.in;
        if (c.twice)
            DoubleDerivative(v.data(), v.size(), c.rate);
        else
            Derivative(v.data(), v.size(), c.rate);
        ASSERT_EQ(v.size(), c.out.size());
        for (size_t i = 0; i < v.size(); ++i)
            EXPECT_NEAR(v[i], c.out[i], 1e-4) << i;
    }
}

TEST(Filters, DerivativesAwayFromTheEndsAreTheFivePointValues) {
    // Noise: every sample whose windows lie inside the channel is exactly the five-point value of
    // its neighbours, once or twice over.
    const std::vector<float> x = noise(11, 40);
    std::vector<float> d = x;
    Derivative(d.data(), d.size(), 120.0f);
    const std::vector<float> once = fivePointInside(x, 120.0f);
    for (size_t i = 2; i + 2 < x.size(); ++i)
        EXPECT_EQ(d[i], once[i]) << i;
    EXPECT_EQ(d[0], once[2]);
    EXPECT_EQ(d[1], once[2]);
    EXPECT_EQ(d[39], once[37]);

    std::vector<float> dd = x;
    DoubleDerivative(dd.data(), dd.size(), 120.0f);
    const std::vector<float> twice = fivePointInside(once, 120.0f);
    for (size_t i = 4; i + 4 < x.size(); ++i)
        EXPECT_EQ(dd[i], twice[i]) << i;
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(dd[i], twice[4]) << i;
        EXPECT_EQ(dd[39 - i], twice[35]) << i;
    }
}

TEST(Filters, ApplyFiltersRunsTheStagesInItsFixedOrder) {
    const std::vector<float> x = noise(3, 200);
    auto chain = [&](std::initializer_list<int> order) {
        std::vector<float> v = x;
        for (int s : order) {
            switch (s) {
            case 1:
                Smooth(v.data(), v.size());
                break;
            case 2:
                Smooth2(v.data(), v.size());
                break;
            case 3:
                Smooth3(v.data(), v.size());
                break;
            case 4:
                Derivative(v.data(), v.size(), 120.0f);
                break;
            case 5:
                DoubleDerivative(v.data(), v.size(), 120.0f);
                break;
            }
        }
        return v;
    };
    auto applied = [&](FilterFlags f) {
        std::vector<float> v = x;
        ApplyFilters(v.data(), v.size(), 120.0f, f);
        return v;
    };
    // Smooth and Smooth3 with Derivative: Smooth3(Derivative(Smooth(x))).
    FilterFlags f;
    f.Smooth = f.Smooth3 = f.Derivative = true;
    EXPECT_EQ(applied(f), chain({1, 4, 3}));
    FilterFlags all{true, true, true, true, true};
    EXPECT_EQ(applied(all), chain({1, 4, 5, 2, 3}));
    FilterFlags second;
    second.Smooth2 = second.DoubleDerivative = true;
    EXPECT_EQ(applied(second), chain({5, 2}));
    EXPECT_EQ(applied(FilterFlags{}), x);
}

TEST(Summary, StatisticsAndLabels) {
    const SummaryStats s = CalcSummary({1, 2, 3, 4}, 2);
    EXPECT_EQ(SummaryLabels(s, "N"),
              (std::array<QString, 6>{"Mean      =    2.500 N", "Std. Dev. =    1.291 N",
                                      "Max =    4.000 N", "Min =    1.000 N",
                                      "Duration =    0.067 Sec", "RMS =    2.739 N"}));
    // One value: mean and standard deviation are that value; one whole frame at ChInt 2.
    const SummaryStats one = CalcSummary({-5.5}, 2);
    EXPECT_EQ(one.Mean, -5.5);
    EXPECT_EQ(one.SD, -5.5);
    EXPECT_EQ(SummaryLabels(CalcSummary({3, 3}, 2), "N/sec", u',')[4], "Duration =    0,033 Sec");
    EXPECT_EQ(SummaryLabels(one, "V")[5], "RMS =    5.500 V");
    EXPECT_EQ(RMS({}), 0.0);
    EXPECT_DOUBLE_EQ(RMS({3, -4}), std::sqrt(12.5));
}
