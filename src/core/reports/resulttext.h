#pragma once
// The study results (agreement, exposure, channel statistics per element) as text: the cells of
// a ReportTable separated by tabs, the heading row first, CR LF after every row. zukatool prints
// exactly this; the report window shows the same table.

#include "reports/reporttables.h"

#include <QByteArray>

namespace zuka {

// Row 0 is the heading row. A row ends with its last non-empty cell, so a row of fewer values (the
// exposure's HAL row) has fewer fields. In the 8-bit code page, as every other report, so an
// element name reads the same in all of them.
QByteArray TabSeparatedText(const ReportTable& t);

} // namespace zuka
