// The main frame as a user starts and drives it: opening files by name and extension, replacing a
// modified document, recent files, preferences, the video window, the status line.

#include "app/statusline.h"
#include "common/textfile.h"
#include "data/biomechform.h"
#include "frame/documentwindow.h"
#include "frame/helpwindow.h"
#include "framefixture.h"
#include "gui/taskwin/taskwindowfixture.h"
#include "qtprint.h"
#include "reports/reportform.h"
#include "taskwin/eventform.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// Two records. Left has one element, Reach, and two breakpoints: Reach (element 0) from frame 0
// and Null (99) from frame 45. The closing pair of zeros gives Right no elements and no
// breakpoints. Tests that click "assign" at a new frame therefore expect a breakpoint count of 3
// in record 0.
const QByteArray kDoc =
    "Motion Analysis File 3\r\n2\r\nLeft|N\r\nRight|N\r\n1\r\nReach\t255\t65\t1.500\tkg\r\n"
    "2\r\n00000000  0\r\n00000045 99\r\n0\r\n0\r\n";

// Titles come in the order the windows were created, Qt's default for subWindowList, so a test can
// compare the whole list. An unsaved document shows a star before its file name.
QStringList titles(const TFrameForm& f) {
    QStringList out;
    for (QMdiSubWindow* s : f.mdiArea()->subWindowList())
        out << ShownTitle(s);
    return out;
}

} // namespace

TEST(FrameForm, StartsWithCaptionMenusAndAnEmptyStore) {
    FrameFixture fx;
    TFrameForm& f = *fx.frame;
    EXPECT_EQ(f.windowTitle(), u"Tarnholm      Zukascope Task Analysis");
    QStringList menus;
    for (QAction* a : f.menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&Windows", "&Help"}));
    EXPECT_FALSE(frameItem(&f, "SaveAs1")->isVisible());
    // The temporary settings file starts without recent files, so the four entries and their
    // separator are there but hidden.
    for (const char* recent : {"MRU0", "MRU1", "MRU2", "MRU3"})
        EXPECT_FALSE(frameItem(&f, recent)->isVisible());
    EXPECT_FALSE(frameItem(&f, "MRUSeparator")->isVisible());
    EXPECT_TRUE(frameItem(&f, "Video1")->isChecked());
    EXPECT_TRUE(fx.video->widget()->isVisible());
    EXPECT_EQ(DVForm, fx.video);
    EXPECT_EQ(FrameForm, &f);
}

TEST(FrameForm, OpensByExtensionAndReportsMissingFiles) {
    FrameFixture fx;
    TFrameForm& f = *fx.frame;
    const QString study = fx.write("study.mdf3", kDoc);
    const QString other = fx.write("other.txt", "x");
    const QString pdt = fx.write("posture.PDT", "x");

    // The missing name comes first on purpose: it is reported, and the good name after it is not
    // opened, as the null EventForm below shows.
    f.ProcessCommandLine({fx.dir.filePath("missing.mdf3"), study});
    EXPECT_EQ(fx.prompts.messages,
              QStringList{"File: " + fx.dir.filePath("missing.mdf3") + " not found"});
    EXPECT_EQ(EventForm, nullptr);

    f.ProcessCommandLine({study, other});
    ASSERT_NE(EventForm, nullptr);
    EXPECT_EQ(titles(f), QStringList{"Task Analysis - study.mdf3"});
    EXPECT_EQ(EventForm->pathName(), study);
    EXPECT_EQ(recordList(EventForm)->count(), 2);
    EXPECT_EQ(f.recentFiles().first(), study);
    // The menu shows a number and the bare file name; the full path is in the tool tip, where two
    // files of the same name can be told apart.
    EXPECT_EQ(frameItem(&f, "MRU0")->text(), u"&1 study.mdf3");
    EXPECT_EQ(frameItem(&f, "MRU0")->toolTip(), study);
    EXPECT_TRUE(frameItem(&f, "MRUSeparator")->isVisible());
    EXPECT_EQ(ReadLastDir(), fx.dir.path());

    // Extensions of no kind the program opens: nothing at all happens.
    f.OpenFile(other);
    f.OpenFile(pdt);
    EXPECT_EQ(titles(f), QStringList{"Task Analysis - study.mdf3"});
    EXPECT_EQ(f.recentFiles().first(), study);
    // Still the one message about missing.mdf3: the unknown extensions add no message, no window
    // and no recent file.
    EXPECT_EQ(fx.prompts.messages.size(), 1);
}

TEST(FrameForm, TemplatesWrongHeadersAndDamagedBodies) {
    FrameFixture fx;
    TFrameForm& f = *fx.frame;
    // A template gives its labels to a new document, not its name: the window is Untitled, while
    // the recent files list the template's own path.
    const QString tpl =
        fx.write("two.MDT", "Motion Analysis File Default 2\r\n2\r\nA\r\nB\r\n0\r\n0\r\n");
    f.OpenFile(tpl);
    EXPECT_EQ(titles(f), QStringList{"Task Analysis - Untitled"});
    EXPECT_EQ(EventForm->pathName(), u"Untitled");
    EXPECT_EQ(EventForm->document().RecordLabels(), (QStringList{"A", "B"}));
    EXPECT_EQ(f.recentFiles().first(), tpl);

    // The extension is one the program opens but the header is not accepted. Unlike a damaged body
    // further down, this replaces the open document, with the default template, and the file still
    // enters the recent list.
    const QString old = fx.write("old.maf", "Motion Analysis File 4\r\n1\r\n");
    f.OpenFile(old);
    EXPECT_EQ(titles(f), QStringList{"Task Analysis - Untitled"});
    EXPECT_EQ(fx.prompts.messages.last(),
              u"old.maf is an invalid Motion Analysis File; Default File Loaded");
    EXPECT_EQ(EventForm->document().RecordLabels(),
              QStringList{"Record 1"}); // the built-in default template
    // HomeDir is the fixture's temporary folder, which had no default template at the start, so
    // the file found here was written during the test.
    EXPECT_TRUE(QFile::exists(HomeDir + "ZUKA.DEF"));
    EXPECT_EQ(f.recentFiles().first(), old);

    // A damaged body: the error is shown, the program goes on, the open document stays as it was.
    const QString damaged = fx.write(
        "damaged.mdf3", "Motion Analysis File 3\r\n2\r\nA|N\r\nB|N\r\n1\r\nReach\tx\t0\r\n");
    // Kept to prove that the window itself survives, not just that some window with the same title
    // is open afterwards.
    TEventForm* before = EventForm;
    f.ProcessCommandLine({damaged});
    EXPECT_EQ(fx.prompts.messages.last(), u"'x' is not a valid integer value (line 6)");
    EXPECT_EQ(EventForm, before);
    EXPECT_EQ(titles(f), QStringList{"Task Analysis - Untitled"});
    EXPECT_EQ(EventForm->document().RecordLabels(), QStringList{"Record 1"});
    // A file that failed to load is not added to the recent files; old.maf stays first.
    EXPECT_EQ(f.recentFiles().first(), old);
}

// Open from the task-analysis window's own File menu, of a file that cannot be read, while a
// modified document is open: the error box must not be built on the window the command was
// started from, and that window and its work stay.
TEST(FrameForm, DamagedFileOpenedOverAnOpenDocumentLeavesIt) {
    // Three ways for reading to fail: a count that is no number, data that ends too early, and an
    // element line with too few fields. In the second, cutting 20 bytes removes the two closing
    // zeros (6 bytes), the breakpoint at 45 (13) and one line feed, so the file promises two
    // breakpoints and holds one.
    const std::pair<const char*, QByteArray> cases[] = {
        {"count in words", "Motion Analysis File 3\r\nfour\r\nA|N\r\n"},
        {"cut short", kDoc.left(kDoc.size() - 20)},
        {"element line of two fields",
         "Motion Analysis File 3\r\n1\r\nA|N\r\n1\r\nReach\t255\r\n0\r\n"},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        FrameFixture fx;
        TFrameForm& f = *fx.frame;
        const QString study = fx.write("study.mdf3", kDoc);
        f.OpenFile(study);
        TEventForm* form = EventForm;
        ASSERT_NE(form, nullptr);
        // The assign button codes at the video's current frame. Frame 500 lies past the
        // breakpoints at 0 and 45, so the click adds a third one and marks the document modified.
        fx.video->frame = 500;
        QTest::mouseClick(child<QToolButton>(form, "assign"), Qt::LeftButton); // Reach at 500
        ASSERT_TRUE(form->isModified());
        // File name and answer are both queued before the command is triggered, because the
        // prompts use them up while trigger() is still running.
        fx.prompts.fileNames.push_back(fx.write("damaged.mdf3", bytes));
        QAction* open = nullptr;
        for (QAction* a : child<QMenu>(form, "fileMenu")->actions())
            if (a->text() == u"&Open...") open = a;
        ASSERT_NE(open, nullptr);
        // The window asks about its changes first; No lets the replacement go ahead.
        fx.prompts.answers.push_back(QMessageBox::No);
        open->trigger();
        // Runs what the command left posted, so that a late change to the window would show in the
        // checks below.
        QCoreApplication::processEvents();
        ASSERT_EQ(fx.prompts.messages.size(), 1);
        EXPECT_EQ(fx.prompts.messageKinds.front(), MessageKind::Error);
        // Fatal on purpose: the lines below go on using form, which must still be the live window.
        ASSERT_EQ(EventForm, form);
        EXPECT_EQ(form->pathName(), study);
        // The file's two breakpoints and the one coded at 500: the answer No did not throw the
        // work away, since the replacement never took place.
        EXPECT_EQ(form->document().BKEvent(0)->Count(), 3);
        EXPECT_TRUE(form->isModified());
        form->UpdateForm(); // a tick of the window's timer
        EXPECT_EQ(titles(f), QStringList{"Task Analysis - *study.mdf3"}); // still unsaved
        // That answer was for the replacement that failed: closing asks again.
        EXPECT_FALSE(form->FormCloseQuery());
        // One question came from the failed replacement and one from this close. No answer was
        // queued for the second, and the close is refused.
        EXPECT_EQ(fx.prompts.questions.size(), 2);
    }
}

TEST(FrameForm, ReplacingAModifiedDocumentAsksFirst) {
    FrameFixture fx;
    TFrameForm& f = *fx.frame;
    const QString first = fx.write("first.mdf3", kDoc);
    const QString second = fx.write("second.mdf3", kDoc);
    f.OpenFile(first);
    fx.video->frame = 90;
    QTest::mouseClick(child<QToolButton>(EventForm, "assign"), Qt::LeftButton); // Reach at 90
    TEventForm* firstForm = EventForm;

    // The three answers are tried in turn: Cancel keeps the old document and its change, No drops
    // the change and opens the new file, Yes saves before opening.
    fx.prompts.answers = {QMessageBox::Cancel};
    f.OpenFile(second);
    EXPECT_EQ(fx.prompts.questions.last(), "Save changes to " + first + "?");
    EXPECT_EQ(EventForm, firstForm);
    EXPECT_EQ(titles(f), QStringList{"Task Analysis - *first.mdf3"});
    EXPECT_EQ(EventForm->document().BKEvent(0)->Count(), 3);

    fx.prompts.answers = {QMessageBox::No};
    f.OpenFile(second);
    EXPECT_EQ(titles(f), QStringList{"Task Analysis - second.mdf3"});
    EXPECT_EQ(ReadFileBytes(first), kDoc); // not saved

    // The fake clock has not moved since it was set to 90, so the same click now changes
    // second.mdf3.
    QTest::mouseClick(child<QToolButton>(EventForm, "assign"), Qt::LeftButton); // at 90 again
    fx.prompts.answers = {QMessageBox::Yes};
    f.OpenFile(first);
    EXPECT_EQ(titles(f), QStringList{"Task Analysis - first.mdf3"});
    // The saved line is the frame in eight digits and then the element's number in three columns,
    // here 0 for Reach. Saving over the existing file also leaves second.MD~ beside it.
    EXPECT_TRUE(ReadFileBytes(second).contains("00000090  0\r\n"));
    EXPECT_TRUE(QFile::exists(fx.dir.filePath("second.MD~")));
}

TEST(FrameForm, NewDocumentsAndTheVideoItem) {
    FrameFixture fx;
    TFrameForm& f = *fx.frame;
    // The argument picks the kind of document: 2 opens a data window, 0 a task-analysis window,
    // and 1 opens nothing, so the count stays at 2. The two kinds are open side by side; neither
    // replaces the other.
    f.NewFileClick(2);
    ASSERT_NE(BioMechForm, nullptr);
    EXPECT_EQ(titles(f), QStringList{"Data Analysis - Untitled"});
    f.NewFileClick(0);
    EXPECT_EQ(titles(f), (QStringList{"Data Analysis - Untitled", "Task Analysis - Untitled"}));
    f.NewFileClick(1);
    EXPECT_EQ(f.mdiArea()->subWindowList().size(), 2);

    // Taken before hiding, since the window must come back at the place it had and not where the
    // window system would put a new one.
    const QPoint at = fx.video->widget()->pos();
    frameItem(&f, "Video1")->trigger();
    EXPECT_FALSE(fx.video->widget()->isVisible());
    frameItem(&f, "Video1")->trigger();
    EXPECT_TRUE(fx.video->widget()->isVisible());
    EXPECT_EQ(fx.video->widget()->pos(), at);
}

TEST(FrameForm, PreferencesAreSavedOnlyWhenConfirmed) {
    FrameFixture fx;
    TFrameForm& f = *fx.frame;
    f.NewFileClick(0);
    fx.prompts.answers = {QMessageBox::Cancel};
    frameItem(&f, "SavePreferences1")->trigger();
    EXPECT_EQ(fx.prompts.questions.last(), u"Saving new preferences");
    EXPECT_FALSE(GroupExists("MainFrame"));
    EXPECT_EQ(fx.video->preferencesSaved, 0);

    // Outer bounds include the window's border and title bar. The stored Width of 700 is therefore
    // the outer width, not that of the client area.
    SetOuterBounds(&f, QRect(40, 30, 700, 500));
    fx.prompts.answers = {QMessageBox::Yes};
    frameItem(&f, "SavePreferences1")->trigger();
    EXPECT_TRUE(GroupExists("MainFrame"));
    EXPECT_TRUE(GroupExists("EventFrame"));
    EXPECT_EQ(fx.video->preferencesSaved, 1);
    {
        auto s = OpenSettings();
        s->beginGroup("MainFrame");
        EXPECT_EQ(s->value("Width").toInt(), 700);
        EXPECT_EQ(s->value("WindowState").toInt(), 0);
    }
    // Maximised: the state is written, the earlier bounds stay.
    f.setWindowState(Qt::WindowMaximized);
    fx.prompts.answers = {QMessageBox::Yes};
    frameItem(&f, "SavePreferences1")->trigger();
    {
        auto s = OpenSettings();
        s->beginGroup("MainFrame");
        // WindowState is 0 for a normal window and 2 for a maximised one. Width keeps 700, so the
        // normal size is not lost by saving while maximised.
        EXPECT_EQ(s->value("WindowState").toInt(), 2);
        EXPECT_EQ(s->value("Width").toInt(), 700);
        // A width reaching past the screen's right edge is cut there at the next start.
        s->setValue("WindowState", 0);
        s->setValue("Left", 100);
        s->setValue("Width", 100000);
    }
    // The restart destroys the frame that f refers to; from here on the new one must be reached
    // through fx.frame.
    fx.restart();
    const QRect screen = fx.frame->screen()->geometry();
    // QRect::right() is left + width - 1, hence the + 1: on a screen 1920 wide that starts at 0,
    // the last column is 1919. The comparison with the width holds for a screen whose left edge is
    // at 0.
    EXPECT_EQ(fx.frame->frameGeometry().right() + 1, screen.width());
}

TEST(FrameForm, StatusLineShowsProgressAtOnce) {
    FrameFixture fx;
    TFrameForm& f = *fx.frame;
    SetStatusText(2, "Shifting Frames. Please Wait...");
    SetProgress(45);
    // Read straight after the calls, with no events processed in between: a long operation that
    // does not return to the event loop must still show its progress.
    EXPECT_EQ(child<QLabel>(&f, "StatusLabel1")->text(), u"45 %");
    EXPECT_EQ(child<QLabel>(&f, "StatusLabel2")->text(), u"Shifting Frames. Please Wait...");
    EXPECT_EQ(child<QProgressBar>(&f, "ProgressBar1")->value(), 45);
    // There is no text for part 3, and the call must do no harm; the texts checked after
    // ClearStatus are those of parts 1 and 2.
    SetStatusText(3, "ignored");
    ClearStatus();
    EXPECT_EQ(child<QLabel>(&f, "StatusLabel1")->text(), u"");
    EXPECT_EQ(child<QLabel>(&f, "StatusLabel2")->text(), u"");
    EXPECT_EQ(child<QProgressBar>(&f, "ProgressBar1")->value(), 0);
    // SetProgress is a free function that code may call without knowing whether a frame exists, so
    // it has to cope with none.
    fx.frame.reset();
    SetProgress(10); // after the frame is gone: nothing, no crash
}

TEST(FrameForm, KeysGoToTheVideoWindowAfterTheMenus) {
    FrameFixture fx;
    TFrameForm& f = *fx.frame;
    f.NewFileClick(0);
    QApplication::setActiveWindow(&f);
    QTest::keyClick(recordList(EventForm), Qt::Key_Space);
    // Right would normally pick the next entry of the zoom box. The key has to reach the video
    // window instead, and the index staying at 0 shows the box did not act on it as well.
    QTest::keyClick(child<QComboBox>(EventForm, "zoom"), Qt::Key_Right);
    EXPECT_EQ(fx.video->keys, (std::vector<int>{Qt::Key_Space, Qt::Key_Right}));
    EXPECT_EQ(child<QComboBox>(EventForm, "zoom")->currentIndex(), 0);
}

TEST(FrameForm, ClosingAsksEveryDocumentFirst) {
    FrameFixture fx;
    TFrameForm& f = *fx.frame;
    f.NewFileClick(0);
    QTest::mouseClick(child<QToolButton>(EventForm, "assign"), Qt::LeftButton);
    ASSERT_TRUE(EventForm->isModified());
    // Cancel at the document's question must stop the whole program from closing, so close()
    // returns false and the document stays open.
    fx.prompts.answers = {QMessageBox::Cancel};
    EXPECT_FALSE(f.close());
    EXPECT_NE(EventForm, nullptr);
    fx.prompts.answers = {QMessageBox::No};
    EXPECT_TRUE(f.close());
    // Closing leaves the document window to be deleted later. No event loop runs in the test, so
    // the pending deletions are carried out by hand; EventForm is null once the window is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(EventForm, nullptr);
}

TEST(FrameForm, HelpContentsShowsTheUserGuide) {
    FrameFixture fx;
    frameItem(fx.frame.get(), "Contents1")->trigger();
    ASSERT_NE(fx.frame->helpWindow(), nullptr) << fx.prompts.messages.join('\n').toStdString();
    EXPECT_TRUE(fx.prompts.messages.isEmpty());
    EXPECT_TRUE(fx.frame->helpWindow()->isVisible());
    const auto* page = child<QTextBrowser>(fx.frame->helpWindow(), "Browser");
    EXPECT_TRUE(page->source().toString().endsWith("index.html"));
    // The address alone could be set without a page behind it; text on the page shows that the
    // guide was found and loaded.
    EXPECT_FALSE(page->toPlainText().isEmpty());
}

namespace {

// The screen without the space the desktop keeps for itself, such as a task bar.
QRect workArea(const QWidget& w) {
    return w.screen()->availableGeometry();
}

// Answers "Saving new preferences" with Yes through the Windows menu.
void savePreferences(FrameFixture& fx) {
    // Assigning the list, not adding to it, drops an answer left from an earlier step that would
    // otherwise be used first.
    fx.prompts.answers = {QMessageBox::Yes};
    frameItem(fx.frame.get(), "SavePreferences1")->trigger();
}

} // namespace

TEST(FrameForm, SavedPlacementComesBackUnchanged) {
    FrameFixture fx;
    QApplication::processEvents();
    const QRect area = workArea(*fx.frame);
    // Inset from the work area so that nothing needs cutting or moving at the next start: 30 free
    // on the left and 50 on the right, 20 above and 40 below.
    const QRect frameBounds(area.left() + 30, area.top() + 20, area.width() - 80,
                            area.height() - 60);
    SetOuterBounds(fx.frame.get(), frameBounds);
    fx.frame->NewFileClick(0);
    const QRect eventBounds(12, 8, 610, 300);
    EventForm->subWindow()->setGeometry(eventBounds);
    // Twice round: save, restart.
    for (int cycle = 1; cycle <= 2; ++cycle) {
        savePreferences(fx);
        fx.restart();
        QApplication::processEvents();
        EXPECT_EQ(fx.frame->frameGeometry(), frameBounds) << "cycle " << cycle;
        // A restart opens no document, so a new one is made to see the stored bounds applied. They
        // are relative to the frame's document area, not to the screen.
        fx.frame->NewFileClick(0);
        ASSERT_NE(EventForm, nullptr);
        EXPECT_EQ(EventForm->subWindow()->geometry(), eventBounds) << "cycle " << cycle;
    }
    auto s = OpenSettings();
    s->beginGroup("MainFrame");
    EXPECT_EQ(s->value("Top").toInt(), frameBounds.top());
    EXPECT_EQ(s->value("Height").toInt(), frameBounds.height());
}

TEST(FrameForm, AFramePlacedOffEveryScreenComesBackOntoOne) {
    // Off to the right, off to the upper left, partly above the top, and below the bottom. At {40,
    // -200} the lower 200 of the 400 rows would still show, but the title bar to drag the window
    // by would not.
    const QPoint stored[] = {{5000, 100}, {-4000, -4000}, {40, -200}, {40, 3000}};
    for (const QPoint at : stored) {
        FrameFixture fx;
        {
            auto s = OpenSettings();
            s->beginGroup("MainFrame");
            s->setValue("Left", at.x());
            s->setValue("Top", at.y());
            s->setValue("Width", 500);
            s->setValue("Height", 400);
            s->setValue("WindowState", 0);
        }
        // The fixture has already started a frame by now; the stored values take effect in the
        // next one.
        fx.restart();
        QApplication::processEvents();
        const QRect area = workArea(*fx.frame);
        EXPECT_TRUE(area.contains(fx.frame->frameGeometry()))
            << at.x() << "," << at.y() << " placed at " << fx.frame->frameGeometry().x() << ","
            << fx.frame->frameGeometry().y();
        // The frame is moved, not shrunk, to fit. This needs a work area of at least 500 by 400.
        EXPECT_EQ(fx.frame->frameGeometry().size(), QSize(500, 400));
    }
}

TEST(FrameForm, FirstStartFillsTheScreenBesideTheVideo) {
    FrameFixture fx;
    QApplication::processEvents();
    const QRect area = workArea(*fx.frame);
    // The settings hold no placement yet, so the frame should sit exactly where FirstRunLayout
    // puts it for this work area, with at least a third of the width left to the video.
    const FirstRunPlacement layout = FirstRunLayout(area, kVideoMinOuterWidth);
    EXPECT_EQ(fx.frame->frameGeometry(), layout.frame);
    EXPECT_GE(layout.video.width(), area.width() / 3);
    // Every new task-analysis window fills the work area of the frame.
    for (int i = 0; i < 2; ++i) {
        fx.frame->NewFileClick(0);
        EXPECT_EQ(EventForm->subWindow()->geometry(), fx.frame->mdiArea()->viewport()->rect());
    }
    // Stored preferences win.
    EventForm->subWindow()->setGeometry(5, 5, 600, 250);
    savePreferences(fx);
    fx.frame->NewFileClick(0);
    EXPECT_EQ(EventForm->subWindow()->geometry(), QRect(5, 5, 600, 250));
}

TEST(FrameForm, TheVideoTickFollowsTheVideoWindow) {
    FrameFixture fx;
    TFrameForm& f = *fx.frame;
    // The window manager's close button on the video window.
    fx.video->widget()->close();
    EXPECT_FALSE(fx.video->widget()->isVisible());
    EXPECT_FALSE(frameItem(&f, "Video1")->isChecked());
    frameItem(&f, "Video1")->trigger();
    EXPECT_TRUE(fx.video->widget()->isVisible());
    EXPECT_TRUE(frameItem(&f, "Video1")->isChecked());
    // Minimised, it still counts as shown.
    fx.video->widget()->showMinimized();
    QApplication::processEvents();
    EXPECT_TRUE(frameItem(&f, "Video1")->isChecked());
}

TEST(FrameForm, HelpOpensWhollyVisibleAndInFront) {
    FrameFixture fx;
    fx.video->widget()->show();
    frameItem(fx.frame.get(), "Contents1")->trigger();
    HelpWindow* help = fx.frame->helpWindow();
    ASSERT_NE(help, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(workArea(*fx.frame).contains(help->frameGeometry()));
    // The frame's windows (the video window, help) are not kept on top of everything, so the
    // program's dialogs and other programs come above them: shown last, the help is in front.
    for (QWidget* w : {fx.video->widget(), static_cast<QWidget*>(help)}) {
        EXPECT_TRUE(w->isWindow());
        EXPECT_EQ(w->parentWidget(), fx.frame.get());
        EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    }
    EXPECT_EQ(QApplication::activeWindow(), help);
}

TEST(FrameForm, CommandLineNamesAreReadFromTheStartingFolder) {
    // Not shown here: this first frame only sets up the settings file, and the start under test is
    // the restart below.
    FrameFixture fx(false);
    QTemporaryDir start, last;
    // Both folders get a study.mdf3 whose single record is named differently, so the label tells
    // which of the two was opened.
    const auto put = [](const QTemporaryDir& d, const QByteArray& record) {
        QFile f(d.filePath("study.mdf3"));
        f.open(QIODevice::WriteOnly);
        f.write("Motion Analysis File 3\r\n1\r\n" + record + "|N\r\n0\r\n0\r\n");
    };
    put(start, "Started");
    put(last, "Last");
    WriteLastDir(last.path());
    const QString before = QDir::currentPath();
    // Must come before the restart: the frame has to note the starting folder before it changes to
    // the last document folder, or the bare name would find the file labelled Last.
    QDir::setCurrent(start.path());
    fx.restart(); // makes the last document folder current
    // The canonical path is compared because a temporary folder may be reached through a symbolic
    // link, which the current path shows resolved.
    EXPECT_EQ(QDir::currentPath(), QFileInfo(last.path()).canonicalFilePath());
    fx.frame->ProcessCommandLine({"study.mdf3"});
    // The current folder belongs to the whole test process. It is put back before the fatal check,
    // which could leave the test early and pass the change on to later tests.
    QDir::setCurrent(before);
    ASSERT_NE(EventForm, nullptr);
    EXPECT_EQ(EventForm->document().RecordLabels(), QStringList{"Started"});
    const QString full = QFileInfo(start.filePath("study.mdf3")).canonicalFilePath();
    EXPECT_EQ(EventForm->pathName(), full);
    // The same file by its full name is the same recent file.
    fx.frame->OpenFile(start.filePath("study.mdf3"));
    // The list has four places, the unused ones empty. Had the two spellings counted as two files,
    // the second place would be filled.
    EXPECT_EQ(fx.frame->recentFiles(), (QStringList{full, "", "", ""}));
}

TEST(FrameForm, AMaximisedReportShowsOneFileMenu) {
    FrameFixture fx;
    TFrameForm& f = *fx.frame;
    const QString study = fx.write("study.mdf3", kDoc);
    f.OpenFile(study);
    // Run asks for the report's options in a dialog, so the script that accepts it must be queued
    // first.
    fx.prompts.dialogs.push_back([](QDialog* d) {
        d->accept();
        return int(QDialog::Accepted);
    });
    TReportForm* report =
        TReportForm::Run(f.mdiArea(), ReportKind::Frequency, 0, EventForm->document());
    ASSERT_NE(report, nullptr);
    report->frameWindow()->showMaximized();
    QApplication::processEvents();
    // Collects the first item of every visible File menu, in the frame's own bar or a document
    // window's. Two entries would mean two File menus on screen; the single "Save &As..." is the
    // report's.
    QStringList fileMenus;
    for (QMenuBar* bar : f.findChildren<QMenuBar*>())
        if (bar->isVisible())
            for (QAction* a : bar->actions())
                if (a->text() == u"&File") fileMenus << a->menu()->actions().first()->text();
    EXPECT_EQ(fileMenus, QStringList{"Save &As..."});
    // Back in the task-analysis window its own File menu returns.
    f.mdiArea()->setActiveSubWindow(EventForm->subWindow());
    // Compares the menu object itself, since several windows have a menu with the text File.
    EXPECT_EQ(f.menuBar()->actions().first()->menu(), child<QMenu>(EventForm, "fileMenu"));
}

// The window manager sizes the frame after the first document window is in it: a window that
// filled the work area goes on filling it, one the user placed stays where it is.
TEST(FrameForm, AWindowFillingTheWorkAreaFollowsItsSize) {
    FrameFixture fx;
    TFrameForm& f = *fx.frame;
    f.resize(900, 700);
    QCoreApplication::processEvents();
    f.NewFileClick(0);
    QMdiSubWindow* sub = EventForm->subWindow();
    QWidget* area = f.mdiArea()->viewport();
    EXPECT_EQ(sub->geometry(), area->rect());
    // One smaller and one larger size than before, so the window must follow both ways. Events are
    // processed after each resize so that the document area has its new size.
    for (QSize size : {QSize(800, 600), QSize(1000, 760)}) {
        f.resize(size);
        QCoreApplication::processEvents();
        EXPECT_EQ(sub->geometry(), area->rect()) << size.width();
    }
    // No longer equal to the document area, so it counts as placed by the user and the next resize
    // must leave it alone.
    sub->setGeometry(10, 10, 300, 200);
    f.resize(900, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(sub->geometry(), QRect(10, 10, 300, 200));
}

// Letters in a breakpoint's frame: the user hears of the line once, at opening; the timeline is
// drawn around it and navigation passes over it, tick after tick, without an error.
TEST(FrameForm, ADamagedBreakpointIsToldOnceAndDrawnAround) {
    FrameFixture fx;
    TFrameForm& f = *fx.frame;
    const QString damaged =
        fx.write("damaged.mdf3",
                 "Motion Analysis File 3\r\n1\r\nLeft|N\r\n1\r\nReach\t255\t65\t0.000\tkg\r\n"
                 "4\r\n00000010  0\r\n0000004-  0\r\n00000060 99\r\n00000090  0\r\n");
    QApplication::setActiveWindow(&f);
    f.OpenFile(damaged);
    ASSERT_NE(EventForm, nullptr);
    ASSERT_EQ(fx.prompts.messages.size(), 1);
    EXPECT_EQ(fx.prompts.messageKinds.front(), MessageKind::Warning);
    EXPECT_TRUE(fx.prompts.messages.first().contains("line 8"))
        << fx.prompts.messages.first().toStdString();
    EXPECT_TRUE(fx.prompts.messages.first().startsWith("damaged.mdf3: "));
    EXPECT_EQ(EventForm->document().BKEvent(0)->Count(), 4); // kept as the file has it
    // Frames before, on, between and after the breakpoints, including both sides of the damaged
    // one and 2000, far past the last at 90. Each pass draws and ticks once, and none may add a
    // message.
    for (int frame : {0, 10, 44, 50, 60, 75, 100, 2000}) {
        fx.video->frame = frame;
        redrawTimeline(EventForm);
        EventForm->UpdateForm();
    }
    EXPECT_EQ(fx.prompts.messages.size(), 1) << fx.prompts.messages.last().toStdString();
    // The bar of Reach from 10 runs on over the damaged line (it sorts between 10 and 60) to Null
    // at 60; frame 45 is in the middle of the window.
    fx.video->frame = 45;
    redrawTimeline(EventForm);
    EventForm->UpdateForm();
    const QImage bars = timelinePicture(EventForm);
    // Reach has colour 255, which is drawn as pure red; the mask removes the alpha byte before
    // comparing.
    EXPECT_EQ(bars.pixel(EventForm->xOf(50), 10) & 0xFFFFFF, 0xFF0000u);
    // Navigation steps from 60 back to 10, over the damaged line.
    fx.video->frame = 70;
    QTest::keyClick(recordList(EventForm), Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(recordList(EventForm), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(fx.video->seeks, (std::vector<int>{60, 10}));
    EXPECT_EQ(fx.prompts.messages.size(), 1);
}

// Names the file's code page cannot hold are saved with "?": the user is told which, at saving.
TEST(FrameForm, SavingNamesTheCodePageCannotHoldWarns) {
    FrameFixture fx;
    TFrameForm& f = *fx.frame;
    f.OpenFile(fx.write("study.mdf3", kDoc));
    ASSERT_NE(EventForm, nullptr);
    // The first element renamed in its label dialog.
    fx.prompts.dialogs.push_back([](QDialog* d) {
        child<QLineEdit>(d, "name")->setText(QStringLiteral("Łap"));
        QTest::mouseClick(child<QPushButton>(d, "ok"), Qt::LeftButton);
        return d->result();
    });
    for (QAction* a : child<QMenu>(EventForm, "eventMenu")->actions())
        if (a->text() == u"Edit Event ...") a->trigger();
    // Also catches a menu item that was not found, as the name would then still be Reach. In
    // memory the name keeps its letter; the loss happens in the saved bytes.
    ASSERT_EQ(EventForm->document().EventName(0, 0), u"Łap");
    EventForm->Save1Click();
    ASSERT_EQ(fx.prompts.messages.size(), 1);
    EXPECT_EQ(fx.prompts.messageKinds.front(), MessageKind::Warning);
    EXPECT_TRUE(fx.prompts.messages.first().contains(QStringLiteral("Łap")));
    // One letter is replaced and the rest of the name and line is kept. The warning, by contrast,
    // quotes the name as the user typed it.
    EXPECT_TRUE(ReadFileBytes(fx.dir.filePath("study.mdf3")).contains("?ap\t255"));
}

// A document brings the video it was coded on: the one beside it with its name at first (as the
// examples come), then the one it was saved with, found by its place relative to the document
// when both have moved together.
TEST(FrameForm, ADocumentOpensTheVideoItWasCodedOn) {
    FrameFixture fx;
    TFrameForm& f = *fx.frame;
    QDir(fx.dir.path()).mkpath("work/takes");
    const QString doc = fx.write("work/lift.mdf3", kDoc);
    const QString beside = fx.write("work/lift.mp4", "not opened by the fake");
    const QString take = fx.write("work/takes/take2.avi", "");
    f.OpenFile(doc);
    EXPECT_EQ(fx.video->video, beside);
    // Saved while another video is loaded: that one is the document's from now on.
    fx.video->video = take;
    EventForm->Save1Click();
    const QString other = fx.write("other.mdf3", kDoc);
    f.OpenFile(other);
    EXPECT_EQ(fx.video->video, take)
        << "a document without a video of its own keeps the loaded one";
    fx.video->video.clear();
    f.OpenFile(doc);
    EXPECT_EQ(fx.video->video, take);
    // The folder moved: the video is found where it lies beside the document.
    fx.video->video.clear();
    ASSERT_TRUE(QDir(fx.dir.path()).rename("work", "moved"));
    f.OpenFile(fx.dir.filePath("moved/lift.mdf3"));
    EXPECT_EQ(fx.video->video, fx.dir.filePath("moved/lift.mp4"))
        << "the remembered one is kept by the document's old path; the one beside it is found";
    EXPECT_TRUE(fx.prompts.messages.isEmpty()) << fx.prompts.messages.join(" | ").toStdString();
}
