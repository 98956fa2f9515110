// Work that survives a crash: the modified document is copied aside every few seconds, the copy
// goes when the program closes cleanly, and after a kill the next start offers it back.

#include "childtest.h"
#include "common/textfile.h"
#include "framefixture.h"
#include "gui/taskwin/taskwindowfixture.h"
#include "taskwin/eventform.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// One record whose element Reach has the hot key A.
const QByteArray kStudy =
    "Motion Analysis File 3\r\n1\r\nLeft|N\r\n1\r\nReach\t255\t65\t0.000\tkg\r\n"
    "1\r\n00000010  0\r\n";

// The autosaved copies under a recovery folder.
QStringList copiesIn(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, {QStringLiteral("*.mdf3")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

// A hot key pressed at a frame, as the user presses it.
void codeAt(FakeVideoWindow* video, int frame) {
    video->frame = frame;
    EventForm->UpdateForm();
    QTest::keyClick(recordList(EventForm), Qt::Key_A);
}

} // namespace

TEST(Recovery, AutosaveLeavesTheUsersFileAndGoesOnACleanClose) {
    FrameFixture fx;
    const QString study = fx.write("study.mdf3", kStudy);
    fx.frame->OpenFile(study);
    const QString folder = fx.dir.filePath("recovery");

    // Nothing changed: nothing copied.
    fx.frame->Autosave();
    EXPECT_TRUE(copiesIn(folder).isEmpty());

    codeAt(fx.video, 100);
    fx.frame->Autosave();
    const QStringList copies = copiesIn(folder);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(ReadFileBytes(copies.first()).endsWith("2\r\n00000010  0\r\n00000100  0\r\n"));
    EXPECT_EQ(ReadFileBytes(study), kStudy);
    EXPECT_TRUE(EventForm->isModified());
    // This run is still going: its copies are nobody's leftovers.
    EXPECT_TRUE(RecoveryStore::Leftovers().isEmpty());

    // Saved: the copy goes at the next round.
    EventForm->Save1Click();
    fx.frame->Autosave();
    EXPECT_TRUE(copiesIn(folder).isEmpty());

    // Changed again, then the program is closed and the change given up: nothing is left.
    codeAt(fx.video, 200);
    fx.frame->Autosave();
    EXPECT_EQ(copiesIn(folder).size(), 1);
    fx.prompts.answers = {QMessageBox::No};
    EXPECT_TRUE(fx.frame->close());
    EXPECT_TRUE(copiesIn(folder).isEmpty());
}

// Runs only as the child process of the kill test below: opens the study, codes one breakpoint
// and waits, autosaving every second, until it is killed.
TEST(RecoveryChild, CodesAndWaitsToBeKilled) {
    const QString dir = qEnvironmentVariable("ZUKA_RECOVERY_CHILD");
    if (dir.isEmpty()) GTEST_SKIP() << "the kill test's child";
    ChildFrame child(dir);
    child.video->openVideo(dir + QStringLiteral("/work.avi"));
    codeAt(child.video, 100);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000)
        QTest::qWait(50);
    FAIL() << "was not killed";
}

TEST(Recovery, WorkSurvivesAKillAndIsOfferedAtTheNextStart) {
    QTemporaryDir dir;
    const QString study = dir.filePath("study.mdf3");
    {
        QFile f(study);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kStudy);
        QFile s(dir.filePath("settings.ini"));
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.write("[MainFrame]\nAutosaveInterval=1\n");
        QFile video(dir.filePath("work.avi"));
        ASSERT_TRUE(video.open(QIODevice::WriteOnly));
    }
    const QString folder = dir.filePath("recovery");

    QProcess child;
    StartChildTest(child, "ZUKA_RECOVERY_CHILD", dir.path(), QStringLiteral("RecoveryChild.*"));
    ASSERT_TRUE(child.waitForStarted());
    // Killed the moment its first copy with the breakpoint is there.
    QElapsedTimer waited;
    waited.start();
    bool copied = false;
    while (!copied && waited.elapsed() < 30000 && child.state() == QProcess::Running) {
        QTest::qWait(50);
        for (const QString& c : copiesIn(folder))
            copied = copied || ReadFileBytes(c).contains("00000100  0");
    }
    ASSERT_TRUE(copied) << child.readAllStandardOutput().toStdString();
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(ReadFileBytes(study), kStudy) << "the user's file is never written by autosave";
    // The recent-file list was written when the study was opened, not at an exit that never came.
    EXPECT_TRUE(ReadFileBytes(dir.filePath("settings.ini")).contains(study.toUtf8()))
        << ReadFileBytes(dir.filePath("settings.ini")).toStdString();

    // The next start offers the work; Yes restores it as a modified document.
    FakePrompts prompts;
    UseSettingsFile(dir.filePath("settings.ini"));
    UseRecoveryFolder(folder);
    {
        FakeVideoWindow* video = nullptr;
        TFrameForm frame([&video] { return video = new FakeVideoWindow; });
        prompts.answers = {QMessageBox::Yes};
        frame.OfferRecovery();
        ASSERT_EQ(prompts.questions.size(), 1);
        EXPECT_TRUE(prompts.questions.first().contains(study))
            << prompts.questions.first().toStdString();
        ASSERT_NE(EventForm, nullptr);
        EXPECT_TRUE(EventForm->isModified());
        EXPECT_EQ(EventForm->pathName(), u"Untitled");
        // Shown under its own name, with the video it was coded on.
        EXPECT_EQ(EventForm->subWindow()->windowTitle(),
                  u"Task Analysis - [*]Recovered: study.mdf3");
        EXPECT_TRUE(EventForm->subWindow()->isWindowModified());
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->video, dir.filePath("work.avi"));
        EXPECT_EQ(frame.recentFiles().value(0), study);
        EXPECT_EQ(EventForm->document().BKEvent(0)->Count(), 2);
        EXPECT_EQ(EventForm->document().GetBK(0, 1, bkTTime), 100);
        // Offered once: the dead run's copy is gone (the restored work has its own, this run's).
        EXPECT_TRUE(RecoveryStore::Leftovers().isEmpty());
        // Save asks where, offering the file it was recovered from; saved, it is that file again.
        prompts.fileNames = {study};
        EventForm->Save1Click();
        EXPECT_EQ(prompts.saveOffered.value(0), study);
        EXPECT_EQ(EventForm->subWindow()->windowTitle(), u"Task Analysis - [*]study.MDF3");
        EXPECT_FALSE(EventForm->isModified());
        EXPECT_TRUE(ReadFileBytes(dir.filePath("study.MDF3")).contains("00000100  0"));
        prompts.answers = {QMessageBox::No};
        frame.close();
    }
    EXPECT_TRUE(copiesIn(folder).isEmpty());
    UseSettingsFile({});
    UseRecoveryFolder({});
}

// A restore that does not happen (the question about the open work cancelled) keeps the copy for
// the next start; the open work stays as it was.
TEST(Recovery, ACopyWhoseRestoreWasCancelledIsKept) {
    QTemporaryDir dir;
    const QString study = dir.filePath("study.mdf3");
    WriteFileAtomically(study, kStudy);
    const QString folder = dir.filePath("recovery");
    FakePrompts prompts;
    UseSettingsFile(dir.filePath("settings.ini"));
    UseRecoveryFolder(folder);
    {
        // A run that ended without cleaning up (under a folder name of its own, since this run's
        // would have the same).
        RecoveryStore dead;
        dead.Save(QStringLiteral("task"), kStudy + "00000100  0\r\n", study);
    }
    const QStringList runs = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(runs.size(), 1);
    ASSERT_TRUE(QDir(folder).rename(runs.first(), QStringLiteral("run-20260101-000000-1")));
    ASSERT_EQ(RecoveryStore::Leftovers().size(), 1);
    {
        FakeVideoWindow* video = nullptr;
        TFrameForm frame([&video] { return video = new FakeVideoWindow; });
        frame.OpenFile(study);
        ASSERT_NE(EventForm, nullptr);
        codeAt(video, 50);
        ASSERT_TRUE(EventForm->isModified());
        // Restore? Yes. Save the changes to the open work first? Cancel.
        prompts.answers = {QMessageBox::Yes, QMessageBox::Cancel};
        frame.OfferRecovery();
        EXPECT_EQ(prompts.questions.size(), 2);
        EXPECT_EQ(EventForm->pathName(), study);
        EXPECT_EQ(EventForm->document().GetBK(0, 1, bkTTime), 50);
        EXPECT_EQ(RecoveryStore::Leftovers().size(), 1);
        prompts.answers = {QMessageBox::No};
        frame.close();
    }
    EXPECT_EQ(RecoveryStore::Leftovers().size(), 1);
    UseSettingsFile({});
    UseRecoveryFolder({});
}
