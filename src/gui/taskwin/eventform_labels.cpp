// Setting up the study in the window: records and elements added, edited, deleted and dragged into
// place, interaction records, the default sets, and work-sampling records. The rules are the
// model's (taskdoc/bkrecords.h); these handlers ask, call and reload the lists.

#include "common/numtext.h"
#include "frame/presswatch.h"
#include "frame/prompts.h"
#include "frame/windows.h"
#include "taskdoc/bkedit.h"
#include "taskdoc/bkrecords.h"
#include "taskwin/eventform.h"
#include "taskwin/eventinfoform.h"
#include "taskwin/listdrag.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <optional>

namespace zuka {

// Adds the record and element commands to menus that already have entries. The first entry of each
// menu is taken as the anchor, so this has to run after those entries exist; with an empty menu
// the anchor is null and the new commands simply stay at the end.
void TEventForm::buildLabelCommands() {
    QAction* reAlign = Record1->actions().value(0);
    const QList<QAction*> recordItems = {
        Record1->addAction(QStringLiteral("Add New &Record"), QKeySequence(Qt::CTRL | Qt::Key_R),
                           this,
                           Guarded(this,
                                   [](TEventForm* w) {
                                       w->SaveUndo();
                                       w->GetNewRecordName();
                                   })),
        // Ctrl+Y is Redo's.
        Record1->addAction(QStringLiteral("Delete Record"), this,
                           Guarded(this,
                                   [](TEventForm* w) {
                                       w->SaveUndo();
                                       w->DeleteRecordLabel();
                                   })),
        Record1->addAction(QStringLiteral("Edit Record..."), this,
                           Guarded(this,
                                   [](TEventForm* w) {
                                       w->SaveUndo();
                                       w->EditRecordLabel();
                                   })),
        Record1->addSeparator(),
        Record1->addAction(QStringLiteral("Add \"Random Event\" Record..."), this,
                           Guarded(this, [](TEventForm* w) { w->AddRandomEventRecord1Click(); })),
        Record1->addAction(QStringLiteral("Set As Default Events"), this,
                           Guarded(this, [](TEventForm* w) { w->SetDefaultEvents1Click(); })),
        Record1->addSeparator(),
    };
    // The record commands come before "RE Align Video/Data".
    for (QAction* a : recordItems) {
        Record1->removeAction(a);
        // Each entry goes in front of the same anchor, so the finished menu keeps the order of the
        // list: first A, then A B, then A B C before it.
        Record1->insertAction(reAlign, a);
    }

    QAction* loop = Event1->actions().value(0);
    Annotation1 = new QAction(QStringLiteral("Annotation"), this);
    Annotation1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    Annotation1->setCheckable(true);
    // `triggered` fires when the user picks the entry, not on setChecked, so code can set the
    // check mark to match the selection without running applyAnnotationCheck.
    connect(Annotation1, &QAction::triggered, this,
            Guarded(this, [](TEventForm* w) { w->applyAnnotationCheck(); }));
    const QList<QAction*> eventItems = {
        Event1->addAction(QStringLiteral("Add New &Event"), QKeySequence(Qt::CTRL | Qt::Key_E),
                          this,
                          Guarded(this,
                                  [](TEventForm* w) {
                                      w->SaveUndo();
                                      w->GetNewEventName();
                                  })),
        Event1->addAction(QStringLiteral("Delete Event"), QKeySequence(Qt::CTRL | Qt::Key_T), this,
                          Guarded(this,
                                  [](TEventForm* w) {
                                      w->SaveUndo();
                                      w->DeleteEventLabel();
                                  })),
        Event1->addAction(QStringLiteral("Edit Event ..."), this,
                          Guarded(this,
                                  [](TEventForm* w) {
                                      w->SaveUndo();
                                      w->EditEventLabel();
                                  })),
        Event1->addSeparator(),
        Annotation1,
    };
    for (QAction* a : eventItems) {
        Event1->removeAction(a);
        Event1->insertAction(loop, a);
    }
    // The form holds the actions as well as the menus, so their shortcuts belong to the form
    // itself. Separators have nothing to trigger and are left out.
    for (QAction* a : recordItems + eventItems)
        if (!a->isSeparator()) addAction(a);

    // The entry is found by its exact caption, ampersand included. A caption changed where the
    // menu is built would leave this command without its handler, and no error would show it.
    for (QAction* a : File1->actions()) {
        if (a->text() == u"&Set As Default Task Analysis")
            connect(a, &QAction::triggered, this,
                    Guarded(this, [](TEventForm* w) { w->SetDefaultLabels1Click(); }));
    }

    // The lists' mouse: presses first (they may start a pull), then the drags.
    RecordDrag = new ListDrag(ListLblListBox, [this](int from, int target) {
        RunGuarded(this, [=, this] { ListLblListBoxDragDrop(from, target); });
    });
    EventDrag = new ListDrag(EventLblListBox, [this](int from, int target) {
        RunGuarded(this, [=, this] { EventLblListBoxDragDrop(from, target); });
    });
    // Qt runs the event filter installed last before the earlier ones. The press watchers are
    // therefore installed after both drags have been created; swapping the two steps would change
    // who sees a press first.
    ListLblListBox->viewport()->installEventFilter(
        new PressWatch(ListLblListBox, [this](QMouseEvent* e) { return recordListPress(e); }));
    EventLblListBox->viewport()->installEventFilter(
        new PressWatch(EventLblListBox, [this](QMouseEvent* e) { return eventListPress(e); }));
    // EditRecordLabel takes its record from m_selection, not from the item in the signal.
    connect(ListLblListBox, &QListWidget::itemDoubleClicked, this,
            Guarded(this, [](TEventForm* w) { w->EditRecordLabel(); }));
}

// Sorts a press on the record list by button and modifiers. True means the press was dealt with
// here, false lets it go on to the other handlers. Every press except the two Ctrl ones also ends
// a gathering of records.
bool TEventForm::recordListPress(QMouseEvent* e) {
    const int row = ListLblListBox->indexAt(e->position().toPoint()).row();
    // Only these three modifiers count, and they are compared as a whole: Ctrl+Shift+left is no
    // gathering press and falls through to the single-selection case below.
    const Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (e->button() == Qt::LeftButton && mods == Qt::ControlModifier) {
        // Gathers records for an interaction: the press adds the record to the selection.
        // The first such press starts the gathering afresh.
        if (ListLblListBox->selectionMode() != QAbstractItemView::MultiSelection) {
            // The selection mode doubles as the flag for a gathering in progress: this function
            // tests it to recognise the first press, and ListLblListBoxDragDrop tests it at the
            // drop.
            ListLblListBox->setSelectionMode(QAbstractItemView::MultiSelection);
            ListLblListBox->clearSelection();
        }
        // Select adds and does not toggle, so a second Ctrl press on a gathered record, for
        // instance to start pulling it, leaves it gathered.
        if (row >= 0) ListLblListBox->setCurrentRow(row, QItemSelectionModel::Select);
        // The press is used up here, so the drag has to be told of it; otherwise gathered records
        // could not be pulled below the list to form an interaction.
        RecordDrag->pressed(e);
        return true;
    }
    if (e->button() == Qt::RightButton && mods == Qt::ControlModifier) {
        // The time shift of the record under the pointer follows (the coding commands' handler).
        if (row >= 0) ListLblListBox->setCurrentRow(row);
        return false;
    }
    ListLblListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    if (e->button() == Qt::RightButton && mods == Qt::NoModifier) {
        RunGuarded(this, [this, row] {
            if (row >= 0) {
                EditRecordLabel();
            } else {
                SaveUndo();
                GetNewRecordName();
            }
        });
        return true;
    }
    return false;
}

bool TEventForm::eventListPress(QMouseEvent* e) {
    if (e->button() != Qt::RightButton || e->modifiers() != Qt::NoModifier) return false;
    // No item under the pointer means the press fell on empty space, which asks for a new element.
    const bool belowLast = EventLblListBox->itemAt(e->position().toPoint()) == nullptr;
    const int selected = m_selection.elementRow;
    RunGuarded(this, [this, belowLast, selected] {
        // The Null entry holds no element to edit, so a press while it is selected adds one, just
        // as when nothing is selected.
        if (belowLast || selected < 0 || selected == NullRow(MA, m_selection.record))
            GetNewEventName();
        else
            EditEventLabel();
    });
    return true;
}

// ---- records

void TEventForm::GetNewRecordName() {
    SaveUndo();
    QString name;
    if (!prompt().inputBox(this, QStringLiteral("Record Label Entry"),
                           QStringLiteral("Enter New Record Label Name"), name))
        return;
    // The default elements are read from the file for each new record, so a set saved a moment ago
    // through SetDefaultEvents1Click is already used for the next one.
    OpenDefaultEvent(DefaultEventsPath(HomeDir));
    AddRecordWithElements(MA, name, DefaultEvent);
    LoadRecordLabels(); // the selection stays where it was
    FormResize();
    markChanged();
}

void TEventForm::EditRecordLabel() {
    SaveUndo();
    const int r = m_selection.record;
    // The selection may name no record; then there is nothing to rename and no question is asked.
    if (!MA.IsRecord(r)) return;
    QString name = MA.RecordLabel(r);
    if (!prompt().inputBox(this, QStringLiteral("Change Record Label Entry"),
                           QStringLiteral("Enter New Record Label Name"), name))
        return;
    MA.SetRecordLabel(r, name);
    LoadRecordLabels();
    markChanged();
}

void TEventForm::DeleteRecordLabel() {
    SaveUndo();
    const int r = m_selection.record;
    if (!MA.IsRecord(r)) return;
    // Tested before the confirmation, so nobody is asked to confirm a deletion that would then be
    // refused. It also guarantees that record 0 still exists afterwards.
    if (MA.RecordCount() == 1) {
        prompt().message(
            this,
            QStringLiteral(
                "The only record cannot be deleted: a task analysis needs at least one record."),
            MessageKind::Warning);
        return;
    }
    if (prompt().question(
            this, QStringLiteral("Deleting Record will cause all data for this record to be lost!"),
            QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    DeleteRecord(MA, r);
    // Reset before the lists are reloaded, because the old index may now lie past the end: with
    // two records, deleting record 1 leaves only record 0.
    m_selection.record = 0;
    LoadRecordLabels();
    LoadEventLabels(m_selection.record);
    FormResize();
    markChanged();
}

void TEventForm::OpenDefaultEvent(const QString& AFileName) {
    // Replaces the whole set held in DefaultEvent. Reading and saving both use the user's decimal
    // separator, so the two calls have to stay in step.
    DefaultEvent = ReadDefaultEvents(AFileName, UserDecimalSeparator());
}

void TEventForm::SaveDefaultEvent(const QString& AFileName) {
    SaveDefaultEvents(MA, m_selection.record, AFileName, UserDecimalSeparator());
}

void TEventForm::SetDefaultLabels1Click() {
    if (prompt().question(this, QStringLiteral("Saving new default records/events"),
                          QMessageBox::Yes | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    // Hands over the default path for the whole task analysis, whereas SetDefaultEvents1Click
    // stores just the elements of the selected record.
    SaveDefault(DefaultTaskPath(HomeDir));
}

void TEventForm::SetDefaultEvents1Click() {
    if (prompt().question(this, QStringLiteral("Saving new default events"),
                          QMessageBox::Yes | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    SaveDefaultEvent(DefaultEventsPath(HomeDir));
}

// ---- elements

void TEventForm::GetNewEventName() {
    SaveUndo();
    const int r = m_selection.record;
    if (!MA.IsRecord(r)) return;
    // The limit is checked before the dialog opens, so no element is typed in and then turned
    // away.
    if (MA.CountEventInfo(r) >= kMaxElements) {
        prompt().message(
            this,
            QStringLiteral("Record %1 already has %2 elements, as many as a record can hold.")
                .arg(MA.RecordLabel(r))
                .arg(kMaxElements),
            MessageKind::Warning);
        return;
    }
    TEventInfoForm dialog(this, UserDecimalSeparator());
    TEventInfoRec info;
    // The dialog starts from these placeholder texts. It has to be given the element before it
    // runs and is read back only after it was accepted.
    info.Name = QStringLiteral("EventLabel");
    info.Unitlabel = QStringLiteral("Unit");
    dialog.setEventInfo(info);
    if (prompt().execDialog(&dialog) != QDialog::Accepted) return;
    AddElement(MA, r, dialog.eventInfo());
    LoadEventLabels(r);
    markChanged();
}

void TEventForm::EditEventLabel() {
    SaveUndo();
    const int r = m_selection.record;
    const int k = m_selection.elementRow;
    // The Null entry is no element.
    if (!MA.IsRecord(r) || k < 0 || k >= MA.CountEventInfo(r)) return;
    TEventInfoForm dialog(this, UserDecimalSeparator());
    TEventInfoRec info;
    // The dialog works on a copy, so Cancel leaves the stored element as it was. Record and row
    // were fixed before the dialog opened, and the result goes back to that same place.
    MA.ReadEventInfo(r, k, info);
    dialog.setEventInfo(info);
    if (prompt().execDialog(&dialog) != QDialog::Accepted) return;
    MA.WriteEventInfo(r, k, dialog.eventInfo());
    LoadEventLabels(r);
    markChanged();
}

void TEventForm::DeleteEventLabel() {
    SaveUndo();
    const int r = m_selection.record;
    const int k = m_selection.elementRow;
    // The same bounds test as in EditEventLabel keeps the Null entry from being deleted. Unlike
    // the deletion of a record, this one asks for no confirmation.
    if (!MA.IsRecord(r) || k < 0 || k >= MA.CountEventInfo(r)) return;
    DeleteElement(MA, r, k);
    LoadEventLabels(r);
    markChanged();
}

// ---- dragging

void TEventForm::Interaction() {
    SaveUndo();
    // The rows have to be collected before the list returns to single selection. They are sorted
    // because they may come in the order of the clicks: pressing record 4 and then record 1 still
    // gives 1 and 4.
    QList<int> rows;
    for (const QModelIndex& i : ListLblListBox->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    ListLblListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    // An interaction takes exactly two records; with any other number the selection stays where it
    // was.
    if (rows.size() != 2) return;
    // The qualifier is needed: without it the name would find this member function instead of the
    // model's function. The result becomes the selected record, and reloading the lists is left to
    // the caller.
    m_selection.record = zuka::Interaction(MA, rows[0], rows[1]);
}

// Turns a drop into one of three changes. Below the last item, two gathered records form an
// interaction and a single one is duplicated; on an item, the pulled record moves to that place.
void TEventForm::ListLblListBoxDragDrop(int from, int target) {
    SaveUndo();
    if (!MA.IsRecord(from)) return;
    // Worked out before anything else touches the list, since both Interaction and `single` reset
    // the mode it depends on.
    const bool gathered = ListLblListBox->selectionMode() == QAbstractItemView::MultiSelection &&
                          ListLblListBox->selectionModel()->selectedRows().size() == 2;
    // Back to single selection whatever follows, also when the interaction is refused.
    const auto single = [this] {
        ListLblListBox->setSelectionMode(QAbstractItemView::SingleSelection);
        ListLblListBox->clearSelection();
        LoadRecordLabels();
    };
    try {
        if (target < 0 && gathered) {
            Interaction();
        } else if (target < 0) {
            m_selection.record = DuplicateRecord(MA, from);
        } else {
            MA.Move(from, target);
            // The selection follows the record: pulling record 3 onto record 1 leaves record 1
            // selected.
            m_selection.record = target;
        }
    } catch (...) {
        // The list is put right first, then the error travels on to the RunGuarded around this
        // call. The resize and the change mark below are skipped.
        single();
        throw;
    }
    single();
    LoadEventLabels(m_selection.record);
    FormResize();
    markChanged();
}

void TEventForm::EventLblListBoxDragDrop(int from, int target) {
    SaveUndo();
    const int r = m_selection.record;
    if (!MA.IsRecord(r)) return;
    const int count = MA.CountEventInfo(r);
    // Rows from `count` on are the Null entry, which cannot be moved. With four elements, rows 0
    // to 3 are elements and row 4 is Null.
    const bool fromNull = from >= count;
    if (target < 0) {
        // Below the last item means the last element's place: with four elements, row 1 goes to
        // row 3. A drop on the Null entry itself moves nothing.
        if (!fromNull) MoveElement(MA, r, from, count - 1);
    } else if (!fromNull && target < count) {
        MoveElement(MA, r, from, target);
    }
    LoadEventLabels(r);
    markChanged();
}

// ---- work sampling

void TEventForm::AddRandomEventRecord1Click() {
    const QString caption = QStringLiteral("Random Interval Record");
    // Cancel at any question adds nothing.
    const auto ask = [&](const QString& text, const QString& fallback) -> std::optional<int> {
        QString answer = fallback;
        if (!prompt().inputBox(this, caption, text, answer)) return std::nullopt;
        return StrToInt(answer);
    };
    const int r = m_selection.record;
    std::optional<int> start = FirstBKFrame(MA, r), end = LastBKFrame(MA, r);
    // The selected record's own first and last frames bound the intervals. If either is missing,
    // both are asked for, so the range never mixes a coded frame with a typed one.
    if (!start || !end) {
        start = ask(QStringLiteral("Enter Start Frame"), QStringLiteral("30"));
        if (!start) return;
        end = ask(QStringLiteral("Enter End Frame"), QStringLiteral("3000"));
        if (!end) return;
    }
    const std::optional<int> intervals =
        ask(QStringLiteral("Enter Number of Interval"), QStringLiteral("100"));
    if (!intervals) return;
    // Saved only once all the answers are in, so a cancelled question leaves the undo state alone.
    SaveUndo();
    RandomIntervalAssignment(*start, *end, *intervals);
}

void TEventForm::RandomIntervalAssignment(int StartTime, int EndTime, int NumInterval) {
    // The qualifier picks the model's function rather than this member.
    zuka::RandomIntervalAssignment(MA, StartTime, EndTime, NumInterval, ClockSeededRandom());
    LoadRecordLabels();
    FormResize();
    markChanged();
}

} // namespace zuka
