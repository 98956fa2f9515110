// zukatool agree, exposure and bdf element-stats as users run them: the real program on
// documents and data files written here.

#include "data/filters.h"
#include "taskdoc/bkevent.h"

#include "core/data/bdffixture.h"
#include "core/taskdoc/docfixtures.h"
#include "qtprint.h"
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <map>

#include "toolrun.h"
#include <gtest/gtest.h>

using namespace zuka;
using zuka::test::RunZukatool;
using zuka::test::ToolRun;

namespace {

// Builds documents in memory, saves them through Dir and passes their paths to the tool, whose
// tables are then held against fixed text, single cells or statistics computed here by separate
// code. Refused runs must give the expected exit code, a telling message and an empty standard
// output, so that no half-printed table reaches a script. A Dir owns its folder and has to outlive
// the runs that use its paths. Some runs use a German locale to show that numbers keep the decimal
// point.
struct Dir {
    QTemporaryDir dir;
    QString save(const TBKEvent& doc, const char* name) {
        const QString p = dir.filePath(QString::fromLatin1(name));
        doc.Save(p);
        return p;
    }
};

// Splits at the line feed only, so each line keeps its carriage return and callers must expect or
// trim it. Just the one empty piece after the final line feed is dropped; a blank line before it
// would still be counted.
QList<QByteArray> lines(const QByteArray& out) {
    QList<QByteArray> l = out.split('\n');
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

} // namespace

TEST(ZukatoolAgree, ACodingAgainstItselfAndAgainstAShiftedCopy) {
    Dir d;
    TBKEvent a, shifted;
    zuka::test::cycleDoc(a);
    zuka::test::cycleDoc(shifted);
    // Moves every breakpoint 4 frames later, which gives the second coding a constant offset and
    // no scatter.
    shifted.ShiftFrame(4);
    const QString pa = d.save(a, "a.mdf3"), pb = d.save(shifted, "b.mdf3");

    ToolRun self = RunZukatool({"agree", pa, pa});
    EXPECT_EQ(self.code, 0) << self.err.constData();
    // Compared as a whole, so a renamed or moved column, a changed number of decimals or another
    // line ending fails here.
    EXPECT_EQ(self.out, "record\tmatched\tonly_a\tonly_b\tmean_offset\tsd_offset\t"
                        "mean_abs_offset\tloa_low\tloa_high\tframes\tagreement_percent\tkappa\r\n"
                        "0\t7\t0\t0\t0.000\t0.000\t0.000\t0.000\t0.000\t180\t100.000\t1.000\r\n");

    // Numbers keep the point whatever the user's separator.
    ToolRun within = RunZukatool({"agree", pa, pb, "--record", "0"}, QStringLiteral("de_DE.UTF-8"));
    EXPECT_EQ(within.code, 0) << within.err.constData();
    // Header and one record. It has to stop the test, since the next check indexes the second
    // line.
    ASSERT_EQ(lines(within.out).size(), 2);
    // All 7 breakpoints pair up at an offset of 4; with a deviation of 0 both limits fall on the
    // mean, also 4. The shift leaves 180 - 4 = 176 frames in common.
    EXPECT_TRUE(
        lines(within.out)[1].startsWith("0\t7\t0\t0\t4.000\t0.000\t4.000\t4.000\t4.000\t176\t"))
        << within.out.constData();

    // A tolerance of 3 is below the shift of 4, so nothing pairs: 0 matched and 7 left over on
    // each side, with the mean offset printed as 0.000. The run above, without the option, did
    // pair them.
    ToolRun below = RunZukatool({"agree", pa, pb, "--tolerance", "3"});
    EXPECT_EQ(below.code, 0);
    // value(1) yields an empty line when there is none, so a missing row fails the check instead
    // of reading past the list.
    EXPECT_TRUE(lines(below.out).value(1).startsWith("0\t0\t7\t7\t0.000\t"))
        << below.out.constData();
}

TEST(ZukatoolAgree, MismatchedDocumentsFailWithAMessage) {
    Dir d;
    TBKEvent a, two, apart;
    zuka::test::cycleDoc(a);
    zuka::test::cycleDoc(two);
    // One record more than the other document, though empty; the count alone is enough for the
    // refusal.
    two.Add(QStringLiteral("Right"));
    zuka::test::cycleDoc(apart);
    // The coding is 180 frames long, so a shift of 1000 leaves no frame that both documents cover.
    apart.ShiftFrame(1000);
    const QString pa = d.save(a, "a.mdf3");
    struct Case {
        QStringList args;
        int code;
        const char* message;
    };
    // The documents are saved while the table is built, so they exist before the first run. In
    // this table exit 2 is for a malformed command line and exit 1 for a sound one that the files
    // cannot satisfy.
    const std::vector<Case> cases = {
        {{"agree", pa, d.save(two, "two.mdf3")}, 1, "different numbers of records"},
        {{"agree", pa, d.save(apart, "apart.mdf3")}, 1, "no common span"},
        {{"agree", pa, d.dir.filePath("missing.mdf3")}, 1, "missing.mdf3"},
        {{"agree", pa, pa, "--record", "3"}, 1, "no record 3"},
        {{"agree", pa, pa, "--tolerance", "x"}, 2, "--tolerance"},
        {{"agree", pa}, 2, "two documents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ToolRun r = RunZukatool(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.constData();
    }
}

TEST(ZukatoolExposure, PrintsTheTableAndRefusesARecordWithoutExertions) {
    Dir d;
    TBKEvent doc;
    zuka::test::cycleDoc(doc);
    const QString p = d.save(doc, "cycle.mdf3");
    const ToolRun r =
        RunZukatool({"exposure", p, "--record", "0", "--exertions", "Reach,Move", "--fps", "30"});
    EXPECT_EQ(r.code, 0) << r.err.constData();
    // The 180 frames last 6 s at 30 fps. Reach occurs twice for 2 s in all: 2 / 6 s is 20 a minute
    // and 2 / 6 is 33.333 percent. The last row joins the named exertions Reach and Move: 4 in 6 s
    // is 0.667 a second, and 33.333 + 41.667 gives 75 percent. Hold is listed but stays out of
    // that row.
    EXPECT_EQ(r.out, "element\tcount\tper_minute\tduty_percent\tmean_seconds\tmax_seconds\r\n"
                     "Reach\t2\t20.000\t33.333\t1.000\t1.000\r\n"
                     "Move\t2\t20.000\t41.667\t1.250\t1.500\r\n"
                     "Hold\t2\t20.000\t25.000\t0.750\t1.000\r\n"
                     "HAL\t0.667\t75.000\t5.804\r\n");
    const ToolRun ranged = RunZukatool({"exposure", p, "--record", "0", "--exertions", "Hold",
                                        "--range", "0", "100", "--fps", "25"},
                                       QStringLiteral("de_DE.UTF-8"));
    EXPECT_EQ(ranged.code, 0) << ranged.err.constData();
    // One Hold of 15 frames lasts 0.600 s at 25 fps. Once in 3.6 s is 16.667 a minute and 0.6 /
    // 3.6 is 16.667 percent, so the base is 90 frames, fewer than the range given.
    EXPECT_TRUE(ranged.out.contains("Hold\t1\t16.667\t16.667\t0.600\t0.600\r\n"))
        << ranged.out.constData();

    struct Case {
        QStringList args;
        int code;
        const char* message;
    };
    // The comma in 2,5 is refused as a decimal sign. An unusable --fps exits 1, while a missing
    // --record or a backward range exits 2.
    const std::vector<Case> cases = {
        {{"exposure", p, "--record", "0", "--exertions", "Reach", "--range", "200", "300"},
         1,
         "no element occurrences"},
        {{"exposure", p, "--record", "0", "--exertions", "Grip"}, 1, "no element named"},
        {{"exposure", p, "--record", "1", "--exertions", "Reach"}, 1, "no record 1"},
        {{"exposure", p, "--record", "0", "--exertions", "Reach", "--fps", "0"}, 1, "--fps"},
        {{"exposure", p, "--record", "0", "--exertions", "Reach", "--fps", "2,5"}, 1, "--fps"},
        {{"exposure", p, "--exertions", "Reach"}, 2, "--record"},
        {{"exposure", p, "--record", "0", "--exertions", "Reach", "--range", "300", "200"},
         2,
         "--range: The range 300 to 200 runs backwards"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ToolRun x = RunZukatool(c.args);
        EXPECT_EQ(x.code, c.code);
        EXPECT_TRUE(x.out.isEmpty()) << x.out.constData();
        EXPECT_TRUE(x.err.contains(c.message)) << x.err.constData();
    }
}

TEST(ZukatoolStudy, WithoutARangeEveryCommandCoversTheWholeRecord) {
    // A record coded past frame 9,999,999 (a long shift at 60 fps, or a video starting at a large
    // time code): its last occurrences are counted by every command given no range.
    Dir d;
    // E0 runs from 9999900 to 9999960 and again from 10000020 to 10000080, so it counts 2 only if
    // the part past 9,999,999 is read. The breakpoint at 10000140 just closes the record.
    TBKEvent doc;
    zuka::test::fillRecord(
        doc, 2, {{9999900, 0}, {9999960, 1}, {10000020, 0}, {10000080, 1}, {10000140, 0}});
    const QString p = d.save(doc, "late.mdf3");
    struct Case {
        QStringList args;
        QByteArray wanted; // in the output
    };
    const Case cases[] = {
        {{"exposure", p, "--record", "0", "--exertions", "E0"}, "\r\nE0\t2\t"},
        {{"report", "breakpoint", p, "--unit", "Frames"}, "10000140"},
        {{"report", "duration", p, "--unit", "Frames"}, "10000080"},
        {{"report", "time-study", p, "--unit", "Frames", "--detail"}, "\r\n2           \t"},
        {{"report", "frequency", p, "--unit", "events/seconds", "--detail"},
         "\r\nN           \t           1\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ToolRun r = RunZukatool(c.args);
        ASSERT_EQ(r.code, 0) << r.err.constData();
        EXPECT_TRUE(r.out.contains(c.wanted)) << r.out.constData();
        // The same command stopped at frame 9,999,999 misses them.
        const ToolRun capped = RunZukatool(c.args + QStringList{"--range", "0", "9999999"});
        // The control for the check above: if the wanted text also appeared in the cut output,
        // finding it would not prove that the late frames were read.
        EXPECT_FALSE(capped.out.contains(c.wanted)) << capped.out.constData();
    }
}

TEST(ZukatoolStudy, StudyResultsAreInTheReportsCodePage) {
    // An element name with an accent is written in Windows-1252 by the study results as by the
    // reports: the same bytes in every output, never UTF-8. (agree prints no names.)
    Dir d;
    TBKEvent doc;
    const int r = doc.Add(QStringLiteral("Right"));
    for (const QString& n : {QStringLiteral("Pr\u00e9hension"), QStringLiteral("Move")})
        doc.AddEventInfo(r, zuka::test::element(n));
    // The record ends at frame 90, inside the 200 frames of the recording written below;
    // element-stats refuses a recording that does not cover the record.
    for (auto [tc, ev] : std::vector<std::pair<int, int>>{{0, 0}, {30, 1}, {60, 0}, {90, 1}})
        doc.AddBK(r, tc, ev);
    const QString a = d.save(doc, "a.mdf3");
    bdftest::BdfFile f;
    f.counting(400);
    const QString data = d.dir.filePath("trial.bdf");
    ASSERT_TRUE(f.write(data));
    const QStringList commands[] = {
        {"report", "frequency", a},
        {"exposure", a, "--record", "0", "--exertions", QStringLiteral("Pr\u00e9hension")},
        {"bdf", "element-stats", data, a, "--record", "0", "--channel", "0"},
    };
    for (const QStringList& args : commands) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const ToolRun run = RunZukatool(args);
        ASSERT_EQ(run.code, 0) << run.err.constData();
        // The accented letter is the single byte E9 in Windows-1252 and the pair C3 A9 in UTF-8.
        // The hex escapes end where they should only because h is not a hex digit; a name going on
        // with a to f would need the literal split.
        EXPECT_TRUE(run.out.contains("Pr\xe9hension")) << run.out.constData();
        EXPECT_FALSE(run.out.contains("Pr\xc3\xa9hension"));
    }
}

namespace {

// The statistics of one element as written out here: mean, sd (n - 1), rms, min, max and the
// type 7 percentiles, from plain sorted doubles.
std::vector<double> referenceStats(std::vector<double> x) {
    // x is a copy, so the caller's order is kept. It must hold at least one value; the minimum,
    // the maximum and the percentiles rely on the sorting.
    std::sort(x.begin(), x.end());
    const double n = double(x.size());
    double sum = 0, sq = 0;
    for (double v : x) {
        sum += v;
        sq += v * v;
    }
    const double mean = sum / n;
    double dev = 0;
    for (double v : x)
        dev += (v - mean) * (v - mean);
    // Positions count from 1. With 5 values and p = 0.9, pos is 4.6 and j is 4: the fourth value
    // plus 0.6 of the step to the fifth.
    const auto pct = [&](double p) {
        const double pos = 1 + (n - 1) * p;
        const size_t j = size_t(std::floor(pos));
        // Reached when there is no next value to interpolate towards, as with a single value,
        // where pos and j are both 1.
        return j >= x.size() ? x.back() : x[j - 1] + (pos - double(j)) * (x[j] - x[j - 1]);
    };
    // In the order of the table's columns from mean onwards, since the caller compares by
    // position. A single value has deviation 0, which avoids dividing by n - 1 = 0.
    return {mean,
            x.size() < 2 ? 0 : std::sqrt(dev / (n - 1)),
            std::sqrt(sq / n),
            x.front(),
            x.back(),
            pct(0.1),
            pct(0.5),
            pct(0.9)};
}

} // namespace

TEST(ZukatoolElementStats, AgreesWithAnIndependentComputation) {
    // One channel of random raw values scaled by 0.5, 4 sample sets a frame from frame 10.
    bdftest::BdfFile f;
    f.chInt = 4;
    f.startTC = 10;
    f.channels = {{"EMG", "uV", {0x80, 0, 0, 0, 0, 0}, bdftest::kZero}};
    // A fixed seed gives the same samples on each run, so a failure can be repeated.
    QRandomGenerator rng(26);
    // 300 frames from frame 10 reach 309, which covers the breakpoints from 20 to 290.
    const int sets = 4 * 300;
    for (int i = 0; i < sets; ++i)
        f.samples.push_back(uint16_t(rng.bounded(4000)));
    Dir d;
    const QString data = d.dir.filePath("emg.bdf");
    ASSERT_TRUE(f.write(data));
    TBKEvent doc;
    const int r = doc.Add(QStringLiteral("Right"));
    for (const char* n : {"Reach", "Grasp", "Move"})
        doc.AddEventInfo(r, zuka::test::element(QString::fromLatin1(n)));
    // Code 99 marks time without an element, printed as NULL. Each of the four codes gets two
    // stretches, one of them a single frame (Grasp, 150 to 151). The last breakpoint only ends the
    // stretch before it.
    const std::vector<std::pair<int, int>> bks = {{20, 0},  {47, 1},  {60, 2},   {95, 99}, {120, 0},
                                                  {150, 1}, {151, 2}, {250, 99}, {290, 1}};
    for (auto [tc, ev] : bks)
        doc.AddBK(r, tc, ev);
    const QString docPath = d.save(doc, "emg.mdf3");

    struct Case {
        QStringList options;
        FilterFlags flags;
        double fps;
    };
    // Has to mirror the options of the second case below: the flags drive the reference and the
    // options drive the tool.
    FilterFlags smoothDerivative;
    smoothDerivative.Smooth = true;
    smoothDerivative.Derivative = true;
    smoothDerivative.Smooth3 = true;
    for (const Case& c :
         {Case{{}, {}, 30},
          Case{{"--smooth", "1,3", "--derivative", "--fps", "25"}, smoothDerivative, 25}}) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        // The whole channel conditioned at once.
        std::vector<float> values;
        for (uint16_t raw : f.samples)
            values.push_back(float(0.5 * raw));
        // The rate is that of the samples, not the frames: 4 x 30 = 120 or 4 x 25 = 100 a second.
        // Filtering comes before the cutting, because smoothing and derivatives draw on neighbours
        // across a breakpoint; filtering each stretch alone would change the values at its edges.
        ApplyFilters(values.data(), values.size(), float(4 * c.fps), c.flags);
        std::map<int, std::vector<double>> perElement;
        // A stretch includes its first frame and excludes the next breakpoint's, so no frame is
        // counted twice. Frame 20 starts at index (20 - 10) x 4 = 40.
        for (size_t i = 0; i + 1 < bks.size(); ++i)
            for (int frame = bks[i].first; frame < bks[i + 1].first; ++frame)
                for (int sub = 0; sub < 4; ++sub)
                    perElement[bks[i].second].push_back(values[size_t((frame - 10) * 4 + sub)]);

        const ToolRun run = RunZukatool(
            QStringList{"bdf", "element-stats", data, docPath, "--record", "0", "--channel", "0"} +
            c.options);
        ASSERT_EQ(run.code, 0) << run.err.constData();
        const QList<QByteArray> out = lines(run.out);
        // The header, three elements and the NULL row, which comes last.
        ASSERT_EQ(out.size(), 5) << run.out.constData();
        EXPECT_EQ(out[0], "element\toccurrences\tsamples\tseconds\tmean\tsd\trms\tmin\tmax\t"
                          "p10\tp50\tp90\r");
        const std::vector<std::pair<const char*, int>> names = {
            {"Reach", 0}, {"Grasp", 1}, {"Move", 2}, {"NULL", 99}};
        for (size_t k = 0; k < names.size(); ++k) {
            const QList<QByteArray> cells = out[int(k) + 1].trimmed().split('\t');
            ASSERT_EQ(cells.size(), 12);
            EXPECT_EQ(cells[0], names[k].first);
            const std::vector<double>& x = perElement[names[k].second];
            EXPECT_EQ(cells[1].toInt(), 2);
            EXPECT_EQ(cells[2].toLongLong(), qint64(x.size()));
            // Reach covers 27 + 30 = 57 frames, so 228 samples: 1.900 s at 30 fps and 2.280 s at
            // 25. The margin is half a unit of the third decimal.
            EXPECT_NEAR(cells[3].toDouble(), x.size() / (4 * c.fps), 0.0005);
            const std::vector<double> ref = referenceStats(x);
            // Statistics start at cell 4, after name, occurrences, samples and seconds. The
            // relative part of the margin leaves room for rounding in large values.
            for (size_t i = 0; i < ref.size(); ++i)
                EXPECT_NEAR(cells[int(i) + 4].toDouble(), ref[i], 0.0005 + 1e-6 * std::abs(ref[i]))
                    << names[k].first << " column " << i + 4;
        }
    }
}

TEST(ZukatoolElementStats, ADataFileNotCoveringTheRecordIsRefused) {
    bdftest::BdfFile f;
    // 100 sample sets at two a frame fill frames 1000 to 1049, well after the record, so the two
    // have no frame in common.
    f.startTC = 1000;
    f.counting(100);
    Dir d;
    const QString data = d.dir.filePath("late.bdf");
    ASSERT_TRUE(f.write(data));
    TBKEvent doc;
    zuka::test::cycleDoc(doc);
    const QString docPath = d.save(doc, "cycle.mdf3");
    struct Case {
        QStringList args;
        int code;
        const char* message;
    };
    // The later rows use the same files and still expect their own messages, so a wrong channel,
    // record or option must be reported ahead of the missing coverage.
    const std::vector<Case> cases = {
        {{data, docPath, "--record", "0", "--channel", "0"}, 1, "does not cover record 0"},
        {{data, docPath, "--record", "0", "--channel", "3"}, 1, "no channel 3"},
        {{data, docPath, "--record", "2", "--channel", "0"}, 1, "no record 2"},
        {{data, docPath, "--record", "0"}, 2, "--channel"},
        {{data, docPath, "--record", "0", "--channel", "0", "--derivative", "--double-derivative"},
         2,
         "exclude each other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ToolRun r = RunZukatool(QStringList{"bdf", "element-stats"} + c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.constData();
    }
}
