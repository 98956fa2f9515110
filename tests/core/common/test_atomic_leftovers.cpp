// Temporary files of the atomic writer: none visible while a file is written, and those a killed
// writer of ours left are removed by a later write into the folder once they are some minutes
// old, while a running writer's and every other program's files stay.

#include "common/errors.h"
#include "common/textfile.h"

#include "agefile.h"
#include "qtprint.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

namespace {

QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void writeRaw(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST(AtomicLeftovers, NothingBesideTheTargetWhileWriting) {
    QTemporaryDir dir;
    const QString target = dir.filePath("a.txt");
    writeRaw(target, "old\r\n");
    zuka::AtomicFileWriter w(target);
    w.append(QByteArray(200000, 'x')); // past the buffer: on the disk already
    EXPECT_EQ(folderEntries(dir.path()), QStringList{"a.txt"});
    w.commit();
    EXPECT_EQ(folderEntries(dir.path()), QStringList{"a.txt"});
    EXPECT_EQ(QFileInfo(target).size(), 200000);
}

TEST(AtomicLeftovers, NextWriteRemovesOnlyOurOwnOldOnesOfDeadProcesses) {
    QTemporaryDir dir;
    // A process that has ended: its id is free (until reused, which this run does not wait for).
    QProcess gone;
    gone.start(QStringLiteral("sleep"), {QStringLiteral("10")});
    ASSERT_TRUE(gone.waitForStarted(10000));
    const qint64 dead = gone.processId();
    gone.kill();
    ASSERT_TRUE(gone.waitForFinished(10000));
    ASSERT_GT(dead, 0);
    ASSERT_NE(::kill(pid_t(dead), 0), 0);
    const qint64 alive = ::getppid(); // runs as long as this test does

    const struct {
        QString name;
        bool removed;
        bool old = true; // untouched for an hour
    } files[] = {
        {QStringLiteral(".zukascope-%1-AbCdEf12GhIj-doc.mdf3.tmp").arg(dead), true},
        {QStringLiteral(".zukascope-%1-zzzzzzzzzzzz-other name.bsf.tmp").arg(dead), true},
        {QStringLiteral(".zukascope-%1-AbCdEf12GhIk-doc.mdf3.tmp").arg(dead), false, false}, // new
        {QStringLiteral(".zukascope-%1-AbCdEf12GhIj-doc.mdf3.tmp").arg(alive), false},
        {QStringLiteral(".zukascope-AbCdEf12GhIj-doc.mdf3.tmp"), false},             // no process
        {QStringLiteral("zukascope-%1-AbCdEf12GhIj-doc.mdf3.tmp").arg(dead), false}, // not hidden
        {QStringLiteral(".zukascope-%1-AbCd-doc.mdf3.tmp").arg(dead), false}, // tag too short
        // Other programs' files, whatever they look like.
        {QStringLiteral(".doc.mdf3.%1-AbCdEf12.tmp").arg(dead), false},
        {QStringLiteral(".thesis.99999-AbCdEfGh.tmp"), false},
    };
    for (const auto& f : files) {
        writeRaw(dir.filePath(f.name), "half a file");
        if (f.old) {
            ASSERT_TRUE(zuka::test::AgeFile(dir.filePath(f.name)));
        }
    }
    zuka::WriteFileAtomically(dir.filePath("doc.mdf3"), "new\r\n");
    for (const auto& f : files)
        EXPECT_EQ(QFile::exists(dir.filePath(f.name)), !f.removed) << f.name.toStdString();
}

TEST(AtomicLeftovers, CopyReplacesWholeOrNotAtAll) {
    QTemporaryDir dir;
    const QString from = dir.filePath("doc.mdf3"), to = dir.filePath("doc.MD~");
    QByteArray big(3 << 20, 'a'); // three blocks
    big[1 << 20] = 'b';
    writeRaw(from, big);
    writeRaw(to, "old backup");
    zuka::CopyFileAtomically(from, to);
    QFile f(to);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == big);
    EXPECT_EQ(folderEntries(dir.path()), (QStringList{"doc.MD~", "doc.mdf3"}));
    // A source that is gone leaves the old backup as it was.
    EXPECT_THROW(zuka::CopyFileAtomically(dir.filePath("missing.mdf3"), to), zuka::FileError);
    EXPECT_EQ(QFileInfo(to).size(), big.size());
    EXPECT_EQ(folderEntries(dir.path()), (QStringList{"doc.MD~", "doc.mdf3"}));
}

} // namespace
