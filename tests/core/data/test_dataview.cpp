// The data window's model without a window: the screen's span, the panels' switches, the screen
// conditioned as the whole channel, the summary on and off the screen, the read-out, and a view
// that an export and a second reader leave alone.

#include "common/errors.h"
#include "data/bdfexport.h"
#include "data/biomechdata.h"
#include "data/dataview.h"

#include "bdffixture.h"
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zuka;
using bdftest::BdfFile;

namespace {

constexpr int kSets = 3000;

// Two channels at ChInt 4 from frame 100; channel 1 is a curve with noise, so every stage changes
// it and every sample differs from its neighbours.
struct CurveFile {
    QTemporaryDir dir;
    QString path;
    TBiomechData data;

    CurveFile() {
        BdfFile f;
        f.chInt = 4;
        f.startTC = 100;
        f.channels = {{"Flat", "N"}, {"Curve", "deg"}};
        for (int k = 0; k < kSets; ++k) {
            f.samples.push_back(7);
            f.samples.push_back(uint16_t(20000 + 9000 * std::sin(k / 40.0) + (k * 7919) % 301));
        }
        path = dir.filePath("curve.bdf");
        EXPECT_TRUE(f.write(path));
        data.Open(path);
    }
    // The whole channel conditioned at once.
    std::vector<float> whole(int ch, const FilterFlags& flags, TimeBase tb) {
        std::vector<float> v(std::size_t(data.ChannelSamples(ch)));
        data.ReadChannel(ch, 0, int64_t(v.size()), v.data());
        ApplyFilters(v.data(), v.size(), float(tb.sampleRate(data.ChInt)), flags);
        return v;
    }
};

ConditioningSwitches smoothed() {
    ConditioningSwitches s;
    s.smoothingShown = true;
    s.smooth = true;
    s.smooth3 = true;
    return s;
}

ConditioningSwitches derivative() {
    ConditioningSwitches s;
    s.filteringShown = true;
    s.smooth2 = true; // its panel hides: it does not act
    return s;
}

DataView& opened(DataView& v, int ch) {
    v.Opened();
    v.setChannel(ch);
    return v;
}

} // namespace

TEST(DataView, SpanFollowsTheTimeScaleAndTheTimeBase) {
    CurveFile x;
    DataView v(x.data);
    opened(v, 1);
    EXPECT_EQ(v.chInt(), 4);
    struct Case {
        int zoom;
        double fps;
        int samples;
    } cases[] = {{0, 30, 12},       {2, 30, 600}, {2, 25, 500},
                 {8, 29.97, 35964}, {-1, 30, 12}, {9, 30, 36000}};
    for (const Case& c : cases)
        EXPECT_EQ(v.samplesPerScreen(c.zoom, TimeBase(c.fps)), c.samples) << c.zoom << " " << c.fps;

    EXPECT_FALSE(v.shows(0)); // no screen yet
    EXPECT_FALSE(v.shows(DataView::kNotLoaded));
    v.placeAround(1000, 500);
    EXPECT_EQ(v.start(), 938);
    EXPECT_EQ(v.end(), 1062);
    EXPECT_TRUE(v.shows(938));
    EXPECT_TRUE(v.shows(1062));
    EXPECT_FALSE(v.shows(1063));
    EXPECT_EQ(v.indexOf(1000, 3), 4 * 62 + 3);
    v.unplace();
    EXPECT_FALSE(v.shows(1000));

    // Without a data file: 2 sample sets per frame and a flat screen.
    TBiomechData none;
    DataView n(none);
    n.Opened();
    EXPECT_EQ(n.chInt(), 2);
    n.placeAround(10, 60);
    n.load(60, TimeBase(30));
    EXPECT_EQ(n.valueAt(10, 1), 0.0f);
    EXPECT_EQ(n.ampScale(60), 10);
}

TEST(DataView, ScreenIsTheWholeChannelConditionedWhereverItLies) {
    CurveFile x;
    const TimeBase tb(25.0);
    DataView v(x.data);
    opened(v, 1);
    const std::vector<float> raw = x.whole(1, {}, tb);
    const int count = v.samplesPerScreen(1, tb); // 100 samples
    struct Case {
        const char* name;
        ConditioningSwitches switches;
        FilterFlags acting;
    } cases[] = {
        {"none", {}, {}},
        {"smoothing", smoothed(), {true, false, true, false, false}},
        {"derivative", derivative(), {false, false, false, true, false}},
        {"smoothing hidden",
         [] {
             ConditioningSwitches s = smoothed();
             s.smoothingShown = false;
             return s;
         }(),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v.setSwitches(c.switches);
        EXPECT_EQ(v.switches().flags(), c.acting);
        const std::vector<float> ref = x.whole(1, c.acting, tb);
        // At the data's first frame, inside, and across the end of the data.
        for (int frame : {100, 112, 400, 849}) {
            v.placeAround(frame, count);
            v.load(count, tb);
            EXPECT_EQ(v.filters(), c.acting);
            for (int i = 0; i < count; ++i) {
                const int64_t k = int64_t(v.start() - 100) * 4 + i;
                const bool in = k >= 0 && k < kSets;
                const float shown = c.switches.conditioned() ? (in ? ref[std::size_t(k)] : 0.0f)
                                                             : (in ? raw[std::size_t(k)] : 0.0f);
                ASSERT_EQ(v.value(i), shown) << "frame " << frame << " sample " << i;
                ASSERT_EQ(v.rawValue(i), in ? raw[std::size_t(k)] : 0.0f);
            }
        }
    }
    // The unit follows the derivatives of a shown Filters panel only.
    ConditioningSwitches s = derivative();
    s.doubleDerivative = true;
    s.derivative = false;
    EXPECT_TRUE(s.unitFlags().DoubleDerivative);
    s.filteringShown = false;
    EXPECT_FALSE(s.unitFlags().any());
    EXPECT_FALSE(smoothed().unitFlags().any());
    EXPECT_TRUE([] {
        ConditioningSwitches o = smoothed();
        o.originalWave = true;
        return o.showsOriginal();
    }());
}

// A flat channel does not change: its derivatives are 0 on the screen and in the summary, at the
// data's first and last samples as everywhere.
TEST(DataView, AFlatChannelsDerivativesAreZeroToItsEnds) {
    CurveFile x;
    const TimeBase tb(30.0);
    DataView v(x.data);
    opened(v, 0);
    const int count = v.samplesPerScreen(1, tb); // 120 samples, 30 frames
    for (bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "double derivative" : "derivative");
        ConditioningSwitches s = derivative();
        s.derivative = !twice;
        s.doubleDerivative = twice;
        v.setSwitches(s);
        // The data run from frame 100 to 849.
        for (int frame : {100, 849}) {
            v.placeAround(frame, count);
            v.load(count, tb);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(v.value(i), 0.0f) << "frame " << frame << " sample " << i;
            const SummaryStats first = v.summary(100, 0, 101, 3, count, tb);
            const SummaryStats last = v.summary(848, 0, 849, 3, count, tb);
            for (const SummaryStats& got : {first, last}) {
                EXPECT_EQ(got.N, 8u);
                EXPECT_EQ(got.Max, 0.0);
                EXPECT_EQ(got.Min, 0.0);
            }
        }
    }
}

TEST(DataView, SummaryIsTheSameOnAndOffTheScreenAndInEitherOrder) {
    CurveFile x;
    const TimeBase tb(30.0);
    DataView v(x.data);
    opened(v, 1);
    const int count = v.samplesPerScreen(2, tb); // 600 samples, 150 frames
    for (const ConditioningSwitches& s : {ConditioningSwitches{}, smoothed(), derivative()}) {
        v.setSwitches(s);
        const std::vector<float> ref = x.whole(1, s.flags(), tb);
        // Frames 300.1 to 320.2: samples 801 to 882.
        std::vector<double> want(ref.begin() + 801, ref.begin() + 883);
        const SummaryStats expected = CalcSummary(want, 4, tb);

        v.placeAround(310, count); // the range lies on the screen
        v.load(count, tb);
        const SummaryStats on = v.summary(300, 1, 320, 2, count, tb);
        const SummaryStats reversed = v.summary(320, 2, 300, 1, count, tb);
        v.placeAround(700, count); // ... and far off it: read from the file
        v.load(count, tb);
        const SummaryStats off = v.summary(300, 1, 320, 2, count, tb);
        for (const SummaryStats& got : {on, reversed, off}) {
            EXPECT_EQ(got.N, 82u);
            EXPECT_EQ(got.Mean, expected.Mean);
            EXPECT_EQ(got.SD, expected.SD);
            EXPECT_EQ(got.Max, expected.Max);
            EXPECT_EQ(got.Min, expected.Min);
            EXPECT_EQ(got.Rms, expected.Rms);
            EXPECT_DOUBLE_EQ(got.Duration, 82 / 120.0);
        }
    }
    // A range of more than 100,000,000 samples is refused with a message.
    try {
        v.summary(0, 0, 30'000'000, 0, count, tb);
        ADD_FAILURE() << "a summary of 120,000,000 samples was computed";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "The selection is too long for a summary.");
    }
}

TEST(DataView, ReadOutStaysAfterAnExportAndAnotherReader) {
    CurveFile x;
    const TimeBase tb(30.0);
    DataView v(x.data);
    opened(v, 1);
    v.setSwitches(smoothed());
    const int count = v.samplesPerScreen(1, tb);
    v.placeAround(200, count);
    v.load(count, tb);
    const std::vector<float> ref = x.whole(1, smoothed().flags(), tb);
    const float shown = ref[(200 - 100) * 4 + 2];
    EXPECT_EQ(v.valueAt(200, 2), shown);

    // An export over other frames of another channel, and a second view reading elsewhere.
    const QString out = x.dir.filePath("all.btf");
    CreateNonSegmentFile(out, x.data, 0, std::nullopt,
                         NonSegmentHeader("curve.bdf", "Flat", "N", false, -1, -1), {}, u'.', {},
                         tb);
    DataView other(x.data);
    other.Opened();
    int64_t cnt = 0;
    other.ReadData2(500, 700, 0, cnt);
    EXPECT_GT(cnt, 0);
    EXPECT_EQ(v.valueAt(200, 2), shown);
    EXPECT_EQ(v.value(3), ref[std::size_t((v.start() - 100) * 4 + 3)]);

    // Progress goes to the view's callback: loading a new place reports, the data reader none.
    std::vector<int> calls;
    v.BDCallBack = [&](int p, const QString&) { calls.push_back(p); };
    v.placeAround(600, count);
    v.load(count, tb);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), 0);
    EXPECT_EQ(calls.back(), -1);
}

TEST(DataView, OpeningAnotherFileKeepsAChannelItHasAndDropsTheScreen) {
    CurveFile x;
    DataView v(x.data);
    opened(v, 1);
    v.placeAround(200, 40);
    v.load(40, TimeBase(30));
    EXPECT_NE(v.BDFReadCnt, 0);
    v.Opened(); // the same two channels
    EXPECT_EQ(v.channel(), 1);
    EXPECT_EQ(v.BDFReadCnt, 0);
    EXPECT_FALSE(v.shows(200));

    QTemporaryDir dir;
    const QString one = dir.filePath("one.bdf");
    ASSERT_TRUE(BdfFile{}.counting(10).write(one));
    x.data.Open(one);
    v.Opened();
    EXPECT_EQ(v.channel(), 0);
    EXPECT_EQ(v.chInt(), 2);
}
