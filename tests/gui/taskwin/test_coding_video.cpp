// Coding a real video as an analyst does: the program's windows with the real player on a
// generated video whose pictures carry their own index. Hot keys pressed while it plays must land
// on the picture on screen; loop play must stay inside its element and start it again.

#include "app/settings.h"
#include "frame/frameform.h"
#include "frame/preferencesform.h"
#include "frame/windows.h"
#include "gui/taskwin/taskwindowfixture.h"
#include "player/testvideos.h"
#include "qtprint.h"
#include "taskwin/eventform.h"
#include "video/dvform.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <clocale>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

const QByteArray kDoc =
    "Motion Analysis File 3\r\n1\r\nHand|N\r\n2\r\nReach\t255\t82\t0.000\tkg\r\n"
    "Grasp\t65280\t71\t0.000\tkg\r\n0\r\n";

struct RealProgram {
    QTemporaryDir dir;
    std::unique_ptr<TFrameForm> frame;
    TDVForm* video = nullptr;
    IVideoPlayer* player = nullptr; // the video window's
    QString docPath;

    explicit RealProgram(const QByteArray& doc = kDoc) {
        UseSettingsFile(dir.filePath("settings.ini"));
        frame = std::make_unique<TFrameForm>([] { return new TDVForm; });
        HomeDir = dir.path() + u'/';
        frame->resize(900, 600);
        frame->show();
        video = static_cast<TDVForm*>(DVForm);
        player = video->findChild<IVideoPlayer*>();
        docPath = dir.filePath("coded.mdf3");
        QFile f(docPath);
        f.open(QIODevice::WriteOnly);
        f.write(doc);
        f.close();
        frame->OpenFile(docPath);
    }
    ~RealProgram() {
        frame.reset();
        UseSettingsFile({});
    }
    // The frame whose picture is on screen, read from its pixels.
    int64_t shown() const { return PictureIndex(player->GetLastFrameAsTBitmap()) + 1; }
    bool showing(int frame) {
        return WaitFor([&] { return video->CurrentVideoFrameInt() == frame && shown() == frame; });
    }
    QList<int> frames() const {
        QList<int> out;
        for (int i = 0; i < EventForm->document().BKEvent(0)->Count(); ++i)
            out << EventForm->document().GetBK(0, i, bkTTime);
        return out;
    }
};

} // namespace

TEST(CodingVideo, HotKeysWhilePlayingLandOnThePictureOnScreen) {
    const QString path = VideoPath(Video("longgop.mp4"));
    RealProgram p;
    p.video->OpenVideoFile(path);
    p.video->VideoSearch(10);
    ASSERT_TRUE(p.showing(10));
    QTest::keyClick(recordList(EventForm), Qt::Key_R);
    EXPECT_EQ(p.frames(), QList<int>{10});

    p.video->VideoPlayCmd();
    QList<int> pressedAt;
    for (int i = 0; i < 6; ++i) {
        QTest::qWait(350);
        if (p.player->PlayerState() != ps_Playing) break;
        const int onScreen = static_cast<int>(p.shown());
        QTest::keyClick(recordList(EventForm), i % 2 ? Qt::Key_R : Qt::Key_G);
        pressedAt << onScreen;
    }
    p.video->VideoPauseCmd();
    ASSERT_GE(pressedAt.size(), 3);
    QList<int> want = QList<int>{10} + pressedAt;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(p.frames(), want);

    // Saved and opened again: the same frames.
    EventForm->Save1Click();
    TBKEvent back;
    ASSERT_TRUE(back.Open(p.docPath));
    for (int i = 0; i < want.size(); ++i)
        EXPECT_EQ(back.GetBK(0, i, bkTTime), want[i]);
}

TEST(CodingVideo, LoopPlayStaysInsideTheElementAndRepeatsIt) {
    const QString path = VideoPath(Video("mjpeg.avi"));
    RealProgram p(kDoc.left(kDoc.size() - 3) +
                  "3\r\n00000030  0\r\n00000045  1\r\n00000080  0\r\n");
    p.video->OpenVideoFile(path);
    p.video->VideoSearch(35);
    ASSERT_TRUE(p.showing(35));
    EventForm->UpdateForm();
    EventForm->LoopSet(); // over the element from 30 to 45
    ASSERT_TRUE(child<QToolButton>(EventForm, "loop")->isChecked());
    // The polling ticks keep the player going; watch the pictures for two passes.
    int lowest = 1000, highest = 0, restarts = 0, previous = 0;
    QDeadlineTimer deadline(6000);
    while (!deadline.hasExpired() && restarts < 2) {
        QTest::qWait(20);
        const int f = static_cast<int>(p.shown());
        if (f <= 0) continue;
        lowest = std::min(lowest, f);
        highest = std::max(highest, f);
        if (f < previous) ++restarts;
        previous = f;
    }
    EXPECT_GE(restarts, 2);
    EXPECT_GE(lowest, 30);
    EXPECT_LE(highest, 45);
    EventForm->LoopSet();
    EXPECT_FALSE(child<QToolButton>(EventForm, "loop")->isChecked());
    EXPECT_TRUE(p.showing(30));
    p.video->VideoSearch(70); // the limit is lifted
    EXPECT_TRUE(p.showing(70));
}

// Quick presses while the player is still seeking: each counts from where the one before sent the
// video, not from the picture still on screen.
TEST(CodingVideo, QuickStepKeysEachCount) {
    const QString path = VideoPath(Video("longgop.mp4"));
    RealProgram p;
    p.video->OpenVideoFile(path);
    // Edit > Preferences: a frame step of 3.
    Preferences step = ReadPreferences();
    step.frameStep = 3;
    WritePreferences(step);
    p.video->applyPlayerSettings();
    ASSERT_EQ(p.video->frameStep(), 3);
    p.video->VideoSearch(10);
    ASSERT_TRUE(p.showing(10));
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(recordList(EventForm), Qt::Key_PageDown);
    EXPECT_TRUE(p.showing(40)) << p.video->CurrentVideoFrameInt();
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(recordList(EventForm), Qt::Key_Left);
    // The hot key at once: the breakpoint goes where the video was sent.
    QTest::keyClick(recordList(EventForm), Qt::Key_R);
    EXPECT_TRUE(p.showing(30)) << p.video->CurrentVideoFrameInt();
    EXPECT_EQ(p.frames(), QList<int>{30});
}
