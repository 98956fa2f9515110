// zukatool as users run it: the real program on real files, its output, messages and exit codes.

#include "common/textfile.h"
#include "core/common/smalltmpfs.h"

#include "qtprint.h"
#include "toolrun.h"
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using zuka::test::ToolRun;

// The tests here write small documents into a temporary directory, run the zukatool program on
// them in a process of its own and check the exit code, the output, the messages and the files
// left behind. kDoc and kCycles are the shared inputs, and a test that needs a variation edits a
// copy. Code 0 stands for success, 1 for a file or its content that stands in the way, and 2 for a
// command line that cannot be carried out. Runs use the C numeric locale unless a test names
// another, so magnitudes are normally written with a decimal point.
ToolRun zukatool(const QStringList& args, const QString& numericLocale = QStringLiteral("C")) {
    return zuka::test::RunZukatool(args, numericLocale);
}

// ASSERT_TRUE leaves only this helper, which must return void for it to compile; the calling test
// carries on after a failed open. The QFile is closed when the helper returns, so the bytes are on
// disk before the tool starts.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    return zuka::ReadFileBytes(path);
}

// Windows-1252 bytes, where E9 is é. After the heading come the record count and the names with
// their parent marks, then for each record its element count, elements, breakpoint count and
// breakpoints. Several expectations hang on the special values: the colour -1 is written back as
// another number, code 99 is reported as NULL, and code 7 in Right matches no element because
// Right has none.
const QByteArray kDoc =
    "Motion Analysis File 3\r\n2\r\nLeft|N\r\nRight|X|Y\r\n2\r\nReach\t255\t65\t1.500\tkg\r\n"
    "Gr\xE9p\t-1\t0\t0.000\tUnit\r\n3\r\n00000000  0\r\n00000045 99 note\r\n00000090  1\r\n"
    "0\r\n1\r\n00000010  7\r\n";

} // namespace

TEST(Zukatool, ConvertPicksTheFormatByExtension) {
    QTemporaryDir dir;
    const QString in = dir.filePath("in.mdf3");
    // Line feeds and a byte-order mark on reading; CR LF and Windows-1252 on writing.
    QByteArray lf = kDoc;
    lf.replace("\r\n", "\n");
    // fromLatin1 reads the byte E9 as é and toUtf8 turns it into C3 A9. The input is therefore
    // real UTF-8, while the expected output below keeps the single byte E9.
    writeFile(in, "\xEF\xBB\xBF" + QString::fromLatin1(lf).toUtf8());

    // The upper-case extension must select the same format as the lower-case one.
    ToolRun r = zukatool({"convert", in, dir.filePath("out.MDF3")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // A colour of -1 does not survive the conversion: it is written as 0x0000F0, which is 240 in
    // the file. The other fields of the line stay the same.
    const QByteArray unsetColour =
        "Gr\xE9p\t" + QByteArray::number(0x0000F0) + "\t0\t0.000\tUnit\r\n";
    QByteArray want = kDoc;
    want.replace("Gr\xE9p\t-1\t0\t0.000\tUnit\r\n", unsetColour);
    EXPECT_EQ(readFile(dir.filePath("out.MDF3")), want);

    // The .maf format has a heading without the 3 and element lines of three fields, so magnitude
    // and unit are dropped.
    r = zukatool({"convert", in, dir.filePath("old.maf")});
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(
        readFile(dir.filePath("old.maf"))
            .startsWith(
                "Motion Analysis File\r\n2\r\nLeft|N\r\nRight|X|Y\r\n2\r\nReach\t255\t65\r\n"));

    // A template keeps record names without parent marks and drops the breakpoint blocks. Without
    // them, Left's two elements are followed directly by Right's element count, the closing 0.
    r = zukatool({"convert", in, dir.filePath("t.mdt")});
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(readFile(dir.filePath("t.mdt")),
              "Motion Analysis File Default "
              "2\r\n2\r\nLeft\r\nRight\r\n2\r\nReach\t255\t65\t1.500\tkg\r\n" +
                  unsetColour + "0\r\n");

    // A template reads back as a template and converts to the old template format on request.
    r = zukatool(
        {"convert", dir.filePath("t.mdt"), dir.filePath("t-old.txt"), "--format", "mdt-old"});
    ASSERT_EQ(r.code, 0);
    // The extension .txt selects no format by itself, so this result depends on --format. The
    // colour stays 240 because the template already held the replaced value, not -1.
    EXPECT_EQ(readFile(dir.filePath("t-old.txt")),
              "Motion Analysis File "
              "Default\r\n2\r\nLeft\r\nRight\r\n2\r\nReach\t255\t65\r\nGr\xE9p\t240\t0\r\n0\r\n");
}

TEST(Zukatool, DecimalSeparatorComesFromLcNumeric) {
    QTemporaryDir dir;
    const QString in = dir.filePath("in.mdf3");
    writeFile(in, kDoc);
    // With a German numeric locale the decimal point in kDoc is an error, not a thousands
    // separator or a silent 1500. The conversion must stop before it creates the output file.
    ToolRun r = zukatool({"convert", in, dir.filePath("x.mdf3")}, "de_DE.UTF-8");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("'1.500' is not a valid floating point value"))
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("x.mdf3")));

    QByteArray comma = kDoc;
    // These two values hold the only points in kDoc, so the copy is a fully German document.
    comma.replace("1.500", "1,500").replace("0.000", "0,000");
    writeFile(in, comma);
    r = zukatool({"convert", in, dir.filePath("x.mdf3")}, "de_DE.UTF-8");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(readFile(dir.filePath("x.mdf3")).contains("Reach\t255\t65\t1,500\tkg\r\n"));
    // The locale governs printed text as well as files: info must show the comma too.
    r = zukatool({"info", in}, "de_DE.UTF-8");
    EXPECT_TRUE(r.out.contains("magnitude 1,500 kg")) << r.out.toStdString();
}

TEST(Zukatool, InfoShowsRecordsElementsAndCounts) {
    QTemporaryDir dir;
    const QString in = dir.filePath("in.mdf3");
    writeFile(in, kDoc);
    const ToolRun r = zukatool({"info", in});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The tool prints in the local 8-bit encoding. Decoding it first lets "Gré" be compared as
    // characters and not as bytes.
    const QString out = QString::fromLocal8Bit(r.out);
    // Red is the low byte of a colour, so 255 is pure red. The counts follow from Left's three
    // breakpoints: code 0 goes to Reach, 99 to NULL and 1 to the second element. Code 7 comes from
    // Right.
    for (const char* want :
         {"Format: Motion Analysis File 3 (document)", "Records: 2", "Record 0: Left",
          "Parent mark: N", "Record 1: Right", "Parent mark: X|Y", "Breakpoints: 3", "0: Reach",
          "colour 255 (red 255, green 0, blue 0), key 65, magnitude 1.500 kg, breakpoints 1",
          "1: Gré", "NULL: breakpoints 1", "event 7 (no such element): breakpoints 1"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(want))) << want << "\n" << out.toStdString();
}

TEST(Zukatool, FailuresAndUsage) {
    QTemporaryDir dir;
    const QString in = dir.filePath("in.mdf3");
    writeFile(in, kDoc);
    const QString bad = dir.filePath("bad.mdf3");
    writeFile(bad, "Not a document\r\n");
    const QString damaged = dir.filePath("damaged.mdf3");
    writeFile(damaged, "Motion Analysis File 3\r\n1\r\nA\r\n0\r\n12x\r\n");
    const QString empty = dir.filePath("empty.mdf3");
    writeFile(empty, "Motion Analysis File 3\r\n0\r\n");
    // This target already exists when a document without records is converted onto it. The check
    // after the loop shows that the refusal left its content alone.
    writeFile(dir.filePath("keep.mdf3"), "old\r\n");

    // The rows with code 1 fail on a file or its content, those with code 2 on the command line. A
    // missing output directory is a file failure, but an output name without a known extension is
    // a usage error.
    const struct {
        QStringList args;
        int code;
        const char* err;
    } cases[] = {
        {{"convert", bad, dir.filePath("o.mdf3")},
         1,
         "bad.mdf3 is an invalid Motion Analysis File"},
        {{"convert", damaged, dir.filePath("o.mdf3")},
         1,
         "'12x' is not a valid integer value (line 5)"},
        {{"convert", dir.filePath("missing.mdf3"), dir.filePath("o.mdf3")}, 1, "Cannot open file"},
        {{"convert", in, dir.filePath("no/such/dir/o.mdf3")}, 1, "Cannot create file"},
        {{"convert", empty, dir.filePath("keep.mdf3")}, 1, "holds no records"},
        {{"info", bad}, 1, "is an invalid Motion Analysis File"},
        {{}, 2, "Usage:"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {{"convert", in}, 2, "convert needs IN and OUT"},
        {{"convert", in, dir.filePath("o.txt")}, 2, "give --format"},
        {{"convert", in, dir.filePath("o.mdf3"), "--format", "xls"}, 2, "unknown format 'xls'"},
        {{"convert", in, dir.filePath("o.mdf3"), "--format"}, 2, "--format needs a value"},
        {{"convert", in, dir.filePath("o.mdf3"), "--fast"}, 2, "unknown option '--fast'"},
        {{"info"}, 2, "info needs exactly one DOC"},
    };
    for (const auto& c : cases) {
        const ToolRun r = zukatool(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.err)) << c.err << " in: " << r.err.toStdString();
    }
    EXPECT_EQ(readFile(dir.filePath("keep.mdf3")), QByteArray("old\r\n"));
    // Many of the rows name o.mdf3 as their output, so one check after the loop covers them: a
    // refused conversion must not leave a file, not even an empty one.
    EXPECT_FALSE(QFile::exists(dir.filePath("o.mdf3")));
    // Help that was asked for goes to standard output with code 0, unlike the usage text for an
    // empty command line, which goes to standard error with code 2.
    const ToolRun help = zukatool({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.contains("zukatool convert IN OUT"));
}

namespace {
// Two cycles of Reach, Move and Hold, starting at frames 0 and 90 and ended by code 99 at 180. In
// frames they last 30, 45 and 15 in the first cycle and 30 each in the second. The report figures
// below are derived from these lengths.
const QByteArray kCycles =
    "Motion Analysis File 3\r\n1\r\nLeft|N\r\n3\r\nReach\t255\t65\t2.500\tkg\r\n"
    "Move\t1\t66\t0.000\tkg\r\nHold\t2\t67\t10.000\tkg\r\n7\r\n00000000  0\r\n"
    "00000030  1 a1\r\n00000075  2 a2\r\n00000090  0\r\n00000120  1\r\n00000150  2\r\n00000180 "
    "99\r\n";
} // namespace

TEST(Zukatool, ReportWritesTheSavedTableWithOptionalHeader) {
    QTemporaryDir dir;
    const QString doc = dir.filePath("cycles.mdf3");
    writeFile(doc, kCycles);
    ToolRun r = zukatool(
        {"report", "time-study", doc, "--header", "--detail", "--annotations", "--width", "8"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Splitting at the line feed leaves the carriage return on each piece, which is why the
    // expected lines end in \r.
    const QList<QByteArray> lines = r.out.split('\n');
    EXPECT_EQ(lines[0], "Time Study Report\r");
    EXPECT_EQ(lines[1], "File Name : cycles.mdf3\r");
    EXPECT_EQ(lines[7], "Time Units in seconds\r");
    EXPECT_EQ(lines[8], "Cycle   \tReach\tMove\tHold\tAnnotations\t\r");
    // At 30 frames to the second, the first cycle's 30, 45 and 15 frames become 1.000, 1.500 and
    // 0.500 seconds. Numbers are set to the right in the 8 columns given by --width, labels to the
    // left.
    EXPECT_EQ(lines[9], "1       \t   1.000\t   1.500\t   0.500\t\ta2\t\r");
    // Reach takes 1.000 seconds in both cycles, so without any spread its result is 0. Move and
    // Hold both differ by 0.5 seconds between cycles, but Hold has the smaller mean, 0.75 against
    // 1.25. The result grows with the square of that ratio, about 2.78, which takes 592 to 1646.
    EXPECT_EQ(lines[18], "N(5%Err)\t       0\t     592\t    1646\t\t\r");

    QByteArray comma = kCycles;
    // replace changes the copy in place, so the file now suits the German locale of the next run.
    // The only points in kCycles are those of the magnitudes.
    writeFile(doc, comma.replace('.', ','));
    r = zukatool(
        {"report", "frequency", doc, "--unit", "events/minutes", "--error", "none", "--numbers"},
        "de_DE.UTF-8");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // --numbers heads the columns with 1, 2 and 3 in place of the element names. Without --width
    // the labels are padded to 12 characters, and --error none appears as 0% in the row name.
    EXPECT_TRUE(r.out.startsWith("\t1\t2\t3\t\t\r\nMean        \t")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("N(0%Err)    \t")) << r.out.toStdString();
    // A point anywhere would mean a number that ignored the locale. This works only without
    // --header, which would print the file name cycles.mdf3.
    EXPECT_FALSE(r.out.contains('.'));
    // The remaining runs use the C locale again and need the decimal points back.
    writeFile(doc, kCycles);

    r = zukatool({"report", "duration", doc, "--range", "30", "100", "--unit", "Frames"});
    ASSERT_EQ(r.code, 0);
    // The stretch from 90 to 120 begins inside the range but ends after frame 100, so it is not
    // listed.
    EXPECT_EQ(r.out.count("\r\n"), 3); // heading, 30-75, 75-90
    r = zukatool({"report", "breakpoint", doc, "--record", "0"});
    ASSERT_EQ(r.code, 0);
    // Seven breakpoints and one line more.
    EXPECT_EQ(r.out.count("\r\n"), 8);
}

TEST(Zukatool, ReportAndMagnitudeUsage) {
    QTemporaryDir dir;
    const QString doc = dir.filePath("cycles.mdf3");
    writeFile(doc, kCycles);
    // An option that one report accepts is an error for a report that has no use for it, as
    // --width and --detail show. A record number that the document does not hold is also a usage
    // error here, although it can only be found after the document has been read.
    const struct {
        QStringList args;
        int code;
        const char* err;
    } cases[] = {
        {{"report", "pie-chart", doc}, 2, "unknown report 'pie-chart'"},
        {{"report", "time-study"}, 2, "report needs KIND and DOC"},
        {{"report", "breakpoint", doc, "--width", "5"},
         2,
         "the breakpoint report has no option '--width'"},
        {{"report", "duration", doc, "--detail"},
         2,
         "the duration report has no option '--detail'"},
        {{"report", "time-study", doc, "--unit", "events/seconds"}, 2, "--unit needs one of"},
        {{"report", "frequency", doc, "--unit", "seconds"}, 2, "--unit needs one of"},
        {{"report", "time-study", doc, "--width", "21"}, 2, "--width needs a number from 0 to 20"},
        {{"report", "time-study", doc, "--error", "7"}, 2, "--error needs 1, 5, 10, 20 or none"},
        {{"report", "time-study", doc, "--range", "5"}, 2, "--range needs two frame numbers"},
        {{"report", "time-study", doc, "--range", "300", "150"},
         2,
         "--range: The range 300 to 150 runs backwards: its start must not come after its end."},
        {{"report", "time-study", doc, "--record", "1"}, 2, "has no record 1"},
        {{"report", "time-study", dir.filePath("missing.mdf3")}, 1, "Cannot open file"},
        {{"magnitude", doc, "--prefix", "p"}, 2, "magnitude needs DOC, --records and --prefix"},
        {{"magnitude", doc, "--records", "0,x", "--prefix", "p"},
         2,
         "--records needs record numbers"},
        {{"magnitude", doc, "--records", "3", "--prefix", "p"}, 2, "has no record 3"},
        {{"magnitude", doc, "--records", "0", "--prefix", "p", "--dir", dir.filePath("none")},
         1,
         "Cannot create file"},
    };
    for (const auto& c : cases) {
        const ToolRun r = zukatool(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.err)) << c.err << " in: " << r.err.toStdString();
    }
    // Record 0 is named twice but must give one file and one line of output. The file name is made
    // of the prefix, a hyphen and the record name.
    const ToolRun r =
        zukatool({"magnitude", doc, "--records", "0,0", "--prefix", "trial", "--dir", dir.path()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "trial-Left.bsf\n");
    const QByteArray bsf = readFile(dir.filePath("trial-Left.bsf"));
    EXPECT_TRUE(bsf.startsWith(
        "Zukascope Text Analysis File (ZKT)\r\nLeft\r\n\r\n\r\n\r\n\r\n180\r\n0\t2.500\r\n"));
    // Seven heading lines, from the title to the frame count 180, then one row for each of the 180
    // frames. The first row is frame 0 with Reach's magnitude of 2.500.
    EXPECT_EQ(bsf.count("\r\n"), 7 + 180);
}

// Lines the reader passes over are named on standard error; the command still does its work and
// keeps its exit code.
TEST(Zukatool, WarnsAboutDamagedAndIgnoredLines) {
    QTemporaryDir dir;
    const struct {
        QByteArray doc;
        const char* warning;
    } cases[] = {
        {"Motion Analysis File 3\r\n1\r\nL|N\r\n1\r\nReach\t1\t2\r\n3\r\n00000000  0\r\n"
         "0000x044  0\r\n00000090 99\r\n",
         "line 8: damaged breakpoint '0000x044  0' of record \"L\""},
        {"Motion Analysis File 3\r\n1\r\nL|N\r\n1\r\nReach\t1\t2\r\n2\r\n-0000009  0\r\n"
         "00000090 99\r\n",
         "line 7: breakpoint '-0000009  0' of record \"L\" lies before frame 0"},
        {"Motion Analysis File 3\r\n1\r\nL|N\r\n1\r\nReach\t1\t2\r\n1\r\n00000000  0\r\n"
         "00000030  0\r\n00000090 99\r\n",
         "lines 8 to 9: not read"},
        {"Motion Analysis File 3\r\n1\r\nL|N\r\n1\r\nReach\t1\t2\r\n-3\r\n00000000  0\r\n",
         "line 6: negative count -3 of record \"L\""},
        // A breakpoint written three times is kept once: the two dropped are counted.
        {"Motion Analysis File 3\r\n1\r\nL|N\r\n1\r\nReach\t1\t2\r\n4\r\n00000000  0\r\n"
         "00000030  0\r\n00000030  0\r\n00000030  0\r\n",
         "lines 7 to 10: 2 breakpoint(s) of record \"L\" repeat another breakpoint of the record "
         "exactly"},
    };
    for (const auto& c : cases) {
        const QString in = dir.filePath("in.mdf3");
        writeFile(in, c.doc);
        // All four commands that read a document must give the same warning, whatever else they
        // print, and still end with code 0.
        for (const QStringList& args :
             {QStringList{"convert", in, dir.filePath("out.mdf3")}, QStringList{"info", in},
              QStringList{"report", "time-study", in},
              QStringList{"magnitude", in, "--records", "0", "--prefix", "p", "--dir",
                          dir.path()}}) {
            const ToolRun r = zukatool(args);
            EXPECT_EQ(r.code, 0) << args.join(' ').toStdString() << "\n" << r.err.toStdString();
            EXPECT_TRUE(r.err.contains("zukatool: warning: " + in.toLocal8Bit() + ": "))
                << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(c.warning)) << c.warning << " in: " << r.err.toStdString();
        }
    }
    // The damaged line is kept as it is.
    writeFile(dir.filePath("in.mdf3"), cases[0].doc);
    ASSERT_EQ(zukatool({"convert", dir.filePath("in.mdf3"), dir.filePath("out.mdf3")}).code, 0);
    // The damaged line is still counted in the 3, but it moves from second place to the end,
    // behind the readable breakpoints.
    EXPECT_TRUE(readFile(dir.filePath("out.mdf3"))
                    .endsWith("3\r\n00000000  0\r\n00000090 99\r\n0000x044  0\r\n"));
    // A sound document gives no warning.
    writeFile(dir.filePath("in.mdf3"), kDoc);
    // kDoc has a breakpoint code without an element and a colour of -1. Neither is a reason for a
    // warning.
    const ToolRun clean = zukatool({"info", dir.filePath("in.mdf3")});
    EXPECT_EQ(clean.err, "");
}

// A line of a UTF-8 file that ends inside a character must not spoil the next line.
TEST(Zukatool, Utf8LineCutInsideACharacterKeepsTheNextLine) {
    QTemporaryDir dir;
    const QString in = dir.filePath("in.mdf3");
    // C3 opens a two-byte character, but the line ends right after it. The unfinished character
    // comes out as ?, while the complete C3 A9 on the next line must still become E9.
    writeFile(in, "\xEF\xBB\xBFMotion Analysis File 3\r\n1\r\nL|N\r\n1\r\nReach\t1\t2\r\n2\r\n"
                  "00000005  0 x\xC3\r\n00000010  0 \xC3\xA9\r\n");
    const ToolRun r = zukatool({"convert", in, dir.filePath("out.mdf3")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(
        readFile(dir.filePath("out.mdf3")).endsWith("2\r\n00000005  0 x?\r\n00000010  0 \xE9\r\n"))
        << readFile(dir.filePath("out.mdf3")).toStdString();
}

TEST(Zukatool, WarnsWhenNamesDoNotFitTheCodePage) {
    QTemporaryDir dir;
    const QString in = dir.filePath("in.mdf3");
    // Ł and ź have no place in Windows-1252 but ó has, so Łódź is saved as ?ód?. Both element
    // names shrink to a single ?, which makes them equal in the saved file and brings the second
    // warning.
    writeFile(in, QByteArray("\xEF\xBB\xBF") +
                      QString::fromUtf8("Motion Analysis File 3\r\n1\r\nŁódź|N\r\n2\r\n"
                                        "漢\t1\t2\r\n字\t3\t4\r\n0\r\n")
                          .toUtf8());
    const ToolRun r = zukatool({"convert", in, dir.filePath("out.mdf3")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString err = QString::fromLocal8Bit(r.err);
    EXPECT_TRUE(err.contains(QStringLiteral("zukatool: warning: ") + dir.filePath("out.mdf3") +
                             QStringLiteral(": Some names")))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QString::fromUtf8("record \"Łódź\" is saved as \"?ód?\"")))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QString::fromUtf8("the same as element \"字\""))) << err.toStdString();
    // The lossy file is written all the same, with colours 1 and 3 still telling the two elements
    // apart. Magnitude 0.000 and Unit are filled in because the input lines have only three
    // fields.
    EXPECT_TRUE(readFile(dir.filePath("out.mdf3")).contains("?\t1\t2\t0.000\tUnit\r\n?\t3\t4\t"));
}

// Output that cannot be written is a failure, with the reason.
TEST(Zukatool, FailedStandardOutputExitsOne) {
    // Each write to this Linux device fails as if the disk were full.
    if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    QTemporaryDir dir;
    const QString in = dir.filePath("in.mdf3");
    writeFile(in, kDoc);
    for (const QStringList& args :
         {QStringList{"info", in}, QStringList{"report", "breakpoint", in}, QStringList{"--help"},
          QStringList{"magnitude", in, "--records", "0", "--prefix", "p", "--dir", dir.path()}}) {
        // The process is set up by hand because RunZukatool captures standard output, which here
        // has to go to the device. The redirection must be set before start.
        QProcess p;
        p.setStandardOutputFile("/dev/full");
        p.start(QStringLiteral(ZUKATOOL_PATH), args);
        ASSERT_TRUE(p.waitForFinished(60000));
        const QByteArray err = p.readAllStandardError();
        EXPECT_EQ(p.exitCode(), 1) << args.join(' ').toStdString();
        EXPECT_TRUE(err.contains("zukatool: cannot write to standard output: No space left on "
                                 "device"))
            << err.toStdString();
    }
}

TEST(Zukatool, InfoShowsControlCharactersEscaped) {
    QTemporaryDir dir;
    const QString in = dir.filePath("in.mdf3");
    // The literal is split after \x01 because a hexadecimal escape takes in all hex digits that
    // follow, and the a and c of "ach" would become part of it. The g after \x7f is no hex digit
    // and needs no split.
    writeFile(in, QByteArray("Motion Analysis File 3\r\n1\r\nA\x1b[31mB|N\x07\r\n1\r\n"
                             "Re\x01"
                             "ach\t1\t2\t0.000\tk\x7fg\r\n0\r\n"));
    const ToolRun r = zukatool({"info", in});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    for (const char* want : {"Record 0: A\\x1B[31mB", "Parent mark: N\\x07", "0: Re\\x01ach",
                             "magnitude 0.000 k\\x7Fg"})
        EXPECT_TRUE(r.out.contains(want)) << want << " in: " << r.out.toStdString();
    // Showing the escaped form is not enough: the raw byte must be gone too, or a terminal would
    // still act on it.
    for (char c : {'\x1b', '\x07', '\x01', '\x7f'})
        EXPECT_FALSE(r.out.contains(c)) << int(c);
}

TEST(Zukatool, DamagedLinesAreNamedShortAndClear) {
    QTemporaryDir dir;
    const QString in = dir.filePath("in.mdf3");
    // The second document has a number of two million digits where the element count belongs. The
    // message may quote only its beginning.
    const struct {
        QByteArray doc;
        const char* err;
    } cases[] = {
        {"Motion Analysis File 3\r\n1\r\nL|N\r\n1\r\nReach\t1\r\n0\r\n",
         "element line has 2 fields, at least 3 needed (line 5)"},
        {"Motion Analysis File 3\r\n1\r\nL|N\r\n" + QByteArray(2 * 1024 * 1024, '1') + "x\r\n",
         "'1111111111111111111111111111111111111111...' is not a valid integer value (line 4)"},
    };
    for (const auto& c : cases) {
        writeFile(in, c.doc);
        const ToolRun r = zukatool({"convert", in, dir.filePath("o.mdf3")});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(c.err)) << c.err << " in: " << r.err.left(300).toStdString();
        // The limit covers the whole of standard error, so the long line cannot slip out in a
        // second message either.
        EXPECT_LT(r.err.size(), 400);
    }
}

// A nearly full disk: convert and magnitude onto an existing file fail with the reason and leave
// the old file as it was. Needs root for the small tmpfs; skipped otherwise.
TEST(Zukatool, FullDiskFailsAndKeepsTheOldFile) {
    SmallTmpfs fs;
    if (!fs.mounted()) GTEST_SKIP() << fs.why().toStdString();
    QTemporaryDir dir;
    // A document of about 13 KiB and a magnitude file of about 13 KiB.
    QByteArray doc =
        "Motion Analysis File 3\r\n1\r\nLeft|N\r\n1\r\nReach\t1\t2\t2.500\tkg\r\n1000\r\n";
    for (int i = 0; i < 1000; ++i)
        doc += QByteArray::number(100000000 + i).right(8) + "  0\r\n";
    // The input lies outside the small file system, so only the output runs out of space.
    const QString in = dir.filePath("in.mdf3");
    writeFile(in, doc);
    const QByteArray old(4 * 1024, 'o');
    const QString out = fs.filePath("out.mdf3");
    const QString bsf = fs.filePath("p-Left.bsf");
    writeFile(out, old);
    writeFile(bsf, old);
    // The old files must be written before this, while there is still room for them. Afterwards
    // the 13,000 bytes of breakpoints cannot fit in the 8 KiB left.
    fs.fillLeaving(8 * 1024);
    const struct {
        QStringList args;
        QString file;
    } cases[] = {
        {{"convert", in, out}, out},
        {{"convert", in, out, "--format", "mdf"}, out},
        {{"magnitude", in, "--records", "0", "--prefix", "p", "--dir", fs.filePath("")}, bsf},
    };
    for (const auto& c : cases) {
        const ToolRun r = zukatool(c.args);
        EXPECT_EQ(r.code, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("No space left on device")) << r.err.toStdString();
        // magnitude normally prints the name of the file it wrote, so the output must stay empty
        // when the write fails.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(readFile(c.file), old);
        // Leftover temporary files would keep taking up space on a disk that is already full.
        EXPECT_EQ(fs.temporaryFiles(), QStringList{});
    }
}
