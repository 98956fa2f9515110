// zukatool killed with SIGKILL at random moments while it writes: the target holds either its old
// content or the whole new one, and no temporary file stays in the folder once the next write has
// gone through it.

#include "common/textfile.h"
#include "core/data/bdffixture.h"
#include "taskdoc/bkevent.h"

#include "agefile.h"
#include "qtprint.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList temporaryFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden);
}

struct Case {
    const char* what;
    QStringList args;
    QString target; // the file the command writes
};

class KilledWrites : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // A document long enough that writing it takes a while: 100,000 breakpoints.
        zuka::TBKEvent doc;
        doc.Add(QStringLiteral("Hand"));
        for (const char* n : {"Reach", "Move", "Hold"})
            doc.AddEventInfo(
                0, zuka::TEventInfoRec{QString::fromLatin1(n), 0, 0, 1.5, QStringLiteral("kg")});
        for (int i = 0; i < 100000; ++i)
            doc.AddBK(0, i * 2, i % 3);
        doc.Save(path("long.mdf3"));
        // A data file of 4 channels and 500,000 sample sets (4 MB).
        bdftest::BdfFile bdf;
        bdf.channels = {{"A", "N"}, {"B", "N"}, {"C", "N"}, {"D", "N"}};
        ASSERT_TRUE(bdf.counting(500000).write(path("long.bdf")));
    }

    // Runs the command to its end; returns how long it took, in milliseconds.
    qint64 runWhole(const QStringList& args) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(QStringLiteral(ZUKATOOL_PATH), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return t.elapsed();
    }

    // Starts the command and kills it after `delayMs`; true when it was still running then.
    bool runKilled(const QStringList& args, int delayMs, qint64& pid) {
        QProcess p;
        p.start(QStringLiteral(ZUKATOOL_PATH), args);
        EXPECT_TRUE(p.waitForStarted(10000));
        pid = p.processId();
        QThread::msleep(static_cast<unsigned long>(delayMs));
        const bool running = p.state() == QProcess::Running;
        p.kill(); // SIGKILL
        p.waitForFinished(10000);
        return running;
    }
};

TEST_F(KilledWrites, TargetIsOldOrWholeNewAndNoTemporaryStays) {
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    const QString o = out + u'/';
    const std::vector<Case> cases = {
        {"convert", {"convert", path("long.mdf3"), o + "doc.mdf3"}, o + "doc.mdf3"},
        {"magnitude",
         {"magnitude", path("long.mdf3"), "--records", "0", "--prefix", "m", "--dir", out},
         o + "m-Hand.bsf"},
        {"bdf save",
         {"bdf", "save", path("long.bdf"), o + "copy.bdf", "--name", "0=X"},
         o + "copy.bdf"},
        {"bdf export", {"bdf", "export", path("long.bdf"), "-o", o + "a.btf"}, o + "a.btf"},
    };
    QStringList targets;
    for (const Case& c : cases)
        targets << QFileInfo(c.target).fileName();
    targets.sort();
    // The moments of a failed run come back with ZUKA_TEST_SEED set to its seed.
    bool given = false;
    quint32 seed = qEnvironmentVariable("ZUKA_TEST_SEED").toUInt(&given);
    if (!given) seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(
        QStringLiteral("seed %1 (ZUKA_TEST_SEED=%1 runs it again)").arg(seed).toStdString());
    QRandomGenerator rng(seed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole new content, and how long writing it takes.
        const qint64 ms = std::max<qint64>(runWhole(c.args), 20);
        const QByteArray whole = readAll(c.target);
        ASSERT_FALSE(whole.isEmpty());
        const QByteArray old = "old content\r\n";
        zuka::WriteFileAtomically(c.target, old);
        int killedWhileRunning = 0;
        for (int k = 0; k < 6; ++k) {
            const int delay = int(rng.bounded(quint32(ms + ms / 4)));
            qint64 pid = 0;
            killedWhileRunning += runKilled(c.args, delay, pid);
            const QByteArray now = readAll(c.target);
            EXPECT_TRUE(now == old || now == whole)
                << "after a kill at " << delay << " ms the target holds " << now.size()
                << " bytes (old " << old.size() << ", whole " << whole.size() << ")";
            // Only the instant between naming the finished file and renaming it can leave one,
            // of the killed process; the next write into the folder removes it.
            for (const QString& t : QDir(out).entryList(QDir::Files | QDir::Hidden)) {
                if (targets.contains(t)) continue;
                EXPECT_TRUE(t.endsWith(QLatin1String(".tmp")) &&
                            t.startsWith(QStringLiteral(".zukascope-%1-").arg(pid)))
                    << "left in the folder: " << t.toStdString();
            }
            if (now == whole) zuka::WriteFileAtomically(c.target, old);
        }
        EXPECT_GT(killedWhileRunning, 0) << "no kill came while the command ran";
        // What the killed runs left goes with the next write once it is some minutes old.
        for (const QString& t : temporaryFiles(out))
            zuka::test::AgeFile(out + u'/' + t);
        runWhole(c.args);
        EXPECT_EQ(readAll(c.target), whole);
        EXPECT_EQ(temporaryFiles(out), QStringList{});
    }
    // Nothing but the targets in the folder.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name), targets);
}

} // namespace
