#pragma once
// Text files as the program reads and writes them: the 8-bit code page (Windows-1252) without a
// byte-order mark and CR LF after every line on writing; on reading, a UTF-8 or UTF-16 byte-order
// mark selects that encoding, and lines may end in CR LF, LF or CR.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <vector>

namespace zuka {

// A file's text and its lines; the views point into `text`, so keep them together.
struct TextLines {
    QString text;
    std::vector<QStringView> lines;
};

// Bytes to text by their byte-order mark, else as Windows-1252.
QString DecodeText(const QByteArray& bytes);

// Splits at CR LF, LF or CR. A terminator at the very end does not start another line.
std::vector<QStringView> SplitLines(QStringView text);

TextLines ParseTextLines(const QByteArray& bytes);

// Reads a whole file; throws FileError when it cannot be opened or read.
QByteArray ReadFileBytes(const QString& path);
TextLines ReadTextFile(const QString& path);

// Text in Windows-1252; a character the code page lacks becomes "?".
QByteArray EncodeAnsi(QStringView text);
void AppendAnsi(QByteArray& out, QStringView text);

// Appends the text and CR LF.
void AppendLine(QByteArray& out, QStringView text);

// Writes the bytes to a temporary file beside `path` and renames it over `path`, so an existing file
// is either replaced whole or left as it was. Throws FileError when that cannot be done.
void WriteFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace zuka
