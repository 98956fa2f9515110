// Channel statistics per element, against a computation written out here on known values.

#include "common/errors.h"
#include "data/elementstats.h"
#include "reports/resulttext.h"

#include "core/taskdoc/docfixtures.h"
#include "qtprint.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// R's type 7 in its own words: 1-based j = floor(1 + (n - 1) p), g the fraction.
double rType7(std::vector<double> x, double p) {
    std::sort(x.begin(), x.end());
    const double pos = 1 + (x.size() - 1) * p;
    const size_t j = static_cast<size_t>(std::floor(pos));
    const double g = pos - j;
    return j >= x.size() ? x.back() : (1 - g) * x[j - 1] + g * x[j];
}

// Reach at frame 0, Grasp at 5, Reach at 10, Null at 12.
void ramp(TBKEvent& doc) {
    fillRecord(doc, 2, {{0, 0}, {5, 1}, {10, 0}, {12, 99}});
    doc.WriteEventInfo(0, 0, element(QStringLiteral("Reach")));
    doc.WriteEventInfo(0, 1, element(QStringLiteral("Grasp")));
}

// The channel's value is its sample number.
SampleReader counting() {
    return [](int64_t first, int64_t count, float* out) {
        for (int64_t i = 0; i < count; ++i)
            out[i] = float(first + i);
    };
}

} // namespace

TEST(ElementStats, PercentilesAreType7) {
    const std::vector<float> v = {1, 2, 3, 4, 10};
    for (double p : {0.0, 0.1, 0.25, 0.5, 0.9, 1.0})
        EXPECT_NEAR(Percentile7(v, p), rType7({1, 2, 3, 4, 10}, p), 1e-12) << p;
    EXPECT_DOUBLE_EQ(Percentile7({7}, 0.9), 7);
    EXPECT_DOUBLE_EQ(Percentile7({}, 0.5), 0);
}

TEST(ElementStats, EachElementOverItsFramesUpToTheNextBreakpoint) {
    TBKEvent doc;
    ramp(doc);
    // Two samples a frame from frame 0: Reach holds samples 0-9 and 20-23, Grasp 10-19.
    const ElementStatsResult r = ElementStats(doc, 0, {0, 2, 100}, counting(), TimeBase(25));
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.framesOutside, 0);
    std::vector<double> reach;
    for (int k = 0; k < 10; ++k)
        reach.push_back(k);
    for (int k = 20; k < 24; ++k)
        reach.push_back(k);
    const ElementStatsRow& a = r.rows[0];
    EXPECT_EQ(a.element, u"Reach");
    EXPECT_EQ(a.occurrences, 2);
    EXPECT_EQ(a.samples, 14);
    EXPECT_DOUBLE_EQ(a.seconds, 14 / 50.0);
    double sum = 0, sq = 0;
    for (double x : reach) {
        sum += x;
        sq += x * x;
    }
    const double mean = sum / 14;
    double dev = 0;
    for (double x : reach)
        dev += (x - mean) * (x - mean);
    EXPECT_NEAR(a.mean, mean, 1e-12);
    EXPECT_NEAR(a.sd, std::sqrt(dev / 13), 1e-12);
    EXPECT_NEAR(a.rms, std::sqrt(sq / 14), 1e-12);
    EXPECT_EQ(a.min, 0);
    EXPECT_EQ(a.max, 23);
    EXPECT_NEAR(a.p10, rType7(reach, 0.1), 1e-12);
    EXPECT_NEAR(a.p50, rType7(reach, 0.5), 1e-12);
    EXPECT_NEAR(a.p90, rType7(reach, 0.9), 1e-12);
    EXPECT_EQ(r.rows[1].element, u"Grasp");
    EXPECT_EQ(r.rows[1].samples, 10);
    EXPECT_DOUBLE_EQ(r.rows[1].mean, 14.5);

    const QByteArray text = TabSeparatedText(ElementStatsTable(r, {}, u'.'));
    EXPECT_TRUE(text.startsWith("element\toccurrences\tsamples\tseconds\tmean\tsd\trms\tmin\tmax\t"
                                "p10\tp50\tp90\r\nReach\t2\t14\t0.280\t"))
        << text.constData();
}

TEST(ElementStats, OnlyTheSamplesInsideTheDataCount) {
    TBKEvent doc;
    ramp(doc);
    // Data from frame 3 to frame 7 (10 samples): Reach keeps frames 3-4, Grasp frames 5-7.
    ElementStatsResult r = ElementStats(doc, 0, {3, 2, 10}, counting(), TimeBase());
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0].occurrences, 1);
    EXPECT_EQ(r.rows[0].samples, 4);
    EXPECT_EQ(r.rows[0].max, 3); // samples 0-3 of the file
    EXPECT_EQ(r.rows[1].samples, 6);
    EXPECT_EQ(r.framesOutside, 12 - 5);

    // A data file beside the record, or a record that spans nothing, is refused.
    EXPECT_THROW(ElementStats(doc, 0, {12, 2, 100}, counting(), TimeBase()), Error);
    EXPECT_THROW(ElementStats(doc, 0, {-200, 2, 100}, counting(), TimeBase()), Error);
    TBKEvent one;
    fillRecord(one, 1, {{4, 0}});
    EXPECT_THROW(ElementStats(one, 0, {0, 2, 100}, counting(), TimeBase()), Error);
    try {
        ElementStats(doc, 0, {100, 2, 50}, counting(), TimeBase());
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains("does not cover record 0")) << e.message().toStdString();
    }
}
