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

// The largest document or template read: 256 MB, some 20 million breakpoints.
inline constexpr qint64 kMaxTextFileBytes = qint64(256) << 20;

// Reads a whole file; throws FileError when it cannot be opened or read, or holds more than
// kMaxTextFileBytes (a device such as /dev/zero is read only that far).
QByteArray ReadFileBytes(const QString& path);
TextLines ReadTextFile(const QString& path);

// Text in Windows-1252; a character the code page lacks becomes "?".
QByteArray EncodeAnsi(QStringView text);
void AppendAnsi(QByteArray& out, QStringView text);

// Appends the text and CR LF.
void AppendLine(QByteArray& out, QStringView text);

// True when the text survives a trip through Windows-1252: saved and read back, it is the same.
bool FitsAnsi(QStringView text);

// Writes a file through a temporary file beside it, renamed over the old one only when every byte
// is written, synced to the disk and the file closed without an error. Where the file system
// allows it the temporary file has no name until commit() links it beside the target just before
// the rename, so a process killed while writing leaves nothing; a named temporary file
// (".zukascope-<pid>-<tag>-<name>.tmp") that one of our killed processes did leave is removed by a
// later writer into that folder once its process is gone and it is some minutes old; no other
// file is ever removed. So an existing file is either replaced whole or left exactly as it was.
// The temporary file takes the old file's permissions (a new file gets the usual ones, 0666 less
// the umask). A symbolic link writes the file it points to and stays a link. A character device
// or a FIFO (/dev/null, /dev/stdout, a named pipe) is written into as a stream, never replaced; a
// directory, a block device or a socket is refused. Any failure removes the temporary file and
// throws FileError naming the system's reason ("No space left on device").
// A writer that is destroyed before commit() removes its temporary file.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString& path); // creates the temporary file
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Buffered; a full buffer goes to the disk at once.
    void append(QByteArrayView bytes);
    // Room for `n` bytes at the end of the buffer (the buffer is written out first when it lacks
    // the room): the caller puts its bytes there and advance() takes the ones it used, so text
    // formatted in place reaches the file with no copy of its own.
    char* space(qsizetype n);
    void advance(qsizetype n) {
        m_used += n;
        m_size += n;
    }
    void commit();
    // Bytes appended so far.
    qint64 size() const { return m_size; }

private:
    void writeOut(const char* data, qsizetype n);
    void bufferFor(qsizetype bytes);
    void linkTemporary();
    [[noreturn]] void fail(int err, bool creating = false);
    void discard();

    QString m_path;     // as the caller named it, for messages
    QByteArray m_final; // where the file lands (a symbolic link's target)
    QByteArray m_temp;
    int m_fd = -1;
    QByteArray m_buffer;
    qsizetype m_used = 0;
    qint64 m_size = 0;
    bool m_done = false;
    bool m_stream = false; // a device or pipe, written in place
};

// Writes the bytes through an AtomicFileWriter.
void WriteFileAtomically(const QString& path, const QByteArray& bytes);

// Copies a file through an AtomicFileWriter, in blocks: `to` holds its old content or the whole
// copy, whenever the process stops. Throws FileError when `from` cannot be read or `to` written.
// For backup copies, which must never be left half written or missing.
void CopyFileAtomically(const QString& from, const QString& to);

} // namespace zuka
