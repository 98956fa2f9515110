#include "common/errors.h"
#include "common/textfile.h"

#include "qtprint.h"
#include "smalltmpfs.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zuka;

namespace {
QStringList linesOf(const QByteArray& bytes) {
    const TextLines t = ParseTextLines(bytes);
    QStringList out;
    for (QStringView v : t.lines)
        out << v.toString();
    return out;
}
} // namespace

TEST(TextFile, AcceptsEveryLineEnd) {
    EXPECT_EQ(linesOf("a\r\nb\nc\rd"), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(linesOf("a\r\nb\r\n"), (QStringList{"a", "b"}));
    EXPECT_EQ(linesOf("a\n\nb\n"), (QStringList{"a", "", "b"}));
    EXPECT_EQ(linesOf("a\r\r\nb"), (QStringList{"a", "", "b"}));
    EXPECT_TRUE(linesOf("").isEmpty());
    EXPECT_EQ(linesOf("\r\n"), (QStringList{""}));
}

// The line-at-a-time reader gives the same lines as the whole-text split, in every encoding.
TEST(TextFile, LineReaderAgreesWithTheWholeTextSplit) {
    const QByteArray inputs[] = {"a\r\nb\nc\rd",
                                 "a\r\nb\r\n",
                                 "a\n\nb\n",
                                 "a\r\r\nb",
                                 "",
                                 "\r\n",
                                 "caf\xE9 \x80\r\n\x9F\r\nplain",
                                 "\xEF\xBB\xBF"
                                 "caf\xC3\xA9\nzw\xC3\xB6lf\r\n",
                                 QByteArray("\xFF\xFE"
                                            "c\0\xE9\0\r\0\n\0x\0",
                                            12)};
    for (const QByteArray& in : inputs) {
        LineReader reader(in);
        QStringList got;
        QStringView line;
        while (reader.next(line))
            got << line.toString();
        EXPECT_EQ(got, linesOf(in)) << in.toHex().toStdString();
        EXPECT_EQ(reader.linesRead(), got.size());
    }
}

TEST(TextFile, ByteOrderMarksSelectTheEncodingElseWindows1252) {
    EXPECT_EQ(DecodeText("\xEF\xBB\xBF"
                         "caf\xC3\xA9"),
              u"café");
    EXPECT_EQ(DecodeText(QByteArray("\xFF\xFE"
                                    "c\0\xE9\0",
                                    6)),
              u"cé");
    EXPECT_EQ(DecodeText(QByteArray("\xFE\xFF"
                                    "\0c\0\xE9",
                                    6)),
              u"cé");
    EXPECT_EQ(DecodeText("caf\xE9 \x80 \x9F"), u"café € Ÿ");
    EXPECT_EQ(DecodeText("plain"), u"plain");
}

TEST(TextFile, WritesWindows1252WithQuestionMarksForTheRest) {
    EXPECT_EQ(EncodeAnsi(u"café €"), QByteArray("caf\xE9 \x80"));
    EXPECT_EQ(EncodeAnsi(u"a漢b😀c"), QByteArray("a?b?c"));
    // Characters the converter would drop without a trace take their "?" as well.
    EXPECT_EQ(EncodeAnsi(u"\uFEFF"), QByteArray("?"));
    EXPECT_EQ(EncodeAnsi(u"a\uFEFFb\u200Bc"), QByteArray("a?b?c"));
    QByteArray out;
    AppendLine(out, u"x");
    EXPECT_EQ(out, QByteArray("x\r\n"));
}

TEST(TextFile, AtomicWriteReplacesWholeAndReportsFailure) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    WriteFileAtomically(path, "first\r\n");
    WriteFileAtomically(path, "second\r\n");
    EXPECT_EQ(ReadFileBytes(path), QByteArray("second\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.txt"}); // no temporary left
    EXPECT_THROW(WriteFileAtomically(dir.filePath("missing/a.txt"), "x"), FileError);
    EXPECT_THROW(ReadFileBytes(dir.filePath("nothing.txt")), FileError);
}

// A file under /dev (the memory file system /dev/shm) is an ordinary file: a save replaces it
// whole instead of appending to it as to a device or a shell's redirection.
TEST(TextFile, AFileUnderDevShmIsReplacedNotAppendedTo) {
    if (!QDir(QStringLiteral("/dev/shm")).exists()) GTEST_SKIP() << "no /dev/shm";
    QTemporaryDir dir(QStringLiteral("/dev/shm/zukatest-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("copy.bdf");
    WriteFileAtomically(path, "first\r\n");
    WriteFileAtomically(path, "second\r\n");
    EXPECT_EQ(ReadFileBytes(path), QByteArray("second\r\n"));
}

// A folder the user may not write to: the save fails with a message and the old file stays whole.
// Root may write anywhere, so the attempt runs in a child process as an ordinary user.
TEST(TextFile, WriteIntoReadOnlyFolderKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.mdf3");
    WriteFileAtomically(path, "old contents\r\n");
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    chmod(QFile::encodeName(path).constData(), 0666);
    const pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && setuid(65534) != 0) _exit(3);
        try {
            WriteFileAtomically(path, "new contents that must not land\r\n");
            _exit(1);
        } catch (const FileError& e) {
            _exit(e.message().startsWith(QStringLiteral("Cannot create file \"%1\"").arg(path))
                      ? 0
                      : 2);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    chmod(QFile::encodeName(dir.path()).constData(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: the write went through, 2: wrong message, 3: no setuid";
    EXPECT_EQ(ReadFileBytes(path), QByteArray("old contents\r\n"));
}

// In a UTF-8 file a line may end inside a character (a damaged or cut file). That line gets a
// replacement character; the next line is decoded on its own and keeps its first byte.
TEST(TextFile, EachUtf8LineIsDecodedOnItsOwn) {
    const struct {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"\xEF\xBB\xBF"
         "a\xC3\n00000010  0 \xC3\xA9\n",
         {QString::fromUtf16(u"a\uFFFD"), QString::fromUtf16(u"00000010  0 é")}},
        {"\xEF\xBB\xBF"
         "\xF0\x9F\r\n12\r\n",
         {QString::fromUtf16(u"\uFFFD\uFFFD"), "12"}},
        // A line that is only the tail of a four-byte character, after a line holding its start.
        {"\xEF\xBB\xBF"
         "x\xF0\n\x9F\x98\x80\n7",
         {QString::fromUtf16(u"x\uFFFD"), QString::fromUtf16(u"\uFFFD\uFFFD\uFFFD"), "7"}},
        {"\xEF\xBB\xBF"
         "\xF0\x9F\x98\x80\n\xC3\xA9",
         {QString::fromUtf16(u"😀"), QString::fromUtf16(u"é")}},
    };
    for (const auto& c : cases) {
        LineReader reader(c.bytes);
        QStringList got;
        QStringView line;
        while (reader.next(line))
            got << line.toString();
        EXPECT_EQ(got, c.lines) << c.bytes.toHex().toStdString();
    }
}

TEST(TextFile, FitsAnsiTellsWhatSurvivesSaving) {
    for (const char16_t* fits : {u"plain", u"café €", u"Ÿ", u""})
        EXPECT_TRUE(FitsAnsi(fits)) << QString::fromUtf16(fits).toStdString();
    for (const char16_t* lost : {u"Łódź", u"漢字", u"a😀", u"Ω"})
        EXPECT_FALSE(FitsAnsi(lost)) << QString::fromUtf16(lost).toStdString();
}

// The streaming writer: pieces land as one file, an unfinished write leaves no trace, the old
// file's permissions carry over.
TEST(TextFile, AtomicWriterStreamsKeepsPermissionsAndCleansUp) {
    QTemporaryDir dir;
    const QString path = dir.filePath("big.txt");
    QByteArray want;
    {
        AtomicFileWriter w(path);
        for (int i = 0; i < 20000; ++i) {
            const QByteArray line = QByteArray::number(i) + "\t2.500\r\n";
            w.append(line);
            want += line;
        }
        w.append(QByteArray(200 * 1024, 'x')); // more than the buffer at once
        want += QByteArray(200 * 1024, 'x');
        EXPECT_EQ(w.size(), want.size());
        w.commit();
    }
    EXPECT_EQ(ReadFileBytes(path), want);

    // Pieces around the buffer's sizes as it grows and fills: each byte lands once, in order.
    {
        const QString edges = dir.filePath("edges.bin");
        QByteArray all;
        AtomicFileWriter w(edges);
        int n = 0;
        for (int size : {0, 1, 4095, 4097, 8191, 65535, 1, 65536, 65537, 3, 40000, 30000, 0}) {
            QByteArray piece(size, Qt::Uninitialized);
            for (int i = 0; i < size; ++i)
                piece[i] = char('a' + (n++ % 23));
            w.append(piece);
            all += piece;
        }
        w.commit();
        EXPECT_EQ(ReadFileBytes(edges), all);
        ASSERT_TRUE(QFile::remove(edges));
    }

    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0640), 0);
    {
        AtomicFileWriter w(path);
        w.append("half");
        // destroyed without commit
    }
    EXPECT_EQ(ReadFileBytes(path), want);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.txt"});

    WriteFileAtomically(path, "new\r\n");
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFileBytes(path), QByteArray("new\r\n"));

    // A new file gets the usual permissions, not the private ones of a temporary file.
    const mode_t mask = umask(022);
    WriteFileAtomically(dir.filePath("fresh.txt"), "x");
    umask(mask);
    ASSERT_EQ(stat(QFile::encodeName(dir.filePath("fresh.txt")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    // Saving through a symbolic link replaces the file it points to and keeps the link.
    const QString link = dir.filePath("link.txt");
    ASSERT_TRUE(QFile::link(path, link));
    WriteFileAtomically(link, "through the link\r\n");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadFileBytes(path), QByteArray("through the link\r\n"));

    // Through a chain of links to a file not made yet: the file at its end is made, every link
    // stays a link. Links that go round are refused and nothing is made.
    ASSERT_TRUE(QFile::link(dir.filePath("b.txt"), dir.filePath("a.txt")));
    ASSERT_TRUE(QFile::link(dir.filePath("c.txt"), dir.filePath("b.txt")));
    WriteFileAtomically(dir.filePath("a.txt"), "at the end\r\n");
    EXPECT_TRUE(QFileInfo(dir.filePath("a.txt")).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.filePath("b.txt")).isSymLink());
    EXPECT_EQ(ReadFileBytes(dir.filePath("c.txt")), QByteArray("at the end\r\n"));
    ASSERT_TRUE(QFile::link(dir.filePath("loop2"), dir.filePath("loop1")));
    ASSERT_TRUE(QFile::link(dir.filePath("loop1"), dir.filePath("loop2")));
    EXPECT_THROW(WriteFileAtomically(dir.filePath("loop1"), "x"), FileError);
    EXPECT_TRUE(QFileInfo(dir.filePath("loop1")).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.filePath("loop2")).isSymLink());
}

// Text formatted straight into the writer's buffer (as the exports write their lines), mixed with
// appended pieces, lands once and in order whatever the sizes; the room asked for may exceed what
// is used. A device that is full says so at the write that reaches it.
TEST(TextFile, AtomicWriterTakesBytesFormattedInItsBuffer) {
    QTemporaryDir dir;
    const QString path = dir.filePath("lines.btf");
    QByteArray want;
    {
        AtomicFileWriter w(path);
        int n = 0;
        const int sizes[] = {0, 1, 4095, 4097, 8191, 65535, 1, 65536, 65537, 3, 200 * 1024, 7, 0};
        for (int round = 0; round < 2; ++round) {
            for (int size : sizes) {
                QByteArray piece(size, Qt::Uninitialized);
                for (int i = 0; i < size; ++i)
                    piece[i] = char('a' + (n++ % 23));
                if ((size + round) % 2 == 0) {
                    char* room = w.space(size + 77);
                    std::memcpy(room, piece.constData(), std::size_t(size));
                    w.advance(size);
                } else {
                    w.append(piece);
                }
                want += piece;
            }
        }
        for (int i = 0; i < 20000; ++i) { // short lines, as an export's
            const QByteArray line = QByteArray::number(i) + "\t2.500\r\n";
            std::memcpy(w.space(64), line.constData(), std::size_t(line.size()));
            w.advance(line.size());
            want += line;
        }
        EXPECT_EQ(w.size(), want.size());
        w.commit();
    }
    EXPECT_EQ(ReadFileBytes(path), want);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lines.btf"});

    if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    try {
        AtomicFileWriter w(QStringLiteral("/dev/full"));
        for (int i = 0; i < 100; ++i)
            w.advance(std::memset(w.space(4096), 'x', 4096) ? 4096 : 0);
        w.commit();
        ADD_FAILURE() << "a write to /dev/full went through";
    } catch (const FileError& e) {
        EXPECT_TRUE(e.message().contains(u"No space left on device")) << e.message().toStdString();
    }
}

// A nearly full disk: the write fails, says why, and the old file stays byte for byte. Needs root
// to mount a small tmpfs; skipped otherwise.
TEST(TextFile, FullDiskFailsWithTheReasonAndKeepsTheOldFile) {
    SmallTmpfs fs;
    if (!fs.mounted()) GTEST_SKIP() << fs.why().toStdString();
    const QString path = fs.filePath("doc.mdf3");
    const QByteArray old(10 * 1024, 'o');
    WriteFileAtomically(path, old);
    fs.fillLeaving(8 * 1024);
    for (const qsizetype size :
         {qsizetype(12 * 1024), qsizetype(15 * 1024), qsizetype(200 * 1024)}) {
        try {
            WriteFileAtomically(path, QByteArray(size, 'n'));
            ADD_FAILURE() << "a write of " << size << " bytes went through";
        } catch (const FileError& e) {
            EXPECT_TRUE(e.message().contains(u"No space left on device"))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        }
        EXPECT_EQ(ReadFileBytes(path), old);
        EXPECT_EQ(fs.temporaryFiles(), QStringList{});
    }
}
