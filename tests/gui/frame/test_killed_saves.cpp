// The program killed with SIGKILL at random moments while it saves, saves as, copies the backup
// and saves a report: every file it was writing holds a whole version, and the only temporary file
// ever left is the killed process's own, which the next write into the folder removes.

#include "agefile.h"
#include "childtest.h"
#include "common/textfile.h"
#include "framefixture.h"
#include "gui/taskwin/taskwindowfixture.h"
#include "reports/reportform.h"
#include "taskwin/eventform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMdiArea>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

using namespace zuka;
using namespace zuka::test;

namespace {

constexpr int kBreakpoints = 50000;

QByteArray longStudy() {
    TBKEvent doc;
    doc.Add(QStringLiteral("Left"));
    doc.AddEventInfo(0, TEventInfoRec{QStringLiteral("Reach"), 255, 'A', 0, QStringLiteral("kg")});
    doc.AddEventInfo(0, TEventInfoRec{QStringLiteral("Move"), 255, 'B', 0, QStringLiteral("kg")});
    for (int i = 0; i < kBreakpoints; ++i)
        doc.AddBK(0, 10 + 2 * i, i % 2);
    return doc.DocumentBytes(false, u'.');
}

// Empty when `bytes` is a whole document with at least the study's breakpoints; else what is
// wrong with it.
QString wholeDocumentProblem(const QByteArray& bytes) {
    TBKEvent doc;
    if (!doc.ReadDocument(bytes)) return QStringLiteral("not a document");
    if (!doc.ReadWarnings.empty()) return FormatReadWarnings(doc.ReadWarnings);
    if (doc.RecordCount() != 1 || doc.BKEvent(0)->Count() < kBreakpoints)
        return QStringLiteral("breakpoints missing");
    if (!bytes.endsWith("\r\n")) return QStringLiteral("cut short");
    return {};
}

} // namespace

// Runs only as the child process of the kill test below: opens the study and, round after round,
// codes a breakpoint, saves as a.MDF3 or b.MDF3 (each save backs up the file it replaces), saves
// again and saves the report, until it is killed. After two rounds it writes how long one took.
TEST(KilledSaveChild, SavesUntilKilled) {
    const QString dir = qEnvironmentVariable("ZUKA_KILLED_SAVE_CHILD");
    if (dir.isEmpty()) GTEST_SKIP() << "the kill test's child";
    ChildFrame child(dir);
    FakePrompts& prompts = child.prompts;
    FakeVideoWindow* video = child.video;
    ASSERT_NE(EventForm, nullptr);
    prompts.dialogs.push_back([](QDialog*) { return int(QDialog::Accepted); });
    TReportForm* report =
        TReportForm::Run(child.frame->mdiArea(), ReportKind::TimeStudy, 0, EventForm->document());
    ASSERT_NE(report, nullptr);
    QElapsedTimer round;
    for (int k = 0;; ++k) {
        round.start();
        video->frame = 10 + 2 * kBreakpoints + k;
        EventForm->UpdateForm();
        QTest::keyClick(recordList(EventForm), Qt::Key_A);
        prompts.fileNames = {dir + (k % 2 ? "/out/b.mdf3" : "/out/a.mdf3")};
        prompts.filterChoices = {0};
        EventForm->SaveAs1Click();
        EventForm->Save1Click();
        prompts.fileNames = {dir + "/out/report.txt"};
        zuka::test::child<QAction>(report, "SaveAs1")->trigger();
        ASSERT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
        if (k == 1) WriteFileAtomically(dir + "/round-ms", QByteArray::number(round.elapsed()));
    }
}

TEST(KilledSaves, EveryFileIsWholeAfterAKillAtAnyMoment) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("out"));
    WriteFileAtomically(dir.filePath("study.mdf3"), longStudy());
    const QString out = dir.filePath("out");
    // The moments of a failed run come back with ZUKA_TEST_SEED set to its seed.
    bool given = false;
    quint32 seed = qEnvironmentVariable("ZUKA_TEST_SEED").toUInt(&given);
    if (!given) seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(
        QStringLiteral("seed %1 (ZUKA_TEST_SEED=%1 runs it again)").arg(seed).toStdString());
    QRandomGenerator rng(seed);
    QByteArray report;          // the report's text does not change from round to round
    QStringList killedPrefixes; // a temporary file stays until it is some minutes old
    for (int kill = 0; kill < 8; ++kill) {
        SCOPED_TRACE(kill);
        QFile::remove(dir.filePath("round-ms"));
        QProcess child;
        StartChildTest(child, "ZUKA_KILLED_SAVE_CHILD", dir.path(),
                       QStringLiteral("KilledSaveChild.*"));
        ASSERT_TRUE(child.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(dir.filePath("round-ms")) && waited.elapsed() < 60000 &&
               child.state() == QProcess::Running)
            QTest::qWait(20);
        ASSERT_TRUE(QFile::exists(dir.filePath("round-ms")))
            << "the child stopped: " << child.readAllStandardOutput().toStdString();
        const int roundMs = std::max(20, ReadFileBytes(dir.filePath("round-ms")).toInt());
        QTest::qWait(int(rng.bounded(quint32(roundMs))));
        const qint64 pid = child.processId();
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
        killedPrefixes << QStringLiteral(".zukascope-%1-").arg(pid);

        for (const char* name : {"a.MDF3", "b.MDF3", "a.MD~", "b.MD~"}) {
            const QString problem = wholeDocumentProblem(ReadFileBytes(out + "/" + name));
            EXPECT_TRUE(problem.isEmpty()) << name << ": " << problem.toStdString();
        }
        const QByteArray text = ReadFileBytes(out + "/report.txt");
        if (report.isEmpty()) report = text;
        EXPECT_TRUE(text.contains("Mean")) << text.left(80).toStdString();
        EXPECT_EQ(text, report);
        for (const QString& t : QDir(out).entryList(QDir::Files | QDir::Hidden)) {
            if (!t.startsWith(u'.')) continue;
            const bool killedOnes =
                std::any_of(killedPrefixes.cbegin(), killedPrefixes.cend(),
                            [&t](const QString& prefix) { return t.startsWith(prefix); });
            EXPECT_TRUE(t.endsWith(QLatin1String(".tmp")) && killedOnes)
                << "left in the folder: " << t.toStdString();
        }
    }
    EXPECT_EQ(ReadFileBytes(dir.filePath("study.mdf3")), longStudy());
    // The next write into the folder takes away what a killed process left, once it is some
    // minutes old (a younger one might be another of our processes' that is still starting).
    for (const QString& t : QDir(out).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden))
        AgeFile(out + "/" + t);
    WriteFileAtomically(out + "/note.txt", "done");
    EXPECT_EQ(QDir(out).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden),
              QStringList{});
}
