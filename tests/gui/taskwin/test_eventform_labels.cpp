// Setting up a study through the window with real clicks, drags and keys: records and elements
// added, edited, deleted and dragged, interaction records, the label dialog, default sets and
// work-sampling records; undo after each command that takes a snapshot.

#include "common/numtext.h"
#include "taskdoc/bkrecords.h"
#include "taskwin/eventform.h"
#include "taskwin/eventinfoform.h"
#include "taskwindowfixture.h"

#include "qtprint.h"
#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

using namespace zuka;
using namespace zuka::test;

namespace {

// "Hands" (Reach, Grasp, Move, Hold, Rest; breakpoints of each, an annotation on Hold), "Mid"
// (one element, no breakpoints) and "Eyes" (b0..b3).
const QByteArray kDoc =
    "Motion Analysis File 3\r\n3\r\nHands|N\r\nMid|N\r\nEyes|N\r\n"
    "5\r\nReach\t255\t82\t0.000\tkg\r\nGrasp\t65280\t71\t0.000\tkg\r\n"
    "Move\t16711680\t77\t0.000\tkg\r\nHold\t65535\t72\t0.000\tkg\r\nRest\t16776960\t0\t0."
    "000\tkg\r\n"
    "7\r\n00000000  0\r\n00000010  1\r\n00000020  2\r\n00000030  3 grip\r\n"
    "00000040  4\r\n00000050  2\r\n00000060 99\r\n"
    "1\r\nLook\t255\t0\t0.000\tUnit\r\n0\r\n"
    "4\r\nb0\t255\t0\t0.000\tUnit\r\nb1\t65280\t0\t0.000\tUnit\r\nb2\t16711680\t0\t0.000\tUnit\r\n"
    "b3\t65535\t0\t0.000\tUnit\r\n"
    "4\r\n00000000  0\r\n00000005  1\r\n00000015  2\r\n00000030  3\r\n";

struct Study : TaskWindow {
    explicit Study(const QByteArray& doc = kDoc) : TaskWindow(doc) {}
    QPoint rowAt(QListWidget* list, int row) const {
        return list->visualItemRect(list->item(row)).center();
    }
    QPoint belowLast(QListWidget* list) const {
        const QRect last = list->visualItemRect(list->item(list->count() - 1));
        return {last.center().x(), last.bottom() + 12};
    }
    void selectRecord(int row) {
        QTest::mouseClick(recordList(form)->viewport(), Qt::LeftButton, {},
                          rowAt(recordList(form), row));
        form->UpdateForm();
    }
    void selectElement(int row) {
        QTest::mouseClick(elementList(form)->viewport(), Qt::LeftButton, {},
                          rowAt(elementList(form), row));
        form->UpdateForm();
    }
    // Pulls an item with the left button (and modifiers) from one place of the list to another.
    void drag(QListWidget* list, QPoint from, QPoint to, Qt::KeyboardModifiers m = {}) {
        QWidget* v = list->viewport();
        QTest::mousePress(v, Qt::LeftButton, m, from);
        QTest::mouseMove(v, from + QPoint(0, 4));
        QTest::mouseMove(v, to);
        QTest::mouseRelease(v, Qt::LeftButton, m, to);
        form->UpdateForm();
        consistent();
    }
    QStringList items(QListWidget* list) const {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    QStringList elements(int record) const {
        QStringList out;
        for (int k = 0; k < form->document().CountEventInfo(record); ++k)
            out << form->document().EventName(record, k);
        return out;
    }
    void undo() { key(Qt::Key_Insert, Qt::ControlModifier); }
};

QAction* menuItem(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    ADD_FAILURE() << "no menu item " << text.toStdString();
    return nullptr;
}

QString sepText(const char* number) {
    return QString::fromLatin1(number).replace(u'.', UserDecimalSeparator());
}

} // namespace

TEST(Labels, InteractionOfTwoRecordsGatheredWithCtrl) {
    Study s;
    QListWidget* records = recordList(s.form);
    // Ctrl + left on the first record, then Ctrl + left on the third, pulled below the last.
    QTest::mouseClick(records->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      s.rowAt(records, 0));
    s.drag(records, s.rowAt(records, 2), s.belowLast(records), Qt::ControlModifier);
    ASSERT_EQ(s.form->document().RecordCount(), 4);
    EXPECT_EQ(s.items(records).last(), u"Hands x Eyes");
    EXPECT_EQ(s.form->document().ParentMark(3), u"N");
    EXPECT_EQ(records->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(records->selectedItems().size(), 1);
    EXPECT_EQ(records->currentRow(), 3);
    EXPECT_EQ(s.form->document().CountEventInfo(3), 20);
    EXPECT_EQ(s.elements(3).mid(0, 5),
              (QStringList{"Reach x b0", "Reach x b1", "Reach x b2", "Reach x b3", "Grasp x b0"}));
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(s.form->document().EventColor(3, k), ColorList(k)) << k;
    // Hands 0 Reach, 10 Grasp, 20 Move, 30 Hold, 40 Rest, 50 Move, 60 Null; Eyes 0, 5, 15, 30 and
    // nothing after 30: the combination ends where Eyes ends.
    EXPECT_EQ(s.bks(3), (QStringList{"00000000  0", "00000005  1", "00000010  5", "00000015  6",
                                     "00000020 10", "00000030 99"}));
    EXPECT_TRUE(s.form->isModified());
    // The list and the timeline show the new record: its bar is drawn in the fourth band.
    s.at(10);
    EXPECT_EQ(
        timelinePicture(s.form).pixelColor(s.form->xOf(10) + 3, 3 * TEventForm::kBandPitch + 10),
        QColor(240, 0, 240)); // Grasp x b1, palette entry 5
}

TEST(Labels, InteractionExampleAndItsRefusals) {
    // The worked example: A 0/10/20, B 0/5/15/30.
    const QByteArray doc =
        "Motion Analysis File 3\r\n3\r\nA|N\r\nB|N\r\nNone|N\r\n"
        "3\r\na0\t255\t0\t0.000\tUnit\r\na1\t255\t0\t0.000\tUnit\r\na2\t255\t0\t0.000\tUnit\r\n"
        "3\r\n00000000  0\r\n00000010  1\r\n00000020  2\r\n"
        "4\r\nb0\t255\t0\t0.000\tUnit\r\nb1\t255\t0\t0.000\tUnit\r\nb2\t255\t0\t0.000\tUnit\r\n"
        "b3\t255\t0\t0.000\tUnit\r\n4\r\n00000000  0\r\n00000005  1\r\n00000015  2\r\n00000030  "
        "3\r\n"
        "1\r\nx\t255\t0\t0.000\tUnit\r\n1\r\n00000000 99\r\n";
    Study s(doc);
    QListWidget* records = recordList(s.form);
    QTest::mouseClick(records->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      s.rowAt(records, 1));
    s.drag(records, s.rowAt(records, 0), s.belowLast(records), Qt::ControlModifier);
    ASSERT_EQ(s.form->document().RecordCount(), 4);
    EXPECT_EQ(s.form->document().RecordLabel(3), u"A x B");
    EXPECT_EQ(s.bks(3), (QStringList{"00000000  0", "00000005  1", "00000010  5", "00000015  6",
                                     "00000020 99"}));
    EXPECT_EQ(s.form->document().EventName(3, 6), u"a1 x b2");

    // A record whose breakpoints are all Null: refused with a message, nothing added, single
    // selection again.
    QTest::mouseClick(records->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      s.rowAt(records, 0));
    s.drag(records, s.rowAt(records, 2), s.belowLast(records), Qt::ControlModifier);
    EXPECT_EQ(s.form->document().RecordCount(), 4);
    ASSERT_FALSE(s.prompts.messages.isEmpty());
    EXPECT_TRUE(s.prompts.messages.last().contains(u"None"))
        << s.prompts.messages.last().toStdString();
    EXPECT_EQ(records->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST(Labels, RecordsDraggedToCopyAndToMove) {
    Study s;
    QListWidget* records = recordList(s.form);
    s.selectRecord(0);
    s.key(Qt::Key_S, Qt::ControlModifier); // saved
    ASSERT_FALSE(s.form->isModified());
    // Below the last record: a copy named " New" with elements, breakpoints and annotations.
    s.drag(records, s.rowAt(records, 0), s.belowLast(records));
    ASSERT_EQ(s.form->document().RecordCount(), 4);
    EXPECT_EQ(s.form->document().RecordLabel(3), u"Hands New");
    EXPECT_EQ(s.bks(3), s.bks(0));
    EXPECT_TRUE(s.bks(3).contains(u"00000030  3 grip"));
    EXPECT_EQ(s.elements(3), s.elements(0));
    EXPECT_EQ(records->currentRow(), 3);
    EXPECT_TRUE(s.form->isModified());
    // Onto another record: moved there with everything it has.
    s.drag(records, s.rowAt(records, 2), s.rowAt(records, 0));
    EXPECT_EQ(s.form->document().RecordLabels(),
              (QStringList{"Eyes", "Hands", "Mid", "Hands New"}));
    EXPECT_EQ(s.elements(0).first(), u"b0");
    EXPECT_EQ(records->currentRow(), 0);
    // A pull that ends outside the list drops nothing.
    const QStringList before = s.form->document().RecordLabels();
    s.drag(records, s.rowAt(records, 1), QPoint(-30, 5));
    EXPECT_EQ(s.form->document().RecordLabels(), before);
    // A click without a pull only selects.
    s.selectRecord(2);
    EXPECT_EQ(s.form->document().RecordLabels(), before);
    EXPECT_EQ(records->currentRow(), 2);
}

TEST(Labels, DeletingAnElementRenumbersAndUndoes) {
    Study s;
    s.selectRecord(0);
    s.selectElement(2); // Move, at 20 and 50
    s.key(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(s.items(elementList(s.form)),
              (QStringList{"Reach", "Grasp", "Hold", "Rest", "Null"}));
    EXPECT_EQ(s.bks(0), (QStringList{"00000000  0", "00000010  1", "00000030  2 grip",
                                     "00000040  3 ", "00000060 99"}));
    EXPECT_TRUE(s.form->isModified());
    s.undo();
    EXPECT_EQ(s.elements(0), (QStringList{"Reach", "Grasp", "Move", "Hold", "Rest"}));
    EXPECT_EQ(s.bks(0).size(), 7);
    // With Null selected there is nothing to delete or edit.
    s.selectElement(5);
    s.key(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(s.form->document().CountEventInfo(0), 5);
    menuItem(child<QMenu>(s.form, "eventMenu"), QStringLiteral("Edit Event ..."))->trigger();
    EXPECT_TRUE(s.prompts.messages.isEmpty());
}

TEST(Labels, ElementsDraggedKeepTheirColoursOnTheBars) {
    Study s;
    s.selectRecord(0);
    s.at(30);
    const QImage before = timelinePicture(s.form);
    QListWidget* events = elementList(s.form);
    // Reach below the list: the last element; every bar keeps its colour.
    s.drag(events, s.rowAt(events, 0), s.belowLast(events));
    EXPECT_EQ(s.elements(0), (QStringList{"Grasp", "Move", "Hold", "Rest", "Reach"}));
    EXPECT_EQ(s.bks(0),
              (QStringList{"00000000  4 ", "00000010  0 ", "00000020  1 ", "00000030  2 grip",
                           "00000040  3 ", "00000050  1 ", "00000060 99"}));
    s.at(30);
    EXPECT_EQ(timelinePicture(s.form), before);
    // Onto another element: it takes that place.
    s.drag(events, s.rowAt(events, 4), s.rowAt(events, 1));
    EXPECT_EQ(s.elements(0), (QStringList{"Grasp", "Reach", "Move", "Hold", "Rest"}));
    s.at(30);
    EXPECT_EQ(timelinePicture(s.form), before);
    // Onto Null, or Null itself pulled: nothing moves, and a saved document stays as saved.
    s.key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(s.form->isModified());
    const QStringList lines = s.bks(0);
    s.drag(events, s.rowAt(events, 0), s.rowAt(events, 5));
    s.drag(events, s.rowAt(events, 5), s.rowAt(events, 0));
    EXPECT_EQ(s.elements(0), (QStringList{"Grasp", "Reach", "Move", "Hold", "Rest"}));
    EXPECT_EQ(s.bks(0), lines);
    EXPECT_FALSE(s.form->isModified());
}

TEST(Labels, LabelDialogEditsAnElement) {
    Study s;
    s.selectRecord(0);
    s.selectElement(1);                    // Grasp
    s.key(Qt::Key_S, Qt::ControlModifier); // saved
    ASSERT_FALSE(s.form->isModified());
    // The colour dialog answers with #5 blue-ish; the label dialog gets an empty name, "N5" and a
    // magnitude first mistyped, then right.
    s.prompts.dialogs.push_back([&s](QDialog* d) {
        auto* f = qobject_cast<TEventInfoForm*>(d);
        EXPECT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), u"Event Label");
        EXPECT_EQ(child<QLineEdit>(f, "name")->text(), u"Grasp");
        EXPECT_EQ(child<QComboBox>(f, "hotKey")->currentText(), u"G");
        EXPECT_EQ(child<QComboBox>(f, "hotKey")->count(), 47);
        EXPECT_EQ(child<QLineEdit>(f, "magnitude")->text(), sepText("0.00000"));
        EXPECT_EQ(child<QLineEdit>(f, "unitLabel")->text(), u"kg");
        child<QLineEdit>(f, "name")->clear();
        child<QComboBox>(f, "hotKey")
            ->setCurrentIndex(child<QComboBox>(f, "hotKey")->findText(QStringLiteral("N5")));
        s.prompts.dialogs.push_back([](QDialog* c) {
            static_cast<QColorDialog*>(c)->setCurrentColor(QColor(10, 20, 200));
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(child<QFrame>(f, "colour"), Qt::LeftButton);
        child<QLineEdit>(f, "magnitude")->setText(QStringLiteral("2x5"));
        child<QLineEdit>(f, "unitLabel")->clear();
        QTest::mouseClick(child<QPushButton>(f, "ok"), Qt::LeftButton);
        EXPECT_TRUE(f->isVisible()); // the mistyped number keeps the dialog open
        EXPECT_EQ(s.prompts.messages.size(), 1);
        child<QLineEdit>(f, "magnitude")->setText(sepText("2.5"));
        QTest::mouseClick(child<QPushButton>(f, "ok"), Qt::LeftButton);
        return f->result();
    });
    // A right click on an element edits the selected one.
    QTest::mouseClick(elementList(s.form)->viewport(), Qt::RightButton, {},
                      s.rowAt(elementList(s.form), 1));
    s.form->UpdateForm();
    TEventInfoRec e;
    s.form->document().ReadEventInfo(0, 1, e);
    EXPECT_EQ(e.Name, u"Grasp");
    EXPECT_EQ(e.Key, 101);
    EXPECT_EQ(e.Color, (200 << 16) | (20 << 8) | 10);
    EXPECT_EQ(e.Magnitude, 2.5);
    EXPECT_EQ(e.Unitlabel, u"kg");
    EXPECT_TRUE(s.form->isModified());
    EXPECT_EQ(TEventForm::HotKeyLabel(e.Key), u"#5");
    // The swatch shows the new colour.
    const QImage list = elementList(s.form)->viewport()->grab().toImage();
    const QRect item = elementList(s.form)->visualItemRect(elementList(s.form)->item(1));
    EXPECT_EQ(list.pixelColor(item.left() + 2, item.top() + 15), QColor(10, 20, 200));
    // Magnitudes as the dialog writes them.
    const QChar sep = u'.';
    EXPECT_EQ(TEventInfoForm::MagnitudeText(2.34567, sep), u"2.35000");
    EXPECT_EQ(TEventInfoForm::MagnitudeText(0.000123456, sep), u"0.00012");
    EXPECT_EQ(TEventInfoForm::MagnitudeText(1234.5, sep), u"1.23E3");
    EXPECT_EQ(TEventInfoForm::MagnitudeText(-1.5, u','), u"-1,50000");
}

TEST(Labels, NewElementsByMenuAndRightClick) {
    {
        Study s;
        s.selectRecord(1); // Mid: Look, then Null
        // Cancel adds nothing; the snapshot is still taken.
        s.key(Qt::Key_E, Qt::ControlModifier);
        EXPECT_EQ(s.form->document().CountEventInfo(1), 1);
        s.prompts.dialogs.push_back([](QDialog* d) {
            auto* f = static_cast<TEventInfoForm*>(d);
            EXPECT_EQ(child<QLineEdit>(f, "name")->text(), u"EventLabel");
            EXPECT_EQ(child<QComboBox>(f, "hotKey")->currentText(), u"NONE");
            EXPECT_EQ(child<QLineEdit>(f, "unitLabel")->text(), u"Unit");
            child<QLineEdit>(f, "name")->setText(QStringLiteral("Blink"));
            child<QComboBox>(f, "hotKey")
                ->setCurrentIndex(child<QComboBox>(f, "hotKey")->findText(QStringLiteral("B")));
            QTest::mouseClick(child<QPushButton>(f, "ok"), Qt::LeftButton);
            return f->result();
        });
        s.key(Qt::Key_E, Qt::ControlModifier);
        EXPECT_EQ(s.items(elementList(s.form)), (QStringList{"Look", "Blink", "Null"}));
        EXPECT_EQ(s.form->document().EventKey(1, 1), 'B');
        s.undo();
        EXPECT_EQ(s.form->document().CountEventInfo(1), 1);
        // A right click below the last item adds one too.
        s.prompts.dialogs.push_back([](QDialog* d) {
            QTest::mouseClick(child<QPushButton>(d, "ok"), Qt::LeftButton);
            return d->result();
        });
        QTest::mouseClick(elementList(s.form)->viewport(), Qt::RightButton, {},
                          s.belowLast(elementList(s.form)));
        EXPECT_EQ(s.elements(1), (QStringList{"Look", "EventLabel"}));
    }
    // A record full with 99 elements refuses another with a message, before the dialog.
    QByteArray full = "Motion Analysis File 3\r\n1\r\nFull|N\r\n99\r\n";
    for (int k = 0; k < kMaxElements; ++k)
        full += "e" + QByteArray::number(k) + "\t255\t0\t0.000\tUnit\r\n";
    Study f(full + "0\r\n");
    ASSERT_EQ(f.form->document().CountEventInfo(0), 99)
        << f.prompts.messages.join(u'\n').toStdString();
    f.key(Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(f.form->document().CountEventInfo(0), 99);
    ASSERT_EQ(f.prompts.messages.size(), 1);
    EXPECT_TRUE(f.prompts.messages[0].contains(u"99"));
}

TEST(Labels, RecordsAddedRenamedDeletedWithUndo) {
    Study s;
    s.selectRecord(1);
    // New record: its elements come from the default events beside the program.
    s.prompts.inputs = {"Feet"};
    s.key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(s.form->document().RecordCount(), 4);
    EXPECT_EQ(s.form->document().RecordLabel(3), u"Feet");
    EXPECT_EQ(s.form->document().ParentMark(3), u"N");
    EXPECT_EQ(recordList(s.form)->currentRow(), 1); // the selection stays
    const std::vector<TEventInfoRec> builtIn = ReadDefaultEvents(DefaultEventsPath(HomeDir), u'.');
    EXPECT_EQ(s.form->document().CountEventInfo(3), static_cast<int>(builtIn.size()));
    s.undo();
    EXPECT_EQ(s.form->document().RecordCount(), 3);

    // "Set As Default Events" from Hands: the next new record starts with its five elements.
    s.selectRecord(0);
    s.prompts.answers = {QMessageBox::Yes};
    menuItem(child<QMenu>(s.form, "recordMenu"), QStringLiteral("Set As Default Events"))
        ->trigger();
    EXPECT_EQ(s.prompts.questions.last(), u"Saving new default events");
    s.prompts.inputs = {"Right Hand"};
    // A right click below the last record asks for a new one too.
    QTest::mouseClick(recordList(s.form)->viewport(), Qt::RightButton, {},
                      s.belowLast(recordList(s.form)));
    ASSERT_EQ(s.form->document().RecordCount(), 4);
    EXPECT_EQ(s.elements(3), s.elements(0));
    EXPECT_TRUE(s.bks(3).isEmpty());

    // Rename by double click; Cancel keeps the name.
    s.prompts.inputs = {"Both Hands"};
    // As the mouse sends it: a click, then the second press as a double click.
    const QPoint first = s.rowAt(recordList(s.form), 0);
    QTest::mouseClick(recordList(s.form)->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(recordList(s.form)->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseRelease(recordList(s.form)->viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(s.form->document().RecordLabel(0), u"Both Hands");
    menuItem(child<QMenu>(s.form, "recordMenu"), QStringLiteral("Edit Record..."))->trigger();
    EXPECT_EQ(s.form->document().RecordLabel(0), u"Both Hands");
    EXPECT_EQ(s.prompts.inputPrompts.last(), u"Enter New Record Label Name");
    // The cancelled edit changed nothing and costs no undo press: undo takes back the rename, and
    // redo brings it again.
    s.undo();
    EXPECT_EQ(s.form->document().RecordLabel(0), u"Hands");
    s.key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(s.form->document().RecordLabel(0), u"Both Hands");

    // Delete asks first; Cancel keeps the record, OK deletes it and selects the first.
    s.selectRecord(2);
    menuItem(child<QMenu>(s.form, "recordMenu"), QStringLiteral("Delete Record"))->trigger();
    EXPECT_EQ(s.prompts.questions.last(),
              u"Deleting Record will cause all data for this record to be lost!");
    EXPECT_EQ(s.form->document().RecordCount(), 4);
    s.prompts.answers = {QMessageBox::Ok};
    menuItem(child<QMenu>(s.form, "recordMenu"), QStringLiteral("Delete Record"))->trigger();
    EXPECT_EQ(s.form->document().RecordLabels(), (QStringList{"Both Hands", "Mid", "Right Hand"}));
    EXPECT_EQ(recordList(s.form)->currentRow(), 0);
    s.undo();
    EXPECT_EQ(s.form->document().RecordLabels(),
              (QStringList{"Both Hands", "Mid", "Eyes", "Right Hand"}));
}

TEST(Labels, TheOnlyRecordStays) {
    Study one("Motion Analysis File 3\r\n1\r\nOnly|N\r\n0\r\n0\r\n");
    one.prompts.answers = {QMessageBox::Ok};
    menuItem(child<QMenu>(one.form, "recordMenu"), QStringLiteral("Delete Record"))->trigger();
    EXPECT_EQ(one.form->document().RecordCount(), 1);
    ASSERT_EQ(one.prompts.messages.size(), 1);
    EXPECT_TRUE(one.prompts.questions.isEmpty());
}

TEST(Labels, SetAsDefaultTaskAnalysisWritesTheTemplate) {
    Study s;
    QAction* item =
        menuItem(child<QMenu>(s.form, "fileMenu"), QStringLiteral("&Set As Default Task Analysis"));
    item->trigger(); // Cancel: nothing written
    EXPECT_EQ(s.prompts.questions.last(), u"Saving new default records/events");
    const QString file = DefaultTaskPath(HomeDir);
    QFile::remove(file);
    item->trigger();
    EXPECT_FALSE(QFile::exists(file));
    s.prompts.answers = {QMessageBox::Yes};
    item->trigger();
    TBKEvent back;
    back.OpenDefault(file);
    EXPECT_EQ(back.RecordLabels(), (QStringList{"Hands", "Mid", "Eyes"}));
    EXPECT_EQ(back.CountEventInfo(0), 5);
    EXPECT_TRUE(back.BKEvent(0)->isEmpty());
}

TEST(Labels, RandomIntervalRecordWithTheDefaults) {
    Study s;
    QAction* item = menuItem(child<QMenu>(s.form, "recordMenu"),
                             QStringLiteral("Add \"Random Event\" Record..."));
    // On a record without breakpoints, the three questions and their defaults 30, 3000, 100;
    // Cancel at any of them adds nothing.
    s.selectRecord(1);
    for (int answered = 0; answered < 3; ++answered) {
        s.prompts.inputPrompts.clear();
        for (int i = 0; i < answered; ++i)
            s.prompts.inputs.push_back(QStringList{"30", "3000", "100"}[i]);
        item->trigger();
        EXPECT_EQ(s.prompts.inputPrompts.size(), answered + 1);
        EXPECT_EQ(s.form->document().RecordCount(), 3) << "cancelled at question " << answered + 1;
        EXPECT_FALSE(s.form->isModified());
    }
    s.prompts.inputPrompts.clear();
    s.prompts.inputs = {"30", "3000", "100"};
    item->trigger();
    EXPECT_EQ(s.prompts.inputPrompts,
              (QStringList{"Enter Start Frame", "Enter End Frame", "Enter Number of Interval"}));
    ASSERT_EQ(s.form->document().RecordCount(), 4);
    EXPECT_EQ(s.form->document().RecordLabel(3), u"Random Interval");
    EXPECT_EQ(s.elements(3), QStringList{"Interval 100"});
    EXPECT_EQ(s.form->document().EventColor(3, 0), 240);
    const QStringList first = s.bks(3);
    EXPECT_GE(first.size(), 103);
    EXPECT_LE(first.size(), 104);
    EXPECT_EQ(first[0], u"00000030  0");
    std::set<int> intervals;
    for (const QString& l : first.mid(1))
        intervals.insert((l.left(8).toInt() - 30) / 29);
    EXPECT_GE(intervals.size(), 102u);
    EXPECT_TRUE(s.form->isModified());
    // A second run differs.
    s.prompts.inputs = {"30", "3000", "100"};
    item->trigger();
    EXPECT_NE(s.bks(4), first);
    s.undo();
    EXPECT_EQ(s.form->document().RecordCount(), 4);
}

TEST(Labels, RandomIntervalRecordOverACodedRecordAndBadInput) {
    {
        // On a record with breakpoints, its first and last frames: 120 to 9120 in 10 intervals.
        Study coded("Motion Analysis File 3\r\n1\r\nR|N\r\n1\r\ne\t255\t0\t0.000\tUnit\r\n"
                    "3\r\n00000120  0\r\n00000500  0\r\n00009120 99\r\n");
        coded.prompts.inputs = {"10"};
        menuItem(child<QMenu>(coded.form, "recordMenu"),
                 QStringLiteral("Add \"Random Event\" Record..."))
            ->trigger();
        EXPECT_EQ(coded.prompts.inputPrompts, QStringList{"Enter Number of Interval"});
        const QStringList lines = coded.bks(1);
        EXPECT_GE(lines.size(), 11);
        EXPECT_LE(lines.size(), 12);
        EXPECT_EQ(lines[0], u"00000120  0");
    }

    // Bad input: refused with a message, no record.
    struct Case {
        QList<QString> answers;
    };
    for (const Case& c :
         {Case{{"30", "3000", "0"}}, Case{{"3000", "30", "10"}}, Case{{"0", "50", "100"}},
          Case{{"30", "3000", "-4"}}, Case{{"30", "3000", "ten"}}}) {
        Study bad;
        bad.selectRecord(1);
        bad.prompts.inputs.assign(c.answers.begin(), c.answers.end());
        menuItem(child<QMenu>(bad.form, "recordMenu"),
                 QStringLiteral("Add \"Random Event\" Record..."))
            ->trigger();
        EXPECT_EQ(bad.form->document().RecordCount(), 3) << c.answers.join(' ').toStdString();
        EXPECT_EQ(bad.prompts.messages.size(), 1) << c.answers.join(' ').toStdString();
    }
}
