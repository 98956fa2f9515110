/*
 * Builds the message texts of the program's exceptions, so that the code which throws them
 * supplies only the offending text, index, or path and reason.
 */
#include "common/errors.h"

namespace zuka {

ConvertError ConvertError::notInteger(QStringView text) {
    return ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

ConvertError ConvertError::notFloat(QStringView text) {
    return ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

ListIndexError::ListIndexError(qsizetype index)
    : Error(QStringLiteral("List index out of bounds (%1)").arg(index)) {}

FileError FileError::cannotOpen(const QString& path, const QString& reason) {
    // Both arguments are filled in by one call, so a "%2" inside the path is not mistaken for a
    // place marker.
    return FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason));
}

FileError FileError::cannotCreate(const QString& path, const QString& reason) {
    return FileError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason));
}

} // namespace zuka
