/*
 * Writes each table row as one tab-separated line, leaving out trailing empty cells.
 */
#include "reports/resulttext.h"

#include "common/textfile.h"

namespace zuka {

QByteArray TabSeparatedText(const ReportTable& t) {
    QByteArray out;
    for (int r = 0; r < t.rows; ++r) {
        int last = t.columns - 1;
        // Column 0 stays even when empty, so a blank row still gives a line.
        while (last > 0 && t.cell(last, r).isEmpty())
            --last;
        QString line;
        for (int c = 0; c <= last; ++c) {
            if (c > 0) line += u'\t';
            line += t.cell(c, r);
        }
        AppendLine(out, line);
    }
    return out;
}

} // namespace zuka
