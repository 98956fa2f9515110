// Coding the video: breakpoints set by hot key and button, deleted, changed and re-aligned,
// navigation from breakpoint to breakpoint, loop play over one element, time shifts and undo.

#include "common/numtext.h"
#include "frame/documentwindow.h"
#include "frame/presswatch.h"
#include "frame/prompts.h"
#include "frame/virtualkeys.h"
#include "frame/windows.h"
#include "taskdoc/bkedit.h"
#include "taskwin/eventform.h"
#include "taskwin/realignform.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <algorithm>

namespace zuka {

// Wires the editing commands to menu actions, buttons and list presses. Handlers go through
// Guarded or RunGuarded with this form, and the menus, mouse presses and FormKeyDown end in the
// same editing methods, so a rule changed in one of those holds for all three routes. Undo and
// Redo start disabled, since there is no history yet; SaveUndo and UpdateUndoActions switch them
// later.
void TEventForm::buildEditMenus() {
    Record1 = new QMenu(QStringLiteral("&Record"), this);
    Record1->addAction(QStringLiteral("RE Align Video/Data"), this,
                       Guarded(this, [](TEventForm* w) { w->REAlignVideoData1Click(); }));

    Event1 = new QMenu(QStringLiteral("&Event"), this);
    Loop1 = Event1->addAction(QStringLiteral("Loop Selected Event Element"),
                              QKeySequence(Qt::CTRL | Qt::Key_L), this,
                              Guarded(this, [](TEventForm* w) { w->LoopSet(); }));
    // A click on a checkable action flips its mark before the handler runs. LoopSet then sets the
    // mark from LoopDone, so a request that found no breakpoint to loop over does not stay
    // checked.
    Loop1->setCheckable(true);

    Breakpoint1 = new QMenu(QStringLiteral("&Breakpoint"), this);
    UndoLast1 = Breakpoint1->addAction(QStringLiteral("&Undo Last"), this,
                                       Guarded(this, [](TEventForm* w) { w->RecallUndo(); }));
    UndoLast1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Insert), QKeySequence::Undo});
    UndoLast1->setEnabled(false);
    Redo1 = Breakpoint1->addAction(QStringLiteral("&Redo"), this,
                                   Guarded(this, [](TEventForm* w) { w->Redo(); }));
    Redo1->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    Redo1->setEnabled(false);
    Breakpoint1->addSeparator();
    Breakpoint1->addAction(QStringLiteral("&Assign New Breakpoint"), this,
                           Guarded(this, [](TEventForm* w) {
                               w->SaveUndo();
                               w->AssignEvent();
                           }));
    Breakpoint1->addAction(QStringLiteral("&Delete Current Breakpoint"),
                           QKeySequence(Qt::CTRL | Qt::Key_D), this,
                           Guarded(this, [](TEventForm* w) {
                               w->SaveUndo();
                               w->DeleteCurrentEvent();
                           }));
    Breakpoint1->addAction(QStringLiteral("&Change Current Breakpoint"), this,
                           Guarded(this, [](TEventForm* w) {
                               w->SaveUndo();
                               w->ChangeCurrentEvent();
                               w->ReDrawBKPlot = true;
                           }));
    Breakpoint1->addSeparator();
    Breakpoint1->addAction(QStringLiteral("Forward Re-align"), QKeySequence(Qt::CTRL | Qt::Key_F),
                           this, Guarded(this, [](TEventForm* w) { w->ForwardReAlign(); }));
    Breakpoint1->addAction(QStringLiteral("Backward Re-align"), QKeySequence(Qt::CTRL | Qt::Key_B),
                           this, Guarded(this, [](TEventForm* w) { w->BackwardReAlign(); }));
    Breakpoint1->addSeparator();
    Breakpoint1->addAction(QStringLiteral("Goto &Previous Selected Breakpoint"),
                           QKeySequence(Qt::SHIFT | Qt::Key_Left), this,
                           Guarded(this, [](TEventForm* w) { w->GotoPrevEvent(true); }));
    Breakpoint1->addAction(QStringLiteral("Goto &Next Selected Breakpoint"),
                           QKeySequence(Qt::SHIFT | Qt::Key_Right), this,
                           Guarded(this, [](TEventForm* w) { w->GotoNextEvent(true); }));
    Breakpoint1->addAction(QStringLiteral("Goto Previous Breakpoint"),
                           QKeySequence(Qt::CTRL | Qt::Key_Left), this,
                           Guarded(this, [](TEventForm* w) { w->GotoPrevEvent(false); }));
    Breakpoint1->addAction(QStringLiteral("Goto Next Breakpoint"),
                           QKeySequence(Qt::CTRL | Qt::Key_Right), this,
                           Guarded(this, [](TEventForm* w) { w->GotoNextEvent(false); }));
    Breakpoint1->addSeparator();
    Breakpoint1->addAction(QStringLiteral("&Remove Duplicate Events"), this,
                           Guarded(this, [](TEventForm* w) { w->RemoveDuplicateEvents1Click(); }));
    // Adding the actions to the form itself makes their key sequences work while the form has the
    // focus, without the menus being open. The lists are read here once, so an action must be
    // created above this loop to be included.
    for (QMenu* m : {Record1, Event1, Breakpoint1})
        addActions(m->actions());

    // The buttons act on the press, by mouse button and Shift.
    connect(AssignButton, &QToolButton::clicked, this, Guarded(this, [](TEventForm* w) {
                w->AssignEvent();
                w->ZoomComboBox->setFocus();
            }));
    connect(LoopBtn, &QToolButton::clicked, this, Guarded(this, [](TEventForm* w) {
                w->LoopSet();
                w->ZoomComboBox->setFocus();
            }));
    // Quick clicks on the step buttons each step; a double click on Delete deletes once.
    for (QToolButton* b : {DeleteButton, PrevButton, NextButton}) {
        b->installEventFilter(new PressWatch(
            b,
            [this, b](QMouseEvent* e) {
                RunGuarded(this, [&] { buttonPressed(b, e->button(), e->modifiers()); });
                return true;
            },
            b != DeleteButton));
    }
    // The event list: a double click assigns, Shift with the left button changes.
    connect(EventLblListBox, &QListWidget::itemDoubleClicked, this,
            Guarded(this, [](TEventForm* w) {
                w->GetCurrentBK();
                w->AssignEvent();
            }));
    EventLblListBox->viewport()->installEventFilter(
        new PressWatch(EventLblListBox, [this](QMouseEvent* e) {
            // The modifiers are compared for equality: Ctrl+Shift with the left button is not
            // taken here, only Shift alone.
            if (e->button() != Qt::LeftButton || e->modifiers() != Qt::ShiftModifier) return false;
            // The pressed row becomes the current one before the change is made. A press on the
            // empty part of the list finds no item, and the change then runs with the row that was
            // already current.
            if (QListWidgetItem* item = EventLblListBox->itemAt(e->position().toPoint()))
                EventLblListBox->setCurrentItem(item);
            RunGuarded(this, [this] {
                GetCurrentBK();
                ChangeCurrentEvent();
                ReDrawBKPlot = true;
            });
            return true;
        }));
    // Ctrl with the right button on a record shifts its breakpoints in time.
    ListLblListBox->viewport()->installEventFilter(
        new PressWatch(ListLblListBox, [this](QMouseEvent* e) {
            if (e->button() != Qt::RightButton || e->modifiers() != Qt::ControlModifier)
                return false;
            // Outside the records indexAt gives an invalid index, whose row is -1, so nothing is
            // shifted. The row pressed is the one shifted, which need not be the record selected
            // in m_selection.
            const int row = ListLblListBox->indexAt(e->position().toPoint()).row();
            if (row >= 0) RunGuarded(this, [this, row] { ShiftTime(row); });
            return true;
        }));
}

// Delete reads the mouse button and Shift: left asks first, Shift+left changes the element
// instead, right deletes without asking. The step buttons ignore the modifiers and look only at
// the mouse button.
void TEventForm::buttonPressed(QToolButton* button, Qt::MouseButton mouse,
                               Qt::KeyboardModifiers modifiers) {
    GetCurrentBK();
    if (button == DeleteButton) {
        if (mouse == Qt::LeftButton && modifiers == Qt::ShiftModifier)
            ChangeCurrentEvent();
        else if (mouse == Qt::LeftButton)
            DeleteCurrentEvent();
        else if (mouse == Qt::RightButton)
            DeleteCurrentEventNoWarning();
    } else if (button == PrevButton || button == NextButton) {
        // Left steps between breakpoints of the selected element; right and middle stop at every
        // breakpoint of the record. Any other mouse button returns before the focus is moved.
        const bool match = mouse == Qt::LeftButton;
        if (mouse != Qt::LeftButton && mouse != Qt::RightButton && mouse != Qt::MiddleButton)
            return;
        if (button == PrevButton)
            GotoPrevEvent(match);
        else
            GotoNextEvent(match);
    }
    ZoomComboBox->setFocus();
}

// Call it after the edit, because it compares the document as it now stands with m_saved, the copy
// markSaved takes. Undo and redo arrive here through afterHistoryMove, so undoing back to the
// saved state also clears the mark.
void TEventForm::markChanged() {
    // A command that changed nothing (an element dropped onto its own place, say) leaves the
    // document as saved; one that brings it back to what was saved takes the mark away.
    Modified = !MA.SameContent(m_saved);
    ReDrawBKPlot = true;
    ShowUnsavedMark(this, Modified);
}

// ---- breakpoints

void TEventForm::AssignEvent() {
    const int r = m_selection.record;
    if (!MA.IsRecord(r)) return;
    SaveUndo();
    // Done before currentFrame() is read below, so that the breakpoint goes to the frame last
    // asked for, even if its picture is not on screen yet.
    if (DVForm) DVForm->UpdateCurrentVideoFrameMode();
    int frame;
    // Escape holds a frame in FormKeyDown, and it serves for one assignment. With Escape at 300
    // and the video since run on to 340, the next assignment lands on 300, the one after it on the
    // current frame. Frame 0 can be held too, hence -1 for none.
    if (m_selection.heldFrame >= 0) {
        frame = m_selection.heldFrame;
        SelectFirstLabel->clear();
    } else {
        frame = currentFrame();
        SelectFirstLabel->setText(QStringLiteral("*"));
    }
    m_selection.heldFrame = -1;
    // The Null entry, and no selection at all (a record without elements), assign Null.
    MA.AddBK(r, frame, EventOfRow(MA, r, m_selection.element));
    QApplication::beep();
    markChanged();
}

void TEventForm::DeleteCurrentEvent() {
    if (!MA.IsRecord(m_selection.record)) return;
    // The checkpoint is taken before the question is asked. After Cancel the document equals the
    // checkpoint, and undo passes over it.
    SaveUndo();
    const int i = MA.GetBKIndex(m_selection.record, currentFrame());
    if (i < 0) return;
    const int ev = MA.GetBK(m_selection.record, i, bkTEvent);
    const QString element =
        ev == kNullEvent ? QStringLiteral("Null") : MA.EventName(m_selection.record, ev);
    // The question names the frame stored in the breakpoint, not the frame the video stands on.
    const QString question = QStringLiteral("Delete Event %1 of Record %2 at Frame#%3")
                                 .arg(element, MA.RecordLabel(m_selection.record))
                                 .arg(MA.GetBK(m_selection.record, i, bkTTime));
    if (prompt().question(this, question, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    MA.BKEvent(m_selection.record)->Delete(i);
    markChanged();
}

// The deletion of DeleteCurrentEvent without its question, reached by the right button on Delete.
// Undo is the only way back, so the checkpoint must stay ahead of the Delete call.
void TEventForm::DeleteCurrentEventNoWarning() {
    if (!MA.IsRecord(m_selection.record)) return;
    SaveUndo();
    const int i = MA.GetBKIndex(m_selection.record, currentFrame());
    if (i < 0) return;
    MA.BKEvent(m_selection.record)->Delete(i);
    markChanged();
}

// Only the element of the breakpoint is written; its time stays. The element comes from
// elementRow, so a caller that picks a new one must set the row first, as FormKeyDown does.
void TEventForm::ChangeCurrentEvent() {
    if (!MA.IsRecord(m_selection.record)) return;
    SaveUndo();
    const int i = MA.GetBKIndex(m_selection.record, currentFrame());
    if (i < 0) return;
    MA.PutBK(m_selection.record, i, bkTEvent,
             EventOfRow(MA, m_selection.record, m_selection.elementRow));
    markChanged();
}

// Moves the breakpoint at or before the current frame up to that frame, while BackwardReAlign
// pulls the following one back to it. With breakpoints at 100 and 200 and the video at 150, this
// one turns 100 into 150, the other turns 200 into 150.
void TEventForm::ForwardReAlign() {
    // With no breakpoint at or before the current frame there is nothing to move.
    if (!MA.IsRecord(m_selection.record) || CurBKIndex < 0) return;
    SaveUndo();
    MA.PutBK(m_selection.record, CurBKIndex, bkTTime, currentFrame());
    markChanged();
}

void TEventForm::BackwardReAlign() {
    if (!MA.IsRecord(m_selection.record)) return;
    // Ahead of the first breakpoint CurBKIndex is -1, so index 0 is the one to move and the
    // command still works there. After the last breakpoint there is no following one, and the
    // return comes before a checkpoint is taken.
    if (CurBKIndex + 1 < 0 || CurBKIndex + 1 >= MA.BKEvent(m_selection.record)->Count()) return;
    SaveUndo();
    MA.PutBK(m_selection.record, CurBKIndex + 1, bkTTime, currentFrame());
    markChanged();
}

// ---- navigation

bool TEventForm::FindPrevBKIndex(bool MatchEvent, int& Index) {
    // From the breakpoint the last press asked for, though its picture may not be on screen yet.
    if (DVForm) DVForm->UpdateCurrentVideoFrameMode();
    GetCurrentBK();
    Index = FindPrevBK(MA, m_selection.record, currentFrame(), MatchEvent, m_selection.element);
    return Index >= 0;
}

// Takes the same steps as FindPrevBKIndex in the same order: the video frame is brought up to date
// first, as both GetCurrentBK and the search depend on where the video stands. Index is negative
// when the result is false.
bool TEventForm::FindNextBKIndex(bool MatchEvent, int& Index) {
    if (DVForm) DVForm->UpdateCurrentVideoFrameMode();
    GetCurrentBK();
    Index = FindNextBK(MA, m_selection.record, currentFrame(), MatchEvent, m_selection.element);
    return Index >= 0;
}

void TEventForm::GotoPrevEvent(bool MatchEvent) {
    int index = 0;
    if (FindPrevBKIndex(MatchEvent, index) && DVForm)
        DVForm->VideoSearch(MA.GetBK(m_selection.record, index, bkTTime));
    // The record list gets the focus even when no breakpoint was found. For the step buttons and
    // the keyboard this is passing, as buttonPressed and FormKeyDown move the focus on to
    // ZoomComboBox afterwards.
    ListLblListBox->setFocus();
}

// The search for a following breakpoint decides first, and the prediction is asked for only when
// there is none. Going to a predicted start moves the video alone; no breakpoint is added.
void TEventForm::GotoNextEvent(bool MatchEvent) {
    int index = 0;
    if (FindNextBKIndex(MatchEvent, index)) {
        if (DVForm) DVForm->VideoSearch(MA.GetBK(m_selection.record, index, bkTTime));
    } else if (const auto start = PredictedNextStart(MA, m_selection.record, m_selection.element);
               start && DVForm) {
        // Past the last one: where the next would begin, by the element's mean duration.
        DVForm->VideoSearch(*start);
    }
    ListLblListBox->setFocus();
}

// The test asks whether a frame was found, not whether it is nonzero, so a first breakpoint at
// frame 0 is still gone to.
void TEventForm::GotoFirstEvent() {
    if (const auto frame = FirstBKFrame(MA, m_selection.record); frame && DVForm)
        DVForm->VideoSearch(*frame);
}

void TEventForm::GotoLastEvent() {
    if (const auto frame = LastBKFrame(MA, m_selection.record); frame && DVForm)
        DVForm->VideoSearch(*frame);
}

// ---- loop play

void TEventForm::LoopSet() {
    // LoopDone is true while no loop is on, so this branch starts one. Without a current
    // breakpoint it changes nothing, and LoopDone stays true.
    if (LoopDone) {
        if (CurBKIndex >= 0 && MA.IsRecord(m_selection.record)) {
            LoopStart = MA.GetBK(m_selection.record, CurBKIndex, bkTTime);
            // Up to the next breakpoint that can be read; the same one when it is the last.
            const int next = NextReadableBK(MA, m_selection.record, CurBKIndex);
            // With breakpoints at 100 and 160 and the first one current, the loop runs from 100 to
            // 160. On the last breakpoint start and end are equal.
            LoopEnd = next < 0 ? LoopStart : MA.GetBK(m_selection.record, next, bkTTime);
            if (DVForm) DVForm->OpenPlayerAtFramePositions(LoopStart, LoopEnd);
            LoopDone = false;
        }
    } else {
        // Cleared ahead of the pause, since LoopEvent starts a stopped video again for as long as
        // LoopDone is false.
        LoopDone = true;
        if (DVForm) {
            DVForm->VideoPauseCmd();
            DVForm->OpenPlayerAtFramePositions(0, 0);
            // The video goes back to the start stored when the loop was set, even if that
            // breakpoint has been moved or deleted since.
            DVForm->VideoSearch(LoopStart);
        }
    }
    // Both marks follow LoopDone, whichever control was used. setChecked raises neither clicked
    // nor triggered, so LoopSet is not entered again.
    LoopBtn->setChecked(!LoopDone);
    Loop1->setChecked(!LoopDone);
}

// Play goes round only as long as this is called again and again: each call that finds the video
// stopped during a loop starts it once more.
void TEventForm::LoopEvent() {
    if (!LoopDone && DVForm && !DVForm->isPlaying()) DVForm->VideoPlayCmd();
}

// ---- undo and bulk edits

void TEventForm::SaveUndo() {
    // The history takes the document as it is now, so this has to run before the edit; called
    // after it, the state to return to would be lost.
    History.checkpoint(MA);
    // The command is about to change the document; should it change nothing, undo passes over the
    // checkpoint and the next tick disables the item again.
    UndoLast1->setEnabled(true);
    Redo1->setEnabled(History.canRedo(MA));
}

// The actions are refreshed whether or not a step was taken, so an Undo item that SaveUndo enabled
// for a command without effect is put right here.
void TEventForm::RecallUndo() {
    if (History.undo(MA)) afterHistoryMove();
    UpdateUndoActions();
}

void TEventForm::Redo() {
    if (History.redo(MA)) afterHistoryMove();
    UpdateUndoActions();
}

// A step in the history may change the number of records. If record 4 was shown and three remain,
// the selection drops to 2. With no records the clamp is skipped, as its upper bound would be -1,
// below the lower one.
void TEventForm::afterHistoryMove() {
    // The record shown stays shown where it still exists.
    if (MA.RecordCount() > 0)
        m_selection.record = std::clamp(m_selection.record, 0, MA.RecordCount() - 1);
    UpdateEventForm();
    markChanged();
}

// Asks the history itself, with the document at hand, where SaveUndo enables Undo in advance of
// the edit.
void TEventForm::UpdateUndoActions() {
    UndoLast1->setEnabled(History.canUndo(MA));
    Redo1->setEnabled(History.canRedo(MA));
}

// Modified and m_saved change together: markChanged measures later edits against this copy, so
// clearing the flag alone would bring the mark back at the next edit.
void TEventForm::markSaved() {
    Modified = false;
    MA.Clone(m_saved);
    ShowUnsavedMark(this, false);
    // Saved anew: no longer the recovered copy.
    if (!RecoveredFrom.isEmpty()) {
        // Must be empty before setCaption runs, which shows the recovered name for as long as
        // there is one.
        RecoveredFrom.clear();
        setCaption();
    }
}

void TEventForm::ShiftTime(int RecordIndex) {
    if (!MA.IsRecord(RecordIndex)) return;
    QString answer = QStringLiteral("0");
    // A cancelled prompt shifts nothing.
    if (!prompt().inputBox(this, QStringLiteral("Time Offset"),
                           QStringLiteral("Enter Time Offset in Frames"), answer))
        return;
    // Read before the checkpoint, so text that is not a number ends the command with both the
    // document and the history untouched.
    const int offset = StrToInt(answer);
    SaveUndo();
    ShiftRecord(MA, RecordIndex, offset);
    markChanged();
}

void TEventForm::REAlignVideoData1Click() {
    TReAlignVideoForm dialog(this);
    if (prompt().execDialog(&dialog) != QDialog::Accepted) return;
    // Both numbers are read before anything changes, so a typing error changes nothing.
    const int v = StrToInt(dialog.videoFrameText());
    const int d = StrToInt(dialog.dataFrameText());
    SaveUndo();
    // The shift is the video frame less the data frame: 250 for the video and 200 for the data
    // give 50, the reverse gives -50. It applies to the document as a whole, unlike ShiftTime,
    // which takes one record.
    MA.ShiftFrame(v - d);
    markChanged();
}

void TEventForm::RemoveDuplicateEvents1Click() {
    SaveUndo();
    MA.RemoveDupEvts();
    markChanged();
}

// ---- the keyboard

void TEventForm::FormKeyDown(QKeyEvent* event) {
    const uint16_t key = VirtualKey(event);
    // Other flags, such as the one Qt sets for keypad keys, are masked out, because the tests
    // below compare for equality and would otherwise fail.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // h is the element to assign and r the record to show, with -1 for none. The record's own keys
    // are looked up first; the switch below can still replace the result.
    int h = MA.IsRecord(m_selection.record) ? MA.ProcessEventKey(m_selection.record, key) : -1;
    int r = -1;
    bool consumed = false;
    bool annotate = false;
    switch (key) {
    case vk::Escape:
        m_selection.heldFrame = currentFrame();
        SelectFirstLabel->setText(QStringLiteral("F"));
        break;
    case vk::End:
        GotoLastEvent();
        consumed = true;
        break;
    case vk::Home:
        GotoFirstEvent();
        consumed = true;
        break;
    case vk::Left:
    case vk::Right:
        // Exactly Ctrl or exactly Shift steps between breakpoints. Plain arrows and other
        // combinations stay unconsumed and go on to the video window.
        if (mods == Qt::ControlModifier || mods == Qt::ShiftModifier) {
            const bool match = mods == Qt::ShiftModifier;
            if (key == vk::Left)
                GotoPrevEvent(match);
            else
                GotoNextEvent(match);
            consumed = true;
        }
        break;
    case vk::Insert:
        annotate = AnnotationPanel->isVisible();
        break;
    case vk::Delete:
        DeleteCurrentEvent();
        ReDrawBKPlot = true;
        break;
    case vk::Decimal:
    case vk::OemPeriod:
        h = kNullEvent;
        break;
    default:
        // F1 to F5 choose records 0 to 4, and F6 to F12 records 5 to 11. With Shift, Ctrl and Alt
        // all held, F1 to F5 choose elements 0 to 4 of the shown record instead: F3 alone shows
        // record 2, with all three it assigns element 2.
        if (key >= vk::F1 && key <= vk::F5) {
            if (mods == (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
                h = key - vk::F1;
            else
                r = key - vk::F1;
        } else if (key >= vk::F6 && key <= vk::F12) {
            r = key - vk::F1;
        }
        break;
    }
    if (MA.IsRecord(r)) {
        if (MA.CountEventInfo(r) > 0) {
            m_selection.record = r;
            LoadEventLabels(r);
        } else {
            h = -1; // a record without elements is not chosen by its key
        }
    }
    // kNullEvent is let through apart from the count, as it is no entry among the elements. A
    // record with three elements accepts 0, 1, 2 and Null; a higher number assigns nothing and the
    // key stays unconsumed.
    if (h >= 0 && MA.IsRecord(m_selection.record) &&
        (h == kNullEvent || h < MA.CountEventInfo(m_selection.record))) {
        // The row is set before either command runs, since ChangeCurrentEvent takes its element
        // from the row. Shift alone changes the breakpoint at the current frame; otherwise a new
        // one is assigned.
        setElementRow(RowOfEvent(MA, m_selection.record, h));
        showSelection();
        if (mods == Qt::ShiftModifier)
            ChangeCurrentEvent();
        else
            AssignEvent();
        consumed = true;
    }
    if (!consumed && DVForm) DVForm->FormKeyDown(event);
    // The annotation field is focused last, after the video window has had the key, so that the
    // focus stays in it.
    if (annotate) {
        AnnotationEditClick();
        AnnotationEdit->setFocus();
    } else {
        ZoomComboBox->setFocus();
    }
}

} // namespace zuka
