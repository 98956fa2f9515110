#include "common/filenames.h"

namespace zuka {

QString CleanFileName(const QString& name) {
    QString out = name;
    for (QChar& c : out) {
        // Control characters (NUL among them) cannot stand in a file name either.
        const char16_t u = c.unicode();
        if (QStringView(u"\\/:*?\"<>|").contains(c) || u < 0x20 || (u >= 0x7F && u <= 0x9F))
            c = u' ';
    }
    return out;
}

} // namespace zuka
