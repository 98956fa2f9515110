// Save As in a report window and the data window's single exports, with the spreadsheet filters
// chosen in the save dialog: the files that land, read back.

#include "../data/biomechwindowfixture.h"
#include "common/textfile.h"
#include "core/taskdoc/docfixtures.h"
#include "gui/frame/fakeprompts.h"
#include "qtprint.h"
#include "reports/reportform.h"
#include "reports/reportsettingform.h"

#include <QAction>
#include <QFileInfo>
#include <QMdiArea>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// Reads one member of a zip archive, which is what an .xlsx file is, through the unzip program; -p
// sends the bytes to standard output and leaves no file behind. A missing archive or member gives
// a non-zero exit code and fails the check here.
QByteArray zipMember(const QString& zip, const QString& member) {
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, member});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

} // namespace

TEST(SpreadsheetSaves, ReportWindowSavesTextCsvAndXlsxByTheChosenFilter) {
    FakePrompts prompts;
    QMdiArea area;
    TBKEvent doc;
    cycleDoc(doc);
    prompts.dialogs.push_back([](QDialog* d) {
        QTest::mouseClick(child<QPushButton>(d, "OKBtn"), Qt::LeftButton);
        return d->result();
    });
    TReportForm* form = TReportForm::Run(&area, ReportKind::TimeStudy, 0, doc);
    ASSERT_NE(form, nullptr);
    QTemporaryDir dir;

    // The text stays as it was: the first filter, the name without an extension.
    prompts.fileNames = {dir.filePath("a"), dir.filePath("b"), dir.filePath("c")};
    // Names and filters pair up by position, one pair for each save: "a" with filter 0 becomes
    // a.txt, "b" with 1 b.csv and "c" with 2 c.xlsx. The extension comes from the filter.
    prompts.filterChoices = {0, 1, 2};
    child<QAction>(form, "SaveAs1")->trigger();
    child<QAction>(form, "SaveAs1")->trigger();
    child<QAction>(form, "SaveAs1")->trigger();
    const QByteArray text = ReadFileBytes(dir.filePath("a.txt"));
    // Without detail there are no cycle rows, so Mean follows the headings. Its label is padded to
    // the first label width of 12 characters.
    EXPECT_TRUE(text.startsWith("\tReach\tMove\tHold\t\t\r\nMean        \t"))
        << text.left(80).constData();
    const QByteArray csv = ReadFileBytes(dir.filePath("b.csv"));
    // The file opens with the UTF-8 byte order mark, by which spreadsheet programs recognise the
    // encoding. Unlike the text file, it names the unit in each heading and doesn't pad the
    // labels.
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF,Reach (seconds),Move (seconds),Hold (seconds),\r\n"
                               "Mean,"))
        << csv.constData();
    const QString book = dir.filePath("c.xlsx");
    EXPECT_TRUE(zipMember(book, "xl/workbook.xml").contains("name=\"Time Study Report\""));
    // The frozen pane keeps the headings in sight while the sheet scrolls.
    EXPECT_TRUE(zipMember(book, "xl/worksheets/sheet1.xml").contains("state=\"frozen\""));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
}

TEST(SpreadsheetSaves, DataWindowExportsCsvAndXlsx) {
    bdftest::BdfFile f;
    f.channels = {{"Grip", "N"}};
    f.counting(600);
    DataWindow w(f, 600);
    TBioMechForm& form = *w.form;
    w.tick(100);
    const QString csv = w.fx.dir.filePath("grip");
    const QString xlsx = w.fx.dir.filePath("grip-book");
    w.fx.prompts.fileNames = {csv, xlsx};
    // Filter indexes count from 0, so the data-file filters take 0 to 3, CSV is 4 and the workbook
    // 5.
    w.fx.prompts.filterChoices = {4, 5}; // after the four data-file filters
    QAction* export_ = child<QAction>(&form, "CreateNonSegment1");
    export_->trigger();
    export_->trigger();
    const QByteArray bytes = ReadFileBytes(csv + ".csv");
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"
                                 "Frame,Sample,Grip (N)\r\n"))
        << bytes.left(80).constData();
    // A lower bound, not an exact count: the 600 samples must arrive as rows, not just the
    // heading.
    EXPECT_GT(bytes.count('\n'), 500);
    EXPECT_TRUE(zipMember(xlsx + ".xlsx", "xl/worksheets/sheet1.xml").contains("<t>Grip (N)</t>"));
    // Both exports must have ended by now, with the form no longer marked as busy.
    EXPECT_FALSE(form.isExporting());
}

TEST(DesktopRecentFiles, FilesOpenedByTheProgramReachTheDesktopList) {
    // The test main points XDG_DATA_HOME at a folder of its own.
    bdftest::BdfFile f;
    f.counting(600);
    DataWindow w(f, 600); // opens trial.bdf through the frame, as the command line does
    const QByteArray list =
        ReadFileBytes(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                      "/recently-used.xbel");
    // The list holds the file as an encoded URL of its real path. Links in the temporary folder's
    // path are resolved and special characters escaped here too, or the texts would differ for the
    // same file.
    const QByteArray href = QUrl::fromLocalFile(QFileInfo(w.path).canonicalFilePath()).toEncoded();
    EXPECT_TRUE(list.contains("href=\"" + href + "\"")) << list.constData();
    EXPECT_TRUE(list.contains("application/x-zukascope-data"));
}
