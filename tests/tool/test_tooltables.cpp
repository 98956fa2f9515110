// zukatool's reports and data exports as CSV and XLSX: every report kind read back as CSV and
// compared cell by cell with its text table; workbooks opened; a data export too long for a
// worksheet refused.
#include "common/textfile.h"
#include "core/data/bdffixture.h"
#include "qtprint.h"
#include "toolrun.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Runs the real program on small inputs written to a temporary directory and judges it by exit
// code, output streams and the files it leaves. The plain text output serves as the reference: the
// same command is run again with CSV output, both are broken into cells by the two parsers below,
// and the cells are compared one by one. The CSV is parsed first, because its heading gives the
// column count that the text parser needs. Workbooks are checked by looking for exact XML strings
// in the archive members that ZipMember returns. The tests share only constant data, so they can
// run in any order.
QByteArray ZipMember(const QString& zip, const QString& member); // test_tablewriter.cpp

namespace {

using zuka::test::RunZukatool;
using zuka::test::ToolRun;

// Returns void because ASSERT_* leaves the function with a plain return. The stream is opened
// without QIODevice::Text, so the CR LF in the data reaches the disk unchanged.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// An annotation with a comma and quotes, an element name outside ASCII (Windows-1252 in the file).
const QByteArray kDoc = "Motion Analysis File 3\r\n1\r\nLeft Hand|N\r\n3\r\n"
                        "Reach\t255\t65\t2\tkg\r\nGr\xE4sp\t0\t0\t0\tkg\r\n"
                        "Move\t0\t0\t0\tkg\r\n8\r\n"
                        "00000000  0 first, \"cycle\"\r\n00000030  1\r\n00000075  2\r\n"
                        "00000090  0\r\n00000120  1\r\n00000150  2\r\n00000180 99\r\n"
                        "00000200  0\r\n";

// RFC 4180 fields: quoted fields may hold commas, quotes (doubled) and line ends.
QList<QStringList> parseCsv(const QByteArray& bytes) {
    // EXPECT rather than ASSERT, since this function returns a value. The three bytes are the
    // UTF-8 byte order mark, which mid(3) then drops so that it doesn't stick to the first
    // heading.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString s = QString::fromUtf8(bytes.mid(3));
    QList<QStringList> rows;
    QStringList row;
    QString field;
    // quoted lasts from an opening quote to its closing one; while it is set, commas and line ends
    // are ordinary characters.
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (quoted) {
            // The doubled quote has to be tested before the single one, or the first of the pair
            // would end the field. In "first, ""cycle""" the last three quotes are a pair, giving
            // one quote character, and then the closing quote.
            if (c == u'"' && i + 1 < s.size() && s[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') {
            // The last field of a row has no comma after it, so it is added here. A CR or LF on
            // its own doesn't end a row and stays in the field.
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
        any = true;
    }
    // Rows are stored only at CR LF, so text left over here would be missing from the result.
    EXPECT_TRUE(!any || (row.isEmpty() && field.isEmpty())) << "the last row lacks its CR LF";
    return rows;
}

// The saved text table: a tab after every cell, CR LF, Windows-1252. An annotation cell begins
// with a tab of its own, which the column count tells apart.
QList<QStringList> parseText(const QByteArray& bytes, int columns, int annotationColumn) {
    QList<QStringList> rows;
    const QString s = zuka::DecodeText(bytes);
    for (QString line : s.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        // The tab after the last cell makes split return one more, empty, part, which is checked
        // and removed before the cells are counted.
        QStringList f = line.split(u'\t');
        EXPECT_EQ(f.last(), QString());
        f.removeLast();
        // In a five-column table, an annotation with its own leading tab gives six parts with an
        // empty one at index 4; removing that part moves the annotation back to index 4. A line
        // that already has the right count is left alone, so an empty annotation cell isn't lost.
        if (f.size() == columns + 1 && annotationColumn >= 0 && f[annotationColumn].isEmpty())
            f.removeAt(annotationColumn);
        EXPECT_EQ(f.size(), columns) << line.toStdString();
        for (QString& x : f)
            x = x.trimmed();
        rows << f;
    }
    return rows;
}

} // namespace

TEST(ToolTables, EveryReportAsCsvHoldsTheTextTableCells) {
    QTemporaryDir dir;
    const QString doc = dir.filePath("lift.trial.mdf3");
    writeFile(doc, kDoc);
    // The first item of each list is the report's name; the rest are options, which go after the
    // document on the command line.
    const QList<QStringList> kinds = {
        {"time-study", "--detail", "--annotations"},
        {"time-study", "--unit", "Frames", "--width", "6"},
        {"frequency", "--detail", "--unit", "events/minutes"},
        {"breakpoint"},
        {"duration", "--range", "30", "200"},
    };
    for (const QStringList& kind : kinds) {
        // Adds the report and its options to any failure message from this round of the loop.
        SCOPED_TRACE(kind.join(' ').toStdString());
        QStringList args = {"report", kind[0], doc};
        args += kind.mid(1);
        // A locale with a decimal comma: the text keeps it, the CSV has points.
        const ToolRun text = RunZukatool(args, "de_DE.UTF-8");
        ASSERT_EQ(text.code, 0) << text.err.toStdString();
        const ToolRun csv = RunZukatool(args + QStringList{"--format", "csv"}, "de_DE.UTF-8");
        ASSERT_EQ(csv.code, 0) << csv.err.toStdString();
        const QList<QStringList> c = parseCsv(csv.out);
        ASSERT_FALSE(c.isEmpty());
        const int columns = int(c[0].size());
        int annotation = -1;
        // Stays -1 for a report without such a heading, which switches off the extra-tab handling
        // in parseText.
        for (int k = 0; k < columns; ++k)
            if (c[0][k].startsWith("Annotation")) annotation = k;
        const QList<QStringList> t = parseText(text.out, columns, annotation);
        // Must stop the test on a mismatch, because the loops below index both tables with the
        // same row and column.
        ASSERT_EQ(c.size(), t.size());
        for (int r = 0; r < t.size(); ++r) {
            ASSERT_EQ(c[r].size(), columns) << "row " << r;
            for (int k = 0; k < columns; ++k) {
                QString want = t[r][k];
                // The decimal comma of the text's numbers.
                static const QRegularExpression number(QStringLiteral("^-?\\d+,\\d+$"));
                // The pattern is anchored at both ends, so "1,000" becomes "1.000" while the comma
                // in the annotation "first, "cycle"" stays. Row 0 holds headings and is left out.
                if (r > 0 && number.match(want).hasMatch()) want.replace(u',', u'.');
                // A text heading "Breakpoint Time" matches the CSV's "Breakpoint Time (seconds)".
                // Headings that are equal take the other branch.
                if (r == 0 && c[r][k] != want) {
                    // Headings name their unit after the text table's heading.
                    EXPECT_TRUE(c[r][k].startsWith(want + " ("))
                        << c[r][k].toStdString() << " / " << want.toStdString();
                    EXPECT_TRUE(c[r][k].endsWith(")"));
                } else {
                    EXPECT_EQ(c[r][k], want) << "row " << r << " column " << k;
                }
            }
        }
        // Fixed values as well, since comparing two outputs of one program can't show an error
        // that both share. Row 2 is the breakpoint at frame 30 with code 1; codes count from 0, so
        // it names the second element, whose byte E4 must arrive as UTF-8.
        if (kind[0] == "breakpoint") {
            EXPECT_EQ(c[0][1], "Breakpoint Time (seconds)");
            EXPECT_EQ(c[1][4], "first, \"cycle\"");
            EXPECT_EQ(c[2][3], QString::fromUtf8("Gr\u00e4sp"));
        }
        if (kind[0] == "time-study" && kind.contains("--detail")) {
            EXPECT_EQ(c[0][1], "Reach (seconds)");
        }
    }
    // Written to a file, the same bytes as on standard output.
    const ToolRun toFile =
        RunZukatool({"report", "breakpoint", doc, "--format", "csv", "-o", dir.filePath("b.csv")});
    ASSERT_EQ(toFile.code, 0) << toFile.err.toStdString();
    EXPECT_EQ(zuka::ReadFileBytes(dir.filePath("b.csv")),
              RunZukatool({"report", "breakpoint", doc, "--format", "csv"}).out);
}

TEST(ToolTables, ReportWorkbookAndItsMissingOutput) {
    QTemporaryDir dir;
    const QString doc = dir.filePath("d.mdf3");
    writeFile(doc, kDoc);
    // A workbook without an output file is an error with exit code 1, and nothing may reach
    // standard output.
    const ToolRun noFile = RunZukatool({"report", "duration", doc, "--format", "xlsx"});
    EXPECT_EQ(noFile.code, 1);
    EXPECT_TRUE(noFile.err.contains("-o FILE")) << noFile.err.toStdString();
    EXPECT_TRUE(noFile.out.isEmpty());

    const QString book = dir.filePath("d.xlsx");
    const ToolRun r = RunZukatool({"report", "duration", doc, "--format", "xlsx", "-o", book});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(ZipMember(book, "xl/workbook.xml").contains("name=\"Duration Report\""));
    const QByteArray sheet = ZipMember(book, "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet.contains("state=\"frozen\""));
    EXPECT_TRUE(sheet.contains("<t>Breakpoint Duration (seconds)</t>")) << sheet.constData();
    // Row 2: the first occurrence, 1 second long from frame 0 of "lift".
    EXPECT_TRUE(sheet.contains("<c r=\"D2\" s=\"3\"><v>1</v></c>")) << sheet.constData();
    EXPECT_TRUE(sheet.contains("<c r=\"G2\" s=\"2\"><v>0</v></c>")) << sheet.constData();

    // An unknown format gives 2, not 1, even though -o is absent here too.
    EXPECT_EQ(RunZukatool({"report", "duration", doc, "--format", "ods"}).code, 2);
}

TEST(ToolTables, DataExportsAsCsvHoldTheTextFilesSamples) {
    QTemporaryDir dir;
    bdftest::BdfFile f;
    f.counting(400); // frames 0 .. 199 at ChInt 2
    const QString data = dir.filePath("walk.bdf");
    ASSERT_TRUE(f.write(data));
    const QString doc = dir.filePath("d.mdf3");
    writeFile(doc, kDoc);

    for (const QStringList& opts : {QStringList{"--range", "20", "120"}, QStringList{}}) {
        // The text export is the reference; the CSV run below must use the same smoothing and
        // range for the samples to agree.
        ASSERT_EQ(RunZukatool(QStringList{"bdf", "export", data, "-o", dir.filePath("e.btf"),
                                          "--smooth", "1"} +
                              opts)
                      .code,
                  0);
        const ToolRun r =
            RunZukatool(QStringList{"bdf", "export", data, "-o", dir.filePath("e.csv"), "--smooth",
                                    "1", "--format", "csv"} +
                        opts);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        QList<QByteArray> text = zuka::ReadFileBytes(dir.filePath("e.btf")).split('\n');
        // The final line feed leaves an empty last part, so seven parts go in all: 6 header lines
        // and 400 samples would split into 407 parts, of which 400 are kept.
        text = text.mid(6, text.size() - 7); // the six header lines, the empty end
        const QList<QStringList> csv = parseCsv(zuka::ReadFileBytes(dir.filePath("e.csv")));
        // value(0) returns an empty list when there are no rows, so an empty file fails the
        // comparison instead of indexing out of range.
        ASSERT_EQ(csv.value(0), (QStringList{"Frame", "Sample", "Force (N)"}));
        ASSERT_EQ(csv.size() - 1, text.size());
        ASSERT_GT(text.size(), 100);
        for (int i = 0; i < text.size(); ++i) {
            // "00000021.001<tab>43.0000"
            const QByteArray line = text[i].trimmed();
            const QStringList& row = csv[i + 1];
            ASSERT_EQ(row.size(), 3);
            // The text line has fixed positions: frame in characters 0 to 7, sample in 9 to 11,
            // value from 13. The example gives 21, 1 and "43.0000". Frame and sample are compared
            // as numbers because the text pads them with zeros; the value is compared as text, so
            // its decimals must match too.
            EXPECT_EQ(row[0].toLongLong(), line.left(8).toLongLong()) << i;
            EXPECT_EQ(row[1].toInt(), line.mid(9, 3).toInt()) << i;
            EXPECT_EQ(row[2].toUtf8(), line.mid(13)) << i;
        }
    }

    // Segments: the count line of each block becomes the rows of its segment number.
    ASSERT_EQ(RunZukatool({"bdf", "segment", data, doc, "-o", dir.filePath("s.bsf"), "--record",
                           "0", "--event", "0"})
                  .code,
              0);
    const ToolRun r = RunZukatool({"bdf", "segment", data, doc, "-o", dir.filePath("s.csv"),
                                   "--record", "0", "--event", "0", "--format", "csv"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QList<QByteArray> text = zuka::ReadFileBytes(dir.filePath("s.bsf")).split('\n');
    text = text.mid(6, text.size() - 7);
    const QList<QStringList> csv = parseCsv(zuka::ReadFileBytes(dir.filePath("s.csv")));
    ASSERT_EQ(csv.value(0), (QStringList{"Segment", "Time (frames)", "Force (N)"}));
    // row starts at 1 to pass over the CSV heading; segment is raised before use, so segments
    // count from 1.
    int row = 1, segment = 0;
    for (int i = 0; i < text.size();) {
        const int n = text[i++].trimmed().toInt();
        ++segment;
        // A segment without samples still takes one CSV row, with its number and two empty cells.
        if (n == 0) {
            EXPECT_EQ(csv.value(row++), (QStringList{QString::number(segment), "", ""}));
            continue;
        }
        for (int k = 0; k < n; ++k, ++i, ++row) {
            const QList<QByteArray> tv = text[i].trimmed().split('\t');
            ASSERT_EQ(csv.value(row),
                      (QStringList{QString::number(segment), QString::fromUtf8(tv[0]),
                                   QString::fromUtf8(tv[1])}));
        }
    }
    EXPECT_EQ(segment, 2); // breakpoints 0 and 90 (200, the last, starts none)
    // Equal only if every CSV row was matched, so surplus rows at the end fail here.
    EXPECT_EQ(row, csv.size());
}

// Names and annotations that a spreadsheet would run as formulas reach a CSV led by "'"; numbers,
// negative ones too, stay as they are. In a workbook text stays text, whatever it looks like.
TEST(ToolTables, TextThatWouldRunAsAFormulaStaysText) {
    QTemporaryDir dir;
    const QString doc = dir.filePath("f.mdf3");
    writeFile(doc, "Motion Analysis File 3\r\n1\r\nLeft Hand|N\r\n3\r\n"
                   "=cmd|' /C calc'!A0\t255\t65\t2\tkg\r\n+7\t0\t0\t0\tkg\r\n"
                   "@SUM(A1)\t0\t0\t0\tkg\r\n5\r\n"
                   "00000000  0 =HYPERLINK(\"http://x\",\"y\")\r\n00000030  1 -1\r\n"
                   "00000075  2 +7\r\n00000090  0 7\r\n00000120  1\r\n");
    const ToolRun r = RunZukatool({"report", "breakpoint", doc, "--format", "csv"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Split into raw lines instead of going through parseCsv, so that the quoting itself is
    // checked; each line keeps its CR.
    const QList<QByteArray> lines = r.out.mid(3).split('\n');
    ASSERT_GE(lines.size(), 5);
    // The apostrophe goes inside the quotes, as part of the field. The name holds no comma or
    // double quote and so stays unquoted. The third cell is the breakpoint's code plus one.
    EXPECT_EQ(lines[1],
              "1,0.000,1,'=cmd|' /C calc'!A0,\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"\r");
    // The annotation "-1" gets the apostrophe although it reads as a number, because it is text;
    // two lines down, the annotation "7" has no leading sign and stays bare.
    EXPECT_EQ(lines[2], "2,1.000,2,'+7,'-1\r");
    EXPECT_EQ(lines[3], "3,2.500,3,'@SUM(A1),'+7\r");
    EXPECT_EQ(lines[4], "4,3.000,1,'=cmd|' /C calc'!A0,7\r");
    const ToolRun study = RunZukatool({"report", "time-study", doc, "--format", "csv"});
    // The apostrophe leads the whole heading and the unit follows the name. The first and last
    // headings are empty, hence the comma right after the byte order mark and the one before CR
    // LF.
    EXPECT_TRUE(study.out.startsWith("\xEF\xBB\xBF,'=cmd|' /C calc'!A0 (seconds),'+7 (seconds),"
                                     "'@SUM(A1) (seconds),\r\n"))
        << study.out.constData();

    // The workbook: the annotations "-1", "+7" and "7" and the names are all text cells.
    const QString book = dir.filePath("f.xlsx");
    ASSERT_EQ(RunZukatool({"report", "breakpoint", doc, "--format", "xlsx", "-o", book}).code, 0);
    const QByteArray sheet = ZipMember(book, "xl/worksheets/sheet1.xml");
    // Row 1 holds the headings, so the second breakpoint, annotated "-1", is at E3. No apostrophe
    // is added here, as the inline string type already marks the cell as text.
    for (const char* cell :
         {"<c r=\"E3\" t=\"inlineStr\"><is><t>-1</t>", "<c r=\"E4\" t=\"inlineStr\"><is><t>+7</t>",
          "<c r=\"E5\" t=\"inlineStr\"><is><t>7</t>",
          "<c r=\"D2\" t=\"inlineStr\"><is><t>=cmd|' /C calc'!A0</t>"})
        EXPECT_TRUE(sheet.contains(cell)) << cell << "\n" << sheet.constData();
    EXPECT_FALSE(sheet.contains("<f>")) << sheet.constData();

    // A channel named like a formula, with values below zero.
    bdftest::BdfFile f;
    f.counting(40);
    const QString raw = dir.filePath("raw.bdf"), data = dir.filePath("named.bdf");
    ASSERT_TRUE(f.write(raw));
    // The first "=" ends the channel number, so "0==2+3" names channel 0 "=2+3". The intercept
    // moves the small counting values below zero.
    ASSERT_EQ(
        RunZukatool({"bdf", "save", raw, data, "--name", "0==2+3", "--intercept", "0=-100.5"}).code,
        0);
    const ToolRun e =
        RunZukatool({"bdf", "export", data, "-o", dir.filePath("e.csv"), "--format", "csv"});
    ASSERT_EQ(e.code, 0) << e.err.toStdString();
    const QByteArray csv = zuka::ReadFileBytes(dir.filePath("e.csv"));
    // The literal is split after the byte order mark because F is a hex digit and would otherwise
    // be read as part of the last escape. The value -98.5000 is a number and has no apostrophe,
    // unlike the heading.
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF"
                               "Frame,Sample,'=2+3 (N)\r\n1,0,-98.5000\r\n"))
        << csv.left(80).constData();
}

TEST(ToolTables, AnExportLongerThanAWorksheetIsRefusedForXlsx) {
    QTemporaryDir dir;
    bdftest::BdfFile f;
    f.version = 2; // one byte a sample keeps the file small
    // More samples than the 1048576 rows of a worksheet.
    f.counting(1100000);
    const QString data = dir.filePath("long.bdf");
    ASSERT_TRUE(f.write(data));
    const QString out = dir.filePath("long.xlsx");
    // An existing file at the output path shows whether a refused export leaves it untouched.
    writeFile(out, "old");
    const ToolRun r = RunZukatool({"bdf", "export", data, "-o", out, "--format", "xlsx"});
    EXPECT_EQ(r.code, 1);
    // The message has to name both the row limit and the format that can hold the data.
    EXPECT_TRUE(r.err.contains("CSV")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("1048576")) << r.err.toStdString();
    EXPECT_EQ(zuka::ReadFileBytes(out), "old");
    // A short range of the same data fits.
    const ToolRun shortRange = RunZukatool(
        {"bdf", "export", data, "-o", out, "--format", "xlsx", "--range", "100", "200"});
    ASSERT_EQ(shortRange.code, 0) << shortRange.err.toStdString();
    // Exported frames count from 1 while the range counts from 0, so frame 100 is written as 101.
    // This run also replaces the old file.
    EXPECT_TRUE(ZipMember(out, "xl/worksheets/sheet1.xml").contains("<v>101</v>"));
}
