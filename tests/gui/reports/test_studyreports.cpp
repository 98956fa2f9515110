// The study results as a user reaches them: the task-analysis window's Reports menu, the second
// coding and the exposure dialog answered, the table read back from the report window and saved.

#include "common/textfile.h"
#include "core/taskdoc/docfixtures.h"
#include "gui/frame/framefixture.h"
#include "qtprint.h"
#include "reports/exposureform.h"
#include "reports/reportform.h"
#include "taskwin/eventform.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// Drives the study reports through the task-analysis window's own menu and checks what appears on
// screen and on disk. Each test builds a Study, which saves two codings in the fixture's directory
// and opens the first in the frame. Answers for the file, input and report dialogs are queued in
// fx.prompts before a menu item is triggered, because the item uses them up while it runs. The
// resulting forms are then collected from the MDI area, their grids are flattened to text rows,
// and saved files are read back as bytes. Menu items are found by exact text, ampersand and dots
// included, and a missing one gives null.
QAction* reportsItem(const QString& text) {
    for (QAction* a : child<QMenu>(EventForm, "reportsMenu")->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// Returns the report forms among the MDI children; the qobject_cast skips the document's own
// window and any other kind.
std::vector<TReportForm*> reportWindows(const FrameFixture& fx) {
    // A closed window may still be waiting for its deferred delete, and would be counted as open
    // if these events were not delivered first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<TReportForm*> out;
    for (QMdiSubWindow* s : fx.frame->mdiArea()->subWindowList())
        if (auto* r = qobject_cast<TReportForm*>(s->widget())) out.push_back(r);
    return out;
}

// The grid as rows of cells, the heading row and the first column included.
QStringList gridRows(const TReportForm* f) {
    // The first column of a report is shown as the grid's vertical header, so its text is put in
    // front of each row while the heading row has no entry for it.
    const QTableWidget* g = child<QTableWidget>(f, "ReportGrid");
    QStringList rows;
    QStringList head;
    for (int c = 0; c < g->columnCount(); ++c)
        head << g->horizontalHeaderItem(c)->text();
    rows << head.join(u'|');
    for (int r = 0; r < g->rowCount(); ++r) {
        QStringList cells{g->verticalHeaderItem(r)->text()};
        for (int c = 0; c < g->columnCount(); ++c)
            cells << (g->item(r, c) ? g->item(r, c)->text() : QString());
        // Rows can be shorter than the heading: "HAL|0.667|83.333|5.946" fills three of five
        // columns. Trailing empty cells are dropped so such a row compares without extra bars; the
        // size check keeps the row label even when nothing follows it.
        while (cells.size() > 1 && cells.last().isEmpty())
            cells.removeLast();
        rows << cells.join(u'|');
    }
    return rows;
}

// Two codings of the same work on disk, the second moved by shift frames and, with extraRecord,
// one record longer. Only the first is opened; a test hands the path of the second to the file
// dialog. Both are saved before OpenFile, and fx comes first because both paths lie in its
// directory.
struct Study {
    FrameFixture fx;
    QString a, b;
    Study(int shift, bool extraRecord = false) {
        TBKEvent doc, other;
        cycleDoc(doc);
        cycleDoc(other);
        other.ShiftFrame(shift);
        if (extraRecord) other.Add(QStringLiteral("Right"));
        a = fx.dir.filePath("a.mdf3");
        b = fx.dir.filePath("b.mdf3");
        doc.Save(a);
        other.Save(b);
        fx.frame->OpenFile(a);
    }
};

} // namespace

TEST(StudyReports, AgreementFromTheReportsMenu) {
    Study s(2);
    ASSERT_NE(EventForm, nullptr);
    s.fx.prompts.fileNames.push_back(s.b);
    // The tolerance of 5 frames is wider than the shift of 2, so every record finds its partner.
    s.fx.prompts.inputs.push_back(QStringLiteral("5"));
    QAction* item = reportsItem(QStringLiteral("&Agreement..."));
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(s.fx.prompts.inputPrompts, QStringList{"Tolerance in frames:"});
    const auto reports = reportWindows(s.fx);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]->frameWindow()->windowTitle(), u"Agreement");
    EXPECT_TRUE(child<QPlainTextEdit>(reports[0], "Memo1")->toPlainText().contains("B : b.mdf3"))
        << "";
    // All 7 records match, each 2 frames late, so the mean offset is 2.000, its deviation 0.000,
    // and both limits fall on the mean. The 180 frames of the document moved by 2 leave 178 in
    // common. The section from index 10 copies agreement_percent and kappa out of the actual row,
    // so the comparison pins the ten cells before them.
    EXPECT_EQ(gridRows(reports[0]),
              QStringList({"matched|only_a|only_b|mean_offset|sd_offset|mean_abs_offset|loa_low|"
                           "loa_high|frames|agreement_percent|kappa",
                           "0|7|0|0|2.000|0.000|2.000|2.000|2.000|178|" +
                               gridRows(reports[0]).value(1).section(u'|', 10)}));
    // The table behind the grid keeps the first column's heading, which gridRows leaves out.
    EXPECT_EQ(reports[0]->table().cell(0, 0), u"record");

    // Saved as text.
    s.fx.prompts.fileNames.push_back(s.fx.dir.filePath("agreement"));
    // The name was given without an extension and no filter was queued; the text format supplies
    // ".txt".
    child<QAction>(reports[0], "SaveAs1")->trigger();
    const QByteArray saved = ReadFileBytes(s.fx.dir.filePath("agreement.txt"));
    EXPECT_TRUE(saved.startsWith("record\tmatched\tonly_a\t")) << saved.constData();
    EXPECT_TRUE(saved.contains("\r\n0\t7\t0\t0\t2.000\t")) << saved.constData();
}

TEST(StudyReports, AgreementWithAMismatchedCodingShowsWhyAndLeavesNoWindow) {
    // No shift, so the extra record is the only difference between the two codings.
    Study s(0, true);
    s.fx.prompts.fileNames.push_back(s.b);
    s.fx.prompts.inputs.push_back(QStringLiteral("5"));
    reportsItem(QStringLiteral("&Agreement..."))->trigger();
    ASSERT_EQ(s.fx.prompts.messages.size(), 1);
    EXPECT_TRUE(s.fx.prompts.messages[0].contains("different numbers of records"))
        << s.fx.prompts.messages[0].toStdString();
    EXPECT_TRUE(reportWindows(s.fx).empty());
    // Cancelling the file dialog leaves nothing either.
    reportsItem(QStringLiteral("&Agreement..."))->trigger();
    // The one queued file name went to the first run, so this time the dialog has no answer and
    // counts as cancelled.
    EXPECT_TRUE(reportWindows(s.fx).empty());
}

TEST(StudyReports, ExposureFromTheReportsMenu) {
    Study s(0);
    // Runs while the dialog is open and returns its result to the code that opened it. The cast
    // relies on the exposure dialog being the next one shown.
    s.fx.prompts.dialogs.push_back([](QDialog* d) {
        auto* e = static_cast<TExposureForm*>(d);
        auto* exertions = child<QListWidget>(e, "ExertionLB");
        EXPECT_EQ(exertions->count(), 3);
        for (int row : {0, 1}) { // Reach and Move, ticked from the keyboard
            exertions->setFocus();
            // Space toggles the check box of the current row, so the row has to be made current
            // before the key is sent.
            exertions->setCurrentRow(row);
            QTest::keyClick(exertions, Qt::Key_Space);
        }
        auto* selected = child<QRadioButton>(e, "SelectedRangeRB");
        // The click goes near the left edge, on the button's indicator, since the middle of a wide
        // radio button can lie outside the area that reacts.
        QTest::mouseClick(selected, Qt::LeftButton, {}, QPoint(8, selected->height() / 2));
        auto* end = child<QSpinBox>(e, "EndTCSpinEdit");
        EXPECT_TRUE(end->isEnabled());
        end->setFocus();
        // Selects the old number so that the typed 100 replaces it instead of being added to its
        // digits.
        QTest::keyClick(end, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(end, "100");
        QTest::mouseClick(child<QPushButton>(e, "OKBtn"), Qt::LeftButton);
        return d->result();
    });
    reportsItem(QStringLiteral("&Exposure..."))->trigger();
    EXPECT_TRUE(s.fx.prompts.messages.isEmpty()) << s.fx.prompts.messages.join(u'\n').toStdString();
    const auto reports = reportWindows(s.fx);
    ASSERT_EQ(reports.size(), 1u);
    // Only the first cycle counts: Reach 30, Move 45 and Hold 15 frames make 90, or 3 seconds at
    // 30 a second, while the next Reach would run past frame 100. One occurrence in 3 seconds is
    // 20 a minute, and 30 of 90 frames is 33.333 percent. The HAL row takes the ticked elements
    // alone: 2 exertions in 3 seconds give 0.667, and 33.333 plus 50.000 give 83.333.
    EXPECT_EQ(gridRows(reports[0]),
              QStringList({"count|per_minute|duty_percent|mean_seconds|max_seconds",
                           "Reach|1|20.000|33.333|1.000|1.000", "Move|1|20.000|50.000|1.500|1.500",
                           "Hold|1|20.000|16.667|0.500|0.500", "HAL|0.667|83.333|5.946"}));
    EXPECT_TRUE(child<QPlainTextEdit>(reports[0], "Memo1")
                    ->toPlainText()
                    .contains("Exertions : Reach, Move"));

    // Saved for a spreadsheet: the HAL row keeps its four cells, numbers as numbers.
    s.fx.prompts.fileNames.push_back(s.fx.dir.filePath("exposure"));
    s.fx.prompts.filterChoices.push_back(1);
    child<QAction>(reports[0], "SaveAs1")->trigger();
    const QByteArray csv = ReadFileBytes(s.fx.dir.filePath("exposure.csv"));
    // The file starts with the UTF-8 byte order mark. The literal is split after it because a hex
    // escape takes in as many hex digits as follow, and the "e" of "element" would become part of
    // it.
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF"
                               "element,count,per_minute,duty_percent,mean_seconds,"
                               "max_seconds\r\nReach,1,20.000,33.333,1.000,1.000\r\n"))
        << csv.constData();
    EXPECT_TRUE(csv.contains("\r\nHAL,0.667,83.333,5.946")) << csv.constData();
    s.fx.prompts.fileNames.push_back(s.fx.dir.filePath("exposure.xlsx"));
    child<QAction>(reports[0], "SaveAs1")->trigger();
    // An XLSX file is a ZIP archive, which begins with the letters PK.
    EXPECT_TRUE(ReadFileBytes(s.fx.dir.filePath("exposure.xlsx")).startsWith("PK"));
}

TEST(StudyReports, ExposureWithoutExertionsTicked) {
    Study s(0);
    s.fx.prompts.dialogs.push_back([](QDialog* d) {
        QTest::mouseClick(child<QPushButton>(d, "OKBtn"), Qt::LeftButton);
        return d->result();
    });
    reportsItem(QStringLiteral("&Exposure..."))->trigger();
    ASSERT_EQ(s.fx.prompts.messages.size(), 1);
    EXPECT_TRUE(s.fx.prompts.messages[0].contains("exertions"));
    EXPECT_TRUE(reportWindows(s.fx).empty());
}

// Save As of a report never lands on a file the report was read from: the open document, the
// second coding of an agreement, and the document after its window has closed. The message names
// both files and the file stays as it was.
TEST(StudyReports, SaveAsNeverWritesOverWhatTheReportRead) {
    Study s(2);
    ASSERT_NE(EventForm, nullptr);
    // Taken before any report runs, as the reference for every later comparison.
    const QByteArray aBytes = ReadFileBytes(s.a), bBytes = ReadFileBytes(s.b);
    const QString linkToA = s.fx.dir.filePath("link.mdf3");
    ASSERT_TRUE(QFile::link(s.a, linkToA));
    // Tries one Save As and expects a single message naming both target and input, with both
    // codings unchanged. Messages are cleared first so that earlier ones are not counted. A failed
    // ASSERT leaves only this lambda, so the cases after it still run.
    const auto refused = [&](TReportForm* report, const QString& target, const QString& input,
                             int filter) {
        s.fx.prompts.messages.clear();
        s.fx.prompts.fileNames.push_back(target);
        s.fx.prompts.filterChoices.push_back(filter);
        child<QAction>(report, "SaveAs1")->trigger();
        ASSERT_EQ(s.fx.prompts.messages.size(), 1);
        const QString& m = s.fx.prompts.messages[0];
        EXPECT_TRUE(m.contains(target) && m.contains(input)) << m.toStdString();
        EXPECT_EQ(ReadFileBytes(s.a), aBytes);
        EXPECT_EQ(ReadFileBytes(s.b), bBytes);
    };

    s.fx.prompts.dialogs.push_back([](QDialog* d) {
        QTest::mouseClick(child<QPushButton>(d, "OKBtn"), Qt::LeftButton);
        return d->result();
    });
    reportsItem(QStringLiteral("&Time Study..."))->trigger();
    s.fx.prompts.fileNames.push_back(s.b);
    s.fx.prompts.inputs.push_back(QStringLiteral("5"));
    reportsItem(QStringLiteral("&Agreement..."))->trigger();
    const auto reports = reportWindows(s.fx);
    ASSERT_EQ(reports.size(), 2u);
    // The two forms are told apart by caption, so the test does not depend on the order in which
    // the MDI area lists them.
    TReportForm* study = reports[0]->table().caption == u"Agreement" ? reports[1] : reports[0];
    TReportForm* agreement = study == reports[0] ? reports[1] : reports[0];

    {
        SCOPED_TRACE("time study over the open document, as text");
        refused(study, s.a, s.a, 0);
    }
    {
        SCOPED_TRACE("time study as CSV through a link to the document");
        // The target's path differs from the document's, so comparing names alone would not catch
        // it; the message has to give the link and the file it leads to.
        refused(study, linkToA, s.a, 1);
    }
    {
        SCOPED_TRACE("agreement over the second coding, as XLSX");
        refused(agreement, s.b, s.b, 2);
    }
    // The document's window closes; its reports stay and still know where they came from.
    ASSERT_TRUE(EventForm->subWindow()->close());
    // Closing only schedules the window's deletion; EventForm is checked for null after the
    // deferred delete has been delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(EventForm, nullptr);
    {
        SCOPED_TRACE("time study over its document, closed");
        refused(study, s.a, s.a, 1);
    }
    // Another name is saved as usual.
    s.fx.prompts.messages.clear();
    s.fx.prompts.fileNames.push_back(s.fx.dir.filePath("study.csv"));
    child<QAction>(study, "SaveAs1")->trigger();
    EXPECT_TRUE(s.fx.prompts.messages.isEmpty()) << s.fx.prompts.messages.join(u'\n').toStdString();
    EXPECT_TRUE(ReadFileBytes(s.fx.dir.filePath("study.csv")).contains("Mean,"));
}
