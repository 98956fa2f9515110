// The report windows as a user drives them: the settings dialog clicked through, the table read
// back from the window, saved, printed to a PDF file.

#include "app/statusline.h"
#include "common/errors.h"
#include "common/textfile.h"
#include "core/taskdoc/docfixtures.h"
#include "gui/frame/framefixture.h"
#include "qtprint.h"
#include "reports/magnitudereportform.h"
#include "reports/reportform.h"
#include "reports/reportsettingform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// The shared two-cycle record, with an annotation and a plain file name.
void annotatedCycleDoc(TBKEvent& doc) {
    // The record gets its annotation on breakpoint 2, counted from 0. That breakpoint is at frame
    // 75, which is why the Duration test below finds "slow" in the row for 75-90.
    cycleDoc(doc);
    doc.PutBKMessage(0, 2, "slow");
    // The path serves as text: the report heading shows its last part, lift.mdf3, and Save As
    // offers a name in /data built from it.
    doc.MAFFileName = "/data/lift.mdf3";
}

// Returns the dialog's own result, because each handler's return value stands for the answer of
// the dialog it was given. The signature matches a handler's, so the function can also be queued
// as it is.
int clickOk(QDialog* d) {
    QTest::mouseClick(child<QPushButton>(d, "OKBtn"), Qt::LeftButton);
    return d->result();
}

// Ctrl+A selects the old value before typing. Without it the new characters would join the old
// ones, and "8" typed into a box holding 12 could become another number.
void replaceText(QWidget* w, const QString& text) {
    QTest::mouseDClick(w, Qt::LeftButton);
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, text);
}

// Check boxes and radio buttons take clicks on their box and caption only, at the left.
void clickBox(QAbstractButton* b) {
    // Without a position QTest clicks the middle of the widget, which in a wide box can lie to the
    // right of the caption and change nothing.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

// Takes the column first, while QTableWidget::item takes the row first. A cell that was never
// filled has no item and reads as an empty string. Row labels are in the vertical header, so
// column 0 is the first data column.
QString gridText(const QTableWidget* g, int col, int row) {
    const QTableWidgetItem* item = g->item(row, col);
    return item ? item->text() : QString();
}

} // namespace

TEST(ReportForm, CancellingTheSettingsLeavesNoWindow) {
    // Not passed to Run, yet its queue answers the dialogs that Run opens, so it must exist before
    // the call.
    FakePrompts prompts;
    QMdiArea area;
    TBKEvent doc;
    annotatedCycleDoc(doc);
    // Starts false, so the test also fails if the dialog never opens and the handler never runs.
    bool sawInitialState = false;
    prompts.dialogs.push_back([&](QDialog* d) {
        auto* s = static_cast<TReportSettingForm*>(d);
        // Two controls start disabled because they depend on another one: annotations need the
        // detail box ticked, and the start field needs the selected range.
        sawInitialState = child<QCheckBox>(s, "LabelCheckBox")->isChecked() &&
                          child<QSpinBox>(s, "LabelWidthSpinEdit")->value() == 12 &&
                          !child<QCheckBox>(s, "DetailCheckBox")->isChecked() &&
                          !child<QCheckBox>(s, "AnnotateCHeckBox")->isEnabled() &&
                          child<QRadioButton>(s, "FullRB")->isChecked() &&
                          !child<QSpinBox>(s, "StartTCSpinEdit")->isEnabled() &&
                          child<QComboBox>(s, "ErrorPercentCB")->currentText() == u"5%" &&
                          child<QComboBox>(s, "UnitComboBox")->currentText() == u"seconds" &&
                          s->windowTitle() == u"Report Settings";
        QTest::mouseClick(child<QPushButton>(s, "CancelBtn"), Qt::LeftButton);
        return d->result();
    });
    EXPECT_EQ(TReportForm::Run(&area, ReportKind::TimeStudy, 0, doc), nullptr);
    EXPECT_TRUE(sawInitialState);
    // A window closed with deleteLater goes only when its deferred delete event is handled. No
    // event loop runs here, so the events are sent by hand before the windows are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

TEST(ReportForm, TimeStudyThroughTheDialogThenSavedAndPrinted) {
    FakePrompts prompts;
    QMdiArea area;
    area.resize(900, 700);
    area.show();
    TBKEvent doc;
    annotatedCycleDoc(doc);
    prompts.dialogs.push_back([](QDialog* d) {
        auto* s = static_cast<TReportSettingForm*>(d);
        EXPECT_FALSE(child<QCheckBox>(s, "AnnotateCHeckBox")->isEnabled());
        // Detail has to be ticked first: the annotation box is disabled until then, and a disabled
        // box ignores clicks.
        clickBox(child<QCheckBox>(s, "DetailCheckBox"));
        EXPECT_TRUE(child<QCheckBox>(s, "AnnotateCHeckBox")->isEnabled());
        clickBox(child<QCheckBox>(s, "AnnotateCHeckBox"));
        replaceText(child<QSpinBox>(s, "LabelWidthSpinEdit"), "8");
        return clickOk(d);
    });
    TReportForm* form = TReportForm::Run(&area, ReportKind::TimeStudy, 0, doc);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(form->frameWindow()->windowTitle(), u"Time Study Report");
    EXPECT_TRUE(child<QPlainTextEdit>(form, "Memo1")
                    ->toPlainText()
                    .startsWith("Time Study Report\nFile Name : lift.mdf3\n"));
    const QTableWidget* g = child<QTableWidget>(form, "ReportGrid");
    // Reach, Move, Hold and Annotations. The cycle labels are the vertical header and do not count
    // as a column.
    EXPECT_EQ(g->columnCount(), 4);
    EXPECT_EQ(g->rowCount(), 12);
    EXPECT_EQ(g->horizontalHeaderItem(0)->text(), u"Reach");
    EXPECT_EQ(g->horizontalHeaderItem(3)->text(), u"Annotations");
    // Labels are padded on the right to the chosen width of 8: one digit and seven spaces. Values
    // are padded on the left, so 1.500 follows three spaces.
    EXPECT_EQ(g->verticalHeaderItem(0)->text(), u"1       ");
    EXPECT_EQ(gridText(g, 1, 0), u"   1.500");
    // The tab is part of the cell's text. It shows up again in the saved file and in the printed
    // line.
    EXPECT_EQ(gridText(g, 3, 0), u"\tslow");
    // 8 characters at 7 pixels each.
    EXPECT_EQ(g->columnWidth(0), 56);

    QTemporaryDir dir;
    // The chosen name has no extension, yet the file is read back as study.txt: the ending of the
    // first type offered is added.
    prompts.fileNames.push_back(dir.filePath("study"));
    child<QAction>(form, "SaveAs1")->trigger();
    // Offered beside the document, named after it and the report.
    EXPECT_EQ(prompts.saveOffered.last(), u"/data/lift time study.txt");
    EXPECT_EQ(prompts.saveTypes.last(), u"Text (*.txt);;CSV (*.csv);;Excel workbook (*.xlsx)");
    const QByteArray saved = ReadFileBytes(dir.filePath("study.txt"));
    const QList<QByteArray> lines = saved.split('\n');
    EXPECT_EQ(lines.size(), 14); // 13 rows and the end
    // Every cell is followed by a tab, the last one too. Lines end in CR LF, and splitting at LF
    // leaves the CR in place.
    EXPECT_EQ(lines[0], "Cycle   \tReach\tMove\tHold\tAnnotations\t\r");
    EXPECT_EQ(lines[1].count('\t'), 6); // five cells and the annotation's own tab
    // A row without an annotation has just the five tabs that end its cells.
    EXPECT_EQ(lines[4].count('\t'), 5);

    // The user narrows the Hold column below one character: it prints as an empty field.
    child<QTableWidget>(form, "ReportGrid")->setColumnWidth(2, 6);
    // PrintLines works from the column widths the grid has now, at 7 pixels a character: 56 pixels
    // give 8 characters, and 6 pixels give none. The width has to be changed before this call.
    const QStringList printed = form->PrintLines();
    EXPECT_EQ(printed[0], u"Time Study Report");
    const int headerLines = 8;
    // Column 0 prints 10 characters wide (70 pixels), the others 8 (56 pixels); Hold is gone.
    EXPECT_EQ(printed[headerLines], u"  Cycle      Reach    MoveAnnotati");
    // The annotation is padded as if its tab were one character: three spaces, the tab and "slow"
    // make 8.
    EXPECT_EQ(printed[headerLines + 1], u"  1          1.000   1.500   \tslow");

    // Set before Print1 is triggered, so that the pages go to this file.
    prompts.pdfPath = dir.filePath("study.pdf");
    child<QAction>(form, "Print1")->trigger();
    QProcess pdftotext;
    // The layout option keeps a table row on one line, which the search for the N(5%Err) row
    // relies on; "-" sends the text to standard output. If the program is not installed,
    // waitForFinished returns false and the test stops there.
    pdftotext.start("pdftotext", {"-layout", prompts.pdfPath, "-"});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Time Study Report")) << text.toStdString();
    const auto row = text.split(u'\n').filter(QStringLiteral("N(5%Err)"));
    ASSERT_EQ(row.size(), 1) << text.toStdString();
    // Two values remain, for Reach and Move: Hold is still too narrow to print, and this row has
    // no annotation.
    EXPECT_EQ(row[0].split(u' ', Qt::SkipEmptyParts), (QStringList{"N(5%Err)", "0", "592"}));

    // A second report starts from the dialog's first values again.
    prompts.dialogs.push_back([](QDialog* d) {
        auto* s = static_cast<TReportSettingForm*>(d);
        EXPECT_EQ(child<QSpinBox>(s, "LabelWidthSpinEdit")->value(), 12);
        EXPECT_FALSE(child<QCheckBox>(s, "DetailCheckBox")->isChecked());
        return clickOk(d);
    });
    EXPECT_NE(TReportForm::Run(&area, ReportKind::Frequency, 0, doc), nullptr);
    EXPECT_EQ(area.subWindowList().size(), 2);
    child<QAction>(form, "Close1")->trigger();
    // The closed window is deleted here, so `form` must not be used after this line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(area.subWindowList().size(), 1);
}

TEST(ReportForm, ListingReportsAskForRangeAndUnitOnly) {
    FakePrompts prompts;
    QMdiArea area;
    TBKEvent doc;
    annotatedCycleDoc(doc);
    prompts.dialogs.push_back([](QDialog* d) {
        auto* s = static_cast<TReportSettingForm*>(d);
        EXPECT_FALSE(child<QCheckBox>(s, "LabelCheckBox")->isVisible());
        EXPECT_FALSE(child<QCheckBox>(s, "DetailCheckBox")->isVisible());
        EXPECT_FALSE(child<QComboBox>(s, "ErrorPercentCB")->isVisible());
        // isVisible is true only when the dialog itself is on screen, so this check gives the
        // three false ones above their meaning.
        EXPECT_TRUE(child<QComboBox>(s, "UnitComboBox")->isVisible());
        clickBox(child<QRadioButton>(s, "SelectedRangeRB"));
        EXPECT_TRUE(child<QSpinBox>(s, "StartTCSpinEdit")->isEnabled());
        replaceText(child<QSpinBox>(s, "StartTCSpinEdit"), "30");
        replaceText(child<QSpinBox>(s, "EndTCSpinEdit"), "120");
        // Entry 3 counts in frames: the row from 30 to 75 reads 45.000.
        child<QComboBox>(s, "UnitComboBox")->setCurrentIndex(3);
        return clickOk(d);
    });
    TReportForm* form = TReportForm::Run(&area, ReportKind::Duration, 0, doc);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->frameWindow()->windowTitle(), u"Duration Report");
    // The chosen range cuts the list at both ends, so it starts at 30 and its last row stops at
    // 120.
    ASSERT_EQ(child<QTableWidget>(form, "ReportGrid")->rowCount(), 3); // 30-75, 75-90, 90-120
    EXPECT_EQ(gridText(child<QTableWidget>(form, "ReportGrid"), 2, 0).trimmed(), u"45.000");
    EXPECT_EQ(gridText(child<QTableWidget>(form, "ReportGrid"), 3, 1).trimmed(), u"slow");
    EXPECT_EQ(gridText(child<QTableWidget>(form, "ReportGrid"), 4, 2).trimmed(), u"lift");
}

TEST(ReportForm, HeadingsShowWholeAndTheWindowShowsTheTable) {
    FakePrompts prompts;
    QMdiArea area;
    area.resize(1200, 900);
    area.show();
    TBKEvent doc;
    annotatedCycleDoc(doc);
    const ReportKind kinds[] = {ReportKind::TimeStudy, ReportKind::RawTime, ReportKind::Duration};
    for (const ReportKind kind : kinds) {
        // One handler is used up by each dialog, so each pass queues its own.
        prompts.dialogs.push_back(clickOk);
        TReportForm* form = TReportForm::Run(&area, kind, 0, doc);
        ASSERT_NE(form, nullptr);
        // Lets the pending layout run first; until then the header widths and scroll bar ranges
        // may be out of date.
        QApplication::processEvents();
        const QTableWidget* g = child<QTableWidget>(form, "ReportGrid");
        const QString name = form->frameWindow()->windowTitle();
        const QFontMetrics fm(g->horizontalHeader()->font());
        for (int c = 0; c < g->columnCount(); ++c) {
            const QString heading = g->horizontalHeaderItem(c)->text().trimmed();
            EXPECT_GT(g->columnWidth(c), fm.horizontalAdvance(heading))
                << name.toStdString() << ": " << heading.toStdString();
        }
        for (int r = 0; r < g->rowCount(); ++r) {
            const QString label = g->verticalHeaderItem(r)->text().trimmed();
            EXPECT_GT(g->verticalHeader()->width(), fm.horizontalAdvance(label))
                << name.toStdString() << ": " << label.toStdString();
        }
        // The whole table in sight, no scrolling.
        EXPECT_EQ(g->horizontalScrollBar()->maximum(), 0) << name.toStdString();
        EXPECT_EQ(g->verticalScrollBar()->maximum(), 0) << name.toStdString();
        EXPECT_TRUE(area.viewport()->rect().contains(form->frameWindow()->geometry()));
        // Printed, the columns keep the report's widths: 10 characters for the first, 12 (the
        // label width) for the others.
        const QStringList printed = form->PrintLines();
        // The lines of the memo are printed first, so their number is the index of the table's
        // heading line.
        const QString headings =
            printed[child<QPlainTextEdit>(form, "Memo1")->toPlainText().split(u'\n').size()];
        // With three columns, for example, 10 + 12 * 3 = 46 characters.
        EXPECT_EQ(headings.size(), 10 + 12 * g->columnCount()) << headings.toStdString();
    }
}

TEST(ReportSettingForm, RangeAndAnnotationEnabling) {
    TReportSettingForm s;
    s.show();
    clickBox(child<QRadioButton>(&s, "SelectedRangeRB"));
    EXPECT_TRUE(child<QSpinBox>(&s, "StartTCSpinEdit")->isEnabled());
    EXPECT_TRUE(child<QSpinBox>(&s, "EndTCSpinEdit")->isEnabled());
    clickBox(child<QRadioButton>(&s, "FullRB"));
    EXPECT_TRUE(child<QRadioButton>(&s, "FullRB")->isChecked());
    EXPECT_FALSE(child<QSpinBox>(&s, "StartTCSpinEdit")->isEnabled());
    clickBox(child<QCheckBox>(&s, "DetailCheckBox"));
    clickBox(child<QCheckBox>(&s, "AnnotateCHeckBox"));
    // Unticking the detail box disables the annotation box but does not clear it.
    clickBox(child<QCheckBox>(&s, "DetailCheckBox"));
    EXPECT_FALSE(child<QCheckBox>(&s, "AnnotateCHeckBox")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(&s, "AnnotateCHeckBox")
                    ->isChecked()); // the tick stays, and the reports read it
    EXPECT_TRUE(s.settings().annotations);
    // A typed percentage that is none of the four selects nothing: error fraction 0.
    replaceText(child<QComboBox>(&s, "ErrorPercentCB")->lineEdit(), "7%");
    // Enter was not pressed, so the typed text itself is matched against the list. -1 means no
    // entry matched, and errorFraction has to accept it.
    EXPECT_EQ(s.settings().errorIndex, -1);
    EXPECT_EQ(s.settings().errorFraction(), 0.0);
    replaceText(child<QComboBox>(&s, "ErrorPercentCB")->lineEdit(), "20%");
    EXPECT_EQ(s.settings().errorIndex, 3);
}

namespace {
// The two-cycle record, and a second record `second` with one element of magnitude 1.5 N from
// frame 0 to 2.
void magnitudeDoc(TBKEvent& doc, const QString& second) {
    annotatedCycleDoc(doc);
    addRecord(doc, second);
    doc.AddEventInfo(1, element("Grip", 0, 0, 1.5, "N"));
    doc.AddBK(1, 0, 0);
    // Ends the element. Frame 2 itself is not part of it, so the magnitude file holds two values,
    // for frames 0 and 1.
    doc.AddBK(1, 2, 99);
}
} // namespace

TEST(MagnitudeReportForm, TickedRecordsGoBesideTheDocumentAndTheStatusLineSaysWhere) {
    FakePrompts prompts;
    TBKEvent doc;
    magnitudeDoc(doc, "Right/Hand");
    QTemporaryDir dir, elsewhere;
    doc.MAFFileName = dir.filePath("lift.mdf3");
    const QString before = QDir::currentPath();
    // With the current folder different from the document's, a file written to a relative path
    // would turn up in `elsewhere`, which is checked to be empty.
    QDir::setCurrent(elsewhere.path()); // the last folder a dialog was in
    QString status;
    // The callback holds a reference to the local `status`, so the status line has to be detached
    // before the test ends.
    AttachStatusLine({[](const QString&) {}, [&](const QString& s) { status = s; }, [](int) {}});
    prompts.dialogs.push_back([](QDialog* d) {
        auto* m = static_cast<TMagnitudeReportForm*>(d);
        EXPECT_EQ(m->windowTitle(), u"Magnitude Report");
        EXPECT_EQ(child<QListWidget>(m, "RecordCheckList")->count(), 2);
        QListWidgetItem* right = child<QListWidget>(m, "RecordCheckList")->item(1);
        const QRect r = child<QListWidget>(m, "RecordCheckList")->visualItemRect(right);
        // The check box sits at the item's left edge.
        QTest::mouseClick(child<QListWidget>(m, "RecordCheckList")->viewport(), Qt::LeftButton, {},
                          QPoint(r.left() + 10, r.center().y()));
        // Where a style draws the check box elsewhere, the click may miss it; the tick is then set
        // directly, as the rest of the test needs it.
        if (right->checkState() != Qt::Checked) right->setCheckState(Qt::Checked);
        QTest::keyClicks(child<QLineEdit>(m, "OutFilePrefixEdit"), "trial");
        QTest::mouseClick(child<QPushButton>(m, "OkBtn"), Qt::LeftButton);
        return d->result();
    });
    MagnitudeReport(nullptr, doc);
    // Restored before the temporary folders are deleted, since the process would otherwise be left
    // in a folder that is gone.
    QDir::setCurrent(before);
    DetachStatusLine();
    // The name is the prefix, a dash and the record's name, with the slash turned into a space
    // because a file name cannot hold one. Inside the file the record keeps its slash. The first
    // record was not ticked and has no file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"trial-Right Hand.bsf"});
    EXPECT_TRUE(QDir(elsewhere.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(status, "1 magnitude files written to " + QDir::toNativeSeparators(dir.path()));
    EXPECT_EQ(ReadFileBytes(dir.filePath("trial-Right Hand.bsf")),
              QByteArray("Zukascope Text Analysis File "
                         "(ZKT)\r\nRight/Hand\r\n\r\n\r\n\r\n\r\n2\r\n0\t1.500\r\n1\t1.500\r\n"));
    // Cancel writes nothing.
    MagnitudeReport(nullptr, doc);
    // No handler is queued for this second dialog, which counts as Cancel; the one file is from
    // the first call.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

// A magnitude file whose name is the document's own is refused before any file is written, naming
// both; the document stays as it was.
TEST(MagnitudeReportForm, NeverWritesOverTheDocument) {
    FakePrompts prompts;
    TBKEvent doc;
    magnitudeDoc(doc, "Right");
    QTemporaryDir dir;
    doc.MAFFileName = dir.filePath("trial-Right.bsf");
    // Puts a real file on the disk under the name that prefix "trial" and record "Right" will
    // produce, so its bytes can be compared afterwards.
    doc.Save(doc.MAFFileName);
    const QByteArray saved = ReadFileBytes(doc.MAFFileName);
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    prompts.dialogs.push_back([](QDialog* d) {
        auto* m = static_cast<TMagnitudeReportForm*>(d);
        // Both records are ticked, so one of the two names is free of any clash. The folder
        // listing at the end shows that its file was not written either.
        for (int i = 0; i < 2; ++i)
            child<QListWidget>(m, "RecordCheckList")->item(i)->setCheckState(Qt::Checked);
        QTest::keyClicks(child<QLineEdit>(m, "OutFilePrefixEdit"), "trial");
        QTest::mouseClick(child<QPushButton>(m, "OkBtn"), Qt::LeftButton);
        return d->result();
    });
    QString message;
    // Caught here so that the current folder is restored before anything is checked. If nothing is
    // thrown, `message` stays empty and the check on it fails.
    try {
        MagnitudeReport(nullptr, doc);
    } catch (const Error& e) {
        message = e.message();
    }
    QDir::setCurrent(before);
    EXPECT_TRUE(message.contains(doc.MAFFileName) && message.contains("trial-Right.bsf"))
        << message.toStdString();
    EXPECT_EQ(ReadFileBytes(doc.MAFFileName), saved);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"trial-Right.bsf"});
}
