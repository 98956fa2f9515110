#pragma once
// The data exports as tables for spreadsheets (CSV or XLSX, common/tablewriter.h). The samples
// are those of the text analysis files (data/bdfexport.h): the text export is written first, with
// a point as decimal separator, into a temporary folder and then read into the table, so both
// forms always hold the same numbers. One row a sample under a heading row naming the columns:
//
// Non-segmented: "Frame", "Sample" (the sample's index within the frame), "<channel> (<unit>)".
// Segmented: "Segment" (from 1, in breakpoint order), "Time (frames)", "<channel> (<unit>)"; a
// segment without samples is one row holding only its number, so no segment is lost.
// Values carry four decimals and times three, as in the text files.

#include "common/tablewriter.h"

#include <QString>
#include <functional>

namespace zuka {

enum class DataExportKind { NonSegmented, Segmented };

// The heading of the value column: the channel entry and its unit in brackets, or the entry alone
// when the unit is empty.
QString ValueHeading(const QString& channelEntry, const QString& unitText);

// Writes the table of a data export to `FileName`. `writeText` writes the text analysis file (with
// a point as decimal separator) to the path it is given; its FileError passes through. A workbook
// that the samples would overflow is refused with a FileError naming CSV before it is begun. The
// target is replaced whole or left as it was.
void WriteDataExportTable(TableFormat format, const QString& FileName, DataExportKind kind,
                          const QString& sheetName, const QString& valueHeading,
                          const std::function<void(const QString& textPath)>& writeText);

} // namespace zuka
