// Text exports written to real files and read back line by line.

#include "common/errors.h"
#include "common/filenames.h"
#include "common/numtext.h"
#include "common/textfile.h"
#include "data/bdfexport.h"
#include "taskdoc/bkevent.h"

#include "bdffixture.h"
#include "qtprint.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zuka;
using bdftest::BdfFile;

namespace {

QList<QByteArray> fileLines(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    QByteArray all = f.readAll();
    EXPECT_TRUE(all.isEmpty() || all.endsWith("\r\n"));
    QList<QByteArray> lines = all.split('\n');
    lines.removeLast();
    for (QByteArray& l : lines) {
        EXPECT_TRUE(l.endsWith('\r'));
        l.chop(1);
    }
    return lines;
}

struct Fixture {
    QTemporaryDir dir;
    QString data;
    TBiomechData d;
    explicit Fixture(const BdfFile& f) {
        data = dir.filePath("walk.bdf");
        EXPECT_TRUE(f.write(data));
        d.Open(data);
    }
    QList<QByteArray> nonSegment(int32_t start, int32_t end, FilterFlags flags = {},
                                 QChar sep = u'.') {
        const QString out = dir.filePath("out.btf");
        const auto h =
            NonSegmentHeader(data, ChannelEntry(d, 0), ChannelUnitText(d.ChannelUnitName(0), flags),
                             start >= 0, start, end);
        CreateNonSegmentFile(out, d, 0, start, end, h, flags, sep);
        return fileLines(out);
    }
};

// The frame and sub-frame of a data line.
std::pair<int, int> place(const QByteArray& line) {
    const qsizetype point = line.indexOf('.');
    return {line.left(point).toInt(), line.mid(point + 1, 3).toInt()};
}

// Lines 7 on hold `count` sample sets from the first of frame `first` on, in order, without gaps
// or repeats.
void expectRun(const QList<QByteArray>& lines, int first, int count, int chInt) {
    ASSERT_EQ(lines.size() - 6, count);
    for (qsizetype i = 6; i < lines.size(); ++i) {
        const int k = int(i - 6);
        ASSERT_EQ(place(lines[i]), std::make_pair(first + k / chInt, k % chInt)) << lines[i].data();
    }
}

} // namespace

TEST(NonSegmentExport, HeaderAndARangeOfFrames) {
    // ChInt 2, range 150 to 300: frames 151 to 346, sub-frames 000 and 001.
    BdfFile f;
    f.channels = {{"Grip", "N", bdftest::kOne, {}}};
    f.counting(2000);
    Fixture x(f);
    const QList<QByteArray> lines = x.nonSegment(150, 300);
    EXPECT_EQ(lines.mid(0, 6),
              (QList<QByteArray>{"Zukascope Text Analysis File (ZKT)", "walk.bdf", "Grip",
                                 "Unit = N", "Selected Range", "Range 150 to 300"}));
    expectRun(lines, 151, (346 - 151 + 1) * 2, 2);
    EXPECT_EQ(lines[6], "00000151.000\t302.0000");
    EXPECT_EQ(lines.last(), "00000346.001\t693.0000");
}

TEST(NonSegmentExport, AllDataRunsFromTheSecondFrameToTheEnd) {
    // Every set from the second frame's first to the last set but one: the data's last set only
    // ever closes a block.
    struct Case {
        int chInt;
        int32_t startTC;
        int sets;
    };
    const Case cases[] = {
        {2, 100, 1000},
        {3, -40, 3 * 200 + 1},
        {4, 7, 4 * 25 * 10 + 4 * 24 + 1},
        {60, 5, 60 * 10 + 1}, // above 50 sets per frame: still every frame after the first
        {1, 0, 3},
    };
    for (const Case& c : cases) {
        BdfFile f;
        f.chInt = uint16_t(c.chInt);
        f.startTC = c.startTC;
        f.counting(c.sets);
        Fixture x(f);
        SCOPED_TRACE(c.chInt);
        const QList<QByteArray> lines = x.nonSegment(-1, 0);
        EXPECT_EQ(lines[4], "All Data");
        EXPECT_EQ(lines[5], "");
        expectRun(lines, c.startTC + 1, c.sets - 1 - c.chInt, c.chInt);
    }
    // Negative frames keep eight digits after the minus.
    BdfFile f;
    f.startTC = -12;
    f.counting(10);
    Fixture x(f);
    EXPECT_EQ(x.nonSegment(-1, 0)[6], "-00000011.000\t2.0000");
}

TEST(NonSegmentExport, BlockSeamsDoNotShowInADerivative) {
    // ChInt 3: blocks of 33 frames (100 samples), 32 frames written per block. A ramp's derivative
    // is 90 per second everywhere, block seams and the data's own ends included.
    BdfFile f;
    f.chInt = 3;
    f.startTC = 0;
    f.counting(3 * 200);
    Fixture x(f);
    FilterFlags deriv;
    deriv.Derivative = true;
    const QList<QByteArray> lines = x.nonSegment(-1, 0, deriv);
    EXPECT_EQ(lines[3], "Unit = N/sec");
    QList<std::pair<int, int>> kept;
    for (qsizetype i = 6; i < lines.size(); ++i)
        if (!lines[i].endsWith("\t90.0000")) kept << place(lines[i]);
    EXPECT_EQ(kept, (QList<std::pair<int, int>>{}));
    EXPECT_EQ(lines.size(), 6 + 199 * 3 - 1); // frames 1 to 199, the very last sample not written
}

TEST(NonSegmentExport, ValuesRoundHalfAwayWithTheGivenSeparator) {
    // slope 1/32 and intercept -1000: values k/32 - 1000 hit exact halves of the fourth decimal.
    BdfFile f;
    f.version = 3;
    f.channels = {{"", "mm", {0x7C, 0, 0, 0, 0, 0}, {0x8A, 0, 0, 0, 0, 0xFA}}};
    f.samples.resize(70000);
    for (size_t i = 0; i < f.samples.size(); ++i)
        f.samples[i] = uint16_t(i * 7919 % 65536);
    Fixture x(f);
    EXPECT_EQ(x.d.ChannelIntercept(0), -1000.0);
    const QList<QByteArray> lines = x.nonSegment(-1, 0, {}, u',');
    EXPECT_EQ(lines[2], "Channel 0");
    ASSERT_GT(lines.size(), 60000);
    for (qsizetype i = 6; i < lines.size(); ++i) {
        const int k = int(i - 6) + 2; // frame 1 on
        const float v = float(double(f.samples[size_t(k)]) / 32 - 1000);
        ASSERT_EQ(lines[i].mid(13), FormatFixed(v, 4, u',').toLatin1()) << i;
    }
    EXPECT_EQ(lines[6], "00000001.000\t-505,0625");
}

TEST(NonSegmentExport, NothingForFramesWithoutData) {
    BdfFile f;
    f.startTC = 100;
    f.counting(100);
    Fixture x(f);
    EXPECT_EQ(x.nonSegment(10, 20).size(), 6);
    EXPECT_EQ(x.nonSegment(500, 600).size(), 6);
}

namespace {

TBKEvent segmentDoc() {
    TBKEvent doc;
    doc.Add("Left Hand");
    for (const char* n : {"Reach", "Grasp", "Move"}) {
        TEventInfoRec e;
        e.Name = n;
        doc.AddEventInfo(0, e);
    }
    doc.AddBK(0, 100, 2);
    doc.AddBK(0, 160, 0);
    doc.AddBK(0, 220, 2);
    doc.AddBK(0, 300, 1);
    return doc;
}

} // namespace

TEST(SegmentExport, OneBlockPerOccurrenceFromItsFrameThroughTheNext) {
    BdfFile f;
    f.counting(1000); // frames 0 .. 499 at ChInt 2
    Fixture x(f);
    const TBKEvent doc = segmentDoc();
    const QString out = x.dir.filePath("seg.bsf");
    const auto h = SegmentHeader("/some/where/task.mdf3", x.data, "Left Hand", "Move", "Grip");
    CreateSegmentFile(out, doc, x.d, h, 2, 0, 0, {});
    const QList<QByteArray> lines = fileLines(out);
    EXPECT_EQ(lines.mid(0, 6), (QList<QByteArray>{"Zukascope Text Analysis File (ZKT)", "task.mdf3",
                                                  "walk.bdf", "Left Hand", "Move", "Grip"}));
    ASSERT_EQ(lines.size(), 6 + 1 + 122 + 1 + 162);
    EXPECT_EQ(lines[6], "122");
    EXPECT_EQ(lines[7], "100.000\t200.0000");
    EXPECT_EQ(lines[8], "100.500\t201.0000");
    EXPECT_EQ(lines[6 + 122], "160.500\t321.0000");
    EXPECT_EQ(lines[6 + 123], "162");
    EXPECT_EQ(lines[6 + 124], "220.000\t440.0000");
    EXPECT_EQ(lines.last(), "300.500\t601.0000");

    // Conditioning sees two frames of margin: seven-point smoothing leaves a ramp as it is up to
    // the segment's ends.
    FilterFlags sm;
    sm.Smooth = true;
    CreateSegmentFile(out, doc, x.d, h, 2, 0, 0, sm);
    const QList<QByteArray> smoothed = fileLines(out);
    EXPECT_EQ(smoothed[7], "100.000\t200.0000");
    EXPECT_EQ(smoothed[6 + 122], "160.500\t321.0000");

    // A margin before the data reads nothing: a block with the count 0. The last breakpoint
    // never starts a block.
    TBKEvent early;
    early.Add("R");
    TEventInfoRec e;
    e.Name = "E";
    early.AddEventInfo(0, e);
    early.AddBK(0, 1, 0);
    early.AddBK(0, 10, 0);
    early.AddBK(0, 20, 0);
    CreateSegmentFile(out, early, x.d, h, 0, 0, 0, {});
    const QList<QByteArray> blocks = fileLines(out);
    ASSERT_EQ(blocks.size(), 6 + 1 + 1 + 22);
    EXPECT_EQ(blocks[6], "0");
    EXPECT_EQ(blocks[7], "22");
    EXPECT_EQ(blocks[8], "10.000\t20.0000");
}

TEST(SegmentExport, TimesOfSubFramesWithThreeDecimals) {
    BdfFile f;
    f.chInt = 3;
    f.startTC = 0;
    f.channels = {{"A", "", bdftest::kOne, {0x81, 0, 0, 0, 0, 0x80}}}; // intercept -1
    f.counting(300);
    Fixture x(f);
    TBKEvent doc;
    doc.Add("R");
    TEventInfoRec e;
    e.Name = "E";
    doc.AddEventInfo(0, e);
    doc.AddBK(0, 5, 0);
    doc.AddBK(0, 6, 0);
    const QString out = x.dir.filePath("seg.bsf");
    CreateSegmentFile(out, doc, x.d, SegmentHeader("d", "w", "R", "E", "A"), 0, 0, 0, {});
    EXPECT_EQ(fileLines(out).mid(6),
              (QList<QByteArray>{"6", "5.000\t14.0000", "5.333\t15.0000", "5.667\t16.0000",
                                 "6.000\t17.0000", "6.333\t18.0000", "6.667\t19.0000"}));
}

TEST(Exports, FailurePartWayLeavesTheTargetAsItWas) {
    BdfFile f;
    f.counting(1000);
    Fixture x(f);
    const QString out = x.dir.filePath("keep.bsf");
    {
        QFile old(out);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents\r\n");
    }
    // The third breakpoint string is damaged: its frame is not a number.
    TBKEvent doc;
    doc.ReadDocument("Motion Analysis File 3\r\n1\r\nR|N\r\n1\r\nE\t255\t0\t0.000\t\r\n3\r\n"
                     "00000010  0\r\n00000020  0\r\n0000x030  0\r\n");
    ASSERT_EQ(doc.BKEvent(0)->Count(), 3);
    EXPECT_THROW(
        CreateSegmentFile(out, doc, x.d, SegmentHeader("d", "w", "R", "E", "A"), 0, 0, 0, {}),
        ConvertError);
    QFile kept(out);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old contents\r\n");
    EXPECT_EQ(QDir(x.dir.path()).entryList(QDir::Files), (QStringList{"keep.bsf", "walk.bdf"}));

    // A folder that does not exist.
    const auto h = NonSegmentHeader(x.data, "A", "", false, -1, 0);
    EXPECT_THROW(CreateNonSegmentFile(x.dir.filePath("no/x.btf"), x.d, 0, -1, 0, h, {}, u'.'),
                 FileError);
    EXPECT_FALSE(QFileInfo::exists(x.dir.filePath("no")));
}

TEST(Exports, HeadersAndBatchFileNames) {
    EXPECT_EQ(BatchSegmentFileName("S1", "Left Hand", "Reach", "Grip: N"),
              "S1-Left Hand-Reach-Grip  N.BSF");
    EXPECT_EQ(BatchSegmentFileName("C:\\out/S1", "a|b", "c?", "<d>*\""),
              "C  out S1-a b-c - d   .BSF");
    EXPECT_EQ(BatchNonSegmentFileName("Grip"), "Grip.BTF");
    EXPECT_EQ(BatchNonSegmentFileName("Force.raw"), "Force.BTF");
    EXPECT_EQ(BatchNonSegmentFileName("a.b/c"), "a.b/c.BTF");
    EXPECT_EQ(CleanFileName("a\\b/c:d*e?f\"g<h>i|j"), "a b c d e f g h i j");

    FilterFlags d2;
    d2.DoubleDerivative = true;
    EXPECT_EQ(ChannelUnitText("deg", d2), "deg/sec2");
    EXPECT_EQ(ChannelUnitText("deg", {}), "deg");
    const TZKTHeaderInfo h =
        NonSegmentHeader("/x/y/DATA.BDF", "Channel 3", "V/sec", true, 120, 450);
    EXPECT_EQ(h.Line,
              (std::array<QString, 6>{"Zukascope Text Analysis File (ZKT)", "DATA.BDF", "Channel 3",
                                      "Unit = V/sec", "Selected Range", "Range 120 to 450"}));
}
