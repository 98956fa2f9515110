// Data > Statistics by Element... as a user reaches it: a data window beside a task analysis, the
// record chosen there, the shown channel with its conditioning, the table in a report window equal
// to zukatool's.

#include "gui/data/biomechwindowfixture.h"
#include "gui/taskwin/taskwindowfixture.h"
#include "qtprint.h"
#include "reports/reportform.h"
#include "taskwin/eventform.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableWidget>

using namespace zuka;
using namespace zuka::test;

namespace {

// Two channels of distinct values at ChInt 2 from frame 0.
bdftest::BdfFile twoChannels() {
    bdftest::BdfFile f;
    f.channels = {{"Grip", "N"}, {"EMG", "uV"}};
    f.counting(1200);
    return f;
}

QString openTask(DataWindow& w) {
    // "Left Hand" has its elements spread over frames 100 to 400: Move from 100 and again from
    // 220, Reach from 160, Grasp from 300. The last breakpoint carries 99, which is none of the
    // indices 0 to 2. At 2 sets a frame, the 1200 sets reach past frame 400, so every span has
    // samples.
    const QString doc = w.fx.write(
        "task.mdf3",
        "Motion Analysis File 3\r\n2\r\nOther|N\r\nLeft Hand|N\r\n1\r\nX\t255\t0\t0.000\t\r\n"
        "0\r\n3\r\nReach\t255\t0\t0.000\t\r\nGrasp\t255\t0\t0.000\t\r\nMove\t255\t0\t0.000\t\r\n"
        "5\r\n00000100  2\r\n00000160  0\r\n00000220  2\r\n00000300  1\r\n00000400 99\r\n");
    w.fx.frame->OpenFile(doc);
    return doc;
}

std::vector<TReportForm*> reportWindows(const DataWindow& w) {
    // Picks the report windows out of all the windows in the main area by the type of their
    // content. The pointers still belong to those windows, so they are good just as long as the
    // windows stay open.
    std::vector<TReportForm*> out;
    for (QMdiSubWindow* s : w.fx.frame->mdiArea()->subWindowList())
        if (auto* r = qobject_cast<TReportForm*>(s->widget())) out.push_back(r);
    return out;
}

// The table as zukatool prints it, from the report window's grid.
QByteArray tableText(const TReportForm* f) {
    const QTableWidget* g = child<QTableWidget>(f, "ReportGrid");
    // The grid's top left corner is not a cell that can be read, so its text comes from the
    // report's table. A cell without an item still gets its tab, which keeps the columns in step
    // with the tool's output.
    QByteArray out = f->table().cell(0, 0).toUtf8();
    for (int c = 0; c < g->columnCount(); ++c)
        out += '\t' + g->horizontalHeaderItem(c)->text().toUtf8();
    out += "\r\n";
    for (int r = 0; r < g->rowCount(); ++r) {
        out += g->verticalHeaderItem(r)->text().toUtf8();
        for (int c = 0; c < g->columnCount(); ++c)
            out += '\t' + (g->item(r, c) ? g->item(r, c)->text().toUtf8() : QByteArray());
        out += "\r\n";
    }
    return out;
}

QByteArray zukatool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(ZUKATOOL_PATH), args);
    // gtest's ASSERT macros return without a value and cannot be used in a function that returns
    // one. With EXPECT, a failed run is reported and whatever was printed still goes back to the
    // caller's comparison.
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

} // namespace

TEST(BioMechFormStats, StatisticsByElementOfTheShownChannelEqualZukatool) {
    DataWindow w(twoChannels(), 600);
    const QString doc = openTask(w);
    ASSERT_NE(EventForm, nullptr);
    // The statistics are for the record selected in the task window; row 1 is "Left Hand", the
    // same as --record 1 for the tool. No element is chosen, because the table covers all of them.
    recordList(EventForm)->setCurrentRow(1);
    w.fx.frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w.form->parentWidget()));
    w.form->FormActivate();
    // The second channel, smoothed as shown.
    w.chooseChannel(1);
    ASSERT_EQ(w.form->view().channel(), 1);
    child<QAction>(w.form, "Smoothing1")->trigger();
    QTest::mouseClick(child<QCheckBox>(w.form, "SmoothCheckBox"), Qt::LeftButton);
    w.tick(200);
    // The tool is run with --smooth 1, so the window has to be smoothing before the command
    // starts. Stopping here keeps a missed click on the check box from showing up later as a
    // puzzling difference between the tables.
    ASSERT_TRUE(w.form->view().filters().Smooth);

    child<QAction>(w.form, "StatisticsByElement1")->trigger();
    ASSERT_TRUE(w.fx.prompts.messages.isEmpty()) << w.fx.prompts.messages.join('\n').toStdString();
    const auto reports = reportWindows(w);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]->frameWindow()->windowTitle(), u"Statistics by Element");
    const QString memo = child<QPlainTextEdit>(reports[0], "Memo1")->toPlainText();
    EXPECT_TRUE(memo.contains("Record : Left Hand")) << memo.toStdString();
    EXPECT_TRUE(memo.contains("Conditioning : Smooth")) << memo.toStdString();
    EXPECT_EQ(tableText(reports[0]), zukatool({"bdf", "element-stats", w.path, doc, "--record", "1",
                                               "--channel", "1", "--smooth", "1"}));
}

// Tries the command in two states that must both be refused: with no task document open, and with
// one open but no record selected. The messages are not cleared in between, so the count goes from
// 1 to 2.
TEST(BioMechFormStats, WithoutAChosenRecordItSaysSo) {
    DataWindow w(twoChannels(), 600);
    QAction* statistics = child<QAction>(w.form, "StatisticsByElement1");
    statistics->trigger();
    ASSERT_EQ(w.fx.prompts.messages.size(), 1);
    EXPECT_TRUE(w.fx.prompts.messages[0].contains("task-analysis document"));
    openTask(w);
    // Opening the document may leave a record selected, so the selection is taken away explicitly.
    recordList(EventForm)->setCurrentItem(nullptr);
    statistics->trigger();
    ASSERT_EQ(w.fx.prompts.messages.size(), 2);
    EXPECT_TRUE(reportWindows(w).empty());
}

// A data file without samples (bdf info: "Frames: none") is said to hold none by every export
// and by the statistics, before any dialog, instead of being named a span of frames.
TEST(BioMechFormStats, ADataFileWithoutSamplesSaysSoEverywhere) {
    bdftest::BdfFile empty;
    // The start is set to 100 although there are no samples, which gives careless code a frame
    // number it could wrongly put in its message.
    empty.startTC = 100;
    DataWindow w(empty, 600);
    openTask(w);
    ASSERT_NE(EventForm, nullptr);
    // With a document open and a record selected, the complaint about a missing record is ruled
    // out, and the empty data is what remains to be reported.
    recordList(EventForm)->setCurrentRow(1);
    const struct {
        const char* action;
        const char* message;
    } cases[] = {
        {"StatisticsByElement1", "The data file holds no samples to give statistics of."},
        {"CreateNonSegment1", "The data file holds no samples to export."},
        {"NonSegBatch", "The data file holds no samples to export."},
        {"CreateSegmentData", "The data file holds no samples to export."},
        {"CreateSegmentDataBatch", "The data file holds no samples to export."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        w.fx.prompts.messages.clear();
        child<QAction>(w.form, c.action)->trigger();
        ASSERT_EQ(w.fx.prompts.messages.size(), 1);
        EXPECT_EQ(w.fx.prompts.messages[0], QString::fromUtf8(c.message));
    }
    // No command may have got as far as asking for a file name. The folder listing is compared in
    // full, so even an empty file left by one of the five commands would fail the test.
    EXPECT_TRUE(w.fx.prompts.saveOffered.isEmpty());
    EXPECT_TRUE(reportWindows(w).empty());
    EXPECT_EQ(QDir(w.fx.dir.path()).entryList(QDir::Files),
              QStringList({"settings.ini", "task.mdf3", "trial.bdf"}));
}
