#pragma once
// The errors the model raises. Each carries a message a user can read; the program's general
// handler shows it, zukatool prints it. Messages follow the wording users know from the platform's
// own errors ("'12x' is not a valid integer value", "List index out of bounds (5)").

#include <QString>
#include <stdexcept>

namespace zuka {

// Control characters (U+0000..U+001F, U+007F..U+009F) as escapes: \t, \n, \r, else \xHH; every
// other character as it is.
QString EscapeControls(QStringView text);
// Text from a file as a message quotes it: escaped as above and cut after `maxChars` characters
// with "...", so that a damaged line of megabytes still gives a message one can read.
QString ShownText(QStringView text, qsizetype maxChars = 40);

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toUtf8().constData()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A text that should hold a number does not.
class ConvertError : public Error {
public:
    using Error::Error;
    static ConvertError notInteger(QStringView text);
    static ConvertError notFloat(QStringView text);
};

// An index outside its list.
class ListIndexError : public Error {
public:
    explicit ListIndexError(qsizetype index);
    ListIndexError(const QString& message) : Error(message) {}
};

// A file that cannot be opened, created or written.
class FileError : public Error {
public:
    using Error::Error;
    static FileError cannotOpen(const QString& path, const QString& reason);
    static FileError cannotCreate(const QString& path, const QString& reason);
    static FileError cannotWrite(const QString& path, const QString& reason);
};

} // namespace zuka
