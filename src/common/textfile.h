#pragma once
// Text files as the program reads and writes them: the 8-bit code page (Windows-1252) without a
// byte-order mark and CR LF after every line on writing; on reading, a UTF-8 or UTF-16 byte-order
// mark selects that encoding, and lines may end in CR LF, LF or CR.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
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

// Hands out the lines of a file's bytes one at a time, decoding each as it goes, so that reading a
// long document never holds a second, decoded copy of the whole file. Same encodings and line
// ends as ParseTextLines.
class LineReader {
public:
    explicit LineReader(const QByteArray& bytes);
    // The next line, valid until the next call; false at the end.
    bool next(QStringView& line);
    // The next line as its bytes when it is plain ASCII, which needs no decoding (`ascii` set, true
    // returned); otherwise as next() does (`text` set, true returned); false at the end.
    bool nextAsciiOrText(QByteArrayView& ascii, QStringView& text, bool& isAscii);
    // Lines handed out so far.
    qsizetype linesRead() const { return m_lines; }

private:
    enum class Encoding { Ansi, Utf8, Whole };
    Encoding m_encoding = Encoding::Ansi;
    QByteArray m_bytes;
    QString m_whole; // UTF-16 files are decoded whole
    qsizetype m_pos = 0;
    qsizetype m_lines = 0;
    QString m_line;
    QStringDecoder m_decoder;
};

// Reads a whole file; throws FileError when it cannot be opened or read.
QByteArray ReadFileBytes(const QString& path);
TextLines ReadTextFile(const QString& path);

// Text in Windows-1252; a character the code page lacks becomes "?".
QByteArray EncodeAnsi(QStringView text);
void AppendAnsi(QByteArray& out, QStringView text);

// Appends the text and CR LF.
void AppendLine(QByteArray& out, QStringView text);

// Writes the bytes to a temporary file beside `path` and renames it over `path`, so an existing
// file is either replaced whole or left as it was. Throws FileError when that cannot be done.
void WriteFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace zuka
