// Tables for spreadsheets: CSV bytes as RFC 4180 has them, XLSX workbooks read back from the zip
// (unzip), and the target left whole when a table is refused or abandoned.
#include "common/errors.h"
#include "common/tablewriter.h"
#include "common/textfile.h"

#include "qtprint.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zuka;

namespace {

// The ASSERT macros return from this helper only, so a calling test runs on after a failure here.
// The file is closed when `f` goes, so the bytes can be read back once the call returns.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

// One member of the xlsx zip, through unzip as a user's tools would read it.
QByteArray ZipMember(const QString& zip, const QString& member) {
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, member});
    // EXPECT is needed because ASSERT returns without a value and this function returns bytes. If
    // unzip cannot be started, the test fails here.
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

TEST(TableCells, ShownTextBecomesNumbersOrText) {
    // `text` is what the cell must hold after trimming, with a point as the decimal mark whatever
    // `sep` is. `value` and `decimals` are compared for Number rows only.
    struct Case {
        const char* shown;
        char16_t sep;
        TableCell::Type type;
        const char* text;
        double value;
        int decimals;
    };
    using T = TableCell::Type;
    // The decimals are counted from the shown digits: "1.000" gives 3 and "12" gives 0. Forms a C
    // number parser would take, such as "1.", "NAN" and "1e5", must stay text.
    const Case cases[] = {
        {"       1.000", u'.', T::Number, "1.000", 1.0, 3},
        {"  -0,326", u',', T::Number, "-0.326", -0.326, 3},
        {"12          ", u'.', T::Number, "12", 12, 0},
        {"Reach", u'.', T::Text, "Reach", 0, 0},
        {"            ", u'.', T::Empty, "", 0, 0},
        {"1.5", u',', T::Text, "1.5", 0, 0}, // a point where the separator is a comma
        {"1.", u'.', T::Text, "1.", 0, 0},
        {"-", u'.', T::Text, "-", 0, 0},
        {"NAN", u'.', T::Text, "NAN", 0, 0},
        {"1e5", u'.', T::Text, "1e5", 0, 0},
        {"\tfirst, \"cycle\"", u'.', T::Text, "first, \"cycle\"", 0, 0},
    };
    for (const Case& c : cases) {
        const TableCell cell = TableCell::FromShown(QString::fromUtf8(c.shown), QChar(c.sep));
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(cell.type, c.type);
        EXPECT_EQ(cell.text, QString::fromUtf8(c.text));
        if (c.type == T::Number) {
            EXPECT_DOUBLE_EQ(cell.value, c.value);
            EXPECT_EQ(cell.decimals, c.decimals);
        }
    }
}

TEST(TableWriterCsv, BomCommasQuotesAndBlankCells) {
    QTemporaryDir dir;
    const QString path = dir.filePath("t.csv");
    TableWriter w(TableFormat::Csv, path);
    // The table's title has no place in a CSV file: "ignored" is missing from the expected bytes,
    // which go from the byte order mark straight to the headings.
    w.beginTable("ignored", {"Name", "Time (seconds)", "Note"});
    w.addRow(
        {TableCell::Text("Gr\u00e4p"), TableCell::Number(1.5, 3), TableCell::Text("a, \"b\"\nc")});
    // One cell under three headings still gives two commas, so each record has the same number of
    // fields.
    w.addRow({TableCell::Text("Reach")}); // blank cells keep their commas
    w.addRow({TableCell{}, TableCell::Integer(-7), TableCell{}});
    w.commit();
    EXPECT_EQ(ReadFileBytes(path), "\xEF\xBB\xBFName,Time (seconds),Note\r\n"
                                   "Gr\xC3\xA4p,1.500,\"a, \"\"b\"\"\nc\"\r\n"
                                   "Reach,,\r\n"
                                   ",-7,\r\n");
}

// Text a spreadsheet would run as a formula is led by "'", in the headings too; numbers, and text
// that begins otherwise, are written as they are.
TEST(TableWriterCsv, TextThatStartsAFormulaIsLedByAQuote) {
    struct Case {
        TableCell cell;
        const char* field;
    };
    // The "'" goes on first and the quoting follows, so in the HYPERLINK row it stands inside the
    // outer quotes. A carriage return makes the field need quotes, a tab does not. The cell's type
    // decides, not its look: the text "-1" gets the mark, the integer -7 does not.
    const Case cases[] = {
        {TableCell::Text("=cmd|' /C calc'!A0"), "'=cmd|' /C calc'!A0"},
        {TableCell::Text("=HYPERLINK(\"http://x\",\"y\")"),
         "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {TableCell::Text("+7"), "'+7"},
        {TableCell::Text("-1"), "'-1"},
        {TableCell::Text("@SUM(A1)"), "'@SUM(A1)"},
        {TableCell::Text("\tcalc"), "'\tcalc"},
        {TableCell::Text("\rcalc"), "\"'\rcalc\""},
        {TableCell::Text("a=b"), "a=b"},
        {TableCell::Text("7"), "7"},
        {TableCell::Number(-1.5, 1), "-1.5"},
        {TableCell::Integer(-7), "-7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(CsvLine({c.cell}), QByteArray(c.field) + "\r\n");
    }
    // Headings come as a QStringList, a separate way into CsvLine that must guard its fields as
    // the cells' one does.
    EXPECT_EQ(CsvLine(QStringList{"=2+3 (N)", "Frame"}), "'=2+3 (N),Frame\r\n");
}

TEST(TableWriter, AbandonedOrRefusedLeavesTheOldFileWhole) {
    // The format comes from the argument, as the target "old" has no extension to tell it by.
    for (TableFormat f : {TableFormat::Csv, TableFormat::Xlsx}) {
        QTemporaryDir dir;
        const QString path = dir.filePath("old");
        writeFile(path, "old content");
        {
            // The inner scope matters: the writer must be destroyed before the file is read, to
            // show that destruction alone does not put the table in place.
            TableWriter w(f, path);
            w.beginTable("S", {"A"});
            w.addRow({TableCell::Integer(1)});
        } // destroyed without commit
        EXPECT_EQ(ReadFileBytes(path), "old content");
        {
            TableWriter w(f, path);
            if (f == TableFormat::Xlsx) {
                try {
                    // The third argument announces the rows to come. With the heading they would
                    // need 1048577 rows, one more than a sheet has, so the refusal comes before
                    // any row is added.
                    w.beginTable("S", {"A"}, kXlsxMaxRows);
                    ADD_FAILURE() << "a sheet cannot hold the heading and 1048576 rows";
                } catch (const FileError& e) {
                    // The message must offer CSV as the way out and name the limit.
                    EXPECT_TRUE(e.message().contains("CSV")) << e.message().toStdString();
                    EXPECT_TRUE(e.message().contains("1048576")) << e.message().toStdString();
                }
            }
        }
        EXPECT_EQ(ReadFileBytes(path), "old content");
        // Nothing is left beside it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old"});
    }
    // A folder that does not exist.
    QTemporaryDir dir;
    // The whole life of the writer is inside the macro, so the error may come from the constructor
    // or from commit().
    EXPECT_THROW(
        {
            TableWriter w(TableFormat::Csv, dir.filePath("no/such/t.csv"));
            w.commit();
        },
        FileError);
    EXPECT_THROW(
        {
            TableWriter w(TableFormat::Xlsx, dir.filePath("no/such/t.xlsx"));
            w.beginTable("S", {"A"});
            w.commit();
        },
        FileError);
}

// A name of 245 bytes (80 characters of three bytes each) is a legal file name: its workbook is
// written as its CSV is.
TEST(TableWriterXlsx, ALongNameInAnotherScriptIsWritten) {
    QTemporaryDir dir;
    // U+65E5 takes three bytes in UTF-8, so the name has 80 * 3 + 5 = 245 bytes. Common Linux file
    // systems allow 255, which leaves too little room for a temporary name made by adding a long
    // prefix to the whole name.
    const QString path = dir.filePath(QString(80, QChar(0x65E5)) + ".xlsx");
    // The sum holds only where file names are encoded as UTF-8, so it is checked before the writer
    // is tried.
    ASSERT_EQ(QFile::encodeName(QFileInfo(path).fileName()).size(), 245);
    TableWriter w(TableFormat::Xlsx, path);
    w.beginTable("Sheet", {"Frame"});
    w.addRow({TableCell::Integer(1)});
    ASSERT_NO_THROW(w.commit());
    EXPECT_TRUE(ZipMember(path, "xl/workbook.xml").contains("name=\"Sheet\""));
    // The writer still exists here, so commit() itself must have cleared away its working files,
    // hidden ones included.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(TableWriterXlsx, NumbersAsNumbersHeadingFrozenOneSheetPerTable) {
    QTemporaryDir dir;
    const QString path = dir.filePath("t.xlsx");
    TableWriter w(TableFormat::Xlsx, path);
    w.beginTable("Time Study Report", {"", "Reach (seconds)"});
    w.addRow({TableCell::Text("Mean"), TableCell::Number(0.989, 3)});
    w.addRow({TableCell::Text("N"), TableCell::Integer(6)});
    // A second beginTable ends the first sheet and starts another; the rows that follow belong to
    // the new one.
    w.beginTable("a/b:c", {"Frame"}); // characters a sheet name cannot hold
    w.addRow({TableCell::Integer(101)});
    // The zip can be read only after this, since the target gets its new content at commit.
    w.commit();

    const QByteArray book = ZipMember(path, "xl/workbook.xml");
    EXPECT_TRUE(book.contains("name=\"Time Study Report\"")) << book.constData();
    // Each forbidden character becomes one blank, so "a/b:c" turns into "a b c".
    EXPECT_TRUE(book.contains("name=\"a b c\"")) << book.constData();
    // The heading takes row 1, so the first data row is row 2 and 0.989 sits in B2. Its two
    // accepted spellings, the short one and the one with 17 digits, read back as the same double.
    const QByteArray s1 = ZipMember(path, "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(s1.contains("ySplit=\"1\"")) << s1.constData();
    EXPECT_TRUE(s1.contains("state=\"frozen\"")) << s1.constData();
    // Numbers are <v> values without a string type; texts are strings.
    EXPECT_TRUE(s1.contains("<c r=\"B2\" s=\"2\"><v>0.989</v></c>") ||
                s1.contains("<c r=\"B2\" s=\"2\"><v>0.98899999999999999</v></c>"))
        << s1.constData();
    EXPECT_TRUE(s1.contains("<v>6</v>")) << s1.constData();
    // The text stands in the cell itself as an inline string, so no table of shared strings is
    // needed to read it.
    EXPECT_TRUE(s1.contains("<c r=\"A2\" t=\"inlineStr\"><is><t>Mean</t></is></c>"))
        << s1.constData();
    // The number format follows from the cell's decimals: 3 gives "0.000", so a spreadsheet shows
    // as many digits as the CSV holds.
    const QByteArray styles = ZipMember(path, "xl/styles.xml");
    EXPECT_TRUE(styles.contains("formatCode=\"0.000\"")) << styles.constData();
    // Sheet files are numbered in the order of the beginTable calls, whatever the sheets are
    // named.
    const QByteArray s2 = ZipMember(path, "xl/worksheets/sheet2.xml");
    EXPECT_TRUE(s2.contains("<v>101</v>")) << s2.constData();
}
