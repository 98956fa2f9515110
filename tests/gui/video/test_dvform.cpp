// The video window with the player's fake twin: the published frame, the key map, seeking limits,
// the buttons, "Load DV File" with the document beside the video; and the measurement window.

#include "common/fmath.h"
#include "common/textfile.h"
#include "fakevideograbber.h"
#include "frame/documentwindow.h"
#include "frame/preferencesform.h"
#include "gui/frame/framefixture.h"
#include "picturecache.h"
#include "qtprint.h"
#include "taskwin/eventform.h"
#include "video/dvform.h"
#include "video/videoeditform.h"
#include "videograbber.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// Holds one video window around a fake player. The raw pointer is only borrowed: the player is
// made with the parent the form passes in, and nothing here deletes it.
struct Video {
    FakeVideoGrabber* player = nullptr;
    std::unique_ptr<TDVForm> form;
    explicit Video(int64_t frames = 900) {
        form = std::make_unique<TDVForm>(
            [this](QObject* parent) { return player = new FakeVideoGrabber(parent); });
        // The player exists by now because the form calls the factory inside its own constructor;
        // that call also fills the pointer used here.
        player->setFrameCount(frames);
        form->show();
    }
    // Opens by path directly, without the file dialog and the search for a document that a click
    // on LoadTapeBtn goes through.
    void open(const QString& path = QStringLiteral("/videos/trial.avi")) {
        form->OpenVideoFile(path);
    }
    // Sends the key straight to the form whatever has the keyboard focus. Tests about focus use
    // typeKey instead.
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(form.get(), k, m); }
    // The window's controls, as the user sees them.
    QLabel* position() const { return child<QLabel>(form.get(), "VideoPositionLabel"); }
    QLabel* mode() const { return child<QLabel>(form.get(), "VideoModeLabel"); }
    QToolButton* tool(const char* name) const { return child<QToolButton>(form.get(), name); }
    QPushButton* button(const char* name) const { return child<QPushButton>(form.get(), name); }
    // Right click on a frame button, the step typed into the box it raises.
    void setFrameStep(FakePrompts& prompts, int step) {
        // The answer has to be queued before the click, because the box is raised and answered
        // while the click is being handled.
        prompts.inputs = {QString::number(step)};
        QTest::mouseClick(tool("FrameForwardControlBtn"), Qt::RightButton);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(form->frameStep(), step);
    }
};

} // namespace

TEST(DVForm, PublishesTheFrameOnScreen) {
    Video v;
    EXPECT_EQ(v.form->windowTitle(), u"Digital Video Window");
    // With no video the frame is 0, a number no open video gives, since its frames count from 1.
    EXPECT_EQ(v.form->CurrentVideoFrameInt(), 0);
    EXPECT_EQ(v.form->CurrentVideoFrame(), u"00000000");
    EXPECT_EQ(v.position()->text(), u"00:00:00.00");
    EXPECT_EQ(v.mode()->text(), u"STOPPED");
    EXPECT_FALSE(v.button("FrameButton")->isEnabled());
    v.open();
    EXPECT_EQ(v.form->windowTitle(), u"Digital Video Window - trial.avi");
    EXPECT_TRUE(v.button("FrameButton")->isEnabled());
    v.player->setFrame(1234);
    EXPECT_EQ(v.form->CurrentVideoFrameInt(), 1234);
    EXPECT_EQ(v.form->CurrentVideoFrame(), u"00001234");
    EXPECT_EQ(v.position()->text(), u"00001234");
    // A right click on the position shows the time instead.
    QTest::mouseClick(v.position(), Qt::RightButton);
    // The expected time fits 30 frames a second with frame 1 at time zero: (1234 - 1) / 30 = 41.10
    // seconds.
    EXPECT_EQ(v.position()->text(), u"00:00:41.10");
    v.form->VideoPlayCmd();
    EXPECT_EQ(v.mode()->text(), u"PLAYING");
    EXPECT_TRUE(v.tool("PlayControlBtn")->isChecked());
    v.form->VideoPauseCmd();
    EXPECT_EQ(v.mode()->text(), u"PAUSED");
    EXPECT_TRUE(v.tool("PauseControlBtn")->isChecked());
}

TEST(DVForm, SeeksAreClampedToTheFile) {
    Video v(900);
    v.open();
    // Pairs of the frame asked for and the frame reached. Valid frames run from 1 to 900, both
    // included, so 0 and -5 give 1 and 5000 gives 900.
    const std::pair<int, int> cases[] = {{0, 1}, {-5, 1}, {450, 450}, {900, 900}, {5000, 900}};
    for (const auto& [ask, got] : cases) {
        v.form->VideoSearch(ask);
        EXPECT_EQ(v.player->PlayerFramePosition(), got) << ask;
    }
}

TEST(DVForm, KeyMap) {
    Video v(2000);
    v.open();
    // The distances in the table below are worked out from a step of 15, so a different default
    // stops the test here instead of failing row by row.
    ASSERT_EQ(v.form->frameStep(), 15);
    // Page keys move by the frame step times a factor set by the modifiers: 1 with none, 5 with
    // Shift (75), 10 with Ctrl (150), 20 with both (300) and 30 with Alt added (450). The Page Up
    // row would reach 100 - 450 = -350 and stops at frame 1. The arrow keys move one frame
    // whatever the step.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int from, to;
    } steps[] = {
        {Qt::Key_PageDown, {}, 100, 115},
        {Qt::Key_PageDown, Qt::ShiftModifier, 100, 175},
        {Qt::Key_PageDown, Qt::ControlModifier, 100, 250},
        {Qt::Key_PageDown, Qt::ShiftModifier | Qt::ControlModifier, 100, 400},
        {Qt::Key_PageUp, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, 100, 1},
        {Qt::Key_PageDown, Qt::AltModifier, 100, 100}, // consumed, nothing else
        {Qt::Key_Right, {}, 100, 101},
        {Qt::Key_Left, {}, 100, 99},
    };
    for (const auto& s : steps) {
        // Each row starts from its own frame, so a wrong result in one row does not carry over
        // into the next.
        v.player->setFrame(s.from);
        v.key(s.key, s.mods);
        EXPECT_EQ(v.player->PlayerFramePosition(), s.to) << s.key << " " << s.mods;
    }
    v.key(Qt::Key_Up);
    EXPECT_EQ(v.player->PlayerState(), ps_Playing);
    // Left and Right change the speed while the video plays, where in the table above they moved
    // by a frame. The Up key therefore has to come first. The two starting speeds lie close to 0.1
    // and 5.0, the values expected after the key.
    v.player->setPlayerSpeedRatio(0.15);
    v.key(Qt::Key_Left);
    EXPECT_DOUBLE_EQ(v.player->PlayerSpeedRatio(), 0.1);
    v.player->setPlayerSpeedRatio(4.95);
    v.key(Qt::Key_Right);
    EXPECT_DOUBLE_EQ(v.player->PlayerSpeedRatio(), 5.0);
    v.key(Qt::Key_Down);
    EXPECT_EQ(v.player->PlayerState(), ps_Paused);
    v.key(Qt::Key_End);
    EXPECT_EQ(v.player->PlayerState(), ps_FastForwarding);
    v.key(Qt::Key_Home);
    EXPECT_EQ(v.player->PlayerState(), ps_FastRewinding);
    v.key(Qt::Key_Space);
    EXPECT_EQ(v.player->PlayerState(), ps_Stopped);
    EXPECT_EQ(v.mode()->text(), u"STOPPED");
}

// Ten quick presses while the seeks are still on their way, the picture lagging behind, land ten
// steps on: each counts from where the one before sent the video.
TEST(DVForm, QuickStepsEachCountWhileThePictureLags) {
    FakePrompts prompts;
    Video v(2000);
    v.open();
    // A step of 3 keeps ten presses of the longest jump inside the file: 1000 + 10 * 90 = 1900 of
    // 2000 frames. With the default of 15 the same presses would ask for 1000 + 10 * 450 and be
    // clamped, which would hide a lost press.
    v.setFrameStep(prompts, 3);
    // Makes a press function for a key. The index is ignored, since a key press has no double
    // click variant.
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        return [k, m](Video& v, int) { v.key(k, m); };
    };
    // Of quick clicks the window system makes every second one a double click.
    const auto click = [](const char* button) {
        return [button](Video& v, int i) {
            QToolButton* b = v.tool(button);
            if (i % 2 == 0) {
                QTest::mouseClick(b, Qt::LeftButton);
            } else {
                QTest::mouseDClick(b, Qt::LeftButton);
                // The release ends the second press of the pair, so that the button is up again
                // before the next round.
                QTest::mouseRelease(b, Qt::LeftButton);
            }
        };
    };
    const Qt::KeyboardModifiers shiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;
    // The steps follow from the frame step of 3 and the modifier factors: 3 * 5 = 15, 3 * 10 = 30,
    // 3 * 20 = 60 and 3 * 30 = 90. The arrow keys and the frame buttons go one frame at a time.
    const struct {
        const char* name;
        std::function<void(Video&, int)> press; // the i-th of ten quick ones
        int step;                               // frames
    } cases[] = {
        {"Page Down", key(Qt::Key_PageDown), 3},
        {"Shift+Page Up", key(Qt::Key_PageUp, Qt::ShiftModifier), -15},
        {"Ctrl+Page Down", key(Qt::Key_PageDown, Qt::ControlModifier), 30},
        {"Shift+Ctrl+Page Up", key(Qt::Key_PageUp, shiftCtrl), -60},
        {"Shift+Ctrl+Alt+Page Down", key(Qt::Key_PageDown, shiftCtrl | Qt::AltModifier), 90},
        {"Right", key(Qt::Key_Right), 1},
        {"Left", key(Qt::Key_Left), -1},
        {"Frame Forward", click("FrameForwardControlBtn"), 1},
        {"Frame Backward", click("FrameBackControlBtn"), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        v.player->setFrame(1000);
        // While seeks are held the player goes on reporting frame 1000. Code that counted from the
        // reported frame would ask for 1003 ten times over instead of arriving at 1030.
        v.player->holdSeeks(true);
        for (int i = 0; i < 10; ++i)
            c.press(v, i);
        EXPECT_EQ(v.form->CurrentVideoFrameInt(), 1000) << "the picture lags behind";
        // Letting the seeks through brings the picture to the last frame asked for, so the sum of
        // all ten steps can be read off.
        v.player->holdSeeks(false);
        EXPECT_EQ(v.form->CurrentVideoFrameInt(), 1000 + 10 * c.step);
    }
}

TEST(DVForm, FrameButtonsWheelAndTheFrameStepPrompt) {
    FakePrompts prompts;
    Video v;
    v.open();
    v.player->setFrame(50);
    QTest::mouseClick(v.tool("FrameForwardControlBtn"), Qt::LeftButton);
    EXPECT_EQ(v.player->PlayerFramePosition(), 51);
    QTest::mouseClick(v.tool("FrameBackControlBtn"), Qt::LeftButton);
    EXPECT_EQ(v.player->PlayerFramePosition(), 50);
    // The left button moves one frame and the right button asks for the step. Both frame buttons
    // set the same value, so the test uses one for the good input and the other for the bad.
    prompts.inputs = {"20"};
    QTest::mouseClick(v.tool("FrameBackControlBtn"), Qt::RightButton);
    EXPECT_EQ(prompts.inputPrompts.last(), u"Enter Frame Step Value (in Integer)");
    EXPECT_EQ(v.form->frameStep(), 20);
    // Text that is not a number leaves the step at 20 and is quoted back in the message.
    prompts.inputs = {"twenty"};
    QTest::mouseClick(v.tool("FrameForwardControlBtn"), Qt::RightButton);
    EXPECT_EQ(v.form->frameStep(), 20);
    EXPECT_EQ(prompts.messages.last(), u"'twenty' is not a valid integer value");
    // An angle delta of 120 is one notch of an ordinary wheel. A negative one goes forward, and by
    // a single frame, although the frame step is 20 at this point.
    QWheelEvent towards(QPointF(10, 10), QPointF(10, 10), {}, QPoint(0, -120), Qt::NoButton, {},
                        Qt::NoScrollPhase, false);
    v.form->FormMouseWheel(&towards);
    EXPECT_EQ(v.player->PlayerFramePosition(), 51);
}

TEST(DVForm, LoadOpensTheDocumentBesideTheVideo) {
    // Declared before the video window so that it is destroyed after it.
    FrameFixture fx;
    Video v;
    // The fixture has a window of its own in this global. Code that reaches the video window
    // through the global must find the one under test, and the fixture's is put back at the end,
    // before this one is destroyed.
    DVForm = v.form.get();
    const QString video = fx.write("lift.mp4", "not really a video");
    // The extension is in capitals on purpose: the document has to be found by its base name
    // whatever the case of its extension. The label is the part before the bar, so "Beside|N"
    // reads back as "Beside".
    fx.write("lift.MDF3", "Motion Analysis File 3\r\n1\r\nBeside|N\r\n0\r\n0\r\n");
    fx.prompts.fileNames = {video};
    QTest::mouseClick(v.button("LoadTapeBtn"), Qt::LeftButton);
    EXPECT_EQ(ReadLastVideoDir(), fx.dir.path());
    ASSERT_NE(EventForm, nullptr);
    EXPECT_EQ(EventForm->document().RecordLabels(), QStringList{"Beside"});
    // Loading also sends the player to the start of the video, which the fake records in its list
    // of calls.
    EXPECT_TRUE(v.player->calls().contains("PlayerTimePosition=0"))
        << v.player->calls().join(' ').toStdString();
    // Without a document beside it: a new untitled one.
    const QString other = fx.write("other.avi", "x");
    fx.prompts.fileNames = {other};
    QTest::mouseClick(v.button("LoadTapeBtn"), Qt::LeftButton);
    EXPECT_EQ(EventForm->pathName(), u"Untitled");
    // The path comes back with the name as it is spelled on disk, capitals included.
    EXPECT_EQ(TDVForm::DocumentBeside(video), fx.dir.filePath("lift.MDF3"));
    DVForm = fx.video;
}

TEST(DVForm, FirstStartSizeAndPreferences) {
    FrameFixture fx;
    Video v;
    v.form->GetPreference();
    // Lets pending window events run, so that the geometry read next is the one that was really
    // applied.
    QApplication::processEvents();
    // A first start: beside the main frame, at its side of the work area.
    const QRect area = v.form->screen()->availableGeometry();
    EXPECT_EQ(v.form->frameGeometry(), FirstRunLayout(area, kVideoMinOuterWidth).video);
    EXPECT_GE(v.form->width(), 330);
    EXPECT_GE(v.form->height(), 420);
    EXPECT_EQ(v.form->frameStep(), 15);
    v.setFrameStep(fx.prompts, 7);
    // These are outer bounds, title bar and borders included, which is why the restored window is
    // compared by frameGeometry and not by its inner size.
    SetOuterBounds(v.form.get(), QRect(area.left() + 20, area.top() + 10, 400, 500));
    v.form->SavePreference();
    // A second window made while the first still exists: the step and the bounds can reach it only
    // through the stored preferences.
    Video again;
    again.form->GetPreference();
    QApplication::processEvents();
    EXPECT_EQ(again.form->frameStep(), 7);
    EXPECT_EQ(again.form->frameGeometry(), QRect(area.left() + 20, area.top() + 10, 400, 500));
}

// The memory for decoded pictures is a stored preference, given to the player when the window
// makes it; without a usable stored value the player keeps its own default.
TEST(DVForm, PictureMemoryPreferenceReachesThePlayer) {
    FrameFixture fx;
    constexpr int64_t kMiB = 1024 * 1024;
    struct Case {
        const char* name;
        QVariant stored; // PictureMemoryMB; invalid: none stored
        int64_t given;   // what the player is given, -1 nothing
    };
    // Nothing stored, or nothing usable, is the default share of the machine's memory.
    const int64_t automatic = PictureCache::defaultBudget();
    const Case cases[] = {
        {"none stored", QVariant(), automatic},
        {"256 MiB", 256, 256 * kMiB},
        {"0 keeps none", 0, 0},
        {"negative", -5, automatic},
        {"not a number", QStringLiteral("lots"), automatic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner braces end the life of this settings object before the window below is
            // made and reads the value.
            auto s = OpenSettings();
            s->beginGroup(QStringLiteral("VideoPlayer"));
            // An invalid variant has to remove the key, since an earlier row may have left a value
            // behind.
            if (c.stored.isValid())
                s->setValue(QStringLiteral("PictureMemoryMB"), c.stored);
            else
                s->remove(QStringLiteral("PictureMemoryMB"));
        }
        Video v;
        EXPECT_EQ(v.player->pictureMemory(), c.given);
    }
    // The real player's memory follows the store, written as the program writes it.
    const std::pair<int64_t, int64_t> real[] = {{0, 0}, {100 * kMiB, 100 * kMiB}, {1, kMiB}};
    // The store holds whole mebibytes, so 1 byte reads back as 1 MiB. Rounded down it would become
    // 0, which has a meaning of its own: keep no pictures.
    for (const auto& [written, budget] : real) {
        WritePictureMemory(written);
        ASSERT_EQ(ReadPictureMemory(), budget);
        TDVForm form;
        // A form made without a factory creates the real player as its child, which is how it can
        // be found here.
        auto* player = form.findChild<TVideoGrabber*>();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->engine().pictures().budget(), budget);
    }
    // "Automatic" chosen in Preferences while the program runs takes effect at once.
    {
        WritePictureMemory(100 * kMiB);
        TDVForm form;
        auto* player = form.findChild<TVideoGrabber*>();
        // Starting from an explicit 100 MiB makes sure that the later budget comes from the change
        // and not from the default.
        ASSERT_EQ(player->engine().pictures().budget(), 100 * kMiB);
        Preferences p = ReadPreferences();
        p.pictureMemoryMB = -1;
        WritePreferences(p); // what OK in the dialog writes for "Automatic"
        // A new window takes the setting when it makes its player. One that is already open has to
        // be told to read it again.
        form.applyPlayerSettings();
        EXPECT_EQ(player->engine().pictures().budget(), automatic);
    }
}

namespace {

// A document with one label and one event, Reach. The 65 in its line is the key code of A, the key
// the track bar test types to set a breakpoint on event 0.
const QByteArray kReachDoc =
    "Motion Analysis File 3\r\n1\r\nHands|N\r\n1\r\nReach\t255\t65\t1.500\tkg\r\n0\r\n0\r\n";

// A key typed on the keyboard: it goes to whichever widget has the keyboard focus.
void typeKey(Qt::Key key) {
    // Without a focused widget the active window gets the key, so a test still sees where typing
    // would end up.
    QWidget* target =
        QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key);
}

// The video window in the frame in place of the fixture's fake one, put back at the end.
struct VideoInFrame {
    // The order of the members matters: the fixture is built first and destroyed last. The
    // destructor body runs before either goes, so the global never points at a window already
    // destroyed.
    FrameFixture fx;
    Video v;
    VideoInFrame() { DVForm = v.form.get(); }
    ~VideoInFrame() { DVForm = fx.video; }
};

} // namespace

TEST(DVForm, AfterTheTrackBarTheKeyboardGoesBackToTheDocuments) {
    VideoInFrame w;
    w.fx.frame->OpenFile(w.fx.write("reach.mdf3", kReachDoc));
    ASSERT_NE(EventForm, nullptr);
    w.v.open();
    w.v.player->setFrame(100);
    QSlider* bar = child<QSlider>(w.v.form.get(), "VideoTrackBar");
    // Clicks and drags: the window manager activates the video window at the press.
    const struct {
        bool drag;
        Qt::Key key;
    } cases[] = {{false, Qt::Key_Up}, {true, Qt::Key_A}, {false, Qt::Key_Right}};
    for (const auto& c : cases) {
        // Mouse events sent by QTest do not activate a window as a real press would, so it is done
        // by hand. The assertion below keeps the test from passing merely because the video window
        // never had the keyboard.
        w.v.form->activateWindow();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), w.v.form.get());
        const int before = static_cast<int>(w.v.player->PlayerFramePosition());
        // A click lands three quarters along the bar and a drag ends one quarter along. Starting
        // from frame 100, near the left end, the rounds go right, left and right again, so each
        // one has to change the position.
        const QPoint from(bar->width() * 3 / 4, bar->height() / 2);
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        if (c.drag) QTest::mouseMove(bar, from - QPoint(bar->width() / 2, 0));
        QTest::mouseRelease(bar, Qt::LeftButton, {},
                            c.drag ? from - QPoint(bar->width() / 2, 0) : from);
        QApplication::processEvents();
        EXPECT_NE(w.v.player->PlayerFramePosition(), before) << "the track bar seeks";
        EXPECT_EQ(QApplication::activeWindow(), w.fx.frame.get());
        // Both values are read after the seek and before the key, so that only the key can account
        // for the difference.
        const int at = static_cast<int>(w.v.player->PlayerFramePosition());
        const int breakpoints = EventForm->document().BKEvent(0)->Count();
        typeKey(c.key);
        if (c.key == Qt::Key_Up) {
            EXPECT_EQ(w.v.player->PlayerState(), ps_Playing);
            // Paused again for the rounds that follow: while the video plays, Right would change
            // the speed instead of moving one frame.
            w.v.form->VideoPauseCmd();
        } else if (c.key == Qt::Key_A) {
            EXPECT_EQ(EventForm->document().BKEvent(0)->Count(), breakpoints + 1)
                << "the hot key sets a breakpoint";
        } else {
            EXPECT_EQ(w.v.player->PlayerFramePosition(), at + 1);
        }
    }
}

TEST(DVForm, ReadOutsAndFrameNumberBeforeAndAfterAFailedLoad) {
    VideoInFrame w;
    w.fx.frame->NewFileClick(0);
    // The task window reads the frame on its timer: what it shows once a tick has come.
    const auto frameReads = [](const char* text) {
        // Waits up to 1000 * 10 ms, about ten seconds, and returns whatever is shown in the end,
        // so a failure prints the text that was really there.
        for (int i = 0;
             i < 1000 && child<QLabel>(EventForm, "frameNumber")->text() != QLatin1String(text);
             ++i)
            QTest::qWait(10);
        return child<QLabel>(EventForm, "frameNumber")->text().toStdString();
    };
    w.v.open();
    w.v.player->setFrame(57);
    EXPECT_EQ(frameReads("00000057"), "00000057");
    // A file that cannot be played leaves the video that was on show where it was, the window's
    // caption and document as they were, and says why.
    QWidget* document = EventForm;
    const QString broken = w.fx.write("broken.avi", "not a video");
    // Refuses this one file only, so the player can still go back to trial.avi and its frame 57.
    w.v.player->setUnplayable(broken);
    w.fx.prompts.fileNames = {broken};
    QTest::mouseClick(w.v.button("LoadTapeBtn"), Qt::LeftButton);
    EXPECT_EQ(w.fx.prompts.messages.last(),
              u"The video broken.avi could not be played. It holds no video.");
    EXPECT_EQ(w.v.form->windowTitle(), u"Digital Video Window - trial.avi");
    EXPECT_EQ(w.v.position()->text(), u"00000057");
    EXPECT_EQ(frameReads("00000057"), "00000057");
    // The same pointer as before the click: a failed load makes no new document.
    EXPECT_EQ(EventForm, document);
    // When that one cannot come back either, nothing is on show: no frame in either window, no
    // file in the caption.
    w.v.player->setOpenSucceeds(false);
    w.fx.prompts.fileNames = {broken};
    QTest::mouseClick(w.v.button("LoadTapeBtn"), Qt::LeftButton);
    EXPECT_EQ(w.v.mode()->text(), u"STOPPED");
    EXPECT_EQ(w.v.position()->text(), u"00000000");
    EXPECT_EQ(w.v.form->windowTitle(), u"Digital Video Window");
    EXPECT_FALSE(child<QWidget>(w.v.form.get(), "FrameButton")->isEnabled());
    EXPECT_EQ(frameReads("00000000"), "00000000");
}

TEST(DVForm, TheVolumeShowsOnlyForAVideoWithSound) {
    Video v;
    v.open();
    EXPECT_FALSE(child<QWidget>(v.form.get(), "VolumeLabel")->isVisible());
    EXPECT_FALSE(child<QWidget>(v.form.get(), "VolumeTrackBar")->isVisible());
}

namespace {
// Remembers the filters the open dialog was given.
struct FilterPrompts : FakePrompts {
    QString filter;
    QString openFileName(QWidget* w, const QString& c, const QString& d, const QString& f,
                         QString* s) override {
        // Keeps the filter and leaves the answer to the base class, so the prompt otherwise
        // behaves like the plain fake.
        filter = f;
        return FakePrompts::openFileName(w, c, d, f, s);
    }
};
} // namespace

TEST(DVForm, TheVideoDialogStartsOnATypeShowingEveryVideo) {
    FilterPrompts prompts;
    Video v;
    QTest::mouseClick(v.button("LoadTapeBtn"), Qt::LeftButton);
    // Qt separates the types of a file dialog with ";;" and starts on the first of them.
    const QString first = prompts.filter.split(QStringLiteral(";;")).first();
    EXPECT_TRUE(first.startsWith(u"All Digital Video Files (")) << first.toStdString();
    // Takes the text after the first bracket, drops the closing one and splits at the spaces:
    // "Name (*.a *.b)" becomes "*.a" and "*.b".
    const QStringList patterns = first.section(u'(', 1).chopped(1).split(u' ');
    for (const char* name : {"assembly.mp4", "trial.avi", "lift.MOV", "walk.mkv", "old.mpg",
                             "cam.MTS", "tape.dv", "office.wmv", "phone.m4v"})
        EXPECT_TRUE(QDir::match(patterns, QString::fromLatin1(name))) << name;
}

TEST(DVForm, TheMeasurementWindowOpensNormalInsideTheWorkArea) {
    VideoInFrame w;
    w.fx.frame->NewFileClick(0);
    // The document is maximized first because an MDI area tends to hand that state on to the next
    // window activated. The measurement window must not take it over.
    EventForm->subWindow()->showMaximized();
    w.v.open();
    w.v.player->setFrame(10);
    QImage big(1280, 720, QImage::Format_RGB32);
    big.fill(Qt::darkGreen);
    w.v.player->setPicture(big);
    QTest::mouseClick(w.v.button("FrameButton"), Qt::LeftButton);
    QApplication::processEvents();
    QMdiArea* area = w.fx.frame->mdiArea();
    QMdiSubWindow* sub = area->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    auto* edit = qobject_cast<TVideoEditForm*>(sub->widget());
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(sub->isMaximized());
    // A maximized child window has its title bar taken away, which would put the content close to
    // the top edge.
    EXPECT_GT(edit->mapTo(sub, QPoint(0, 0)).y(), 10) << "a title bar above the picture";
    const QRect visible = area->viewport()->rect();
    EXPECT_TRUE(visible.contains(sub->geometry()));
    for (const char* name :
         {"AngleSpeedButton", "DistanceSpeedButton", "CalibSpeedButton", "FindFrameSpeedButton"}) {
        QToolButton* b = child<QToolButton>(edit, name);
        // The buttons sit inside nested widgets, so their place is converted to the viewport's
        // coordinates before it is compared with the visible area.
        const QRect r(b->mapTo(area->viewport(), QPoint(0, 0)), b->size());
        EXPECT_TRUE(b->isVisible() && visible.contains(r)) << b->toolTip().toStdString();
    }
    EXPECT_EQ(sub->size(), visible.size()) << "as large as the work area lets it be";
    // A picture that fits is shown whole.
    QImage small(320, 240, QImage::Format_RGB32);
    small.fill(Qt::darkBlue);
    w.v.player->setPicture(small);
    // Maximized again, since opening the first measurement window ended that state, and the second
    // must be tested from the same start.
    EventForm->subWindow()->showMaximized();
    QTest::mouseClick(w.v.button("FrameButton"), Qt::LeftButton);
    QApplication::processEvents();
    auto* second = qobject_cast<TVideoEditForm*>(area->activeSubWindow()->widget());
    ASSERT_NE(second, nullptr);
    // Every click on the button opens a window of its own; the first one stays as it was.
    ASSERT_NE(second, edit);
    EXPECT_FALSE(area->activeSubWindow()->isMaximized());
    const QWidget* picture = child<QWidget>(second, "Image1");
    // The visible region shrinks when a parent clips the widget, so equality with the full
    // rectangle means that no part of the picture is cut off.
    EXPECT_EQ(picture->visibleRegion().boundingRect(), picture->rect());
}

TEST(FMath, Geometry) {
    EXPECT_FLOAT_EQ(PointDistance(0, 0, 30, 40), 50.0f);
    EXPECT_FLOAT_EQ(PointDistance(1, 1, 4, 5), 5.0f);
    // The arguments are three side lengths, the two that meet at the angle and then the one
    // opposite. Here the opposite side squared is 20000, the sum of the other two squares, so the
    // cosine is 0 and the angle 90 degrees.
    EXPECT_NEAR(CosineAngle(100, 100, PointDistance(100, 0, 0, 100)), 90.0f, 1e-4);
    EXPECT_NEAR(CosineAngle(100, 100, 200), 180.0f, 1e-4);
    // (1 + 1 - 2.0000002 squared) / 2 falls just below -1, where acos has no value. The cosine has
    // to be limited first, or a straight line could come out as no angle at all.
    EXPECT_NEAR(CosineAngle(1, 1, 2.0000002f), 180.0f, 1e-4); // a cosine just past -1
    // A side of length 0 leaves the angle undefined. The measuring window meets this when two
    // clicks fall on the same point.
    EXPECT_TRUE(std::isnan(CosineAngle(0, 5, 5)));
}

TEST(VideoEditForm, MeasuresAnglesDistancesAndCalibrates) {
    FakePrompts prompts;
    QImage frame(400, 450, QImage::Format_RGB32);
    frame.fill(Qt::darkGray);
    // The window is given only a frame number and a path; its picture comes from the clipboard,
    // which must therefore be filled before the window is made.
    QApplication::clipboard()->setImage(frame);
    TVideoEditForm w(42, "/v/trial.avi");
    w.show();
    w.FormShow();
    EXPECT_EQ(w.windowTitle(), u"Frame: 00000042 - trial.avi");
    QWidget* image = child<QWidget>(&w, "Image1");
    const QLabel* message = child<QLabel>(&w, "MessageText");
    const auto tool = [&](const char* name) { return child<QToolButton>(&w, name); };
    EXPECT_EQ(image->size(), QSize(400, 450));
    const auto shown = [&] { return image->grab().toImage(); };
    // The picture before anything is drawn, kept to show later that choosing a tool wipes the
    // earlier lines.
    const QImage clean = shown();
    const auto click = [&](int x, int y) {
        QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(x, y));
    };
    // A distance with the Distance tool chosen afresh.
    const auto measure = [&](QPoint from, QPoint to) {
        QToolButton* distance = tool("DistanceSpeedButton");
        QTest::mouseClick(distance, Qt::LeftButton);
        // The button is a toggle: if Distance was still down from the last measurement, the first
        // click only releases it and a second is needed to start again.
        if (!distance->isChecked()) QTest::mouseClick(distance, Qt::LeftButton);
        click(from.x(), from.y());
        click(to.x(), to.y());
        return message->text();
    };

    // (QTest reads the point (0, 0) as "the middle", so every point here lies off the corner.)
    QTest::mouseClick(tool("DistanceSpeedButton"), Qt::LeftButton);
    EXPECT_EQ(message->text(), u"Click Distance Point 1 of 2");
    click(10, 10);
    QTest::mouseMove(image, QPoint(30, 40));
    EXPECT_EQ(message->text(), u"Click Distance Point 2 of 2 (30,40)");
    // The band is drawn by inverting colour bits: 0x808080 ^ 0xFFFF00 = 0x7F7F80. The pixel (20,
    // 25) lies halfway between (10, 10) and the mouse at (30, 40).
    EXPECT_EQ(shown().pixel(20, 25) & 0xFFFFFF,
              (qRgb(128, 128, 128) ^ 0xFFFF00) & 0xFFFFFF); // the band
    click(40, 50);
    EXPECT_EQ(message->text(), u"Distance =   50.000 pixel");
    // The final line is plain yellow, not inverted. (25, 30) is the middle of the line from (10,
    // 10) to (40, 50), whose length is the root of 30 * 30 + 40 * 40, that is 50.
    EXPECT_EQ(shown().pixel(25, 30) & 0xFFFFFF, 0xFFFF00u); // the measured line, drawn for good
    const QImage measured = shown();
    click(100, 100); // ignored until a tool is chosen again
    EXPECT_EQ(message->text(), u"Distance =   50.000 pixel");
    EXPECT_EQ(shown(), measured);

    QTest::mouseClick(tool("AngleSpeedButton"), Qt::LeftButton);
    EXPECT_FALSE(tool("DistanceSpeedButton")->isChecked());
    EXPECT_EQ(message->text(), u"Click Angle Point 1 of 3 ");
    EXPECT_EQ(shown(), clean); // the clean frame again
    // The angle is taken at the second point clicked, here the corner (10, 10) between one arm
    // going right and one going down.
    click(110, 10);
    click(10, 10);
    click(10, 110);
    EXPECT_EQ(message->text(), u"Angle =   90.000 degrees");
    // Angle stays down after a measurement, so the first click releases it and the second starts a
    // new one.
    QTest::mouseClick(tool("AngleSpeedButton"), Qt::LeftButton);
    QTest::mouseClick(tool("AngleSpeedButton"), Qt::LeftButton);
    click(110, 10);
    click(10, 10);
    click(10, 10); // the third point on the second
    EXPECT_EQ(message->text(), u"No angle: two of its points coincide");
    QTest::mouseClick(tool("AngleSpeedButton"), Qt::LeftButton);
    QTest::mouseClick(tool("AngleSpeedButton"), Qt::LeftButton);
    click(210, 100);
    click(110, 100);
    click(10, 100);
    EXPECT_EQ(message->text(), u"Angle =  180.000 degrees");

    // 2 feet over 100 pixels across, 1 foot over 50 pixels down: 0.02 feet a pixel each way.
    QTest::mouseClick(tool("CalibSpeedButton"), Qt::LeftButton);
    click(10, 10);
    // Queued before the second calibration click, which raises the three questions in this order:
    // the length across, the length down and the unit.
    prompts.inputs = {"2", "1", "feet"};
    click(110, 60);
    EXPECT_EQ(message->text(), u"Calibration Completed");
    EXPECT_EQ(measure({10, 10}, {110, 10}), u"Distance =    2.000 feet");
    EXPECT_EQ(measure({10, 10}, {10, 60}), u"Distance =    1.000 feet");
    // Each direction is scaled by itself before the distance is taken: 300 * 0.02 = 6 and 400 *
    // 0.02 = 8, which gives 10.
    EXPECT_EQ(measure({10, 10}, {310, 410}), u"Distance =   10.000 feet");
    // A vertical calibration: a pixel across counts 1 again, one down 0.04 m.
    QTest::mouseClick(tool("CalibSpeedButton"), Qt::LeftButton);
    click(50, 10);
    // The two points share the same x, so there is no width to divide by: the answer 3 has no
    // effect and the scale across is 1. Down it is 4 / 100 = 0.04.
    prompts.inputs = {"3", "4", "m"};
    click(50, 110);
    EXPECT_EQ(measure({10, 10}, {110, 10}), u"Distance =  100.000 m");
    EXPECT_EQ(measure({10, 10}, {10, 110}), u"Distance =    4.000 m");
    // A non-number keeps everything.
    QTest::mouseClick(tool("CalibSpeedButton"), Qt::LeftButton);
    click(10, 10);
    // One bad number rejects the whole calibration. The valid "1" and "cm" are dropped too, so 100
    // pixels down still measure 4 m.
    prompts.inputs = {"x", "1", "cm"};
    click(20, 20);
    EXPECT_EQ(prompts.messages.last(), u"'x' is not a valid floating point value");
    EXPECT_EQ(measure({10, 10}, {10, 110}), u"Distance =    4.000 m");
}
