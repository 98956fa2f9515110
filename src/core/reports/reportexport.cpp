/*
 * Converts a report table into headings and typed cells and saves it as text, CSV or a workbook.
 * WriteReportTable takes plain text straight from the table; the other formats go through
 * AddReportTable, which shares ReportHeadings and ReportRow with ReportCsvBytes. Units are
 * recovered from the table's header lines and caption, so those texts must match what the report
 * builders write.
 */
#include "reports/reportexport.h"

#include "common/textfile.h"

namespace zuka {

QStringList ReportColumnUnits(const ReportTable& t) {
    QString unit;
    static const QString kUnitLine = QStringLiteral("Time Units in ");
    for (const QString& line : t.header)
        if (line.startsWith(kUnitLine)) unit = line.mid(kUnitLine.size());
    QStringList units(t.columns);
    // A table without a unit line, such as the exposure table, keeps plain headings.
    if (unit.isEmpty()) return units;
    if (t.caption == u"Time Study Report" || t.caption == u"Frequency Report") {
        // Column 0 labels the rows and the last column holds annotations.
        for (int c = 1; c + 1 < t.columns; ++c)
            units[c] = unit;
    } else if (t.caption == u"Breakpoint Report") {
        if (t.columns > 1) units[1] = unit;
    } else if (t.caption == u"Duration Report") {
        if (t.columns > 3) units[3] = unit;
    }
    return units;
}

QStringList ReportHeadings(const ReportTable& t, const QStringList& units) {
    QStringList h;
    for (int c = 0; c < t.columns; ++c) {
        QString text = t.cell(c, 0).trimmed();
        // value() gives an empty string past the end, so `units` may be shorter than the table is
        // wide.
        const QString unit = units.value(c);
        if (!unit.isEmpty()) text += QStringLiteral(" (%1)").arg(unit);
        h << text;
    }
    return h;
}

TableRow ReportRow(const ReportTable& t, int row, QChar decimalSeparator) {
    TableRow cells;
    cells.reserve(static_cast<size_t>(t.columns));
    // The report says which cells are numbers: a name or an annotation that looks like one
    // ("-1", "7") stays text.
    for (int c = 0; c < t.columns; ++c)
        cells.push_back(t.isNumber(c, row) ? TableCell::FromShown(t.cell(c, row), decimalSeparator)
                                           : TableCell::Text(t.cell(c, row).trimmed()));
    return cells;
}

void AddReportTable(TableWriter& writer, const ReportTable& t, QChar decimalSeparator,
                    const QStringList& units) {
    // Row 0 went into the headings, so the row count is one less, and 0 for an empty table.
    writer.beginTable(t.caption, ReportHeadings(t, units), std::max(0, t.rows - 1));
    for (int r = 1; r < t.rows; ++r)
        writer.addRow(ReportRow(t, r, decimalSeparator));
}

void AddReportTable(TableWriter& writer, const ReportTable& t, QChar decimalSeparator) {
    AddReportTable(writer, t, decimalSeparator, ReportColumnUnits(t));
}

QByteArray ReportCsvBytes(const ReportTable& t, QChar decimalSeparator) {
    QByteArray out(kCsvBom);
    out += CsvLine(ReportHeadings(t, ReportColumnUnits(t)));
    for (int r = 1; r < t.rows; ++r)
        out += CsvLine(ReportRow(t, r, decimalSeparator), t.columns);
    return out;
}

void WriteReportTable(const ReportTable& t, QChar decimalSeparator, TableFormat format,
                      const QString& path) {
    if (format == TableFormat::Text) {
        WriteFileAtomically(path, t.savedText());
        return;
    }
    TableWriter w(format, path);
    AddReportTable(w, t, decimalSeparator);
    // An exception while rows are added leaves before this commit, which is why an old file stays
    // whole.
    w.commit();
}

} // namespace zuka
