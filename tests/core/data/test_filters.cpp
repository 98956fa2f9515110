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

TEST(Filters, DerivativesInUnitsPerSecond) {
    // A ramp of 1 per sample at ChInt 2 (60 samples per second): 60 per second inside, the two
    // samples at each end keep their input.
    std::vector<float> r = ramp(10);
    Derivative(r.data(), r.size(), 60.0f);
    EXPECT_EQ(r, (std::vector<float>{0, 1, 60, 60, 60, 60, 60, 60, 8, 9}));

    std::vector<float> c(6, 3.0f);
    Derivative(c.data(), c.size(), 90.0f);
    EXPECT_EQ(c, (std::vector<float>{3, 3, 0, 0, 3, 3}));

    for (size_t n : {0u, 1u, 4u}) {
        std::vector<float> s = ramp(n);
        Derivative(s.data(), n, 60.0f);
        EXPECT_EQ(s, ramp(n)) << n;
    }
    // Twice over x^2 at 1 sample per second: 2 inside, mixed values next to the ends.
    std::vector<float> q(12);
    for (size_t i = 0; i < q.size(); ++i)
        q[i] = float(i * i);
    DoubleDerivative(q.data(), q.size(), 1.0f);
    for (size_t i = 4; i + 4 < q.size(); ++i)
        EXPECT_FLOAT_EQ(q[i], 2.0f) << i;
    EXPECT_EQ(q[0], 0.0f);
    EXPECT_EQ(q[1], 1.0f);
    EXPECT_EQ(q[11], 121.0f);
    EXPECT_FLOAT_EQ(q[2], (2 * 8.0f + 6.0f - 1.0f - 2 * 0.0f) / 10); // its input: 4, 6, 8
}

TEST(Filters, ApplyFiltersRunsTheStagesInItsFixedOrder) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(-100, 100);
    std::vector<float> x(200);
    for (float& v : x)
        v = dist(rng);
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
