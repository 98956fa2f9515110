// The data window's typed selection and its exports follow the data's frames: an empty entry, one
// that is no whole number and an end before the start are refused with the reason and change
// nothing; a frame outside the data is moved to its nearest frame with a message naming both; an
// export of a selection that reaches past the data says which frames it writes, and one that would
// write nothing is refused before its save dialog. The report and exposure dialogs refuse a range
// that runs backwards the same way.

#include "biomechwindowfixture.h"
#include "frame/prompts.h"
#include "reports/exposureform.h"
#include "reports/reportsettingform.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// Frames 100 to 4099 at two samples a frame.
bdftest::BdfFile framesFrom100() {
    return constantFile(8000, 25, 2, 100);
}

TEST(SelectionRange, TypedFramesFollowTheDataFrames) {
    DataWindow w(framesFrom100(), 600);
    TBioMechForm& f = *w.form;
    QLabel* startLabel = child<QLabel>(&f, "SelectStartLbl");
    QLabel* endLabel = child<QLabel>(&f, "SelectEndLbl");
    w.tick(1000);
    child<QAction>(&f, "Summary1")->trigger();
    // The user types the selection 1000 to 1200.
    const auto select1000To1200 = [&] {
        w.fx.prompts.inputs = {"1000", "1200"};
        QTest::mouseDClick(startLabel, Qt::LeftButton);
        QTest::mouseDClick(endLabel, Qt::LeftButton);
    };
    select1000To1200();
    ASSERT_EQ(f.selectionStart(), 1000);
    ASSERT_EQ(f.selectionEnd(), 1200);
    ASSERT_EQ(endLabel->text(), "1200");
    ASSERT_TRUE(w.fx.prompts.messages.isEmpty());

    // A start typed clears both labels first; a refused end leaves its label as it was.
    struct Case {
        bool end; // typed into the end (else the start)
        QString typed;
        int start, finish; // the selection afterwards
        QString label;     // the label typed into afterwards
        QString message;   // what the window says ("" none)
        MessageKind kind;
    };
    const QString notInteger = ConvertError::notInteger(u"12x").message();
    const Case cases[] = {
        {false, "", 1000, 1200, "", "No start frame was entered; the selection is as it was.",
         MessageKind::Error},
        {true, "  ", 1000, 1200, "1200", "No end frame was entered; the selection is as it was.",
         MessageKind::Error},
        {false, "12x", 1000, 1200, "", notInteger, MessageKind::Error},
        {true, "99999999999999999999", 1000, 1200, "1200",
         ConvertError::notInteger(u"99999999999999999999").message(), MessageKind::Error},
        {true, "900", 1000, 1200, "1200",
         "The end frame 900 comes before the start frame 1000: a selection must not run "
         "backwards. The selection is as it was.",
         MessageKind::Error},
        {false, "-5", 100, 1200, "100",
         "Frame -5 lies outside the data's frames (100 to 4099); the selection starts at frame "
         "100.",
         MessageKind::Warning},
        {true, "5000", 1000, 4099, "4099",
         "Frame 5000 lies outside the data's frames (100 to 4099); the selection ends at frame "
         "4099.",
         MessageKind::Warning},
        {true, "1000", 1000, 1000, "1000", "", MessageKind::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        select1000To1200();
        ASSERT_EQ(f.selectionStart(), 1000);
        ASSERT_EQ(f.selectionEnd(), 1200);
        w.fx.prompts.messages.clear();
        w.fx.prompts.messageKinds.clear();
        w.fx.prompts.inputs = {c.typed};
        QTest::mouseDClick(c.end ? endLabel : startLabel, Qt::LeftButton);
        EXPECT_EQ(f.selectionStart(), c.start);
        EXPECT_EQ(f.selectionEnd(), c.finish);
        EXPECT_EQ((c.end ? endLabel : startLabel)->text(), c.label);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(w.fx.prompts.messages.isEmpty())
                << w.fx.prompts.messages.join('\n').toStdString();
        } else {
            ASSERT_EQ(w.fx.prompts.messages.size(), 1);
            EXPECT_EQ(w.fx.prompts.messages[0], c.message);
            EXPECT_EQ(w.fx.prompts.messageKinds[0], c.kind);
        }
    }
}

TEST(SelectionRange, AnExportOfASelectionPastTheDataSaysWhatItWrites) {
    DataWindow w(constantFile(8000, 25), 600); // frames 0 to 3999
    TBioMechForm& f = *w.form;
    w.tick(3990);
    // Dragged from inside the data to past its end: the screen shows frames the data lacks.
    QTest::mousePress(w.image(), Qt::LeftButton, Qt::ShiftModifier, w.at(100));
    w.move(w.at(500), Qt::LeftButton, Qt::ShiftModifier);
    QTest::mouseRelease(w.image(), Qt::LeftButton, Qt::ShiftModifier, w.at(590));
    ASSERT_TRUE(f.hasSelection());
    // The selection's ends as its labels show them.
    const int start = child<QLabel>(&f, "SelectStartLbl")->text().toInt();
    const int end = child<QLabel>(&f, "SelectEndLbl")->text().toInt();
    ASSERT_GT(start, 0);
    ASSERT_LT(start, 3999);
    ASSERT_GT(end, 3999);
    const QString out = w.fx.dir.filePath("cut");
    w.fx.prompts.fileNames = {out};
    child<QAction>(&f, "CreateNonSegment1")->trigger();
    ASSERT_EQ(w.fx.prompts.messages.size(), 1);
    EXPECT_TRUE(w.fx.prompts.messages[0].contains(
        QStringLiteral("The range %1 to %2 reaches outside the data's frames (0 to 3999); "
                       "exporting frames %1 to 3999.")
            .arg(start)
            .arg(end)))
        << w.fx.prompts.messages[0].toStdString();
    EXPECT_EQ(w.fx.prompts.messageKinds[0], MessageKind::Warning);
    const QList<QByteArray> lines = readAll(out + ".BTF").split('\n');
    ASSERT_GT(lines.size(), 7);
    EXPECT_EQ(lines[5], QStringLiteral("Range %1 to 3999\r").arg(start).toLatin1());
    EXPECT_TRUE(
        lines[6].startsWith(QStringLiteral("%1.000\t").arg(start, 8, 10, QChar(u'0')).toLatin1()))
        << lines[6].toStdString();
    EXPECT_TRUE(lines[lines.size() - 2].startsWith("00003999."))
        << lines[lines.size() - 2].toStdString();
}

TEST(SelectionRange, AnExportOfATypedSelectionWritesExactlyItsFrames) {
    // The selection typed into its labels, negative frames included, is exported frame for frame:
    // the header names it and the lines run from its start's first sample to its end's last.
    struct Case {
        int startTC;
        QString start, end;
        QByteArray header, firstFrame, lastLine;
        int lines;
    };
    const Case cases[] = {
        {0, "3999", "3999", "Range 3999 to 3999", "00003999.000", "00003999.001", 2},
        {-37, "-10", "20", "Range -10 to 20", "-00000010.000", "00000020.001", 31 * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header.toStdString());
        DataWindow w(constantFile(8000, 25, 2, c.startTC), 600);
        TBioMechForm& f = *w.form;
        w.tick(c.start.toInt());
        w.fx.prompts.inputs = {c.start, c.end};
        QTest::mouseDClick(child<QLabel>(&f, "SelectStartLbl"), Qt::LeftButton);
        QTest::mouseDClick(child<QLabel>(&f, "SelectEndLbl"), Qt::LeftButton);
        ASSERT_TRUE(f.hasSelection());
        const QString out = w.fx.dir.filePath("sel");
        w.fx.prompts.fileNames = {out};
        child<QAction>(&f, "CreateNonSegment1")->trigger();
        EXPECT_TRUE(w.fx.prompts.messages.isEmpty())
            << w.fx.prompts.messages.join('\n').toStdString();
        const QList<QByteArray> lines = readAll(out + ".BTF").split('\n');
        ASSERT_EQ(lines.size(), 6 + c.lines + 1);
        EXPECT_EQ(lines[4], "Selected Range\r");
        EXPECT_EQ(lines[5], c.header + "\r");
        EXPECT_TRUE(lines[6].startsWith(c.firstFrame + "\t")) << lines[6].toStdString();
        EXPECT_TRUE(lines[6 + c.lines - 1].startsWith(c.lastLine + "\t"))
            << lines[6 + c.lines - 1].toStdString();
    }
}

TEST(SelectionRange, AnExportOfASelectionWhollyPastTheDataIsRefusedBeforeItsSaveDialog) {
    DataWindow w(constantFile(8000, 25), 600); // frames 0 to 3999
    TBioMechForm& f = *w.form;
    w.tick(3990);
    QTest::mousePress(w.image(), Qt::LeftButton, Qt::ShiftModifier, w.at(570));
    w.move(w.at(580), Qt::LeftButton, Qt::ShiftModifier);
    QTest::mouseRelease(w.image(), Qt::LeftButton, Qt::ShiftModifier, w.at(590));
    ASSERT_TRUE(f.hasSelection());
    const int start = child<QLabel>(&f, "SelectStartLbl")->text().toInt();
    const int end = child<QLabel>(&f, "SelectEndLbl")->text().toInt();
    ASSERT_GT(start, 3999);
    w.fx.prompts.fileNames = {w.fx.dir.filePath("none")};
    for (QAction* export_ :
         {child<QAction>(&f, "CreateNonSegment1"), child<QAction>(&f, "NonSegBatch")}) {
        w.fx.prompts.messages.clear();
        export_->trigger();
        ASSERT_EQ(w.fx.prompts.messages.size(), 1);
        EXPECT_EQ(w.fx.prompts.messages[0],
                  QStringLiteral("The range %1 to %2 lies outside the data's frames (0 to 3999); "
                                 "there is nothing to export.")
                      .arg(start)
                      .arg(end));
    }
    EXPECT_TRUE(w.fx.prompts.saveOffered.isEmpty());
    EXPECT_EQ(w.fx.prompts.fileNames.size(), 1u); // never asked for
    EXPECT_FALSE(QFile::exists(w.fx.dir.filePath("none.BTF")));
    EXPECT_FALSE(f.isExporting());
}

// Types `frames` into a spin box as a user does: focus, select all, type, Tab.
void typeInto(QSpinBox* box, int frames) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::number(frames));
    QTest::keyClick(box, Qt::Key_Tab);
}

TEST(SelectionRange, ReportAndExposureDialogsRefuseARangeThatRunsBackwards) {
    TReportSettingForm report;
    report.setUnits({"seconds"}, 0);
    TBKEvent doc;
    doc.Add("Left");
    TExposureForm exposure(doc, 0, TimeBase(30.0));
    // Both dialogs name their range controls alike.
    struct Dialog {
        QDialog* dialog;
        QRadioButton* selected;
        QSpinBox *start, *end;
        QLabel* problem;
        QPushButton* ok;
        explicit Dialog(QDialog* d)
            : dialog(d), selected(child<QRadioButton>(d, "SelectedRangeRB")),
              start(child<QSpinBox>(d, "StartTCSpinEdit")),
              end(child<QSpinBox>(d, "EndTCSpinEdit")), problem(child<QLabel>(d, "RangeProblem")),
              ok(child<QPushButton>(d, "OKBtn")) {}
    };
    const Dialog dialogs[] = {Dialog(&report), Dialog(&exposure)};
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.dialog->metaObject()->className());
        d.dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d.dialog));
        QTest::mouseClick(d.selected, Qt::LeftButton, {}, QPoint(6, d.selected->height() / 2));
        ASSERT_TRUE(d.selected->isChecked()) << d.selected->geometry().width();
        typeInto(d.start, 300);
        typeInto(d.end, 150);
        QTest::mouseClick(d.ok, Qt::LeftButton);
        EXPECT_TRUE(d.dialog->isVisible());
        EXPECT_EQ(d.dialog->result(), QDialog::Rejected);
        EXPECT_TRUE(d.problem->isVisible());
        EXPECT_EQ(d.problem->text(),
                  "The range 300 to 150 runs backwards: its start must not come after its end.");
        typeInto(d.end, 300); // one frame is a range
        QTest::mouseClick(d.ok, Qt::LeftButton);
        EXPECT_FALSE(d.dialog->isVisible());
        EXPECT_EQ(d.dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(d.problem->isVisible());
    }
}

} // namespace
