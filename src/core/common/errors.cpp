/*
 * Words the error messages and makes quoted text fit to show. Text that failed to parse goes
 * through ShownText, which cuts it and then escapes it; file paths and reasons enter the message
 * as they come.
 */
#include "common/errors.h"

namespace zuka {

namespace {
bool isControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}
} // namespace

QString EscapeControls(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (!isControl(c)) {
            out += ch;
        } else if (c == u'\t') {
            out += QStringLiteral("\\t");
        } else if (c == u'\n') {
            out += QStringLiteral("\\n");
        } else if (c == u'\r') {
            out += QStringLiteral("\\r");
        } else {
            // Two hex digits are enough because isControl accepts nothing above 0x9F: U+0085
            // becomes \x85.
            const char* const hex = "0123456789ABCDEF";
            out += QStringLiteral("\\x");
            out += QChar(hex[(c >> 4) & 0xF]);
            out += QChar(hex[c & 0xF]);
        }
    }
    return out;
}

// maxChars counts UTF-16 units before escaping, so the result can be longer: 40 NUL characters
// come out as 160.
QString ShownText(QStringView text, qsizetype maxChars) {
    if (text.size() <= maxChars) return EscapeControls(text);
    qsizetype n = maxChars;
    // Never split a surrogate pair.
    if (n > 0 && text[n - 1].isHighSurrogate()) --n;
    return EscapeControls(text.first(n)) + QStringLiteral("...");
}

ConvertError ConvertError::notInteger(QStringView text) {
    return ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(ShownText(text)));
}

ConvertError ConvertError::notFloat(QStringView text) {
    return ConvertError(
        QStringLiteral("'%1' is not a valid floating point value").arg(ShownText(text)));
}

ListIndexError::ListIndexError(qsizetype index)
    : Error(QStringLiteral("List index out of bounds (%1)").arg(index)) {}

FileError FileError::cannotOpen(const QString& path, const QString& reason) {
    // Passing both values to one arg call fills the places in a single pass, so a "%2" inside a
    // path is not mistaken for the reason's place.
    return FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason));
}

FileError FileError::cannotCreate(const QString& path, const QString& reason) {
    return FileError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason));
}

FileError FileError::cannotWrite(const QString& path, const QString& reason) {
    return FileError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, reason));
}

} // namespace zuka
