#include "reports/resulttext.h"

namespace zuka {

QByteArray TabSeparatedText(const ReportTable& t) {
    QByteArray out;
    for (int r = 0; r < t.rows; ++r) {
        QString line;
        for (int c = 0; c < t.columns; ++c) {
            if (c > 0) line += u'\t';
            line += t.cell(c, r);
        }
        out += line.toUtf8();
        out += "\r\n";
    }
    return out;
}

} // namespace zuka
