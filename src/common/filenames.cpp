/*
 * Replaces separators and the other listed characters one for one with spaces, so "a:b" becomes "a
 * b".
 */
#include "common/filenames.h"

namespace zuka {

QString CleanFileName(const QString& name) {
    QString out = name;
    for (QChar& c : out)
        if (QStringView(u"\\/:*?\"<>|").contains(c)) c = u' ';
    return out;
}

} // namespace zuka
