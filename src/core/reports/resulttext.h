#pragma once
// The study results (agreement, exposure, channel statistics per element) as text: the cells of
// a ReportTable separated by tabs, the heading row first, CR LF after every row. zukatool prints
// exactly this; the report window shows the same table.

#include "reports/reporttables.h"

#include <QByteArray>

namespace zuka {

// Row 0 is the heading row; empty trailing cells of a row are kept, so every row has the same
// number of fields. UTF-8.
QByteArray TabSeparatedText(const ReportTable& t);

} // namespace zuka
