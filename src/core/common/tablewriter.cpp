/*
 * Writes tables of typed cells as CSV or XLSX, and puts the finished file in place only on commit.
 * A cell carries both a value and a text: CSV rows use the text, worksheets use the value with its
 * decimals. The expected order is constructor, beginTable for each table, addRow for its rows,
 * then commit; a writer destroyed before that discards its work. CSV goes straight to an
 * AtomicFileWriter, while libxlsxwriter builds its workbook in a temporary file beside the target,
 * which commit copies over.
 */
#include "common/tablewriter.h"

#include "common/errors.h"
#include "common/numtext.h"
#include "common/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <map>
#include <unistd.h>
#include <xlsxwriter.h>

namespace zuka {

std::optional<TableFormat> TableFormatFromName(QStringView name) {
    if (name.compare(u"text", Qt::CaseInsensitive) == 0) return TableFormat::Text;
    if (name.compare(u"csv", Qt::CaseInsensitive) == 0) return TableFormat::Csv;
    if (name.compare(u"xlsx", Qt::CaseInsensitive) == 0) return TableFormat::Xlsx;
    return std::nullopt;
}

// Looks at the last suffix only, ignoring case. Any other suffix, or none, counts as Text, so a
// caller cannot tell an unknown suffix from a text file.
TableFormat TableFormatFromPath(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(u"csv", Qt::CaseInsensitive) == 0) return TableFormat::Csv;
    if (suffix.compare(u"xlsx", Qt::CaseInsensitive) == 0) return TableFormat::Xlsx;
    return TableFormat::Text;
}

QString TableFormatFilter(TableFormat format) {
    switch (format) {
    case TableFormat::Csv:
        return QStringLiteral("CSV (*.csv)");
    case TableFormat::Xlsx:
        return QStringLiteral("Excel workbook (*.xlsx)");
    case TableFormat::Text:
        break;
    }
    return QStringLiteral("Text (*.txt)");
}

QString TableFormatSuffix(TableFormat format) {
    switch (format) {
    case TableFormat::Csv:
        return QStringLiteral("csv");
    case TableFormat::Xlsx:
        return QStringLiteral("xlsx");
    case TableFormat::Text:
        break;
    }
    return QStringLiteral("txt");
}

TableCell TableCell::Text(const QString& text) {
    TableCell c;
    // An empty text becomes an Empty cell, which addRow leaves out of a worksheet and CSV writes
    // as a blank field.
    c.type = text.isEmpty() ? Type::Empty : Type::Text;
    c.text = text;
    return c;
}

TableCell TableCell::Number(double value, int decimals) {
    TableCell c;
    c.type = Type::Number;
    c.value = value;
    c.decimals = decimals;
    // The separator stays the default point whatever the user's own is: appendCsvField never
    // quotes numbers, so a comma here would split the field.
    c.text = FormatFixed(value, decimals);
    return c;
}

TableCell TableCell::Integer(qint64 value) {
    TableCell c;
    c.type = Type::Number;
    // A double holds integers exactly only up to 2^53; the text is made from the integer itself
    // and keeps every digit.
    c.value = static_cast<double>(value);
    c.decimals = 0;
    c.text = QString::number(value);
    return c;
}

// Reads back a number that was formatted for display, keeping its decimals: "-12,50" with a comma
// as separator gives the value -12.5, two decimals and the text "-12.50". Whatever is not a plain
// number stays text, "1e5" and "+5" included.
TableCell TableCell::FromShown(QStringView shown, QChar decimalSeparator) {
    const QStringView t = shown.trimmed();
    if (t.isEmpty()) return {};
    // A plain decimal number: an optional minus, digits, at most one separator between digits.
    qsizetype i = t.front() == u'-' ? 1 : 0;
    qsizetype digits = 0, point = -1;
    // A lone minus has nothing after it and is therefore text.
    bool plain = i < t.size();
    for (; plain && i < t.size(); ++i) {
        const QChar ch = t[i];
        if (ch >= u'0' && ch <= u'9') {
            // A separator needs a digit before it and a character after it, which the next turn of
            // the loop checks; ".5" and "5." stay text.
            ++digits;
        } else if (ch == decimalSeparator && point < 0 && digits > 0 && i + 1 < t.size()) {
            point = i;
        } else {
            plain = false;
        }
    }
    if (!plain) return Text(t.toString());
    QString text = t.toString();
    if (point >= 0) text[point] = u'.';
    bool ok = false;
    const double v = text.toDouble(&ok);
    // Digits alone can still be too large for a double; such a text is kept as it was shown.
    if (!ok) return Text(t.toString());
    TableCell c;
    c.type = Type::Number;
    c.value = v;
    c.decimals = point >= 0 ? static_cast<int>(t.size() - point - 1) : 0;
    c.text = text;
    return c;
}

namespace {

QString reasonOf(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// The first characters with which a spreadsheet opening a CSV file takes a field for a formula
// (or, a tab or a carriage return, strips them and then may).
bool startsLikeAFormula(const QByteArray& text) {
    return !text.isEmpty() && QByteArrayView("=+-@\t\r").contains(text.front());
}

// A CSV field: text that would start a formula led by "'"; quoted when it holds a comma, a quote
// or a line end, quotes doubled.
void appendCsvField(QByteArray& out, const TableCell& c) {
    QByteArray u = c.text.toUtf8();
    // Only text gets the apostrophe: a negative number starts with a minus too and has to remain a
    // number.
    if (c.type == TableCell::Type::Text && startsLikeAFormula(u)) u.prepend('\'');
    if (c.type == TableCell::Type::Number ||
        !(u.contains(',') || u.contains('"') || u.contains('\r') || u.contains('\n'))) {
        out += u;
        return;
    }
    out += '"';
    for (char ch : u) {
        if (ch == '"') out += '"';
        out += ch;
    }
    out += '"';
}

} // namespace

QByteArray CsvLine(const TableRow& cells, int columns) {
    QByteArray out;
    // The larger count wins, so a long row loses no cell and a short one is filled up: two cells
    // in four columns give "a,b,,".
    const int n = std::max(columns, static_cast<int>(cells.size()));
    for (int c = 0; c < n; ++c) {
        if (c > 0) out += ',';
        if (c < static_cast<int>(cells.size())) appendCsvField(out, cells[size_t(c)]);
    }
    out += "\r\n";
    return out;
}

QByteArray CsvLine(const QStringList& headings) {
    // Headings go through text cells, so they get the same apostrophe and quoting as the rows.
    TableRow cells;
    for (const QString& h : headings)
        cells.push_back(TableCell::Text(h));
    return CsvLine(cells);
}

namespace {

// A sheet name Excel accepts: no []:*?/\, not starting or ending with an apostrophe, 1 to 31
// characters.
QString sheetNameFrom(const QString& name) {
    QString s = name;
    for (QChar& ch : s)
        if (QStringView(u"[]:*?/\\").contains(ch) || ch.unicode() < 0x20) ch = u' ';
    while (s.startsWith(u'\''))
        s.remove(0, 1);
    // The cut comes before the trailing apostrophes are removed, because it can itself leave one
    // at the end.
    s = s.left(31);
    while (s.endsWith(u'\''))
        s.chop(1);
    // Also the name of a sheet that addRow or commit opens without being given one.
    if (s.trimmed().isEmpty()) s = QStringLiteral("Sheet");
    return s;
}

} // namespace

// The state of one writer; the format decides whether the CSV or the XLSX members are in use. The
// sheet and the formats belong to the workbook and are gone once it is closed or freed.
struct TableWriter::Impl {
    TableFormat format;
    QString path;
    bool committed = false;

    // CSV
    std::unique_ptr<AtomicFileWriter> csv;
    // Tables begun so far, so that beginTable can put a blank line before each one but the first.
    int tables = 0;
    int columns = 0;

    // XLSX
    QString temp; // the workbook beside the target until it is copied into place
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* headingFormat = nullptr;
    std::map<int, lxw_format*> numberFormats; // by decimals
    QSet<QString> sheetNames;                 // lower case: Excel compares them so
    qint64 row = 0;                           // the next row of the sheet

    // Returns the shared format for a number of decimals, made on first use so that the workbook
    // holds one per count rather than one per cell. Two decimals give the pattern "0.00"; a
    // negative count gives null, which means the default format.
    lxw_format* numberFormat(int decimals) {
        if (decimals < 0) return nullptr;
        auto it = numberFormats.find(decimals);
        if (it != numberFormats.end()) return it->second;
        lxw_format* f = workbook_add_format(workbook);
        const QByteArray pattern =
            decimals == 0 ? QByteArray("0") : "0." + QByteArray(decimals, '0');
        format_set_num_format(f, pattern.constData());
        numberFormats.emplace(decimals, f);
        return f;
    }

    [[noreturn]] void failXlsx(lxw_error e) {
        // Saved first, since the calls that build the message may change errno.
        const int err = errno;
        QString reason = QString::fromUtf8(lxw_strerror(e));
        if (e == LXW_ERROR_CREATING_XLSX_FILE || e == LXW_ERROR_CREATING_TMPFILE ||
            e == LXW_ERROR_ZIP_FILE_OPERATION)
            if (err != 0) reason += QStringLiteral(" (%1)").arg(reasonOf(err));
        throw FileError::cannotWrite(path, reason);
    }

    // Undoes an unfinished write. After a failed close the workbook pointer is already null, but
    // the temporary file still has to go.
    void discard() {
        if (workbook) {
            lxw_workbook_free(workbook);
            workbook = nullptr;
        }
        if (!temp.isEmpty()) QFile::remove(temp);
        csv.reset();
    }
};

TableWriter::TableWriter(TableFormat format, const QString& path) : d(std::make_unique<Impl>()) {
    d->format = format;
    d->path = path;
    if (format == TableFormat::Csv) {
        d->csv = std::make_unique<AtomicFileWriter>(path);
        // The mark must be the first thing in the file, so it is written before any table.
        d->csv->append(kCsvBom);
        return;
    }
    if (format != TableFormat::Xlsx)
        throw FileError::cannotCreate(path, QStringLiteral("not a table format"));
    // The library writes a named file, so the workbook is written beside the target under a name
    // of AtomicFileWriter's pattern (".zukascope-<pid>-<tag>-<name>.tmp", swept away by a later
    // writer when a killed process leaves it), then copied into place whole.
    const QFileInfo fi(path);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString tag;
    // The array's size counts its terminating NUL; less one, that leaves the 62 letters and
    // digits, and bounded() never returns its upper limit.
    for (int i = 0; i < 12; ++i)
        tag += QChar::fromLatin1(
            letters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof letters) - 1)]);
    // The target's name cut to 200 bytes (not characters), so that the whole name stays within
    // the 255 bytes a file name may take, whatever its script.
    QString base = fi.fileName();
    // A character outside the basic plane takes two QChars, and both go together so that no half
    // of a pair is left. The fixed parts and the tag take 29 bytes; with these 200, there is room
    // for 26 more for the process id.
    while (QFile::encodeName(base).size() > 200)
        base.chop(base.size() > 1 && base.back().isLowSurrogate() ? 2 : 1);
    // The tag and the file name go in with a single arg call, so a "%2" within the name is not
    // taken for a placeholder.
    d->temp = fi.dir().filePath(QStringLiteral(".zukascope-%1-%2-%3.tmp")
                                    .arg(static_cast<qint64>(::getpid()))
                                    .arg(tag, base));
    lxw_workbook_options options{};
    // In this mode rows must be written in ascending order, since a row already passed cannot be
    // changed; addRow only ever moves down.
    options.constant_memory = LXW_TRUE; // rows go to disk as they are written
    d->workbook = workbook_new_opt(QFile::encodeName(d->temp).constData(), &options);
    if (!d->workbook) throw FileError::cannotCreate(path, reasonOf(errno ? errno : ENOMEM));
    d->headingFormat = workbook_add_format(d->workbook);
    format_set_bold(d->headingFormat);
}

TableWriter::~TableWriter() {
    if (!d->committed) d->discard();
}

TableFormat TableWriter::format() const {
    return d->format;
}

QString TableWriter::path() const {
    return d->path;
}

QString TableWriter::TooManyRowsMessage(const QString& path, qint64 rows) {
    return QStringLiteral("Cannot write \"%1\": the table has %2 rows and a worksheet holds at "
                          "most %3. Save it as CSV instead.")
        .arg(path)
        .arg(rows)
        .arg(kXlsxMaxRows);
}

void TableWriter::beginTable(const QString& sheetName, const QStringList& headings,
                             qint64 expectedRows) {
    d->columns = static_cast<int>(headings.size());
    if (d->format == TableFormat::Csv) {
        if (d->tables++ > 0) d->csv->append("\r\n");
        d->csv->append(CsvLine(headings));
        return;
    }
    // The heading takes a row as well, hence the extra one. Checking here refuses a table too long
    // before any of its rows is written; a negative count skips this and leaves the limit to
    // addRow.
    if (expectedRows >= 0 && expectedRows + 1 > kXlsxMaxRows)
        throw FileError(TooManyRowsMessage(d->path, expectedRows + 1));
    QString name = sheetNameFrom(sheetName);
    // A repeated name gets a number: a second "Force" becomes "Force (2)". The base is shortened
    // to make room, to 27 characters for a suffix of four, so the result stays within 31.
    for (int n = 2; d->sheetNames.contains(name.toLower()); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        name = sheetNameFrom(sheetName).left(31 - suffix.size()) + suffix;
    }
    d->sheetNames.insert(name.toLower());
    d->sheet = workbook_add_worksheet(d->workbook, name.toUtf8().constData());
    if (!d->sheet) throw FileError::cannotWrite(d->path, QStringLiteral("bad sheet name ") + name);
    // Without headings the last column would come out as -1, so the widths are left alone.
    if (!headings.isEmpty())
        worksheet_set_column(d->sheet, 0, static_cast<lxw_col_t>(headings.size() - 1), 14, nullptr);
    // Keeps the heading row in view while the rows scroll.
    worksheet_freeze_panes(d->sheet, 1, 0);
    d->row = 0;
    for (int c = 0; c < headings.size(); ++c) {
        if (headings[c].isEmpty()) continue;
        const lxw_error e =
            worksheet_write_string(d->sheet, 0, static_cast<lxw_col_t>(c),
                                   headings[c].toUtf8().constData(), d->headingFormat);
        if (e != LXW_NO_ERROR) d->failXlsx(e);
    }
    // Rows start below the first line even when there are no headings, so the frozen line never
    // holds data.
    d->row = 1;
}

void TableWriter::addRow(const TableRow& cells) {
    if (d->format == TableFormat::Csv) {
        // Every row has the heading's number of fields, blank ones included.
        d->csv->append(CsvLine(cells, d->columns));
        return;
    }
    if (!d->sheet) beginTable(QString(), {});
    // Rows count from 0, so this one would be number row + 1, the figure the message gives.
    if (d->row >= kXlsxMaxRows) throw FileError(TooManyRowsMessage(d->path, d->row + 1));
    const auto r = static_cast<lxw_row_t>(d->row);
    for (size_t c = 0; c < cells.size(); ++c) {
        const TableCell& cell = cells[c];
        const auto col = static_cast<lxw_col_t>(c);
        // An Empty cell matches neither branch below; nothing is written and no error arises.
        lxw_error e = LXW_NO_ERROR;
        if (cell.type == TableCell::Type::Number)
            e = worksheet_write_number(d->sheet, r, col, cell.value,
                                       d->numberFormat(cell.decimals));
        else if (cell.type == TableCell::Type::Text)
            e = worksheet_write_string(d->sheet, r, col, cell.text.toUtf8().constData(), nullptr);
        if (e != LXW_NO_ERROR) d->failXlsx(e);
    }
    ++d->row;
}

void TableWriter::commit() {
    if (d->format == TableFormat::Csv) {
        d->csv->commit();
        d->csv.reset();
        d->committed = true;
        return;
    }
    // A commit without any table still gives a workbook with one sheet.
    if (!d->sheet) beginTable(QString(), {});
    // Cleared so that failXlsx does not add the reason of some earlier, unrelated failure.
    errno = 0;
    // The member is cleared before the call because failXlsx throws, and discard would then free
    // the workbook a second time.
    lxw_workbook* wb = d->workbook;
    d->workbook = nullptr; // closing frees it, whatever the result
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR) d->failXlsx(e);
    // If the copy throws, committed is still false and temp still set, so the destructor removes
    // the temporary file.
    CopyFileAtomically(d->temp, d->path);
    QFile::remove(d->temp);
    d->temp.clear();
    d->committed = true;
}

} // namespace zuka
