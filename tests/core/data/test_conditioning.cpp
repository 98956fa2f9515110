// Conditioned values equal conditioning the whole channel at once, wherever the data are cut:
// screens, export blocks, segments. A long noisy file with many block seams, every conditioning,
// checked sample for sample against one pass over the whole channel.

#include "common/numtext.h"
#include "data/bdfexport.h"
#include "data/conditioning.h"
#include "taskdoc/bkevent.h"

#include "bdffixture.h"
#include "tool/toolrun.h"
#include <QFile>
#include <QTemporaryDir>
#include <random>

#include <gtest/gtest.h>

using namespace zuka;
using bdftest::BdfFile;

namespace {

// Returns the export's rows as bytes, without line ends. If the file can't be opened, the failure
// is recorded and the list comes back empty, so callers must also check how many rows they
// compared.
QList<QByteArray> dataLines(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    QList<QByteArray> lines = f.readAll().split('\n');
    // The file ends with a line break, so split leaves an empty last piece. Each remaining line
    // then loses its carriage return.
    lines.removeLast();
    for (QByteArray& l : lines)
        l.chop(1);
    // The first six lines are the header.
    return lines.mid(6);
}

struct Conditioning {
    const char* name;
    FilterFlags flags;
};

// The arguments stand in the order in which ApplyFilters runs the stages: Smooth, Derivative,
// DoubleDerivative, Smooth2, Smooth3.
FilterFlags flagsOf(bool s, bool d, bool dd, bool s2, bool s3) {
    FilterFlags f;
    f.Smooth = s;
    f.Derivative = d;
    f.DoubleDerivative = dd;
    f.Smooth2 = s2;
    f.Smooth3 = s3;
    return f;
}

// Single stages come first, then chains, because chained stages add up their reach. With all five,
// a value depends on 3 + 2 + 4 + 4 + 5 = 18 samples on either side, which a reader working in
// blocks must fetch beyond each seam.
const Conditioning kConditionings[] = {
    {"Smooth", flagsOf(true, false, false, false, false)},
    {"Smooth2", flagsOf(false, false, false, true, false)},
    {"Smooth3", flagsOf(false, false, false, false, true)},
    {"Derivative", flagsOf(false, true, false, false, false)},
    {"DoubleDerivative", flagsOf(false, false, true, false, false)},
    {"Smooth+Derivative+Smooth3", flagsOf(true, true, false, false, true)},
    {"Smooth+DoubleDerivative+Smooth2+Smooth3", flagsOf(true, false, true, true, true)},
    {"all five", flagsOf(true, true, true, true, true)},
};

// Three channels of version-3 noise at ChInt 4 from frame 37: 900 frames, so every export
// crosses many block seams (25 frames a block).
struct NoisyFile {
    QTemporaryDir dir;
    QString path;
    TBiomechData d;
    // 3601 sets at 4 per frame fill frames 37 to 936 and leave one set, sample 3600, in frame 937.
    static constexpr int kChInt = 4, kSets = 3601, kStart = 37; // a last frame cut short
    NoisyFile() {
        BdfFile f;
        f.version = 3;
        f.chInt = kChInt;
        f.startTC = kStart;
        f.channels = {{"Force", "N"}, {"Angle", "deg"}, {"Grip", "kg"}};
        f.channels[1].slope = {0x7a, 0, 0, 0, 0, 0}; // 2^-8: engineering values with fractions
        // The fixed seed repeats the same noise on each run, so a failing sample can be found
        // again.
        std::mt19937 gen(23);
        std::uniform_int_distribution<int> noise(0, 4000);
        // Samples are interleaved, one per channel in each set.
        for (int k = 0; k < kSets * 3; ++k)
            f.samples.push_back(uint16_t(20000 + noise(gen)));
        path = dir.filePath("noisy.bdf");
        EXPECT_TRUE(f.write(path));
        d.Open(path);
    }
    // The whole channel conditioned in one pass.
    std::vector<float> whole(int ch, const FilterFlags& flags, TimeBase tb) {
        std::vector<float> v(std::size_t(d.ChannelSamples(ch)));
        d.ReadChannel(ch, 0, int64_t(v.size()), v.data());
        // Derivatives scale with the sample rate, frames per second times ChInt (25 gives 100), so
        // the reference needs the same time base as the call under test.
        ApplyFilters(v.data(), v.size(), float(tb.sampleRate(kChInt)), flags);
        return v;
    }
};

// Every data line of a non-segmented file equals the reference at its sample, to 4 decimals.
void expectNonSegmentLines(const QList<QByteArray>& lines, const std::vector<float>& ref,
                           int64_t& checked) {
    // The digits after the point are a sample index within the frame, not a decimal fraction:
    // 38.003 is sample (38 - 37) * 4 + 3 = 7.
    for (const QByteArray& l : lines) {
        const qsizetype point = l.indexOf('.'), tab = l.indexOf('\t');
        const int64_t frame = l.left(point).toLongLong();
        const int64_t sub = l.mid(point + 1, tab - point - 1).toLongLong();
        const int64_t k = (frame - NoisyFile::kStart) * NoisyFile::kChInt + sub;
        // A failed assertion leaves only this helper and the calling test goes on. An empty list
        // passes here, which is why callers check the count.
        ASSERT_TRUE(k >= 0 && k < int64_t(ref.size())) << l.data();
        ASSERT_EQ(l.mid(tab + 1), FormatFixed(ref[std::size_t(k)], 4).toLatin1()) << l.data();
        // Adds to the caller's count, so it must be zeroed before each file.
        ++checked;
    }
}

} // namespace

TEST(ContinuousConditioning, ReaderEqualsTheWholeChannelForAnyRange) {
    NoisyFile x;
    const int64_t n = x.d.ChannelSamples(1);
    for (const Conditioning& c : kConditionings) {
        SCOPED_TRACE(c.name);
        const std::vector<float> ref = x.whole(1, c.flags, TimeBase(29.97));
        // Ranges at both ends, across them, inside, single samples, and wholly outside.
        const std::pair<int64_t, int64_t> ranges[] = {{0, 1},      {0, 7},     {1, 3},     {-5, 12},
                                                      {n - 1, 1},  {n - 6, 6}, {n - 3, 9}, {500, 1},
                                                      {1234, 300}, {-20, 10},  {n + 2, 4}, {0, n}};
        for (const auto& [first, count] : ranges) {
            // The -1 fill keeps an unwritten slot from passing as the 0 expected outside the data.
            std::vector<float> got(std::size_t(count), -1.0f);
            ReadConditioned(x.d, 1, first, count, c.flags, TimeBase(29.97), got.data());
            for (int64_t i = 0; i < count; ++i) {
                const int64_t k = first + i;
                // Places outside the channel must read as 0: for {-5, 12} the first five values
                // are 0 and the other seven are samples 0 to 6.
                const float want = k >= 0 && k < n ? ref[std::size_t(k)] : 0.0f;
                // The comparison is exact, so conditioning in pieces must give the very same
                // floats as the single pass.
                ASSERT_EQ(got[std::size_t(i)], want)
                    << "sample " << k << " of " << first << "+" << count;
            }
        }
    }
}

TEST(ContinuousConditioning, ExportsEqualTheWholeChannelAcrossEverySeam) {
    NoisyFile x;
    TBKEvent doc;
    doc.Add("Left Hand");
    for (const char* name : {"Reach", "Move"}) {
        TEventInfoRec e;
        e.Name = name;
        doc.AddEventInfo(0, e);
    }
    // Segments of element 1 start at the data's first frames, cross seams and end at the last.
    int ev = 0;
    for (int frame : {39, 40, 71, 150, 152, 400, 575, 700, 936})
        doc.AddBK(0, frame, (ev++) % 2);
    const TimeBase tb(25);
    const QString out = x.dir.filePath("out.txt");
    for (const Conditioning& c : kConditionings) {
        SCOPED_TRACE(c.name);
        const std::vector<float> ref = x.whole(1, c.flags, tb);
        const auto h = NonSegmentHeader(x.path, "Angle", "deg", false, -1, 0);
        int64_t checked = 0;
        CreateNonSegmentFile(out, x.d, 1, std::nullopt, h, c.flags, u'.', {}, tb);
        expectNonSegmentLines(dataLines(out), ref, checked);
        EXPECT_GT(checked, 3500);
        checked = 0;
        CreateNonSegmentFile(out, x.d, 1, FrameSpan{200, 640}, h, c.flags, u'.', {}, tb);
        expectNonSegmentLines(dataLines(out), ref, checked);
        EXPECT_GT(checked, 1700);

        CreateSegmentFile(out, doc, x.d, h, 1, 0, 1, c.flags, {}, tb);
        const QList<QByteArray> seg = dataLines(out);
        int blocks = 0;
        for (qsizetype i = 0; i < seg.size();) {
            const int count = seg[i++].toInt();
            ++blocks;
            for (int j = 0; j < count; ++j, ++i) {
                const qsizetype tab = seg[i].indexOf('\t');
                const double t = seg[i].left(tab).toDouble();
                const auto k = int64_t(std::llround((t - NoisyFile::kStart) * NoisyFile::kChInt));
                ASSERT_EQ(seg[i].mid(tab + 1), FormatFixed(ref[std::size_t(k)], 4).toLatin1())
                    << seg[i].data();
            }
        }
        EXPECT_EQ(blocks, 4);
    }
}

TEST(ContinuousConditioning, UnconditionedExportsKeepTheRawValues) {
    NoisyFile x;
    std::vector<float> raw(std::size_t(x.d.ChannelSamples(2)));
    x.d.ReadChannel(2, 0, int64_t(raw.size()), raw.data());
    const QString out = x.dir.filePath("raw.btf");
    const auto h = NonSegmentHeader(x.path, "Grip", "kg", false, -1, 0);
    int64_t checked = 0;
    CreateNonSegmentFile(out, x.d, 2, std::nullopt, h, {}, u'.', {}, TimeBase(59.94));
    const QList<QByteArray> lines = dataLines(out);
    expectNonSegmentLines(lines, raw, checked);
    // Written from the second frame to the sample before the last, without gaps: the rate changes
    // no value and no place.
    ASSERT_EQ(checked, NoisyFile::kSets - 4 - 1);
    EXPECT_TRUE(lines.first().startsWith("00000038.000\t"));
    CreateNonSegmentFile(out, x.d, 2, std::nullopt, h, {}, u'.');
    EXPECT_EQ(dataLines(out), lines);
}

TEST(ContinuousConditioning, ZukatoolExportsTheWholeChannelsDerivativeAtTheGivenRate) {
    NoisyFile x;
    const QString out = x.dir.filePath("tool.btf");
    const auto r = zuka::test::RunZukatool({"bdf", "export", x.path, "-o", out, "--channel", "0",
                                            "--smooth", "1", "--derivative", "--fps", "59.94"});
    // Stops here if the tool failed, showing its error output, before the export is read.
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    int64_t checked = 0;
    // The tool's switches must act as Smooth plus Derivative, and --fps must reach the
    // derivative's scale, or the values differ from this reference.
    expectNonSegmentLines(dataLines(out),
                          x.whole(0, flagsOf(true, true, false, false, false), TimeBase(59.94)),
                          checked);
    EXPECT_GT(checked, 3500);
}

// What the user saw: the double derivative of a constant channel was -90 and -60 at its first
// samples. The export and the statistics by element now give 0 there, as everywhere.
TEST(ContinuousConditioning, ZukatoolGivesAConstantChannelsDerivativesAsZeroToItsEnds) {
    QTemporaryDir dir;
    BdfFile f;
    f.chInt = 2;
    f.startTC = 0;
    f.samples.assign(40, 10); // frames 0 to 19, every sample 10
    const QString data = dir.filePath("flat.bdf");
    ASSERT_TRUE(f.write(data));
    const QString doc = dir.filePath("task.mdf3");
    {
        QFile d(doc);
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        ASSERT_GT(d.write("Motion Analysis File 3\r\n1\r\nLeft|N\r\n1\r\nX\t255\t0\t0.000\t\r\n"
                          "2\r\n00000000  0\r\n00000020 99\r\n"),
                  0);
    }
    for (const char* stage : {"--derivative", "--double-derivative"}) {
        SCOPED_TRACE(stage);
        const QString out = dir.filePath("flat.btf");
        const auto r = zuka::test::RunZukatool({"bdf", "export", data, "-o", out, stage});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QList<QByteArray> lines = dataLines(out);
        ASSERT_EQ(lines.size(), 37); // frame 1 to the sample before the last
        for (const QByteArray& l : lines)
            EXPECT_TRUE(l.endsWith("\t0.0000")) << l.data();

        // Element X covers the whole data: its minimum and maximum are 0.
        const auto stats = zuka::test::RunZukatool(
            {"bdf", "element-stats", data, doc, "--record", "0", "--channel", "0", stage});
        ASSERT_EQ(stats.code, 0) << stats.err.toStdString();
        const QList<QByteArray> rows = stats.out.split('\n');
        ASSERT_GE(rows.size(), 2) << stats.out.data();
        EXPECT_TRUE(rows[1].startsWith("X\t1\t40\t0.667\t0.000\t0.000\t0.000\t0.000\t0.000"))
            << rows[1].data();
    }
}
