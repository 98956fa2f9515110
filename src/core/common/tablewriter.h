#pragma once
// Tables for spreadsheets: CSV (RFC 4180: UTF-8 with a byte-order mark, a comma between fields, CR
// LF after every row, a point as decimal separator, numbers unquoted, text that a spreadsheet
// would take for a formula led by "'") and XLSX workbooks (numbers stored as numbers, text as
// text, one sheet per table, the heading row frozen). Reports and data exports write
// through TableWriter row by row, so a long export never holds its whole table in memory.
//
// The target is replaced only when the whole table is written: a failure, a full disk or a killed
// process leaves an old file at the target as it was (the writers go through AtomicFileWriter).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

namespace zuka {

enum class TableFormat { Text, Csv, Xlsx };

// "text", "csv", "xlsx" (any case); nullopt for anything else.
std::optional<TableFormat> TableFormatFromName(QStringView name);
// By the path's extension: ".csv" and ".xlsx" (any case), else Text.
TableFormat TableFormatFromPath(const QString& path);
// The save dialogs' filter entries: "CSV (comma-separated) (*.csv)", "Excel workbook (*.xlsx)".
QString TableFormatFilter(TableFormat format);
// "csv", "xlsx", "txt".
QString TableFormatSuffix(TableFormat format);

// The rows a worksheet holds, the heading row included.
inline constexpr qint64 kXlsxMaxRows = 1048576;

struct TableCell {
    enum class Type { Empty, Text, Number };
    Type type = Type::Empty;
    QString text;      // as CSV writes it; a number with a point as decimal separator
    double value = 0;  // numbers
    int decimals = -1; // numbers: the decimals shown, -1 for as many as needed

    static TableCell Text(const QString& text);
    // The number's text with `decimals` decimals and a point (FormatFixed).
    static TableCell Number(double value, int decimals);
    static TableCell Integer(qint64 value);
    // A number as a text table shows it: padding trimmed; a plain decimal number ("-12", "3,500"
    // with `decimalSeparator` ',') becomes a number with a point. Text that is no such number
    // ("NAN") stays text. Only for cells the caller knows to be numbers: a name is TableCell::Text
    // however it looks.
    static TableCell FromShown(QStringView shown, QChar decimalSeparator);
};

using TableRow = std::vector<TableCell>;

// A CSV row and its CR LF: text fields quoted when they hold a comma, a quote or a line end;
// `columns` fields at least (blank ones added). A text field that begins with "=", "+", "-",
// "@", a tab or a carriage return gets a "'" in front, so that a spreadsheet opening the file
// shows it instead of running it as a formula; numbers are written as they are ("-1.5").
QByteArray CsvLine(const TableRow& cells, int columns = 0);
QByteArray CsvLine(const QStringList& headings);
// The byte-order mark every CSV file begins with.
inline constexpr char kCsvBom[] = "\xEF\xBB\xBF";

// Writes one CSV file or one XLSX workbook. Throws FileError on every failure, naming the file and
// the reason; the target is then as it was. Destroyed without commit(), it leaves the target as
// it was and removes what it wrote.
class TableWriter {
public:
    // `format` is Csv or Xlsx. Creates the temporary file (throws FileError when it cannot).
    TableWriter(TableFormat format, const QString& path);
    ~TableWriter();
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    // Starts a table: a new sheet named `sheetName` in a workbook (cut to 31 characters, the
    // characters a sheet name cannot hold replaced, made unique); in a CSV, a blank line before
    // every table but the first. `headings` is the heading row (with units in the text, e.g.
    // "Time (seconds)"); it is written as text, frozen in a workbook.
    // `expectedRows` (not counting the heading), when known, lets a workbook refuse at once a
    // table that a sheet cannot hold.
    void beginTable(const QString& sheetName, const QStringList& headings,
                    qint64 expectedRows = -1);
    // One row; a workbook refuses the row past kXlsxMaxRows with a FileError that names CSV.
    void addRow(const TableRow& cells);
    // Writes the file and puts it in place of the target.
    void commit();

    TableFormat format() const;
    QString path() const;

    // The message of the refusal of a table too long for a worksheet.
    static QString TooManyRowsMessage(const QString& path, qint64 rows);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zuka
