// zukatool bdf as users run it: the real program on data files and documents written here.

#include "data/bdfexport.h"
#include "data/biomechdata.h"
#include "taskdoc/bkevent.h"

#include "core/data/bdffixture.h"
#include "qtprint.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "toolrun.h"
#include <gtest/gtest.h>

using namespace zuka;
using bdftest::BdfFile;

namespace {

using zuka::test::ToolRun;

// `zukatool bdf ...`
ToolRun zukatool(const QStringList& args, const QString& numericLocale = QStringLiteral("C")) {
    // The subcommand name goes in front, so callers pass what follows "bdf", and an empty list
    // runs plain "zukatool bdf". The default locale "C" keeps the decimal point in expected
    // output; a test of separators passes another LC_NUMERIC.
    return zuka::test::RunZukatool(QStringList{"bdf"} + args, numericLocale);
}

// A file that cannot be opened reads as the marker "<missing>", not as empty bytes, so a
// comparison with expected content fails with a readable value instead of looking like an empty
// file.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Two channels at ChInt 2 from frame -3: "Grip" in N scaled by 0.5 with intercept 1, an unnamed
// channel in V.
BdfFile twoChannels(int sets = 400) {
    BdfFile f;
    f.version = 3;
    f.startTC = -3;
    f.channels = {{"Grip", "N", {0x80, 0, 0, 0, 0, 0}, {0x81, 0, 0, 0, 0, 0}},
                  {"", "V", bdftest::kOne, bdftest::kZero}};
    // Raw values count up through the channels of a set and on into the next: set k holds 2k for
    // channel 0 and 2k + 1 for channel 1. At two sets a frame, the default 400 sets cover frames
    // -3 to 196. The expected numbers in the tests below rest on this numbering.
    f.counting(sets);
    return f;
}

// Owns a temporary folder holding one data file, named trial.bdf because the tests expect that
// name in export headers. The folder goes away with the object, so it has to outlive each run of
// the tool that uses its paths.
struct Files {
    QTemporaryDir dir;
    QString data;
    explicit Files(const BdfFile& f) {
        data = dir.filePath("trial.bdf");
        // EXPECT and not ASSERT: a fatal assertion returns from the function, which a constructor
        // does not allow. A failed write is reported here, and the test goes on.
        EXPECT_TRUE(f.write(data));
    }
    QString path(const char* name) const { return dir.filePath(name); }
};

} // namespace

TEST(ZukatoolBdf, ValuesPrintsFrameSubFrameAndValue) {
    Files x(twoChannels(9)); // frames -3 .. 1 (the last with one set)
    // The end frame contributes just its first sample: frame 0 holds sets 6 and 7, yet the output
    // stops at sub-frame 0 with 0.5 * 12 + 1 = 7. The export below differs, as it writes the whole
    // last frame.
    ToolRun r = zukatool({"values", x.data, "--channel", "0", "--from", "-2", "--to", "0"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Channel 0 of set k holds raw 2k: 0.5 * 2k + 1.
    EXPECT_EQ(r.out, "-2\t0\t3\n-2\t1\t4\n-1\t0\t5\n-1\t1\t6\n0\t0\t7\n");
    EXPECT_TRUE(r.err.isEmpty());

    // Channel 1 has slope 1 and intercept 0, so the raw values show directly: sets 6, 7 and 8 hold
    // 13, 15 and 17. Frame 1 has a single set, so the output ends there although the range asks
    // for frames up to 5.
    r = zukatool({"values", x.data, "--channel", "1", "--from", "0", "--to", "5"});
    EXPECT_EQ(r.out, "0\t0\t13\n0\t1\t15\n1\t0\t17\n");
    // A range reaching before the data is cut to it, with a warning; one past the data gives no
    // sample: an error and no output.
    r = zukatool({"values", x.data, "--channel", "0", "--from", "-4", "--to", "-3"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "-3\t0\t1\n");
    EXPECT_TRUE(r.err.contains("printing frames -3 to -3")) << r.err.toStdString();
    r = zukatool({"values", x.data, "--channel", "0", "--from", "2", "--to", "9"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty());
    // Nine significant digits whatever LC_NUMERIC says.
    BdfFile fine = twoChannels(2);
    // This slope makes the value of set 1 need many digits, so lost precision would show. Set 0
    // has the raw value 0 and still prints the intercept 1, whatever the slope.
    fine.channels[0].slope = {0x7E, 0x12, 0x34, 0x56, 0x78, 0x11}; // 0.1417...
    Files y(fine);
    r = zukatool({"values", y.data, "--channel", "0", "--from", "-3", "--to", "-2"}, "de_DE.UTF-8");
    TBiomechData d;
    d.Open(y.data);
    char want[64];
    // The expected value is rounded to float before printing, as nine significant digits are
    // enough to tell any two floats apart. The factor 2 is the raw value of channel 0 in set 1.
    std::snprintf(want, sizeof want, "-3\t0\t1\n-3\t1\t%.9g\n",
                  double(float(d.ChannelSlope(0) * 2 + 1)));
    EXPECT_EQ(r.out, QByteArray(want));
}

TEST(ZukatoolBdf, ARangedExportWritesExactlyItsFrames) {
    // The value of each sample is its index, so the first and last lines show which samples were
    // written; the header's range names the frames written, and only a range reaching outside
    // the data's frames is cut, with a warning.
    struct Case {
        int chInt;
        int32_t startTC;
        int sets;
        QStringList range;
        QByteArray header, firstLine, lastLine;
        // Number of sample lines, which is frames times chInt with both end frames counted: 0 to
        // 100 at chInt 4 gives 101 * 4 = 404 lines, the last with index 403.
        int lines;
        QByteArray warning; // empty: none
    };
    const Case cases[] = {
        {4,
         0,
         4 * 300,
         {"0", "100"},
         "Range 0 to 100",
         "00000000.000\t0.0000",
         "00000100.003\t403.0000",
         101 * 4,
         {}},
        {1,
         100,
         400,
         {"-30", "150"},
         "Range 100 to 150",
         "00000100.000\t0.0000",
         "00000150.000\t50.0000",
         51,
         "The range -30 to 150 reaches outside the data's frames (100 to 499); exporting frames "
         "100 to 150."},
        {1,
         -37,
         800,
         {"-10", "100"},
         "Range -10 to 100",
         "-00000010.000\t27.0000",
         "00000100.000\t137.0000",
         111,
         {}},
        {2,
         -37,
         1600,
         {"700", "900"},
         "Range 700 to 762",
         "00000700.000\t1474.0000",
         "00000762.001\t1599.0000",
         63 * 2,
         "The range 700 to 900 reaches outside the data's frames (-37 to 762); exporting frames "
         "700 to 762."},
    };
    // The index of a frame's first sample is (frame - startTC) * chInt. For start -37 and chInt 2,
    // frame 700 begins at 737 * 2 = 1474, and the last of 1600 samples, 1599, is sub-frame 1 of
    // frame 762.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range.join(' ').toStdString());
        BdfFile f;
        f.chInt = uint16_t(c.chInt);
        f.startTC = c.startTC;
        f.counting(c.sets);
        Files x(f);
        const ToolRun r =
            zukatool(QStringList{"export", x.data, "-o", x.path("out.btf"), "--range"} + c.range);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // A range inside the data has to leave the error stream empty, so a needless warning fails
        // the test as much as an absent one.
        if (c.warning.isEmpty())
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        else
            EXPECT_TRUE(r.err.contains(c.warning)) << r.err.toStdString();
        const QList<QByteArray> lines = readAll(x.path("out.btf")).split('\n');
        ASSERT_EQ(lines.size(), 6 + c.lines + 1); // the last line end closes an empty piece
        // The header takes six lines, so indexes 4 and 5 are its range lines and the samples start
        // at 6. Splitting at the line feed leaves the carriage return on each piece, hence the
        // "\r" in the comparisons.
        EXPECT_EQ(lines[4], "Selected Range\r");
        EXPECT_EQ(lines[5], c.header + "\r");
        EXPECT_EQ(lines[6], c.firstLine + "\r");
        EXPECT_EQ(lines[6 + c.lines - 1], c.lastLine + "\r");
    }
}

TEST(ZukatoolBdf, ExportWritesTheHeaderAndTheModelsLines) {
    Files x(twoChannels());
    struct Case {
        QStringList options;
        // The four header lines after the fixed title and the data file's name. An export without
        // a range has an empty fourth line, which keeps the header at six lines in both forms.
        QList<QByteArray> header;
        FilterFlags flags;
        std::optional<FrameSpan> range;
        int ch;
    };
    FilterFlags sm13d;
    // The options map to separate flags: "--smooth 1,3" sets Smooth and Smooth3 and leaves Smooth2
    // off, and "--derivative" adds Derivative, which also turns the unit V into V/sec.
    sm13d.Smooth = sm13d.Smooth3 = sm13d.Derivative = true;
    FilterFlags dd2;
    dd2.DoubleDerivative = dd2.Smooth2 = true;
    const Case cases[] = {
        {{}, {"Grip", "Unit = N", "All Data", ""}, {}, std::nullopt, 0},
        {{"--channel", "1", "--range", "10", "60", "--smooth", "1,3", "--derivative"},
         {"Channel 1", "Unit = V/sec", "Selected Range", "Range 10 to 60"},
         sm13d,
         FrameSpan{10, 60},
         1},
        {{"--double-derivative", "--smooth", "2", "--range", "5", "5"},
         {"Grip", "Unit = N/sec2", "Selected Range", "Range 5 to 5"},
         dd2,
         FrameSpan{5, 5},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        ToolRun r = zukatool(QStringList{"export", x.data, "-o", x.path("out.btf")} + c.options);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QByteArray got = readAll(x.path("out.btf"));
        QByteArray head = "Zukascope Text Analysis File (ZKT)\r\ntrial.bdf\r\n";
        for (const QByteArray& l : c.header)
            head += l + "\r\n";
        EXPECT_TRUE(got.startsWith(head)) << got.left(200).toStdString();
        // The lines are those of the export in the program.
        TBiomechData d;
        d.Open(x.data);
        const QString ref = x.path("ref.btf");
        // The reference comes from calling the export function in this process with the same
        // channel, range and flags. The point is passed explicitly to match the "C" locale the
        // tool ran under. The files can be equal byte for byte because the header names the data
        // file and not the output file.
        CreateNonSegmentFile(ref, d, c.ch, c.range,
                             NonSegmentHeader(x.data, ChannelEntry(d, c.ch),
                                              ChannelUnitText(d.ChannelUnitName(c.ch), c.flags),
                                              c.range.has_value(), c.range ? c.range->first : 0,
                                              c.range ? c.range->last : 0),
                             c.flags, u'.');
        EXPECT_EQ(got, readAll(ref));
        // More than six line ends means at least one sample line follows the header; two files
        // with nothing but equal headers would otherwise pass. The smallest case, frame 5 alone,
        // has two samples and so eight line ends.
        EXPECT_GT(got.count('\n'), 6);
    }
    // The separator of LC_NUMERIC.
    ToolRun r = zukatool({"export", x.data, "-o", x.path("de.btf")}, "de_DE.UTF-8");
    ASSERT_EQ(r.code, 0);
    // Frame -2 starts at set 2, with 0.5 * 4 + 1 = 3. The comma appears in the value alone; the
    // frame number keeps its point. The line ends on both sides make the match cover a whole line.
    EXPECT_TRUE(readAll(x.path("de.btf")).contains("\r\n-00000002.000\t3,0000\r\n"));
}

TEST(ZukatoolBdf, SegmentCutsAtTheBreakpointsOfTheDocument) {
    // 1000 sets reach frame 496, so the breakpoints at frames 100 to 300 all lie inside the data.
    Files x(twoChannels(1000));
    const QString doc = x.path("task.mdf3");
    QFile df(doc);
    ASSERT_TRUE(df.open(QIODevice::WriteOnly));
    // Record 0 has one element and no breakpoints; record 1, "Left Hand", has three elements and
    // four breakpoints. Element 2, "Move", begins at frames 100 and 220, and the next breakpoints
    // at 160 and 300 end it, which gives two segments.
    df.write("Motion Analysis File 3\r\n2\r\nOther|N\r\nLeft Hand|N\r\n1\r\nX\t255\t0\t0.000\t\r\n"
             "0\r\n3\r\nReach\t255\t0\t0.000\t\r\nGrasp\t255\t0\t0.000\t\r\nMove\t255\t0\t0.000\t"
             "\r\n4\r\n00000100  2\r\n00000160  0\r\n00000220  2\r\n00000300  1\r\n");
    // Closing writes out the buffered bytes; the tool is another process and would otherwise find
    // the document empty or incomplete.
    df.close();
    ToolRun r = zukatool({"segment", x.data, doc, "-o", x.path("s.bsf"), "--record", "1", "--event",
                          "2", "--channel", "1"},
                         "de_DE.UTF-8");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QList<QByteArray> lines = readAll(x.path("s.bsf")).split('\n');
    EXPECT_EQ(lines.mid(0, 6),
              (QList<QByteArray>{"Zukascope Text Analysis File (ZKT)\r", "task.mdf3\r",
                                 "trial.bdf\r", "Left Hand\r", "Move\r", "Channel 1\r"}));
    // Each segment starts with its number of samples. Both breakpoint frames belong to it, so 100
    // to 160 is 61 frames of two sets, 122 samples.
    EXPECT_EQ(lines[6], "122\r");
    EXPECT_EQ(lines[7], "100.000\t413.0000\r"); // set 206, channel 1; a point always
    // The second count follows the first count line and its 122 samples. Frames 220 to 300 are 81
    // frames, or 162 samples.
    EXPECT_EQ(lines[6 + 123], "162\r");

    FilterFlags sm;
    sm.Smooth2 = sm.Derivative = true;
    r = zukatool({"segment", x.data, doc, "-o", x.path("s2.bsf"), "--record", "1", "--event", "2",
                  "--smooth", "2", "--derivative"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    TBiomechData d;
    d.Open(x.data);
    TBKEvent m;
    ASSERT_TRUE(m.Open(doc));
    // The numbers 2, 1 and 0 are the event, the record and the channel, in another order than on
    // the command line. The command above names no channel, so this also checks that channel 0 is
    // the default.
    CreateSegmentFile(x.path("ref.bsf"), m, d,
                      SegmentHeader(doc, x.data, "Left Hand", "Move", "Grip"), 2, 1, 0, sm);
    EXPECT_EQ(readAll(x.path("s2.bsf")), readAll(x.path("ref.bsf")));
}

TEST(ZukatoolBdf, SaveAppliesTheEditsInOrder) {
    // Older versions are saved as version 2, while version 3 stays 3, so the edits have to survive
    // both header forms.
    for (int version = 0; version <= 3; ++version) {
        SCOPED_TRACE(version);
        BdfFile f = twoChannels(50);
        f.version = version;
        Files x(f);
        const QString out = x.path("saved.bdf");
        // Of two names for channel 1 the later one wins. The value begins after the first "=", so
        // a further "=" belongs to the name.
        ToolRun r = zukatool({"save", x.data, out, "--name", "1=First", "--name",
                              QString::fromUtf8("1=Gr\xC3\xBC\xC3\x9F=") + QString(45, u'x'),
                              "--unit", "0=\xC2\xB0", "--slope", "0=2.5", "--intercept", "1=-0.125",
                              "--resync", "40", "10", "--resync", "0", "7"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        TBiomechData s, d;
        s.Open(x.data);
        d.Open(out);
        EXPECT_EQ(d.FileType, version == 3 ? 3 : 2);
        // Names are stored with one byte a character and cut at 40 bytes: "Grüß=" takes 5, which
        // leaves room for 35 of the 45 x's.
        EXPECT_EQ(d.ChannelData[1].Name, "Gr\xFC\xDF=" + QByteArray(35, 'x'));
        EXPECT_EQ(d.ChannelName(0), "Grip");
        EXPECT_EQ(d.ChannelData[0].EUnit, "\xB0");
        EXPECT_EQ(d.ChannelSlope(0), 2.5);
        EXPECT_EQ(d.ChannelIntercept(1), -0.125);
        // Each resync pair moves the start by its first number minus its second, and the shifts
        // add up: 40 - 10 gives +30, 0 - 7 gives -7, so -3 becomes 20.
        EXPECT_EQ(d.DataStartTC, -3 + 30 - 7);
        EXPECT_EQ(d.ChInt, s.ChInt);
        // The sample bytes have to come through unchanged, since new slopes and names touch the
        // header alone. Each file is read from its own DataStart, as the headers may differ in
        // length.
        EXPECT_EQ(readAll(out).mid(d.DataStart), readAll(x.data).mid(s.DataStart));
    }
}

TEST(ZukatoolBdf, BadInputGetsAMessageAndLosesNothing) {
    Files x(twoChannels(20));
    QFile bad(x.path("bad.bdf"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("\x0bNotADataFil\x02");
    bad.close();
    QFile cut(x.path("cut.bdf"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // The first 100 bytes of a valid file stop before its header is complete, so this file fails
    // for its length and not for its kind, unlike bad.bdf.
    cut.write(twoChannels(0).bytes().left(100));
    cut.close();
    const QByteArray original = readAll(x.data);
    QFile existing(x.path("keep.btf"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    // Known content under an output name that many failing commands use: a command that opened its
    // output before finding the error would empty this file, which the check after the loop would
    // show.
    existing.write("keep");
    existing.close();

    struct Case {
        QStringList args;
        int code;
        QByteArray message;
    };
    // Exit 2 stands for a command line that cannot be carried out, including a channel the file
    // does not have; exit 1 for files that cannot be read or written. 1e39 is refused because a
    // float ends near 3.4e38.
    const Case cases[] = {
        {{}, 2, "bdf needs"},
        {{"frobnicate"}, 2, "unknown bdf command"},
        {{"info"}, 2, "exactly one FILE"},
        {{"values", x.data, "--channel", "0", "--from", "1"}, 2, "needs FILE, --channel"},
        {{"values", x.data, "--channel", "2", "--from", "1", "--to", "2"}, 2, "has no channel 2"},
        {{"values", x.data, "--channel", "x", "--from", "1", "--to", "2"}, 2, "--channel needs"},
        {{"values", x.data, "--channel", "0", "--from", "1.5", "--to", "2"}, 2, "frame numbers"},
        {{"export", x.data}, 2, "-o OUT"},
        {{"export", x.data, "-o", x.path("keep.btf"), "--smooth", "1,4"}, 2, "--smooth"},
        {{"export", x.data, "-o", x.path("keep.btf"), "--derivative", "--double-derivative"},
         2,
         "exclude each other"},
        {{"export", x.data, "-o", x.path("keep.btf"), "--range", "1"}, 2, "--range needs 2 values"},
        {{"export", x.data, "-o", x.path("keep.btf"), "--bogus"}, 2, "unknown option"},
        {{"segment", x.data, "-o", x.path("s.bsf"), "--record", "0", "--event", "0"},
         2,
         "needs FILE, DOC"},
        {{"save", x.data}, 2, "needs FILE and OUT"},
        {{"save", x.data, x.path("o.bdf"), "--slope", "0=1,5"}, 2, "not a valid floating point"},
        {{"save", x.data, x.path("o.bdf"), "--slope", "0=1e39"}, 2, "beyond the range"},
        {{"save", x.data, x.path("o.bdf"), "--name", "Grip"}, 2, "C=VALUE"},
        {{"save", x.data, x.path("o.bdf"), "--unit", "5=mm"}, 2, "has no channel 5"},
        {{"info", x.path("missing.bdf")}, 1, "Cannot open file"},
        {{"info", x.path("bad.bdf")}, 1, "bad.bdf is not a valid data file"},
        {{"export", x.path("cut.bdf"), "-o", x.path("keep.btf")}, 1, "ends inside its header"},
        {{"export", x.data, "-o", x.path("nowhere/x.btf")}, 1, "Cannot create file"},
        {{"save", x.data, x.data, "--name", "0=Lost"}, 1, "is the input"},
        {{"save", x.data, x.path("nowhere/o.bdf")}, 1, "Cannot create file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ToolRun r = zukatool(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // Checked once after all cases, as they share these files. This covers the save onto its own
    // input, which has to be refused before a byte is written.
    EXPECT_EQ(readAll(x.data), original);
    EXPECT_EQ(readAll(x.path("keep.btf")), "keep");
    EXPECT_FALSE(QFile::exists(x.path("o.bdf")));
    EXPECT_FALSE(QFile::exists(x.path("s.bsf")));
}

TEST(ZukatoolBdf, InfoTellsVersionChannelsAndFrames) {
    Files x(twoChannels(9));
    const ToolRun r = zukatool({"info", x.data});
    ASSERT_EQ(r.code, 0);
    // Nine sets at two a frame fill four frames and half of a fifth; the begun frame counts, so
    // the span ends at 1.
    for (const char* part :
         {"Version: 3", "Channels: 2", "Grip\tunit N\tslope 0.5\tintercept 1", "ChInt): 2",
          "DataStartTC: -3", "Whole sample sets: 9", "Frames: -3 to 1"})
        EXPECT_TRUE(r.out.contains(part)) << part << "\n" << r.out.toStdString();
}

// A data file without samples: bdf info says "Frames: none", and every command that needs samples
// says the file holds none, exit 1, writing nothing; none names a span of frames it lacks.
TEST(ZukatoolBdf, AFileWithoutSamplesSaysSoTheSameWayEverywhere) {
    BdfFile f = twoChannels(0);
    // With the start at 100, the breakpoints and the range used below begin where data would
    // begin. The commands therefore have to fail for the lack of samples, and a message that
    // worked out a span anyway would betray itself by naming frame 100.
    f.startTC = 100;
    Files x(f);
    const ToolRun info = zukatool({"info", x.data});
    ASSERT_EQ(info.code, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains("Whole sample sets: 0\nFrames: none\n")) << info.out.data();

    const QString doc = x.path("task.mdf3");
    {
        // The inner block ends the life of this file object, which closes it and writes out its
        // buffer before the tool reads the document.
        QFile d(doc);
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        ASSERT_GT(d.write("Motion Analysis File 3\r\n1\r\nLeft|N\r\n1\r\nX\t255\t0\t0.000\t\r\n"
                          "2\r\n00000100  0\r\n00000120 99\r\n"),
                  0);
    }
    const QString out = x.path("out");
    // The cases share one output name, so the check at the end of each round also proves the name
    // free for the next. The csv and xlsx cases show that the refusal does not depend on the
    // output format.
    const struct {
        QStringList args;
        const char* said;
    } cases[] = {
        {{"export", x.data, "-o", out}, "holds no samples to export."},
        {{"export", x.data, "-o", out, "--format", "csv"}, "holds no samples to export."},
        {{"segment", x.data, doc, "-o", out, "--record", "0", "--event", "0"},
         "holds no samples to export."},
        {{"segment", x.data, doc, "-o", out, "--record", "0", "--event", "0", "--format", "xlsx"},
         "holds no samples to export."},
        {{"element-stats", x.data, doc, "--record", "0", "--channel", "0"},
         "holds no samples to give statistics of."},
        {{"values", x.data, "--channel", "0", "--from", "100", "--to", "101"},
         "holds no samples to print."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ToolRun r = zukatool(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains("The data file " + QByteArray(c.said))) << r.err.data();
        EXPECT_FALSE(r.err.contains("frame 100")) << r.err.data();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.data();
        EXPECT_FALSE(QFile::exists(out));
    }
}
