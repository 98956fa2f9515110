/*
 * Holds the text functions to their rules on the way in and out. Bytes are decoded by their byte
 * order mark, or as Windows-1252 without one, and split at line ends of several kinds. Output is
 * encoded as Windows-1252 and replaces a file as a whole. When a write fails, a FileError is
 * thrown and the old contents stay.
 */
#include "common/errors.h"
#include "common/textfile.h"

#include "qtprint.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zuka;

namespace {
QStringList linesOf(const QByteArray& bytes) {
    const TextLines t = ParseTextLines(bytes);
    QStringList out;
    // The lines are views, so each is copied before t goes out of scope.
    for (QStringView v : t.lines)
        out << v.toString();
    return out;
}
} // namespace

TEST(TextFile, AcceptsEveryLineEnd) {
    EXPECT_EQ(linesOf("a\r\nb\nc\rd"), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(linesOf("a\r\nb\r\n"), (QStringList{"a", "b"}));
    // An empty line in the middle counts, but the line end that closes the text does not start
    // another line.
    EXPECT_EQ(linesOf("a\n\nb\n"), (QStringList{"a", "", "b"}));
    // The first CR ends "a" by itself; the second pairs with the LF and ends one empty line, not
    // two.
    EXPECT_EQ(linesOf("a\r\r\nb"), (QStringList{"a", "", "b"}));
    EXPECT_TRUE(linesOf("").isEmpty());
    EXPECT_EQ(linesOf("\r\n"), (QStringList{""}));
}

// The line-at-a-time reader gives the same lines as the whole-text split, in every encoding.
TEST(TextFile, LineReaderAgreesWithTheWholeTextSplit) {
    // The UTF-16 input contains zero bytes, so its length is given: a mark of 2 bytes and five
    // characters of 2 make 12. The UTF-8 literal is split after its mark because "\xBF" would
    // otherwise swallow the letters c, a and f as hex digits.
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
        // The reader's own count has to agree with the number of lines it handed out, the last one
        // without a line end included.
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
    // The same text in the other byte order; the mark itself is not part of the result.
    EXPECT_EQ(DecodeText(QByteArray("\xFE\xFF"
                                    "\0c\0\xE9",
                                    6)),
              u"cé");
    EXPECT_EQ(DecodeText("caf\xE9 \x80 \x9F"), u"café € Ÿ");
    EXPECT_EQ(DecodeText("plain"), u"plain");
}

TEST(TextFile, WritesWindows1252WithQuestionMarksForTheRest) {
    EXPECT_EQ(EncodeAnsi(u"café €"), QByteArray("caf\xE9 \x80"));
    // The emoji takes two UTF-16 units but must become one question mark, not two.
    EXPECT_EQ(EncodeAnsi(u"a漢b😀c"), QByteArray("a?b?c"));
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
    // A missing folder is not created on the way; the write fails.
    EXPECT_THROW(WriteFileAtomically(dir.filePath("missing/a.txt"), "x"), FileError);
    EXPECT_THROW(ReadFileBytes(dir.filePath("nothing.txt")), FileError);
}

// A folder the user may not write to: the save fails with a message and the old file stays whole.
// Root may write anywhere, so the attempt runs in a child process as an ordinary user.
TEST(TextFile, WriteIntoReadOnlyFolderKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.mdf3");
    WriteFileAtomically(path, "old contents\r\n");
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    // The file itself stays writable, so only the folder stands in the way. Code that wrote
    // straight into the file would succeed here and be caught by exit code 1.
    chmod(QFile::encodeName(path).constData(), 0666);
    const pid_t pid = fork();
    if (pid == 0) {
        // Changing the user cannot be undone, which is why it happens in the child. An ordinary
        // user already has no right to write and goes on as is.
        if (geteuid() == 0 && setuid(65534) != 0) _exit(3);
        try {
            WriteFileAtomically(path, "new contents that must not land\r\n");
            // Leaves by _exit so that the child runs no destructors: the copied QTemporaryDir
            // would delete the folder the parent still needs.
            _exit(1);
        } catch (const FileError& e) {
            _exit(e.message().startsWith(QStringLiteral("Cannot create file \"%1\"").arg(path))
                      ? 0
                      : 2);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Comes before the assertions, since a failed one returns at once and the temporary folder
    // could then not be emptied.
    chmod(QFile::encodeName(dir.path()).constData(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: the write went through, 2: wrong message, 3: no setuid";
    EXPECT_EQ(ReadFileBytes(path), QByteArray("old contents\r\n"));
}
