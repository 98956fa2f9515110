// Reports and data exports at other video rates than 30 pictures a second, through the real
// zukatool: every report kind and unit at 25, 29.97, 59.94 and 30, checked against values worked
// out here from the factors (milliseconds 1000/R, seconds 1/R, minutes 1/(60 R); rates per
// millisecond R/1000, per second R, per minute 60 R).

#include "common/textfile.h"

#include "toolrun.h"
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include <gtest/gtest.h>

namespace {

using zuka::test::RunZukatool;
using zuka::test::ToolRun;

// Breakpoints 0 Reach, 37 Move, 100 Reach, 151 Move, 220 Reach, 300 Null.
const QByteArray kDoc =
    "Motion Analysis File 3\r\n1\r\nLeft|N\r\n2\r\nReach\t255\t65\t2.500\tkg\r\n"
    "Move\t1\t66\t0.000\tkg\r\n6\r\n00000000  0\r\n00000037  1\r\n"
    "00000100  0\r\n00000151  1\r\n00000220  0\r\n00000300 99\r\n";

// Splits the tool's output into rows of tab-separated cells. A blank line that still has its CR
// counts as a row with one empty cell, so it takes part in the row numbers the tests use.
QList<QList<QByteArray>> cells(const QByteArray& out) {
    QList<QList<QByteArray>> rows;
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty()) continue;
        rows << QByteArray(line).chopped(1).split('\t'); // without the CR
    }
    return rows;
}

// "%12.3f"
QByteArray fixed3(long double v) {
    char buf[64];
    // Right-aligned in 12 characters, so 1480 becomes four spaces and "1480.000". The comparisons
    // include that padding.
    std::snprintf(buf, sizeof buf, "%12.3Lf", v);
    return buf;
}

// Length of one frame in the unit at the same index in kTimeUnits; index 3, Frames, leaves counts
// as they are. At 25 pictures a second 37 frames are 37 * 40 = 1480 milliseconds.
double timeFactor(double R, int unit) {
    switch (unit) {
    case 0:
        return 1000.0 / R;
    case 1:
        return 1.0 / R;
    case 2:
        return 1.0 / (60.0 * R);
    default:
        return 1.0;
    }
}

// Turns a rate per frame into one per unit, indexed as kRateUnits. At 30 the factors are 0.03, 30
// and 1800.
double rateFactor(double R, int unit) {
    return unit == 0 ? R / 1000.0 : unit == 1 ? R : 60.0 * R;
}

// Kept as text so that the tool's --fps argument and the expected factors come from the same
// digits.
const char* const kRates[] = {"25", "29.97", "59.94", "30"};
const char* const kTimeUnits[] = {"milliseconds", "seconds", "minutes", "Frames"};
const char* const kRateUnits[] = {"events/milliseconds", "events/seconds", "events/minutes"};

// Each test gets its own temporary folder with kDoc written into it as trial.mdf3; report() runs
// the tool on that file.
class TimeBaseReports : public ::testing::Test {
protected:
    void SetUp() override {
        doc = dir.filePath("trial.mdf3");
        QFile f(doc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(kDoc), kDoc.size());
    }
    ToolRun report(const char* kind, const char* unit, const char* fps,
                   const QStringList& more = {}) {
        QStringList a{"report", kind, doc, "--unit", unit};
        // A null fps leaves the option out, which is how a test gets the tool's default rate.
        if (fps) a << "--fps" << fps;
        return RunZukatool(a + more);
    }
    QTemporaryDir dir;
    QString doc;
};

} // namespace

// Column 1 is Reach and column 2 Move. A duration runs to the next breakpoint, so Reach lasts 37,
// 51 and 80 frames (0-37, 100-151, 220-300) and Move 63 and 69; the Null at 300 ends the last
// Reach.
TEST_F(TimeBaseReports, TimeStudyEveryUnitAndRate) {
    for (const char* fps : kRates) {
        const double R = QByteArray(fps).toDouble();
        for (int u = 0; u < 4; ++u) {
            SCOPED_TRACE(std::string(fps) + " " + kTimeUnits[u]);
            const ToolRun r = report("time-study", kTimeUnits[u], fps, {"--detail"});
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
            const auto t = cells(r.out);
            // The report holds the factor as a 32-bit float.
            const float f = float(timeFactor(R, u));
            // The product is worked out in long double, so the 32-bit factor is the only coarse
            // rounding before the text is made.
            auto d = [&](long double frames) { return fixed3(frames * f); };
            EXPECT_EQ(t[1][1], d(37));
            EXPECT_EQ(t[1][2], d(63));
            EXPECT_EQ(t[2][1], d(51));
            EXPECT_EQ(t[2][2], d(69));
            EXPECT_EQ(t[3][1], d(80));
            EXPECT_EQ(t[5][1], d(56));   // mean of 37, 51, 80
            EXPECT_EQ(t[5][2], d(66));   // mean of 63, 69
            EXPECT_EQ(t[12][1], d(168)); // total time
            EXPECT_EQ(t[12][2], d(132));
            // 168 of 300 frames is 56.000 percent in every unit.
            EXPECT_EQ(t[13][1], fixed3(168.0L / 300 * 100)); // shares do not depend on the rate
        }
    }
}

// A frequency is the inverse of the gap between two starts of the same event. At 30 pictures a
// second, in events per minute, Move gives 1800 / 114 = 15.789 and Reach 1800 / 120 = 15.000.
TEST_F(TimeBaseReports, FrequencyEveryUnitAndRate) {
    for (const char* fps : kRates) {
        const double R = QByteArray(fps).toDouble();
        for (int u = 0; u < 3; ++u) {
            SCOPED_TRACE(std::string(fps) + " " + kRateUnits[u]);
            const ToolRun r = report("frequency", kRateUnits[u], fps, {"--detail"});
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
            const auto t = cells(r.out);
            const double k = rateFactor(R, u);
            EXPECT_EQ(t[1][2], fixed3(1.0L / 114 * k)); // Move: starts 37 and 151
            EXPECT_EQ(t[2][1], fixed3(1.0L / 120 * k)); // Reach: 100 and 220 (0 does not count)
            // Each event has one counted gap, so its mean equals its single rate.
            EXPECT_EQ(t[4][1], fixed3(1.0L / 120 * k)); // the means of single rates
            EXPECT_EQ(t[4][2], fixed3(1.0L / 114 * k));
        }
    }
}

// Checks the two listings against the breakpoint frames themselves. At 25 in milliseconds, the
// breakpoint at 37 reads 1480.000 and the span from 37 to 100 reads 63 * 40 = 2520.000.
TEST_F(TimeBaseReports, ListingsEveryUnitAndRate) {
    const int tcs[] = {0, 37, 100, 151, 220, 300};
    for (const char* fps : kRates) {
        const double R = QByteArray(fps).toDouble();
        for (int u = 0; u < 4; ++u) {
            SCOPED_TRACE(std::string(fps) + " " + kTimeUnits[u]);
            const double f = timeFactor(R, u);
            ToolRun r = report("breakpoint", kTimeUnits[u], fps);
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
            auto t = cells(r.out);
            // One row ahead of the six breakpoints; the duration listing has one fewer, as six
            // breakpoints bound five spans.
            ASSERT_EQ(t.size(), 7);
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(t[i + 1][1], fixed3(static_cast<long double>(tcs[i]) * f));
            r = report("duration", kTimeUnits[u], fps);
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
            t = cells(r.out);
            ASSERT_EQ(t.size(), 6);
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(t[i + 1][3], fixed3(static_cast<long double>(tcs[i + 1] - tcs[i]) * f));
        }
    }
}

TEST_F(TimeBaseReports, ThirtyIsByteForByteTheDefaultAndOthersNameTheRate) {
    for (const char* kind : {"time-study", "frequency", "breakpoint", "duration"}) {
        // Frequency reports take their units from kRateUnits, the other kinds from kTimeUnits.
        const char* unit = QByteArray(kind) == "frequency" ? "events/minutes" : "milliseconds";
        const ToolRun plain = report(kind, unit, nullptr, {"--header"});
        ASSERT_EQ(plain.code, 0);
        EXPECT_EQ(report(kind, unit, "30", {"--header"}).out, plain.out) << kind;
        // The rate counts by value, not by spelling: "30.000" must not bring out the frame rate
        // line either.
        EXPECT_EQ(report(kind, unit, "30.000", {"--header"}).out, plain.out) << kind;
        EXPECT_FALSE(plain.out.contains("Frame Rate"));
        const ToolRun ntsc = report(kind, unit, "29.97", {"--header"});
        ASSERT_EQ(ntsc.code, 0);
        // The rate line has to follow the units line directly, with CR LF between them.
        EXPECT_TRUE(ntsc.out.contains("Time Units in " + QByteArray(unit) +
                                      "\r\nFrame Rate : 29.97 frames per second\r\n"))
            << ntsc.out.toStdString();
        // Without --header the table is the only output.
        const ToolRun body = report(kind, unit, "29.97");
        // The header may only add text in front: the table must be the same bytes with and without
        // it.
        EXPECT_TRUE(ntsc.out.endsWith(body.out));
        EXPECT_FALSE(body.out.contains("Frame Rate"));
    }
}

// Runs each bad rate through four commands that take --fps. An empty string is still a given value
// and ends with code 1, while --fps with nothing after it ends with code 2.
TEST_F(TimeBaseReports, BadRatesAreRefusedClearly) {
    // Never created, so the bdf commands must complain about the rate even though their input is
    // missing.
    const QString bdf = dir.filePath("none.bdf");
    for (const char* bad : {"0", "1000", "-25", "25,5", "abc", "", "1e2"}) {
        SCOPED_TRACE(bad);
        const QList<QStringList> commands = {
            {"report", "time-study", doc, "--fps", bad},
            {"bdf", "export", bdf, "-o", dir.filePath("x.btf"), "--fps", bad},
            {"bdf", "segment", bdf, doc, "-o", dir.filePath("x.bsf"), "--record", "0", "--event",
             "0", "--fps", bad},
            {"bdf", "values", bdf, "--channel", "0", "--from", "0", "--to", "1", "--fps", bad}};
        for (const QStringList& args : commands) {
            const ToolRun r = RunZukatool(args);
            EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
            EXPECT_TRUE(r.err.contains("--fps")) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains("per second")) << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty());
        }
    }
    // A refused export must not leave an output file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("x.btf")));
    EXPECT_EQ(RunZukatool({"report", "time-study", doc, "--fps"}).code, 2); // no value at all
}
