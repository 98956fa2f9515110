#pragma once
// A report's table saved as text (as the report window has always saved it), as CSV or as an XLSX
// workbook. CSV and XLSX hold the same cells as the text table, padding trimmed, with numbers as
// numbers (a point as decimal separator) and text as text; the heading row names each column's
// unit, where the column's times or rates have one: "Reach (seconds)", "Breakpoint Time (seconds)".

#include "common/tablewriter.h"
#include "reports/reporttables.h"

namespace zuka {

// The unit of each column's times or rates, empty where there is none. From `t.header`'s
// "Time Units in ..." line and the report the caption names: the element columns of the time
// study and frequency reports, the time of the breakpoint report and the duration of the
// duration report.
QStringList ReportColumnUnits(const ReportTable& t);

// Row 0 trimmed, each cell followed by " (unit)" where `units` names one.
QStringList ReportHeadings(const ReportTable& t, const QStringList& units);

// Rows 1 on, as cells: trimmed; the cells the report wrote as numbers (with `decimalSeparator`)
// become numbers, every other cell stays text.
TableRow ReportRow(const ReportTable& t, int row, QChar decimalSeparator);

// One table (sheet) of `writer`: the headings and every row after row 0. The sheet is named after
// the caption. `units` as ReportColumnUnits gives them when not passed.
void AddReportTable(TableWriter& writer, const ReportTable& t, QChar decimalSeparator,
                    const QStringList& units);
void AddReportTable(TableWriter& writer, const ReportTable& t, QChar decimalSeparator);

// The CSV file's bytes (byte-order mark, headings, rows), for standard output.
QByteArray ReportCsvBytes(const ReportTable& t, QChar decimalSeparator);

// Writes `t` to `path`: Text as savedText(), CSV or XLSX as above. Throws FileError; an old file at
// `path` stays whole on failure.
void WriteReportTable(const ReportTable& t, QChar decimalSeparator, TableFormat format,
                      const QString& path);

} // namespace zuka
