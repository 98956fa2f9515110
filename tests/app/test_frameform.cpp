// The main frame as a user starts and drives it: opening files by name and extension, replacing a
// modified document, recent files, preferences, the video window, the status line.

#include "app/framefixture.h"
#include "app/helpwindow.h"
#include "app/statusline.h"
#include "biomech/biomechform.h"
#include "common/textfile.h"
#include "qtprint.h"
#include "taskwin/eventform.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// Two record labels, one element line, then two breakpoints, at frames 0 and 45. Tests below count
// on this: one added breakpoint makes three, and a file that was not saved must still equal these
// bytes.
const QByteArray kDoc =
    "Motion Analysis File 3\r\n2\r\nLeft|N\r\nRight|N\r\n1\r\nReach\t255\t65\t1.500\tkg\r\n"
    "2\r\n00000000  0\r\n00000045 99\r\n0\r\n0\r\n";

// Sub-windows come in the order they were created, so a test can compare the whole list, and an
// unwanted extra window shows up as well as a missing one.
QStringList titles(const TFrameForm& f) {
    QStringList out;
    for (QMdiSubWindow* s : f.mdiArea()->subWindowList())
        out << s->windowTitle();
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
    EXPECT_EQ(menus, (QStringList{"&File", "&Windows", "&Help"}));
    EXPECT_FALSE(f.SaveAs1->isVisible());
    // With an empty store the recent-file slots and their separator stay hidden; opening a file
    // brings the separator out, as the next test checks.
    for (QAction* m : f.MRU)
        EXPECT_FALSE(m->isVisible());
    EXPECT_FALSE(f.MRUSeparator->isVisible());
    EXPECT_TRUE(f.Video1->isChecked());
    EXPECT_TRUE(fx.video->widget()->isVisible());
    // Other code reaches the windows through these globals, so they must point at the objects of
    // this fixture.
    EXPECT_EQ(DVForm, fx.video);
    EXPECT_EQ(FrameForm, &f);
}

TEST(FrameForm, OpensByExtensionAndReportsMissingFiles) {
    FrameFixture fx;
    TFrameForm& f = *fx.frame;
    const QString study = fx.write("study.mdf3", kDoc);
    const QString other = fx.write("other.txt", "x");
    const QString pdt = fx.write("posture.PDT", "x");

    // The missing file comes first and ends the matter: study.mdf3 after it is not opened either,
    // so EventForm stays null.
    f.ProcessCommandLine({fx.dir.filePath("missing.mdf3"), study});
    EXPECT_EQ(fx.prompts.messages,
              QStringList{"File: " + fx.dir.filePath("missing.mdf3") + " not found"});
    EXPECT_EQ(EventForm, nullptr);

    // Here the good file comes first; other.txt behind it adds neither a window nor a recent
    // entry.
    f.ProcessCommandLine({study, other});
    ASSERT_NE(EventForm, nullptr);
    EXPECT_EQ(titles(f), QStringList{"Task Analysis - study.mdf3"});
    EXPECT_EQ(EventForm->PathName, study);
    EXPECT_EQ(EventForm->ListLblListBox->count(), 2);
    EXPECT_EQ(f.RecentFiles.first(), study);
    // The menu shows a mnemonic digit and the bare name; the full path is only in the tool tip,
    // which tells apart files of the same name.
    EXPECT_EQ(f.MRU[0]->text(), u"&1 study.mdf3");
    EXPECT_EQ(f.MRU[0]->toolTip(), study);
    EXPECT_TRUE(f.MRUSeparator->isVisible());
    EXPECT_EQ(ReadLastDir(), fx.dir.path());

    // Extensions of no kind the program opens: nothing at all happens.
    f.OpenFile(other);
    f.OpenFile(pdt);
    EXPECT_EQ(titles(f), QStringList{"Task Analysis - study.mdf3"});
    EXPECT_EQ(f.RecentFiles.first(), study);
    // The one message is still that of the missing file, so the unknown kinds were passed over
    // without an error box.
    EXPECT_EQ(fx.prompts.messages.size(), 1);
}

TEST(FrameForm, TemplatesWrongHeadersAndDamagedBodies) {
    FrameFixture fx;
    TFrameForm& f = *fx.frame;
    // The upper-case extension is accepted too. A template gives its labels to a document named
    // Untitled, while the recent list gets the path of the template itself.
    const QString tpl =
        fx.write("two.MDT", "Motion Analysis File Default 2\r\n2\r\nA\r\nB\r\n0\r\n0\r\n");
    f.OpenFile(tpl);
    EXPECT_EQ(titles(f), QStringList{"Task Analysis - Untitled"});
    EXPECT_EQ(EventForm->PathName, u"Untitled");
    EXPECT_EQ(EventForm->MA.RecordLabels, (QStringList{"A", "B"}));
    EXPECT_EQ(f.RecentFiles.first(), tpl);

    // A Motion Analysis File with the wrong version number, 4, is not refused outright: the
    // default template is loaded in its place, with a message, and the path still goes to the top
    // of the recent list.
    const QString old = fx.write("old.maf", "Motion Analysis File 4\r\n1\r\n");
    f.OpenFile(old);
    EXPECT_EQ(titles(f), QStringList{"Task Analysis - Untitled"});
    EXPECT_EQ(fx.prompts.messages.last(),
              u"old.maf is an invalid Motion Analysis File; Default File Loaded");
    EXPECT_EQ(EventForm->MA.RecordLabels, QStringList{"Record 1"}); // the built-in default template
    EXPECT_TRUE(QFile::exists(HomeDir + "ZUKA.DEF"));
    EXPECT_EQ(f.RecentFiles.first(), old);

    // A damaged body: the error is shown, the program goes on, the open document stays as it was.
    const QString damaged = fx.write(
        "damaged.mdf3", "Motion Analysis File 3\r\n2\r\nA|N\r\nB|N\r\n1\r\nReach\tx\t0\r\n");
    // Kept to show that the very same window survives, not a new one with the same title.
    TEventForm* before = EventForm;
    f.ProcessCommandLine({damaged});
    // Lines are counted from 1: header, label count, two labels, element count, and then the Reach
    // line with its x as the sixth.
    EXPECT_EQ(fx.prompts.messages.last(), u"'x' is not a valid integer value (line 6)");
    EXPECT_EQ(EventForm, before);
    EXPECT_EQ(titles(f), QStringList{"Task Analysis - Untitled"});
    EXPECT_EQ(EventForm->MA.RecordLabels, QStringList{"Record 1"});
    // A file that failed to load is not put into the recent list, unlike the one with the wrong
    // header above.
    EXPECT_EQ(f.RecentFiles.first(), old);
}

// Open from the task-analysis window's own File menu, of a file that cannot be read, while a
// modified document is open: the error box must not be built on the window the command was
// started from, and that window and its work stay.
TEST(FrameForm, DamagedFileOpenedOverAnOpenDocumentLeavesIt) {
    // Each case breaks at another stage of loading. Cutting 20 bytes takes the two closing zero
    // lines (6 bytes), the line of frame 45 (13) and the line feed before it, so the count still
    // promises two breakpoints but only one follows.
    const std::pair<const char*, QByteArray> cases[] = {
        {"count in words", "Motion Analysis File 3\r\nfour\r\nA|N\r\n"},
        {"cut short", kDoc.left(kDoc.size() - 20)},
        {"element line of two fields", "Motion Analysis File 3\r\n1\r\nA|N\r\n1\r\nReach\t255\r\n0\r\n"},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        // A fresh fixture for each case, so the message and question counts below start from zero.
        FrameFixture fx;
        TFrameForm& f = *fx.frame;
        const QString study = fx.write("study.mdf3", kDoc);
        f.OpenFile(study);
        TEventForm* form = EventForm;
        ASSERT_NE(form, nullptr);
        // A third breakpoint in record 0, beside the two of the file. The count of 3 further down
        // proves that the unsaved work was kept and not read again from disk.
        form->MA.AddBK(0, 500, 0);
        form->Modified = true;
        // The Open command takes its file name from this queue in place of a dialog.
        fx.prompts.fileNames.push_back(fx.write("damaged.mdf3", bytes));
        // Looked up in the window's own menu, since the command has to start inside the window
        // that is about to be replaced; calling OpenFile on the frame would miss that path.
        QAction* open = nullptr;
        for (QAction* a : form->File1->actions())
            if (a->text() == u"&Open...") open = a;
        ASSERT_NE(open, nullptr);
        // The window asks about its changes first; No lets the replacement go ahead.
        fx.prompts.answers.push_back(QMessageBox::No);
        open->trigger();
        // Runs whatever the command left in the event queue, so the checks see the state after
        // everything has settled.
        QCoreApplication::processEvents();
        ASSERT_EQ(fx.prompts.messages.size(), 1);
        EXPECT_EQ(fx.prompts.messageKinds.front(), MessageKind::Error);
        // An assertion that stops the case, because the lines below use the form and it must not
        // have been deleted.
        ASSERT_EQ(EventForm, form);
        EXPECT_EQ(form->PathName, study);
        EXPECT_EQ(form->MA.BKEvent(0)->Count(), 3);
        EXPECT_TRUE(form->Modified);
        EXPECT_EQ(titles(f), QStringList{"Task Analysis - study.mdf3"});
        // That answer was for the replacement that failed: closing asks again.
        EXPECT_FALSE(form->FormCloseQuery());
        // One question came from the Open command and one from this close. The single No was used
        // up by the first, and with no answer queued the close is refused.
        EXPECT_EQ(fx.prompts.questions.size(), 2);
    }
}

TEST(FrameForm, ReplacingAModifiedDocumentAsksFirst) {
    FrameFixture fx;
    TFrameForm& f = *fx.frame;
    const QString first = fx.write("first.mdf3", kDoc);
    const QString second = fx.write("second.mdf3", kDoc);
    f.OpenFile(first);
    EventForm->MA.AddBK(0, 90, 0);
    EventForm->Modified = true;
    TEventForm* firstForm = EventForm;

    // Cancel drops the whole replacement: same window, same title, and the added breakpoint is
    // still there.
    fx.prompts.answers = {QMessageBox::Cancel};
    f.OpenFile(second);
    EXPECT_EQ(fx.prompts.questions.last(), "Save changes to " + first + "?");
    EXPECT_EQ(EventForm, firstForm);
    EXPECT_EQ(titles(f), QStringList{"Task Analysis - first.mdf3"});
    EXPECT_EQ(EventForm->MA.BKEvent(0)->Count(), 3);

    fx.prompts.answers = {QMessageBox::No};
    f.OpenFile(second);
    EXPECT_EQ(titles(f), QStringList{"Task Analysis - second.mdf3"});
    // Answering No closes the changed document without writing it, so the file holds the original
    // bytes and no line for frame 90.
    EXPECT_EQ(ReadFileBytes(first), kDoc); // not saved

    EventForm->MA.AddBK(0, 90, 0);
    EventForm->Modified = true;
    // Yes has to save the second document before the first takes its place. The new breakpoint
    // appears in the file with its frame padded to eight digits, and a second.MD~ lies beside it.
    fx.prompts.answers = {QMessageBox::Yes};
    f.OpenFile(first);
    EXPECT_EQ(titles(f), QStringList{"Task Analysis - first.mdf3"});
    EXPECT_TRUE(ReadFileBytes(second).contains("00000090  0\r\n"));
    EXPECT_TRUE(QFile::exists(fx.dir.filePath("second.MD~")));
}

TEST(FrameForm, NewDocumentsAndTheVideoItem) {
    FrameFixture fx;
    TFrameForm& f = *fx.frame;
    // The argument picks the kind: 2 gives a data analysis and 0 a task analysis, and the two can
    // be open side by side. The later call with 1 leaves the number of windows at two.
    f.NewFileClick(2);
    ASSERT_NE(BioMechForm, nullptr);
    EXPECT_EQ(titles(f), QStringList{"Data Analysis - Untitled"});
    f.NewFileClick(0);
    EXPECT_EQ(titles(f), (QStringList{"Data Analysis - Untitled", "Task Analysis - Untitled"}));
    f.NewFileClick(1);
    EXPECT_EQ(f.mdiArea()->subWindowList().size(), 2);

    // Taken before hiding, as a window shown again could be placed elsewhere by the window system.
    const QPoint at = fx.video->widget()->pos();
    f.Video1->trigger();
    EXPECT_FALSE(fx.video->widget()->isVisible());
    f.Video1->trigger();
    EXPECT_TRUE(fx.video->widget()->isVisible());
    EXPECT_EQ(fx.video->widget()->pos(), at);
}

TEST(FrameForm, PreferencesAreSavedOnlyWhenConfirmed) {
    FrameFixture fx;
    TFrameForm& f = *fx.frame;
    // An open task-analysis window, so that its own group, EventFrame, can be checked beside that
    // of the main frame.
    f.NewFileClick(0);
    fx.prompts.answers = {QMessageBox::Cancel};
    f.SavePreferences1Click();
    EXPECT_EQ(fx.prompts.questions.last(), u"Saving new preferences");
    // After Cancel nothing may be written, and the video window must not be told to save either.
    EXPECT_FALSE(GroupExists("MainFrame"));
    EXPECT_EQ(fx.video->preferencesSaved, 0);

    f.move(40, 30);
    f.resize(700, 500);
    fx.prompts.answers = {QMessageBox::Yes};
    f.SavePreferences1Click();
    EXPECT_TRUE(GroupExists("MainFrame"));
    EXPECT_TRUE(GroupExists("EventFrame"));
    EXPECT_EQ(fx.video->preferencesSaved, 1);
    {
        auto s = OpenSettings();
        s->beginGroup("MainFrame");
        EXPECT_EQ(s->value("Width").toInt(), 700);
        // The state is stored as a number: 0 for a normal window here, 2 for a maximised one
        // below.
        EXPECT_EQ(s->value("WindowState").toInt(), 0);
    }
    // Maximised: the state is written, the earlier bounds stay.
    f.setWindowState(Qt::WindowMaximized);
    fx.prompts.answers = {QMessageBox::Yes};
    f.SavePreferences1Click();
    {
        auto s = OpenSettings();
        s->beginGroup("MainFrame");
        EXPECT_EQ(s->value("WindowState").toInt(), 2);
        // The width is still the 700 of the normal window, not that of the maximised one, so a
        // later start has a size to go back to.
        EXPECT_EQ(s->value("Width").toInt(), 700);
        // A width reaching past the screen's right edge is cut there at the next start.
        s->setValue("WindowState", 0);
        // The right edge would lie at 100100. Cutting the width, not moving the window, makes left
        // plus width equal the screen's width.
        s->setValue("Left", 100);
        s->setValue("Width", 100000);
    }
    // Builds the frame anew from the stored values. The reference f was bound to the earlier
    // frame, so the checks go through fx.frame.
    fx.restart();
    const QRect screen = fx.frame->screen()->geometry();
    EXPECT_EQ(fx.frame->x() + fx.frame->width(), screen.width());
}

TEST(FrameForm, StatusLineShowsProgressAtOnce) {
    FrameFixture fx;
    TFrameForm& f = *fx.frame;
    SetStatusText(2, "Shifting Frames. Please Wait...");
    // One call sets both the percentage label and the bar, and they can be read at once, without
    // running the event loop.
    SetProgress(45);
    EXPECT_EQ(f.StatusLabel1->text(), u"45 %");
    EXPECT_EQ(f.StatusLabel2->text(), u"Shifting Frames. Please Wait...");
    EXPECT_EQ(f.ProgressBar1->value(), 45);
    // There are only two text fields; a number outside them must change neither.
    SetStatusText(3, "ignored");
    ClearStatus();
    EXPECT_EQ(f.StatusLabel1->text(), u"");
    EXPECT_EQ(f.StatusLabel2->text(), u"");
    EXPECT_EQ(f.ProgressBar1->value(), 0);
    // Destroys the frame and its labels, so the status functions must have let go of them by the
    // next call.
    fx.frame.reset();
    SetProgress(10); // after the frame is gone: nothing, no crash
}

TEST(FrameForm, KeysGoToTheVideoWindowAfterTheMenus) {
    FrameFixture fx;
    TFrameForm& f = *fx.frame;
    f.NewFileClick(0);
    QApplication::setActiveWindow(&f);
    // The keys are sent to controls inside the document, yet the video window gets them, in the
    // order typed. The zoom box must not act on its key as well, hence the check that its index
    // stays 0.
    QTest::keyClick(EventForm->ListLblListBox, Qt::Key_Space);
    QTest::keyClick(EventForm->ZoomComboBox, Qt::Key_Right);
    EXPECT_EQ(fx.video->keys, (std::vector<int>{Qt::Key_Space, Qt::Key_Right}));
    EXPECT_EQ(EventForm->ZoomComboBox->currentIndex(), 0);
}

TEST(FrameForm, ClosingAsksEveryDocumentFirst) {
    FrameFixture fx;
    TFrameForm& f = *fx.frame;
    f.NewFileClick(0);
    EventForm->Modified = true;
    fx.prompts.answers = {QMessageBox::Cancel};
    // A single Cancel stops the whole frame from closing, and the document is still open.
    EXPECT_FALSE(f.close());
    EXPECT_NE(EventForm, nullptr);
    fx.prompts.answers = {QMessageBox::No};
    EXPECT_TRUE(f.close());
    // Closed windows are deleted through the event queue, and no event loop runs here. Without
    // this call the form would still exist and EventForm would not yet be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(EventForm, nullptr);
}

TEST(FrameForm, HelpContentsShowsTheUserGuide) {
    FrameFixture fx;
    fx.frame->Contents1Click();
    // Has to stop the test on failure, since the lines below use the window; the collected
    // messages then tell why it did not open.
    ASSERT_NE(fx.frame->helpWindow(), nullptr) << fx.prompts.messages.join('\n').toStdString();
    EXPECT_TRUE(fx.prompts.messages.isEmpty());
    EXPECT_TRUE(fx.frame->helpWindow()->isVisible());
    EXPECT_TRUE(fx.frame->helpWindow()->browser()->source().toString().endsWith("index.html"));
    // The address alone does not show that the page was found; text in the browser does.
    EXPECT_FALSE(fx.frame->helpWindow()->browser()->toPlainText().isEmpty());
}

// A main of its own, because the platform must be set before QApplication is constructed: the
// constructor picks the platform plugin, and no widget may be made before it.
int main(int argc, char** argv) {
    // Windows are tested offscreen, also when the test list is read at build time.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
