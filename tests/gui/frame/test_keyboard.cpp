// The keyboard as the analyst meets it in the program's windows: keys typed on the keyboard go to
// the window that has it, through the real video window (its player the fake twin, whose seeks can
// be held on their way). A menu, an input box, a file dialog or an edit field keeps its keys, the
// keyboard comes back when they close, and quick steps each count although the picture lags.

#include "fakevideograbber.h"
#include "gui/data/biomechwindowfixture.h"
#include "gui/frame/framefixture.h"
#include "gui/taskwin/taskwindowfixture.h"
#include "taskwin/eventform.h"
#include "video/dvform.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// One record, Hands, whose element Reach has the hot key A; breakpoints at 200, 300, 400, 600 and
// 700.
const QByteArray kDoc =
    "Motion Analysis File 3\r\n1\r\nHands|N\r\n1\r\nReach\t255\t65\t0.000\tkg\r\n"
    "5\r\n00000200  0\r\n00000300  0\r\n00000400  0\r\n00000600  0\r\n00000700  0\r\n";

// A key typed on the keyboard. It goes to the window that has the keyboard (the frame keeps it
// while its menus are open, and a modal dialog takes it), unless a menu has grabbed it.
void type(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    QWidget* target = QApplication::activePopupWidget();
    if (!target) target = QApplication::activeWindow();
    ASSERT_NE(target, nullptr) << "no window has the keyboard";
    QTest::keyClick(target->windowHandle(), key, mods);
}

// One notch of the mouse wheel turned towards the user over the middle of `w`. As with the window
// system's, the widgets under the mouse are offered it in turn, innermost first, until one takes
// it.
void wheelTowardsUser(QWidget* w) {
    const QPoint global = w->mapToGlobal(w->rect().center());
    for (; w; w = w->parentWidget()) {
        const QPointF at = w->mapFromGlobal(QPointF(global));
        QWheelEvent e(at, QPointF(global), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase,
                      false);
        if ((QApplication::sendEvent(w, &e) && e.isAccepted()) || w->isWindow()) return;
    }
}

// Real modal boxes, each answered as soon as it is up by typing the next text and Enter into its
// field. The Save dialog is played by such a box too: what matters here is a modal window that
// takes the keyboard and gives it back, not the folder view of a file dialog.
struct TypedPrompts : FakePrompts {
    std::deque<QString> typed;
    bool inputBox(QWidget* parent, const QString& caption, const QString& prompt,
                  QString& value) override {
        answerWhenUp();
        return WidgetPrompts().inputBox(parent, caption, prompt, value);
    }
    QString saveFileName(QWidget* parent, const QString& caption, const QString&, const QString&,
                         QString*) override {
        QString name;
        answerWhenUp();
        WidgetPrompts().inputBox(parent, caption, QStringLiteral("File name:"), name);
        return name;
    }

private:
    void answerWhenUp() {
        // Runs in the box's own event loop, so the box is up and modal by then.
        QTimer::singleShot(0, [this] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            auto* field = box->findChild<QLineEdit*>();
            ASSERT_NE(field, nullptr);
            ASSERT_FALSE(typed.empty());
            QTest::keyClicks(field, typed.front());
            typed.pop_front();
            QTest::keyClick(field, Qt::Key_Return);
        });
    }
};

// The program with its real video window, the player's fake twin in it on a 900-frame video at
// frame 100, and the document above in the task-analysis window.
struct Program {
    TypedPrompts typing; // installed over the fixture's own scripted prompts
    FrameFixture fx;
    FakeVideoGrabber* player = nullptr;
    std::unique_ptr<TDVForm> video;

    Program() {
        setPrompts(&typing);
        video = std::make_unique<TDVForm>(
            [this](QObject* parent) { return player = new FakeVideoGrabber(parent); });
        player->setFrameCount(900);
        video->show();
        DVForm = video.get();
        video->OpenVideoFile(QStringLiteral("/videos/assembly.avi"));
        fx.frame->resize(1000, 700);
        fx.frame->OpenFile(fx.write("assembly.mdf3", kDoc));
        activateFrame();
        player->setFrame(100);
    }
    ~Program() {
        DVForm = fx.video;
        setPrompts(&fx.prompts);
    }
    // The analyst works in the main frame: the window system hands it the keyboard (after the
    // video window, which it activated when that was shown).
    void activateFrame() {
        QApplication::processEvents();
        fx.frame->activateWindow();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), fx.frame.get());
    }
    void openData() {
        fx.frame->OpenFile(fx.dir.filePath("trial.bdf"));
        ASSERT_NE(BioMechForm, nullptr);
        activateFrame();
    }
    QStringList bks() const {
        QStringList out;
        for (qsizetype i = 0; i < EventForm->document().BKEvent(0)->Count(); ++i)
            out << EventForm->document().BKEvent(0)->Strings(i);
        return out;
    }
    int64_t at() const { return player->PlayerFramePosition(); }
};

const QStringList kCoded = {"00000200  0", "00000300  0", "00000400  0", "00000600  0",
                            "00000700  0"};

} // namespace

TEST(Keyboard, AMenuOpenedWithAltKeepsItsKeys) {
    Program p;
    type(Qt::Key_F, Qt::AltModifier);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "Alt+F opens the File menu";
    // Left, Left walk the menus; Esc closes the menu, and Esc again leaves the menu bar.
    for (Qt::Key k : {Qt::Key_Left, Qt::Key_Left, Qt::Key_Escape, Qt::Key_Escape})
        type(k);
    EXPECT_EQ(p.at(), 100);
    EXPECT_EQ(EventForm->selection().heldFrame, -1)
        << "no frame held by an Esc meant for the menus";
    QApplication::processEvents();
    type(Qt::Key_Right);
    EXPECT_EQ(p.at(), 101);
    type(Qt::Key_A);
    EXPECT_EQ(p.bks(), QStringList({"00000101  0"}) + kCoded);
}

TEST(Keyboard, AMenuOpenedWithTheMouseKeepsItsKeys) {
    Program p;
    QMenuBar* bar = p.fx.frame->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions()[0]).center());
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_Down})
        type(k);
    EXPECT_EQ(p.at(), 100);
    EXPECT_EQ(p.player->PlayerState(), ps_Stopped) << "Down did not pause";
    for (Qt::Key k : {Qt::Key_Escape, Qt::Key_Escape})
        type(k);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QApplication::processEvents();
    type(Qt::Key_Right);
    EXPECT_EQ(p.at(), 101);
    EXPECT_EQ(p.bks(), kCoded);
}

TEST(Keyboard, AfterAnInputBoxTheNextKeyWorksAtOnce) {
    Program p;
    // Record > Add New Record, by its shortcut: the input box asks for the name.
    p.typing.typed = {"Feet"};
    type(Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(EventForm->document().RecordLabels(), QStringList({"Hands", "Feet"}));
    QApplication::processEvents();
    type(Qt::Key_Right);
    EXPECT_EQ(p.at(), 101);
    type(Qt::Key_PageDown);
    EXPECT_EQ(p.at(), 116);
}

TEST(Keyboard, AfterTheExportSaveDialogTheKeyboardIsBackOnThePlot) {
    Program p;
    ASSERT_TRUE(constantFile(400, 25).write(p.fx.dir.filePath("trial.bdf")));
    p.openData();
    // Data > Filtering, with the mouse, and the Derivative filter chosen: the channel box has the
    // keyboard then, and the export disables it while it runs.
    QMenuBar* bar = p.fx.frame->menuBar();
    QAction* data = nullptr;
    QMenu* menu = child<QMenu>(BioMechForm, "Data1");
    for (QAction* a : bar->actions())
        if (a->menu() == menu) data = a;
    ASSERT_NE(data, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(data).center());
    QApplication::processEvents(); // the window system shows the menu
    QTest::mouseClick(menu, Qt::LeftButton, {},
                      menu->actionGeometry(child<QAction>(BioMechForm, "Filter1")).center());
    QApplication::processEvents();
    QTest::mouseClick(child<QRadioButton>(BioMechForm, "DerivativeRadio"), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), child<QComboBox>(BioMechForm, "ChannelComboBox"));
    // Data > Export Data > Non Segmented > Single, by keyboard; the Save dialog asks for the file.
    const QString out = p.fx.dir.filePath("force.BTF");
    p.typing.typed = {out};
    type(Qt::Key_D, Qt::AltModifier);
    for (Qt::Key k : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Return})
        type(k);
    QApplication::processEvents();
    ASSERT_TRUE(QFile::exists(out));
    EXPECT_EQ(QApplication::focusWidget(), child<QWidget>(BioMechForm, "Image1"));
    type(Qt::Key_Right);
    EXPECT_EQ(p.at(), 101);
}

TEST(Keyboard, EditFieldsKeepTheirKeys) {
    Program p;
    // The annotation field: typing there codes nothing, holds no frame and moves no video.
    type(Qt::Key_A, Qt::ControlModifier); // Event > Annotation shows the field
    p.player->setFrame(250);
    type(Qt::Key_Insert); // starts typing on the breakpoint at 200
    ASSERT_TRUE(child<QLineEdit>(EventForm, "annotation")->hasFocus());
    for (Qt::Key k : {Qt::Key_A, Qt::Key_Space, Qt::Key_B, Qt::Key_Escape, Qt::Key_Left,
                      Qt::Key_PageDown, Qt::Key_F2})
        type(k);
    EXPECT_EQ(p.at(), 250);
    EXPECT_EQ(EventForm->selection().heldFrame, -1);
    EXPECT_EQ(p.bks(), kCoded);
    type(Qt::Key_Return);
    EXPECT_EQ(EventForm->document().GetBKMessage(0, 0), u"a b");
    type(Qt::Key_Right); // the field is left: the keys work again
    EXPECT_EQ(p.at(), 251);

    // The data window's Scale box keeps its keys; a click on the plot takes the keyboard back.
    ASSERT_TRUE(constantFile(400, 25).write(p.fx.dir.filePath("trial.bdf")));
    p.openData();
    QSpinBox* scale = child<QSpinBox>(BioMechForm, "AmpUpDown");
    const QString before = scale->text();
    QTest::mouseClick(scale, Qt::LeftButton);
    ASSERT_TRUE(scale->hasFocus());
    for (Qt::Key k :
         {Qt::Key_End, Qt::Key_0, Qt::Key_Left, Qt::Key_Right, Qt::Key_Return, Qt::Key_F5})
        type(k);
    EXPECT_EQ(scale->text(), before + u'0');
    EXPECT_EQ(p.at(), 251);
    QTest::mouseClick(child<QWidget>(BioMechForm, "Image1"), Qt::LeftButton, {}, QPoint(5, 5));
    const int64_t clicked = p.at();
    type(Qt::Key_Right);
    EXPECT_EQ(p.at(), clicked + 1);
}

// Ten quick steps while the picture lags behind its seeks land ten steps on, from the task window
// and from the data window alike.
TEST(Keyboard, QuickStepsFromTheDocumentWindowsEachCount) {
    Program p;
    p.player->setFrame(650);
    p.player->holdSeeks(true);
    for (int i = 0; i < 10; ++i)
        wheelTowardsUser(timeline(EventForm));
    EXPECT_EQ(p.at(), 660);
    for (int i = 0; i < 10; ++i)
        type(Qt::Key_Left);
    EXPECT_EQ(p.at(), 650);
    EXPECT_EQ(p.player->shownFrame(), 650) << "the seeks are still on their way";
    p.player->arriveSeeks();

    // Breakpoint to breakpoint: two quick Ctrl+Left from 650 reach the one at 400, and two quick
    // clicks on the Previous button (the second one a double click) the one at 200.
    type(Qt::Key_Left, Qt::ControlModifier);
    type(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(p.at(), 400);
    QTest::mouseClick(child<QToolButton>(EventForm, "previous"), Qt::RightButton);
    QTest::mouseDClick(child<QToolButton>(EventForm, "previous"), Qt::RightButton);
    QTest::mouseRelease(child<QToolButton>(EventForm, "previous"), Qt::RightButton);
    EXPECT_EQ(p.at(), 200);
    EXPECT_EQ(p.player->shownFrame(), 650);
    p.player->arriveSeeks();

    ASSERT_TRUE(constantFile(1200, 25).write(p.fx.dir.filePath("trial.bdf")));
    p.openData();
    for (int i = 0; i < 10; ++i)
        wheelTowardsUser(child<QWidget>(BioMechForm, "Image1"));
    for (int i = 0; i < 3; ++i)
        type(Qt::Key_PageDown);
    EXPECT_EQ(p.at(), 200 + 10 + 3 * 15);
    EXPECT_EQ(p.player->shownFrame(), 200);
    p.player->holdSeeks(false);
    EXPECT_EQ(p.video->CurrentVideoFrameInt(), 255);
}
