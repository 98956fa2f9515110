/*
 * Turns a finished text export into a CSV or XLSX table. The caller's function writes the text
 * into a temporary folder, a line reader skips the header, and one of two parsers checks each line
 * and passes its cells to a callback. Both parsers return the number of rows, so the same code
 * serves as a counting pass when the callback is empty and as the writing pass afterwards. A line
 * that does not parse ends the export with a FileError before the table is committed.
 */
#include "data/bdftables.h"

#include "common/errors.h"

#include <QFile>
#include <QTemporaryDir>

namespace zuka {

QString ValueHeading(const QString& channelEntry, const QString& unitText) {
    return unitText.isEmpty() ? channelEntry
                              : QStringLiteral("%1 (%2)").arg(channelEntry, unitText);
}

namespace {

constexpr int kHeaderLines = 6;

// The text file's lines after its header, one at a time, without CR LF.
class TextExportReader {
public:
    // A file with fewer lines than the header passes here, because the results of next() are
    // ignored; the parsers then simply find no rows.
    explicit TextExportReader(const QString& path) : m_file(path), m_path(path) {
        if (!m_file.open(QIODevice::ReadOnly))
            throw FileError::cannotOpen(path, m_file.errorString());
        QByteArray line;
        for (int i = 0; i < kHeaderLines; ++i)
            next(line);
    }
    bool next(QByteArray& line) {
        if (m_file.atEnd()) return false;
        line = m_file.readLine();
        // A blank line still holds its line end at this point, so an empty result is not a blank
        // line, and the error state tells whether the read failed.
        if (line.isEmpty() && m_file.error() != QFileDevice::NoError)
            throw FileError::cannotOpen(m_path, m_file.errorString());
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        return true;
    }

private:
    QFile m_file;
    QString m_path;
};

[[noreturn]] void damaged(const QString& path, const QByteArray& line) {
    throw FileError::cannotOpen(
        path, QStringLiteral("unexpected line '%1'").arg(QString::fromLatin1(line.left(40))));
}

// "1234.500" or "-3.2500": the text's own digits, and the number.
TableCell fixedCell(const QByteArray& text, int decimals, const QString& path) {
    bool ok = false;
    // Only a point is accepted as decimal separator, whatever the locale, so "12,5" is reported as
    // damaged.
    const double v = text.toDouble(&ok);
    if (!ok) damaged(path, text);
    TableCell c = TableCell::Number(v, decimals);
    c.text = QString::fromLatin1(text);
    return c;
}

// Rows of a non-segmented file: "%8.8d.%3.3d<tab>%1.4f".
qint64 nonSegmentRows(const QString& path, const std::function<void(const TableRow&)>& row) {
    TextExportReader r(path);
    QByteArray line;
    TableRow cells(3);
    qint64 n = 0;
    while (r.next(line)) {
        const qsizetype tab = line.indexOf('\t');
        // The search runs back from the tab, so it finds the point of the frame column and not
        // that of the value. In "00001234.001", a tab and "-3.2500", the tab is at 12 and the
        // point at 8, which gives frame 1234 and sample 1.
        const qsizetype point = line.lastIndexOf('.', tab);
        if (tab < 0 || point < 0) damaged(path, line);
        bool okF = false, okS = false;
        const qint64 frame = line.left(point).toLongLong(&okF);
        const qint64 sub = line.mid(point + 1, tab - point - 1).toLongLong(&okS);
        if (!okF || !okS) damaged(path, line);
        cells[0] = TableCell::Integer(frame);
        cells[1] = TableCell::Integer(sub);
        cells[2] = fixedCell(line.mid(tab + 1), 4, path);
        ++n;
        if (row) row(cells);
    }
    return n;
}

// Rows of a segmented file: blocks of a count line and that many "time<tab>value" lines.
qint64 segmentRows(const QString& path, const std::function<void(const TableRow&)>& row) {
    TextExportReader r(path);
    QByteArray line;
    TableRow cells(3);
    qint64 rows = 0, segment = 0;
    while (r.next(line)) {
        bool ok = false;
        const qint64 count = line.toLongLong(&ok);
        if (!ok || count < 0) damaged(path, line);
        ++segment;
        // An empty segment still counts as a row: counts of 2, 0 and 1 give four rows, with the
        // segment numbers 1, 1, 2 and 3.
        if (count == 0) {
            ++rows;
            if (row) row({TableCell::Integer(segment)});
            continue;
        }
        for (qint64 k = 0; k < count; ++k) {
            // The count line promises this many lines, so the end of the file inside a block is
            // damage and not a normal end.
            if (!r.next(line)) damaged(path, line);
            const qsizetype tab = line.indexOf('\t');
            if (tab < 0) damaged(path, line);
            cells[0] = TableCell::Integer(segment);
            cells[1] = fixedCell(line.left(tab), 3, path);
            cells[2] = fixedCell(line.mid(tab + 1), 4, path);
            ++rows;
            if (row) row(cells);
        }
    }
    return rows;
}

} // namespace

void WriteDataExportTable(TableFormat format, const QString& FileName, DataExportKind kind,
                          const QString& sheetName, const QString& valueHeading,
                          const std::function<void(const QString& textPath)>& writeText) {
    // The folder and the text in it are removed when this object goes out of scope, also when an
    // exception leaves the function.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw FileError::cannotCreate(FileName,
                                      QStringLiteral("no temporary folder: ") + dir.errorString());
    const QString text = dir.filePath(QStringLiteral("export.txt"));
    // The text must be complete and closed when this returns, because the parsers open it again by
    // its path.
    writeText(text);
    const auto rows = kind == DataExportKind::NonSegmented ? nonSegmentRows : segmentRows;
    // Counted first, so that a workbook too small is refused before it is begun.
    const qint64 count = format == TableFormat::Xlsx ? rows(text, {}) : -1;
    // The added row is the heading. For CSV the count is -1, so the sum is 0 and the limit never
    // applies.
    if (count + 1 > kXlsxMaxRows)
        throw FileError(TableWriter::TooManyRowsMessage(FileName, count + 1));
    TableWriter w(format, FileName);
    const QStringList headings =
        kind == DataExportKind::NonSegmented
            ? QStringList{QStringLiteral("Frame"), QStringLiteral("Sample"), valueHeading}
            : QStringList{QStringLiteral("Segment"), QStringLiteral("Time (frames)"), valueHeading};
    w.beginTable(sheetName, headings, count);
    rows(text, [&w](const TableRow& r) { w.addRow(r); });
    w.commit();
}

} // namespace zuka
