#include "common/textfile.h"

#include "common/errors.h"
#include "common/outputfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zuka {

namespace {

const char* const kAnsiCodePage = "windows-1252";

bool isAscii(const char* data, qsizetype size) {
    unsigned char acc = 0;
    for (qsizetype i = 0; i < size; ++i)
        acc |= static_cast<unsigned char>(data[i]);
    return acc < 0x80;
}

} // namespace

QString DecodeText(const QByteArray& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return QString::fromUtf8(bytes.constData() + 3, n - 3);
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d.decode(QByteArrayView(bytes).sliced(2));
    }
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d.decode(QByteArrayView(bytes).sliced(2));
    }
    // Plain ASCII is the common case and reads the same in every 8-bit code page.
    if (isAscii(bytes.constData(), n)) return QString::fromLatin1(bytes);
    QStringDecoder d(kAnsiCodePage);
    return d.decode(bytes);
}

std::vector<QStringView> SplitLines(QStringView text) {
    std::vector<QStringView> lines;
    const QChar* data = text.data();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        if (c == u'\n' || c == u'\r') {
            lines.emplace_back(data + start, i - start);
            if (c == u'\r' && i + 1 < n && data[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    if (start < n) lines.emplace_back(data + start, n - start);
    return lines;
}

TextLines ParseTextLines(const QByteArray& bytes) {
    TextLines t;
    t.text = DecodeText(bytes);
    t.lines = SplitLines(t.text);
    return t;
}

LineReader::LineReader(const QByteArray& bytes) : m_bytes(bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        m_encoding = Encoding::Utf8;
        m_pos = 3;
        m_decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    } else if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        m_encoding = Encoding::Whole;
        m_whole = DecodeText(bytes);
    } else {
        m_decoder = QStringDecoder(kAnsiCodePage, QStringDecoder::Flag::Stateless);
    }
}

bool LineReader::next(QStringView& line) {
    QByteArrayView ascii;
    bool isAscii = false;
    if (!nextAsciiOrText(ascii, line, isAscii)) return false;
    if (isAscii) {
        m_line.resize(ascii.size());
        QChar* out = m_line.data();
        for (qsizetype k = 0; k < ascii.size(); ++k)
            out[k] = QChar(static_cast<char16_t>(ascii[k]));
        line = m_line;
    }
    return true;
}

bool LineReader::nextAsciiOrText(QByteArrayView& ascii, QStringView& text, bool& isAscii) {
    if (m_encoding == Encoding::Whole) {
        const qsizetype n = m_whole.size();
        if (m_pos >= n) return false;
        const QChar* d = m_whole.constData();
        qsizetype i = m_pos;
        while (i < n && d[i] != u'\n' && d[i] != u'\r')
            ++i;
        text = QStringView(d + m_pos, i - m_pos);
        isAscii = false;
        m_pos = (i < n && d[i] == u'\r' && i + 1 < n && d[i + 1] == u'\n') ? i + 2 : i + 1;
        ++m_lines;
        return true;
    }
    const qsizetype n = m_bytes.size();
    if (m_pos >= n) return false;
    const char* d = m_bytes.constData();
    qsizetype i = m_pos;
    unsigned char high = 0;
    while (i < n && d[i] != '\n' && d[i] != '\r')
        high |= static_cast<unsigned char>(d[i++]);
    const qsizetype len = i - m_pos;
    isAscii = high < 0x80; // ASCII reads the same in every encoding here
    if (isAscii) {
        ascii = QByteArrayView(d + m_pos, len);
    } else {
        // Each line is decoded on its own: a character cut by the line end becomes U+FFFD on its
        // line and never eats the first byte of the next one.
        m_decoder.resetState();
        m_line.resize(m_decoder.requiredSpace(len));
        QChar* end = m_decoder.appendToBuffer(m_line.data(), QByteArrayView(d + m_pos, len));
        m_line.resize(end - m_line.constData());
        text = m_line;
    }
    m_pos = (i < n && d[i] == '\r' && i + 1 < n && d[i + 1] == '\n') ? i + 2 : i + 1;
    ++m_lines;
    return true;
}

QByteArray ReadFileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw FileError::cannotOpen(path, f.errorString());
    const auto tooLarge = [&path] {
        return FileError::cannotOpen(
            path, QStringLiteral("It is larger than the %1 MB a document or template may hold.")
                      .arg(kMaxTextFileBytes >> 20));
    };
    // A regular file tells its size before anything is read; a device or a pipe (/dev/zero) is
    // read in blocks only up to the limit, so an endless input is refused, never held.
    if (!f.isSequential() && f.size() > kMaxTextFileBytes) throw tooLarge();
    QByteArray bytes;
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 got = f.read(block.data(), block.size());
        if (got < 0) throw FileError::cannotOpen(path, f.errorString());
        if (got == 0) break;
        if (bytes.size() + got > kMaxTextFileBytes) throw tooLarge();
        bytes.append(block.constData(), got);
    }
    return bytes;
}

TextLines ReadTextFile(const QString& path) {
    return ParseTextLines(ReadFileBytes(path));
}

void AppendAnsi(QByteArray& out, QStringView text) {
    const qsizetype n = text.size();
    bool ascii = true;
    for (qsizetype i = 0; i < n && ascii; ++i)
        ascii = text[i].unicode() < 0x80;
    if (ascii) {
        const qsizetype at = out.size();
        out.resize(at + n);
        char* dst = out.data() + at;
        for (qsizetype i = 0; i < n; ++i)
            dst[i] = static_cast<char>(text[i].unicode());
        return;
    }
    // The converter marks a character it cannot map with SUB (0x1A); Windows writes "?" there.
    // Some it drops altogether (U+FEFF and other invisible ones): they too become "?", so that
    // every character takes its byte and no name is saved empty (the reader cannot take an
    // element without a name).
    QStringEncoder enc(kAnsiCodePage);
    const QByteArray whole = enc.encode(text);
    qsizetype characters = n;
    for (qsizetype i = 0; i + 1 < n; ++i)
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) --characters;
    if (!whole.contains('\x1a') && whole.size() == characters) {
        out += whole;
        return;
    }
    for (qsizetype i = 0; i < n;) {
        const qsizetype len =
            (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) ? 2 : 1;
        const QStringView one = text.sliced(i, len);
        QStringEncoder e(kAnsiCodePage);
        const QByteArray b = e.encode(one);
        out += ((b == "\x1a" && one != u"\x1a") || b.isEmpty()) ? QByteArray("?") : b;
        i += len;
    }
}

QByteArray EncodeAnsi(QStringView text) {
    QByteArray out;
    AppendAnsi(out, text);
    return out;
}

void AppendLine(QByteArray& out, QStringView text) {
    AppendAnsi(out, text);
    out += "\r\n";
}

bool FitsAnsi(QStringView text) {
    bool ascii = true;
    for (qsizetype i = 0; i < text.size() && ascii; ++i)
        ascii = text[i].unicode() < 0x80;
    if (ascii) return true;
    QStringDecoder d(kAnsiCodePage);
    const QString back = d.decode(EncodeAnsi(text));
    return back == text;
}

namespace {

constexpr qsizetype kWriteBuffer = 64 * 1024; // bytes

QString reasonOf(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// The temporary file's name in the final file's folder: hidden, with this program's own prefix,
// the writing process and a random tag, then the target's name, so that a later writer can tell a
// file left by one of our processes that died between naming its file and renaming it, and never
// takes another program's file for one. Creating it with O_EXCL settles any clash.
const char kTemporaryPrefix[] = ".zukascope-";
constexpr int kTagLength = 12;
constexpr qint64 kStaleSeconds = 5 * 60; // a temporary file younger than this is never removed

QByteArray temporaryName(const QByteArray& final) {
    const qsizetype slash = final.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : final.first(slash + 1);
    // Short enough that the name stays within the 255 bytes a file name may take.
    const QByteArray base = final.sliced(slash + 1).left(200);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray tag(kTagLength, 'x');
    for (char& c : tag)
        c = letters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof letters) - 1)];
    return folder + kTemporaryPrefix + QByteArray::number(::getpid()) + '-' + tag + '-' + base +
           ".tmp";
}

QByteArray folderOf(const QByteArray& final) {
    const qsizetype slash = final.lastIndexOf('/');
    if (slash < 0) return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : final.first(slash);
}

// The folder's entry on the disk as well: after a power cut, a renamed file's name could still
// lead to the old one. The file itself is on the disk by now, so this is done as well as it can be.
void syncFolderOf(const QByteArray& file) {
    const int fd = ::open(folderOf(file).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// Removes the temporary files that our own writers, killed between naming and renaming them, left
// in the folder: names of our pattern whose process no longer runs and that have not changed for
// some minutes. Any other file stays, whatever its name. A folder that cannot be read is passed
// over; the write itself then tells what is wrong.
void removeStaleTemporaries(const QByteArray& folder) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\.zukascope-(\\d+)-[A-Za-z0-9]{%1}-.+\\.tmp$").arg(kTagLength));
    const QDir dir(QFile::decodeName(folder));
    const QStringList names = dir.entryList({QStringLiteral(".zukascope-*.tmp")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    const qint64 now = static_cast<qint64>(::time(nullptr));
    for (const QString& name : names) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (!m.hasMatch()) continue;
        bool ok = false;
        const qint64 pid = m.captured(1).toLongLong(&ok);
        if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max()) continue;
        if (pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue; // still running
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now - static_cast<qint64>(st.st_mtime) < kStaleSeconds) continue;
        ::unlink(path.constData());
    }
}

} // namespace

AtomicFileWriter::AtomicFileWriter(const QString& path) : m_path(path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) fail(EISDIR, true);
        if (S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode)) CheckOutput(path); // throws its reason
    }
    // A device or a pipe is written into as it is: replacing it would destroy it (/dev/null) and
    // lose what reads it. A regular file reached through /dev/stdout and the like is the file a
    // shell opened for us, appended to as the shell left it.
    if (IsStreamOutput(path)) {
        m_stream = true;
        const int flags = O_WRONLY | O_CLOEXEC | (S_ISREG(st.st_mode) ? O_APPEND : 0);
        do
            m_fd = ::open(name.constData(), flags);
        while (m_fd < 0 && errno == EINTR);
        if (m_fd < 0) fail(errno, true);
        return;
    }
    // Saving through a symbolic link replaces the file it points to and keeps the link.
    const QString target = LandingName(path);
    if (target.isEmpty()) fail(ELOOP, true);
    m_final = QFile::encodeName(target);
    removeStaleTemporaries(folderOf(m_final));

    struct stat old {};
    const bool replacing = ::stat(m_final.constData(), &old) == 0;
    // A file without a name first, where the file system allows one: a process killed while
    // writing leaves nothing behind. It is named only at commit(), just before the rename.
    m_fd = ::open(folderOf(m_final).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    for (int attempt = 0; m_fd < 0; ++attempt) {
        m_temp = temporaryName(m_final);
        m_fd = ::open(m_temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && (errno != EEXIST || attempt >= 100)) {
            const int err = errno;
            m_temp.clear(); // not ours: nothing to remove
            fail(err, true);
        }
    }
    if (replacing && ::fchmod(m_fd, old.st_mode & 07777) != 0 && errno != EPERM) fail(errno, true);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!m_done) discard();
}

void AtomicFileWriter::discard() {
    m_done = true;
    if (m_fd >= 0) ::close(m_fd); // the file is thrown away; how its close went does not matter
    m_fd = -1;
    if (!m_temp.isEmpty()) ::unlink(m_temp.constData());
}

void AtomicFileWriter::fail(int err, bool creating) {
    discard();
    if (creating) throw FileError::cannotCreate(m_path, reasonOf(err));
    throw FileError::cannotWrite(m_path, reasonOf(err));
}

void AtomicFileWriter::writeOut(const char* data, qsizetype n) {
    while (n > 0) {
        const ssize_t w = ::write(m_fd, data, static_cast<size_t>(n));
        if (w < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        if (w == 0) fail(EIO);
        data += w;
        n -= w;
    }
}

// The buffer grows with what is written, up to kWriteBuffer: a small file (a segment file, a short
// report) takes a buffer of about its own size (4 KB at least), not the whole 64 KB.
void AtomicFileWriter::bufferFor(qsizetype bytes) {
    if (bytes <= m_buffer.size()) return;
    m_buffer.resize(
        std::min(kWriteBuffer, std::max({bytes, 2 * m_buffer.size(), qsizetype(4096)})));
}

void AtomicFileWriter::append(QByteArrayView bytes) {
    if (m_done) throw FileError::cannotWrite(m_path, QStringLiteral("The file is closed."));
    m_size += bytes.size();
    if (m_used + bytes.size() <= kWriteBuffer) {
        bufferFor(m_used + bytes.size());
        std::memcpy(m_buffer.data() + m_used, bytes.data(), static_cast<size_t>(bytes.size()));
        m_used += bytes.size();
        return;
    }
    writeOut(m_buffer.constData(), m_used);
    m_used = 0;
    if (bytes.size() >= kWriteBuffer) {
        writeOut(bytes.data(), bytes.size());
    } else {
        bufferFor(bytes.size());
        std::memcpy(m_buffer.data(), bytes.data(), static_cast<size_t>(bytes.size()));
        m_used = bytes.size();
    }
}

char* AtomicFileWriter::space(qsizetype n) {
    if (m_done) throw FileError::cannotWrite(m_path, QStringLiteral("The file is closed."));
    if (m_used + n > kWriteBuffer && m_used > 0) {
        writeOut(m_buffer.constData(), m_used);
        m_used = 0;
    }
    if (n > kWriteBuffer) {
        if (n > m_buffer.size()) m_buffer.resize(n); // one piece larger than the whole buffer
    } else {
        bufferFor(m_used + n);
    }
    return m_buffer.data() + m_used;
}

void AtomicFileWriter::commit() {
    if (m_done) throw FileError::cannotWrite(m_path, QStringLiteral("The file is closed."));
    writeOut(m_buffer.constData(), m_used);
    m_used = 0;
    // A full disk may only show here: the file system can accept the writes into its cache and
    // find no room when it puts them on the disk.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS) fail(errno);
    if (m_stream) {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0 && errno != EINTR) fail(errno);
        m_done = true;
        return;
    }
    if (m_temp.isEmpty()) linkTemporary();
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) fail(errno);
    if (::rename(m_temp.constData(), m_final.constData()) != 0) fail(errno);
    m_done = true;
    syncFolderOf(m_final);
}

void AtomicFileWriter::linkTemporary() {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
    for (int attempt = 0; m_temp.isEmpty(); ++attempt) {
        m_temp = temporaryName(m_final);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, m_temp.constData(), AT_SYMLINK_FOLLOW) ==
            0)
            return;
        const int err = errno;
        m_temp.clear(); // not ours: nothing to remove
        if (err != EEXIST || attempt >= 100) fail(err);
    }
}

void WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    AtomicFileWriter f(path);
    f.append(bytes);
    f.commit();
}

void CopyFileAtomically(const QString& from, const QString& to) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) throw FileError::cannotOpen(from, in.errorString());
    AtomicFileWriter out(to);
    QByteArray block(1 << 20, Qt::Uninitialized); // bytes
    for (;;) {
        const qint64 got = in.read(block.data(), block.size());
        if (got < 0) throw FileError::cannotOpen(from, in.errorString());
        if (got == 0) break;
        out.append(QByteArrayView(block.constData(), got));
    }
    out.commit();
}

} // namespace zuka
