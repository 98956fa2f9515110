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

// Runs the text exports from end to end: a synthetic data file is written and opened, an export
// turns it into text, and the lines read back are compared with numbers worked out from the
// samples. Many inputs are ramps whose raw value equals the sample index, so an expected value
// follows from the frame and the sample sets per frame. Reading back also checks for CR LF line
// ends and strips them, so the comparisons see bare content. Later tests cover failures that must
// leave the disk unchanged, then header texts and batch file names.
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
    // Without a range: all data.
    QList<QByteArray> nonSegment(std::optional<FrameSpan> range, FilterFlags flags = {},
                                 QChar sep = u'.') {
        const QString out = dir.filePath("out.btf");
        const auto h =
            NonSegmentHeader(data, ChannelEntry(d, 0), ChannelUnitText(d.ChannelUnitName(0), flags),
                             range.has_value(), range ? range->first : 0, range ? range->last : 0);
        CreateNonSegmentFile(out, d, 0, range, h, flags, sep);
        return fileLines(out);
    }
};

// The frame and sub-frame of a data line.
std::pair<int, int> place(const QByteArray& line) {
    // The first point belongs to the time column, so values written with a decimal comma do not
    // disturb the split. "00000151.001" gives 151 and 1, and a leading minus stays with the frame.
    const qsizetype point = line.indexOf('.');
    return {line.left(point).toInt(), line.mid(point + 1, 3).toInt()};
}

// Lines 7 on hold `count` sample sets from the first of frame `first` on, in order, without gaps
// or repeats.
void expectRun(const QList<QByteArray>& lines, int first, int count, int chInt) {
    // A failed ASSERT leaves this helper but not the calling test, which goes on with its own
    // checks. The 6 is the number of header lines.
    ASSERT_EQ(lines.size() - 6, count);
    for (qsizetype i = 6; i < lines.size(); ++i) {
        const int k = int(i - 6);
        // With first 151 and chInt 2, k = 3 expects frame 152, sub-frame 1.
        ASSERT_EQ(place(lines[i]), std::make_pair(first + k / chInt, k % chInt)) << lines[i].data();
    }
}

// `sets` sample sets, each valued by its own index, `chInt` a frame from frame `startTC` on.
BdfFile countingFrom(int chInt, int32_t startTC, int sets) {
    BdfFile f;
    f.chInt = uint16_t(chInt);
    f.startTC = startTC;
    f.counting(sets);
    return f;
}

} // namespace

TEST(NonSegmentExport, HeaderAndARangeOfFrames) {
    BdfFile f;
    f.channels = {{"Grip", "N", bdftest::kOne, {}}};
    f.counting(2000);
    Fixture x(f);
    const QList<QByteArray> lines = x.nonSegment(FrameSpan{150, 300});
    EXPECT_EQ(lines.mid(0, 6),
              (QList<QByteArray>{"Zukascope Text Analysis File (ZKT)", "walk.bdf", "Grip",
                                 "Unit = N", "Selected Range", "Range 150 to 300"}));
    EXPECT_EQ(lines[6], "00000150.000\t300.0000");
    EXPECT_EQ(lines.last(), "00000300.001\t601.0000");
}

TEST(NonSegmentExport, ARangeWritesEverySampleOfItsFramesAndNoOther) {
    // A signal whose value is its sample index: every sample of the range's frames, both ends
    // included, cut to the data's frames, whatever the block length or the sign of the frames.
    struct Case {
        int chInt;
        int32_t startTC;
        int sets;
        FrameSpan range;
        int first, last; // the frames written
        int lastSubs;    // sample sets of the last frame written
    };
    const Case cases[] = {
        {2, 0, 2000, {150, 300}, 150, 300, 2},
        {4, 0, 4 * 1000, {0, 100}, 0, 100, 4},  // shorter than one block of 25 frames
        {1, 0, 1000, {0, 500}, 0, 500, 1},      // five blocks and more
        {1, 100, 400, {100, 150}, 100, 150, 1}, // data from frame 100
        {1, -37, 800, {-10, 100}, -10, 100, 1}, // data before the video
        {3, -5, 3 * 20, {-5, -5}, -5, -5, 3},   // one frame
        {3, 0, 3 * 10 + 1, {8, 10}, 8, 10, 1},  // the data's last frame holds one set
        {60, 0, 60 * 10, {3, 4}, 3, 4, 60},     // above 50 sets per frame
    };
    for (const Case& c : cases) {
        Fixture x(countingFrom(c.chInt, c.startTC, c.sets));
        SCOPED_TRACE(testing::Message() << c.chInt << " " << c.range.first << " " << c.range.last);
        const QList<QByteArray> lines = x.nonSegment(c.range);
        EXPECT_EQ(lines[4], "Selected Range");
        EXPECT_EQ(lines[5], QStringLiteral("Range %1 to %2").arg(c.first).arg(c.last).toLatin1());
        expectRun(lines, c.first, (c.last - c.first) * c.chInt + c.lastSubs, c.chInt);
        const int k = (c.first - c.startTC) * c.chInt; // the first sample's index is its value
        ASSERT_GT(lines.size(), 6);
        EXPECT_TRUE(lines[6].endsWith(QByteArray("\t") + QByteArray::number(k) + ".0000"))
            << lines[6].data();
    }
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
        Fixture x(countingFrom(c.chInt, c.startTC, c.sets));
        SCOPED_TRACE(c.chInt);
        const QList<QByteArray> lines = x.nonSegment(std::nullopt);
        EXPECT_EQ(lines[4], "All Data");
        EXPECT_EQ(lines[5], "");
        expectRun(lines, c.startTC + 1, c.sets - 1 - c.chInt, c.chInt);
    }
    // Negative frames keep eight digits after the minus.
    BdfFile f;
    f.startTC = -12;
    f.counting(10);
    Fixture x(f);
    EXPECT_EQ(x.nonSegment(std::nullopt)[6], "-00000011.000\t2.0000");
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
    const QList<QByteArray> lines = x.nonSegment(std::nullopt, deriv);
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
    const QList<QByteArray> lines = x.nonSegment(std::nullopt, {}, u',');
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
    EXPECT_EQ(x.nonSegment(FrameSpan{10, 20}).size(), 6);
    EXPECT_EQ(x.nonSegment(FrameSpan{500, 600}).size(), 6);
}

namespace {

// Breakpoints of "Move" (index 2) at 100 and 220 are separated by one of another event, so its two
// occurrences end at different events' frames, 160 and 300.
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
}

TEST(SegmentExport, ASpanIsCutToTheDataFrames) {
    // Data from frame 5 to 504 at ChInt 2, the value of each sample its index. A span that begins
    // before the data writes its frames from the data's first on, one past their end stops with
    // them, one wholly before them is a block with the count 0. The last breakpoint never starts
    // a block.
    BdfFile f;
    f.startTC = 5;
    f.counting(1000);
    Fixture x(f);
    TBKEvent doc;
    doc.Add("R");
    TEventInfoRec e;
    e.Name = "E";
    doc.AddEventInfo(0, e);
    for (int frame : {0, 3, 10, 495, 520, 530})
        doc.AddBK(0, frame, 0);
    const QString out = x.dir.filePath("seg.bsf");
    CreateSegmentFile(out, doc, x.d, SegmentHeader("t.mdf3", x.data, "R", "E", "Channel 0"), 0, 0,
                      0, {});
    const QList<QByteArray> lines = fileLines(out);
    struct Block {
        int count;
        QByteArray firstLine, lastLine;
    };
    const Block blocks[] = {
        {0, {}, {}},                              // frames 0 to 3
        {12, "5.000\t0.0000", "10.500\t11.0000"}, // frames 3 to 10
        {(495 - 10 + 1) * 2, "10.000\t10.0000", "495.500\t981.0000"},
        {20, "495.000\t980.0000", "504.500\t999.0000"}, // frames 495 to 520
        {0, {}, {}},                                    // frames 520 to 530
    };
    qsizetype at = 6;
    for (const Block& b : blocks) {
        ASSERT_LT(at, lines.size());
        EXPECT_EQ(lines[at], QByteArray::number(b.count));
        if (b.count > 0) {
            EXPECT_EQ(lines[at + 1], b.firstLine);
            EXPECT_EQ(lines[at + b.count], b.lastLine);
        }
        at += 1 + b.count;
    }
    EXPECT_EQ(at, lines.size());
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
    // Here the fraction is a part of a frame, not a sub-frame number as in the non-segment export:
    // 1/3 becomes .333 and 2/3 becomes .667. Frame 5 starts at sample 15, less 1 gives 14.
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
    EXPECT_THROW(
        CreateNonSegmentFile(x.dir.filePath("no/x.btf"), x.d, 0, std::nullopt, h, {}, u'.'),
        FileError);
    EXPECT_FALSE(QFileInfo::exists(x.dir.filePath("no")));
}

TEST(Exports, HeadersAndBatchFileNames) {
    // Each forbidden character becomes one space, with no trimming or merging: the colon and the
    // space in "Grip: N" leave two spaces.
    EXPECT_EQ(BatchSegmentFileName("S1", "Left Hand", "Reach", "Grip: N"),
              "S1-Left Hand-Reach-Grip  N.BSF");
    EXPECT_EQ(BatchSegmentFileName("C:\\out/S1", "a|b", "c?", "<d>*\""),
              "C  out S1-a b-c - d   .BSF");
    EXPECT_EQ(BatchNonSegmentFileName("Grip"), "Grip.BTF");
    // An existing extension is replaced. In "a.b/c" the point belongs to the folder, so nothing is
    // cut and the slash stays.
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
