// Coding through the window with real key presses and clicks, the clock driven by the fake video
// window: hot keys, the held frame, change, Null, delete, navigation, loop, undo, shifts.

#include "common/errors.h"
#include "common/numtext.h"
#include "common/textfile.h"
#include "frame/documentwindow.h"
#include "frame/frameform.h"
#include "qtprint.h"
#include "taskwin/eventform.h"
#include "taskwin/realignform.h"
#include "taskwindowfixture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// Right Hand: Reach (R), Grasp (G), Move (keypad 1); Left Hand: Hold (H). No breakpoints yet.
const QByteArray kDoc = "Motion Analysis File 3\r\n3\r\nRight Hand|N\r\nLeft Hand|N\r\nBare|N\r\n"
                        "3\r\nReach\t255\t82\t0.000\tkg\r\nGrasp\t65280\t71\t0."
                        "000\tkg\r\nMove\t16711680\t97\t0.000\tkg\r\n0\r\n"
                        "1\r\nHold\t255\t72\t0.000\tkg\r\n0\r\n0\r\n0\r\n";

// The document above, with hot keys pressed at chosen frames.
struct Coding : TaskWindow {
    Coding() : TaskWindow(kDoc, QStringLiteral("coding.mdf3")) {}
    // Hot keys pressed at these frames.
    void code(std::initializer_list<std::pair<int, Qt::Key>> presses) {
        for (auto [f, k] : presses) {
            at(f);
            key(k);
        }
    }
};

} // namespace

TEST(Coding, HotKeysAssignAtTheShownFrame) {
    Coding c;
    c.at(100);
    c.key(Qt::Key_R);
    EXPECT_EQ(c.bks(), QStringList{"00000100  0"});
    EXPECT_EQ(child<QLabel>(c.form, "heldMark")->text(), u"*");
    EXPECT_TRUE(c.form->isModified());
    EXPECT_GE(c.video->refreshes, 1);   // the frame is read anew from the player first
    EXPECT_TRUE(c.video->keys.empty()); // a hot key is consumed
    c.at(130);
    c.key(Qt::Key_1, Qt::KeypadModifier);
    c.at(160);
    c.key(Qt::Key_Period); // the full stop: Null
    EXPECT_EQ(c.bks(), (QStringList{"00000100  0", "00000130  2", "00000160 99"}));
    // Two assignments at one frame leave two breakpoints there.
    c.key(Qt::Key_G);
    EXPECT_EQ(c.bks().mid(2), (QStringList{"00000160  1", "00000160 99"}));
    // Esc holds the frame; the next hot key uses it and lets it go.
    c.at(200);
    c.key(Qt::Key_Escape);
    EXPECT_EQ(child<QLabel>(c.form, "heldMark")->text(), u"F");
    EXPECT_EQ(c.video->keys, std::vector<int>{Qt::Key_Escape}); // Esc goes on to the video window
    c.at(250);
    c.key(Qt::Key_R);
    EXPECT_TRUE(c.bks().contains("00000200  0"));
    EXPECT_EQ(child<QLabel>(c.form, "heldMark")->text(), u"");
    EXPECT_EQ(c.form->selection().heldFrame, -1);
    // Shift + hot key changes the current breakpoint's element instead of adding one.
    const int before = static_cast<int>(c.bks().size());
    c.at(210);
    c.key(Qt::Key_G, Qt::ShiftModifier);
    EXPECT_EQ(c.bks().size(), before);
    EXPECT_TRUE(c.bks().contains("00000200  1 "));
    // A key that is no hot key goes on to the video window.
    c.key(Qt::Key_Space);
    EXPECT_EQ(c.video->keys.back(), Qt::Key_Space);
    c.consistent();
}

TEST(Coding, FunctionKeysChooseRecordsAndElements) {
    Coding c;
    c.key(Qt::Key_F2);
    EXPECT_EQ(c.form->selection().record, 1);
    EXPECT_EQ(elementList(c.form)->item(0)->text(), u"Hold");
    // F3 names a record without elements: it is not selected.
    c.key(Qt::Key_F3);
    EXPECT_EQ(c.form->selection().record, 1);
    c.key(Qt::Key_F1);
    c.at(40);
    c.key(Qt::Key_F3,
          Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier); // the third element
    EXPECT_EQ(c.bks(), QStringList{"00000040  2"});
    c.key(Qt::Key_F9); // no such record: nothing
    EXPECT_EQ(c.form->selection().record, 0);
}

// Reach at 100, Null at 120, Grasp at 150.
struct ThreeBreakpoints : Coding {
    ThreeBreakpoints() { code({{100, Qt::Key_R}, {120, Qt::Key_Period}, {150, Qt::Key_G}}); }
};

TEST(Coding, DeleteAsksFirst) {
    ThreeBreakpoints c;
    // Before the first breakpoint: nothing to ask, nothing deleted.
    c.at(50);
    c.key(Qt::Key_Delete);
    EXPECT_TRUE(c.prompts.questions.isEmpty());
    EXPECT_EQ(c.bks().size(), 3);
    c.at(130);
    c.prompts.answers = {QMessageBox::Cancel};
    c.key(Qt::Key_Delete);
    EXPECT_EQ(c.prompts.questions.last(), u"Delete Event Null of Record Right Hand at Frame#120");
    EXPECT_EQ(c.bks().size(), 3);
    c.prompts.answers = {QMessageBox::Ok};
    c.at(110);
    c.key(Qt::Key_Delete);
    EXPECT_EQ(c.prompts.questions.last(), u"Delete Event Reach of Record Right Hand at Frame#100");
    EXPECT_EQ(c.bks(), (QStringList{"00000120 99", "00000150  1"}));
}

TEST(Coding, RightButtonOnDeleteAsksNothing) {
    ThreeBreakpoints c;
    c.at(155);
    c.click(child<QToolButton>(c.form, "delete"), Qt::RightButton);
    EXPECT_EQ(c.bks(), (QStringList{"00000100  0", "00000120 99"}));
    EXPECT_TRUE(c.prompts.questions.isEmpty());
}

TEST(Coding, ShiftClickOnDeleteChangesTheElementAndUndoTakesItBack) {
    ThreeBreakpoints c;
    elementList(c.form)->setCurrentRow(2);
    c.at(125);
    c.click(child<QToolButton>(c.form, "delete"), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(c.bks(), (QStringList{"00000100  0", "00000120  2 ", "00000150  1"}));
    // Undo takes back the change; a second undo goes one command further back (the last hot key).
    c.key(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(c.bks(), (QStringList{"00000100  0", "00000120 99", "00000150  1"}));
    c.key(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(c.bks(), (QStringList{"00000100  0", "00000120 99"}));
    EXPECT_TRUE(child<QAction>(c.form, "undo")->isEnabled());
    EXPECT_TRUE(child<QAction>(c.form, "redo")->isEnabled());
}

TEST(Coding, NavigationAndThePredictedNextStart) {
    Coding c;
    // Reach 0-30, Grasp 30-70, Reach 70-100, Grasp 100-140, Move from 140.
    c.code({{1, Qt::Key_R}, {30, Qt::Key_G}, {70, Qt::Key_R}, {100, Qt::Key_G}});
    c.at(140);
    c.key(Qt::Key_1, Qt::KeypadModifier);
    c.at(80);
    c.key(Qt::Key_Left, Qt::ControlModifier); // inside an element: to its start
    EXPECT_EQ(c.video->seeks.back(), 70);
    c.key(Qt::Key_Left, Qt::ControlModifier); // at a start: the previous start
    EXPECT_EQ(c.video->seeks.back(), 30);
    c.key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(c.video->seeks.back(), 70);
    c.key(Qt::Key_Home);
    EXPECT_EQ(c.video->seeks.back(), 1);
    c.key(Qt::Key_End);
    EXPECT_EQ(c.video->seeks.back(), 140);
    // Next of the selected element (Grasp) from inside the last one: predicted by its mean, 40.
    elementList(c.form)->setCurrentRow(1);
    c.at(150);
    c.key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(c.video->seeks.back(), 140 + 40);
    c.at(50);
    c.key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(c.video->seeks.back(), 30);
    QTest::mouseClick(child<QToolButton>(c.form, "next"), Qt::LeftButton);
    EXPECT_EQ(c.video->seeks.back(), 100);
    EXPECT_TRUE(std::find(c.video->keys.begin(), c.video->keys.end(), Qt::Key_Home) ==
                c.video->keys.end());
}

// Reach at 10, Grasp at 40, Reach at 80.
struct Cycle : Coding {
    Cycle() { code({{10, Qt::Key_R}, {40, Qt::Key_G}, {80, Qt::Key_R}}); }
};

// The same cycle as a file has it, Grasp annotated "kept", and Left Hand's Hold at 5.
struct KeptCycle : TaskWindow {
    KeptCycle()
        : TaskWindow(QByteArray(kDoc)
                         .replace("Move\t16711680\t97\t0.000\tkg\r\n0\r\n",
                                  "Move\t16711680\t97\t0.000\tkg\r\n3\r\n00000010  0\r\n"
                                  "00000040  1 kept\r\n00000080  0\r\n")
                         .replace("Hold\t255\t72\t0.000\tkg\r\n0\r\n",
                                  "Hold\t255\t72\t0.000\tkg\r\n1\r\n00000005  0\r\n"),
                     QStringLiteral("cycle.mdf3")) {}
};

TEST(Coding, ReAlignMovesTheCurrentOrTheNextBreakpoint) {
    Cycle c;
    c.at(50);
    c.key(Qt::Key_F, Qt::ControlModifier); // forward: the one at the frame comes here
    EXPECT_EQ(c.bks(), (QStringList{"00000010  0", "00000050  1 ", "00000080  0"}));
    c.at(60);
    c.key(Qt::Key_B, Qt::ControlModifier); // backward: the next one comes here
    EXPECT_EQ(c.bks(), (QStringList{"00000010  0", "00000050  1 ", "00000060  0 "}));
}

TEST(Coding, LoopPlayConfinesTheVideoToTheElementUntilLifted) {
    Cycle c;
    c.at(55);
    c.click(child<QToolButton>(c.form, "loop"), Qt::LeftButton);
    EXPECT_EQ(c.video->loops.back(), (std::pair{40, 80}));
    EXPECT_TRUE(child<QToolButton>(c.form, "loop")->isChecked());
    EXPECT_TRUE(child<QAction>(c.form, "loopItem")->isChecked());
    c.at(56);
    EXPECT_TRUE(c.video->playing);
    c.video->playing = false; // the player stopped at the loop's end
    c.at(80);
    EXPECT_EQ(c.video->plays, 2);
    c.key(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(c.video->loops.back(), (std::pair{0, 0}));
    EXPECT_FALSE(c.video->playing);
    EXPECT_EQ(c.video->seeks.back(), 40);
    EXPECT_FALSE(child<QToolButton>(c.form, "loop")->isChecked());
}

TEST(Coding, ShiftTimeMovesOneRecordAndDropsWhatLeavesTheVideo) {
    KeptCycle c;
    ASSERT_EQ(c.bks(), (QStringList{"00000010  0", "00000040  1 kept", "00000080  0"}));
    // Ctrl with the right button on a record asks for the offset.
    const QRect first = recordList(c.form)->visualItemRect(recordList(c.form)->item(0));
    c.prompts.inputs = {"-10"};
    QTest::mouseClick(recordList(c.form)->viewport(), Qt::RightButton, Qt::ControlModifier,
                      first.center());
    c.consistent();
    EXPECT_EQ(c.prompts.inputPrompts.last(), u"Enter Time Offset in Frames");
    EXPECT_EQ(c.bks(), (QStringList{"00000030  1 kept", "00000070  0"}));
    // Not a number: the error, and the record as it was.
    c.prompts.inputs = {"x"};
    EXPECT_THROW(c.form->ShiftTime(0), ConvertError);
    EXPECT_EQ(c.bks().size(), 2);
    // Cancelled: nothing moves.
    c.form->ShiftTime(0);
    EXPECT_EQ(c.bks(), (QStringList{"00000030  1 kept", "00000070  0"}));
    // Undo takes the shift back, with what it dropped.
    c.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(c.bks(), (QStringList{"00000010  0", "00000040  1 kept", "00000080  0"}));
}

TEST(Coding, ReAlignVideoAndDataMovesEveryRecord) {
    KeptCycle c;
    ASSERT_EQ(c.bks(1), QStringList{"00000005  0"});
    c.prompts.dialogs.push_back([](QDialog* d) {
        auto* r = static_cast<TReAlignVideoForm*>(d);
        EXPECT_EQ(r->windowTitle(), u"Re-Align Video");
        child<QLineEdit>(r, "videoFrame")->setText("100");
        child<QLineEdit>(r, "dataFrame")->setText("70");
        QTest::mouseClick(child<QPushButton>(r, "reAlign"), Qt::LeftButton);
        return d->result();
    });
    c.form->REAlignVideoData1Click();
    c.consistent();
    EXPECT_EQ(c.bks(), (QStringList{"00000040  0", "00000070  1 kept", "00000110  0"}));
    EXPECT_EQ(c.bks(1), QStringList{"00000035  0"});
}

TEST(Coding, RemoveDuplicateEventsKeepsTheLastOfEachFrame) {
    Cycle c;
    c.at(80);
    c.key(Qt::Key_1, Qt::KeypadModifier); // Move, at 80 too
    ASSERT_EQ(c.bks().size(), 4);
    c.form->Save1Click(); // saved with the duplicate
    ASSERT_FALSE(c.form->isModified());
    c.form->RemoveDuplicateEvents1Click();
    c.consistent();
    EXPECT_EQ(c.bks(), (QStringList{"00000010  0", "00000040  1", "00000080  2"}));
    // Unsaved, so autosave and the close question see it.
    EXPECT_TRUE(c.form->isModified());
    EXPECT_TRUE(c.form->isWindowModified());
    // Undo brings back what is saved.
    c.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(c.bks(), (QStringList{"00000010  0", "00000040  1", "00000080  0", "00000080  2"}));
    EXPECT_FALSE(c.form->isModified());
}

TEST(Coding, SavedFileHoldsTheFramesTheKeysWerePressedAt) {
    Coding c;
    const int frames[] = {12, 45, 46, 300, 301};
    const Qt::Key keys[] = {Qt::Key_R, Qt::Key_G, Qt::Key_R, Qt::Key_Period, Qt::Key_G};
    for (int i = 0; i < 5; ++i)
        c.code({{frames[i], keys[i]}});
    c.form->Save1Click();
    const QByteArray saved = ReadFileBytes(c.dir.filePath("coding.mdf3"));
    EXPECT_TRUE(saved.contains(
        "5\r\n00000012  0\r\n00000045  1\r\n00000046  0\r\n00000300 99\r\n00000301  1\r\n"))
        << saved.toStdString();
    EXPECT_FALSE(c.form->isModified());
}

// A new document's "Event 1" has no hot key. Modifier keys alone, and shortcuts such as Ctrl+S,
// must not assign it: only an element's own key does.
TEST(Coding, ModifierKeysAloneAssignNothing) {
    FrameFixture fx;
    fx.frame->NewFileClick(0);
    TEventForm* form = EventForm;
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->document().EventKey(0, 0), 0);
    QApplication::setActiveWindow(fx.frame.get());
    fx.video->frame = 40;
    form->UpdateForm();
    for (Qt::Key k : {Qt::Key_Control, Qt::Key_Alt, Qt::Key_Shift, Qt::Key_Meta, Qt::Key_CapsLock})
        QTest::keyClick(recordList(form), k);
    const QString saved = fx.dir.filePath("new.MDF3");
    fx.prompts.fileNames.push_back(saved);
    QTest::keyClick(recordList(form), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(form->document().BKEvent(0)->Count(), 0);
    EXPECT_FALSE(child<QAction>(form, "undo")->isEnabled());
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_TRUE(ReadFileBytes(saved).endsWith("Event 1\t0\t0\t0.000\tUnit\r\n0\r\n"));
}

// Every kind of command through the window's own keys, menus and mouse; the document saved after
// each; then undo all the way back and redo all the way forward, each step equal to its saved file.
TEST(Coding, UndoAndRedoGoThroughEveryCommandComparedWithTheSavedFiles) {
    Coding c;
    std::vector<QByteArray> saved;
    const auto save = [&] {
        const QString name = c.dir.filePath(QStringLiteral("step%1.mdf3").arg(saved.size()));
        c.form->Save(name);
        saved.push_back(ReadFileBytes(name));
        EXPECT_TRUE(child<QAction>(c.form, "undo")->isEnabled() || saved.size() == 1);
    };
    const auto menu = [&](QMenu* m, const QString& text) {
        for (QAction* a : m->actions())
            if (a->text() == text) {
                a->trigger();
                c.form->UpdateForm();
                c.consistent();
                return;
            }
        ADD_FAILURE() << "no menu item " << text.toStdString();
    };
    save();
    for (auto [f, k] : {std::pair{100, Qt::Key_R}, {120, Qt::Key_G}, {150, Qt::Key_R}}) {
        c.at(f);
        c.key(k);
        save();
    }
    c.at(125);
    c.key(Qt::Key_R, Qt::ShiftModifier); // change
    save();
    c.at(140);
    c.key(Qt::Key_F, Qt::ControlModifier); // forward re-align
    save();
    c.prompts.answers = {QMessageBox::Ok};
    c.at(155);
    c.key(Qt::Key_Delete);
    save();
    c.prompts.inputs = {"7"}; // a time shift by Ctrl with the right button
    const QRect first = recordList(c.form)->visualItemRect(recordList(c.form)->item(0));
    QTest::mouseClick(recordList(c.form)->viewport(), Qt::RightButton, Qt::ControlModifier,
                      first.center());
    save();
    c.prompts.inputs = {"Feet"};
    c.key(Qt::Key_R, Qt::ControlModifier); // new record
    save();
    c.prompts.inputs = {"Both Feet"};
    menu(child<QMenu>(c.form, "recordMenu"), QStringLiteral("Edit Record..."));
    save();
    c.prompts.inputs = {"4"}; // a random-interval record over the first record's span
    menu(child<QMenu>(c.form, "recordMenu"), QStringLiteral("Add \"Random Event\" Record..."));
    const int random = c.form->document().RecordCount() - 1;
    ASSERT_EQ(c.form->document().RecordLabel(random), u"Random Interval");
    save();
    recordList(c.form)->setCurrentRow(0);
    // The annotation: Insert opens the field, its button stores the text.
    child<QAction>(c.form, "annotationItem")->trigger();
    c.at(110);
    c.key(Qt::Key_Insert);
    child<QLineEdit>(c.form, "annotation")->setText(QStringLiteral("lift"));
    QTest::mouseClick(child<QPushButton>(c.form, "insertAnnotation"), Qt::LeftButton);
    c.consistent();
    ASSERT_TRUE(c.bks().contains("00000107  0 lift")) << c.bks().join(u',').toStdString();
    save();
    ASSERT_EQ(saved.size(), 12u);
    for (size_t i = 1; i < saved.size(); ++i)
        ASSERT_NE(saved[i], saved[i - 1]) << "step " << i << " changed nothing";

    // Back, alternating the two keys of each.
    for (size_t i = saved.size() - 1; i > 0; --i) {
        c.key(i % 2 ? Qt::Key_Z : Qt::Key_Insert, Qt::ControlModifier);
        ASSERT_EQ(c.form->document().DocumentBytes(false, UserDecimalSeparator()), saved[i - 1])
            << "undo to step " << i - 1;
    }
    EXPECT_FALSE(child<QAction>(c.form, "undo")->isEnabled());
    c.key(Qt::Key_Z, Qt::ControlModifier); // nothing further back
    EXPECT_EQ(c.form->document().DocumentBytes(false, UserDecimalSeparator()), saved.front());
    for (size_t i = 1; i < saved.size(); ++i) {
        if (i % 2)
            c.key(Qt::Key_Y, Qt::ControlModifier);
        else
            c.key(Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(c.form->document().DocumentBytes(false, UserDecimalSeparator()), saved[i])
            << "redo to step " << i;
    }
    EXPECT_FALSE(child<QAction>(c.form, "redo")->isEnabled());
    c.key(Qt::Key_S, Qt::ControlModifier);
    // Saved last as it now is: nothing unsaved. One undo marks it unsaved, a redo clears the mark.
    EXPECT_FALSE(c.form->isModified());
    c.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(c.form->isModified());
    c.key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_FALSE(c.form->isModified());
    // A new command after an undo ends the way forward.
    c.key(Qt::Key_Z, Qt::ControlModifier);
    c.at(500);
    c.key(Qt::Key_R);
    EXPECT_FALSE(child<QAction>(c.form, "redo")->isEnabled());
}

// A hundred and more hot keys: the first hundred presses back are all undone one by one.
TEST(Coding, AHundredLevelsOfUndo) {
    Coding c;
    for (int i = 0; i < 130; ++i) {
        c.at(10 + i * 3);
        c.key(i % 2 ? Qt::Key_R : Qt::Key_G);
    }
    for (int i = 0; i < 100; ++i)
        c.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(c.bks().size(), 30);
    c.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(c.bks().size(), 30);
    c.key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(c.bks().size(), 31);
}

// The caption marks unsaved changes with "*" before the file name, on the window, its frame and
// in the Windows menu; saving, and undo back to the saved state, take the mark away.
TEST(Coding, CaptionsMarkUnsavedChanges) {
    Coding c;
    QMdiSubWindow* sub = c.form->subWindow();
    ASSERT_NE(sub, nullptr);
    const auto shown = [&] {
        EXPECT_EQ(ShownTitle(c.form), ShownTitle(sub));
        return ShownTitle(sub);
    };
    EXPECT_EQ(shown(), u"Task Analysis - coding.mdf3");
    EXPECT_FALSE(sub->isWindowModified());
    c.at(10);
    c.key(Qt::Key_R);
    EXPECT_EQ(shown(), u"Task Analysis - *coding.mdf3");
    EXPECT_TRUE(sub->isWindowModified());
    // The Windows menu lists it as the desktop shows it.
    QMenu* windows = child<QMenu>(c.frame.get(), "Windows1");
    windows->aboutToShow();
    QStringList items;
    for (QAction* a : windows->actions())
        items << a->text();
    EXPECT_TRUE(items.contains(u"&1 Task Analysis - *coding.mdf3"))
        << items.join(u'|').toStdString();
    c.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shown(), u"Task Analysis - coding.mdf3");
    c.key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(shown(), u"Task Analysis - *coding.mdf3");
    c.key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(shown(), u"Task Analysis - coding.mdf3");
    // A time shift, an annotation: every change marks it.
    c.prompts.inputs = {"3"};
    c.form->ShiftTime(0);
    c.form->UpdateForm();
    EXPECT_EQ(shown(), u"Task Analysis - *coding.mdf3");
}

// The record, element and held frame chosen are the window's own: keys choose them, the ticks
// leave them be, the lists show them, and a change that takes the chosen record away leaves one
// that exists, shown as chosen.
TEST(Coding, TheSelectionIsTheWindowsAndTheListsShowIt) {
    Coding c;
    // The lists show what selection() says, and the chosen record exists.
    const auto shown = [&](int record, const char* recordLabel, int elementRow,
                           const char* elementLabel) {
        const TaskSelection s = c.form->selection();
        EXPECT_EQ(s.record, record);
        EXPECT_EQ(s.recordLabel, QString::fromLatin1(recordLabel));
        EXPECT_EQ(s.elementRow, elementRow);
        EXPECT_EQ(s.elementLabel, QString::fromLatin1(elementLabel));
        EXPECT_TRUE(c.form->document().IsRecord(s.record));
        QListWidget* records = recordList(c.form);
        QListWidget* elements = elementList(c.form);
        EXPECT_EQ(records->currentRow(), s.record);
        EXPECT_EQ(records->currentItem() ? records->currentItem()->text() : QString(),
                  s.recordLabel);
        EXPECT_EQ(elements->currentRow(), s.elementRow);
        EXPECT_EQ(elements->currentItem() ? elements->currentItem()->text() : QString(),
                  s.elementLabel);
    };
    shown(0, "Right Hand", 0, "Reach");
    // Grasp by its hot key, then ticks: the choice stays.
    c.at(10);
    c.key(Qt::Key_G);
    for (int f : {11, 12, 13})
        c.at(f);
    shown(0, "Right Hand", 1, "Grasp");
    EXPECT_EQ(c.form->selection().element, 1);
    // The full stop: the Null entry, coded as Null.
    c.key(Qt::Key_Period);
    shown(0, "Right Hand", 3, "Null");
    EXPECT_EQ(c.form->selection().element, kNullEvent);
    EXPECT_EQ(c.bks().last(), u"00000013 99");
    // F2: Left Hand; its one element stands where Null stood.
    c.key(Qt::Key_F2);
    c.at(14);
    shown(1, "Left Hand", 0, "Hold");
    EXPECT_EQ(c.form->selection().element, 0);
    // A click on an element of the list chooses it as well.
    c.key(Qt::Key_F1);
    const QRect move = elementList(c.form)->visualItemRect(elementList(c.form)->item(2));
    QTest::mouseClick(elementList(c.form)->viewport(), Qt::LeftButton, {}, move.center());
    c.at(15);
    shown(0, "Right Hand", 2, "Move");
    // Escape holds the frame until the next element takes it.
    c.at(40);
    c.key(Qt::Key_Escape);
    c.at(50);
    EXPECT_EQ(c.form->selection().heldFrame, 40);
    c.key(Qt::Key_R);
    EXPECT_EQ(c.form->selection().heldFrame, -1);
    EXPECT_TRUE(c.bks().contains(u"00000040  0"));

    // A new record, chosen by its key, taken away again by undo: the last record that is left is
    // chosen and shown.
    c.prompts.inputs = {"Feet"};
    c.key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(c.form->document().RecordCount(), 4);
    ASSERT_GT(c.form->document().CountEventInfo(3), 0);
    c.key(Qt::Key_F4);
    EXPECT_EQ(c.form->selection().record, 3);
    EXPECT_EQ(c.form->selection().recordLabel, u"Feet");
    c.key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(c.form->document().RecordCount(), 3);
    shown(2, "Bare", -1, ""); // a record without elements: no element chosen
    // Redo brings it back; deleting it chooses the first record. (No element was chosen on Bare,
    // so none is on Feet or afterwards.)
    c.key(Qt::Key_Y, Qt::ControlModifier);
    shown(2, "Bare", -1, "");
    c.key(Qt::Key_F4);
    shown(3, "Feet", -1, "");
    c.prompts.answers = {QMessageBox::Ok};
    for (QAction* a : child<QMenu>(c.form, "recordMenu")->actions())
        if (a->text() == u"Delete Record") a->trigger();
    c.at(60);
    ASSERT_EQ(c.form->document().RecordCount(), 3);
    shown(0, "Right Hand", -1, "");
    // An element clicked: the frame's view of the choice is the window's.
    const QRect grasp = elementList(c.form)->visualItemRect(elementList(c.form)->item(1));
    QTest::mouseClick(elementList(c.form)->viewport(), Qt::LeftButton, {}, grasp.center());
    c.at(61);
    shown(0, "Right Hand", 1, "Grasp");
    const FrameWindow::TaskAnalysisChoice choice = c.frame->TaskAnalysis();
    EXPECT_EQ(choice.doc, &c.form->document());
    EXPECT_EQ(choice.record, 0);
    EXPECT_EQ(choice.recordLabel, u"Right Hand");
    EXPECT_EQ(choice.event, 1);
    EXPECT_EQ(choice.eventLabel, u"Grasp");
    // The full stop on a record without elements codes Null there, and no element is shown or
    // published as chosen (its list has no Null row).
    const QRect bare = recordList(c.form)->visualItemRect(recordList(c.form)->item(2));
    QTest::mouseClick(recordList(c.form)->viewport(), Qt::LeftButton, {}, bare.center());
    c.at(62);
    c.key(Qt::Key_Period);
    shown(2, "Bare", -1, "");
    EXPECT_EQ(c.bks(2).last(), u"00000062 99");
    EXPECT_EQ(c.frame->TaskAnalysis().event, -1);
}
