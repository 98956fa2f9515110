// The task-analysis window with a clock the test sets: the timeline's pixels, the cursor, the
// search marker, sizing, and the window's file commands.

#include "common/textfile.h"
#include "frame/documentwindow.h"
#include "gui/frame/framefixture.h"
#include "gui/taskwin/taskwindowfixture.h"
#include "qtprint.h"
#include "taskwin/eventform.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// The timeline's colour at a point, as it shows.
QRgb px(TEventForm* f, int x, int y) {
    return timelinePicture(f).pixel(x, y) & 0xFFFFFF;
}

// The columns of row y that show the blue search marker (yellow over white, as it draws by
// exclusive or).
QList<int> searchMarks(TEventForm* f, int y) {
    const QImage picture = timelinePicture(f);
    QList<int> xs;
    for (int x = 0; x < picture.width(); ++x)
        if ((picture.pixel(x, y) & 0xFFFFFF) == 0xFFFF00) xs << x;
    return xs;
}

constexpr QRgb kWhitePx = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000, kGreen = 0x00FF00;
constexpr QRgb kCyan = 0x00FFFF;   // the red cursor over white
constexpr QRgb kYellow = 0xFFFF00; // the blue search marker over white

struct OpenDoc : TimelineFixture {
    explicit OpenDoc(const QByteArray& doc = kCodedTimeline) : TimelineFixture(doc) {}
};

} // namespace

TEST(EventForm, TimelineBandsColoursAndOutlines) {
    OpenDoc d;
    TEventForm* f = d.form;
    d.tick(20); // 1 second across: frames 5 to 35
    EXPECT_EQ(f->firstShownFrame(), 5);
    EXPECT_EQ(f->lastShownFrame(), 35);
    EXPECT_EQ(child<QLabel>(f, "frameNumber")->text(), u"00000020");
    const int y = 10; // inside band 0 (rows 0..19)
    const int x10 = f->xOf(10), x20 = f->xOf(20), x30 = f->xOf(30);
    // Before the first breakpoint: an outlined bar (black edges, white inside).
    EXPECT_EQ(px(f, f->xOf(7), 0), kBlack);
    EXPECT_EQ(px(f, f->xOf(7), y), kWhitePx);
    EXPECT_EQ(px(f, x10 - 1, y), kBlack);
    // A: red, outlined in white so neighbours stay apart.
    EXPECT_EQ(px(f, x10, y), kWhitePx);
    EXPECT_EQ(px(f, x10 + 2, y), kRed);
    EXPECT_EQ(px(f, x20 - 2, y), kRed);
    // Null: outlined, white inside.
    EXPECT_EQ(px(f, (x20 + x30) / 2, 0), kBlack);
    EXPECT_EQ(px(f, (x20 + x30) / 2, y), kWhitePx);
    EXPECT_EQ(px(f, (x20 + x30) / 2, 19), kBlack);
    EXPECT_EQ(px(f, (x20 + x30) / 2, 20), kWhitePx); // the gap between bands
    // B, the last element, runs to the right edge.
    EXPECT_EQ(px(f, x30 + 2, y), kGreen);
    EXPECT_EQ(px(f, timeline(f)->width() - 2, y), kGreen);
    // The record without breakpoints: one outline across the whole width.
    EXPECT_EQ(px(f, 5, 30), kBlack);
    EXPECT_EQ(px(f, 5, 40), kWhitePx);
    EXPECT_EQ(px(f, 5, 49), kBlack);
    // The cursor: red in exclusive-or, in the middle column.
    EXPECT_EQ(x20, timeline(f)->width() / 2);
    EXPECT_EQ(px(f, x20 + 0, 100), kCyan);
}

// A bar whose colour is close to the white background is edged in dark grey; others keep the
// white edge that parts neighbours.
TEST(EventForm, PaleBarsGetADarkEdge) {
    for (auto [colour, pale] : {std::pair{QColor(240, 240, 240), true},
                                {QColor(255, 255, 224), true},
                                {QColor(255, 255, 0), false},
                                {QColor(200, 200, 200), false}}) {
        EXPECT_EQ(TEventForm::NearBackground(colour), pale) << colour.name().toStdString();
    }
    // A in (240,240,240).
    OpenDoc d(QByteArray(kCodedTimeline).replace("A\t255\t", "A\t15790320\t"));
    TEventForm* f = d.form;
    d.tick(20);
    const int x10 = f->xOf(10), x20 = f->xOf(20);
    EXPECT_EQ(px(f, x10, 10), 0x404040u);     // the dark edge
    EXPECT_EQ(px(f, x10 + 2, 0), 0x404040u);  // top edge
    EXPECT_EQ(px(f, x10 + 2, 10), 0xF0F0F0u); // the colour inside
    EXPECT_EQ(px(f, x20 - 2, 10), 0xF0F0F0u);
    EXPECT_EQ(px(f, f->xOf(32), 10), kGreen); // B keeps its own look
}

TEST(EventForm, CursorFollowsTheClockAndRecentres) {
    OpenDoc d;
    TEventForm* f = d.form;
    d.tick(20);
    const int middle = f->xOf(20);
    d.tick(25);
    EXPECT_EQ(f->firstShownFrame(), 5); // still visible: only the cursor moves
    EXPECT_EQ(px(f, middle, 100), kWhitePx);
    EXPECT_EQ(px(f, f->xOf(25), 100), kCyan);
    d.tick(40); // past the end: centred again
    EXPECT_EQ(f->firstShownFrame(), 25);
    EXPECT_EQ(f->xOf(40), middle);
    EXPECT_EQ(px(f, middle, 100), kCyan);
    // An edit raises the redraw: the next tick recentres although the frame is visible.
    d.tick(45);
    EXPECT_EQ(f->firstShownFrame(), 25);
    QTest::mouseClick(timeline(f), Qt::RightButton, {}, QPoint(5, 100)); // A assigned at 45
    d.tick(45);
    EXPECT_EQ(f->firstShownFrame(), 30);
    EXPECT_EQ(f->xOf(45), middle);
    EXPECT_EQ(px(f, middle, 100), kCyan);
}

TEST(EventForm, ClickSeeksWithASearchMarker) {
    OpenDoc d;
    TEventForm* f = d.form;
    d.tick(20);
    const int X = f->xOf(28) + 1;
    QTest::mouseClick(timeline(f), Qt::LeftButton, Qt::ShiftModifier, QPoint(X, 100));
    EXPECT_TRUE(d.video->seeks.empty());
    EXPECT_EQ(searchMarks(f, 100), QList<int>());

    QTest::mouseClick(timeline(f), Qt::LeftButton, {}, QPoint(X, 100));
    ASSERT_EQ(d.video->seeks, std::vector<int>{28});
    EXPECT_EQ(searchMarks(f, 100), QList<int>{f->xOf(28)});
    // A second click while the marker shows only removes it.
    QTest::mouseClick(timeline(f), Qt::LeftButton, {}, QPoint(X, 100));
    EXPECT_EQ(d.video->seeks.size(), 1u);
    EXPECT_EQ(searchMarks(f, 100), QList<int>());
    EXPECT_EQ(px(f, f->xOf(28), 100), kWhitePx);
    // The marker goes when the cursor reaches it.
    d.video->frame = 20;
    QTest::mouseClick(timeline(f), Qt::LeftButton, {}, QPoint(X, 100));
    ASSERT_EQ(searchMarks(f, 100), QList<int>{f->xOf(28)});
    d.tick(28);
    EXPECT_EQ(searchMarks(f, 100), QList<int>());
    EXPECT_EQ(px(f, f->xOf(28), 100), kCyan);
}

TEST(EventForm, ListsSwatchesAndZoom) {
    OpenDoc d;
    TEventForm* f = d.form;
    EXPECT_EQ(recordList(f)->count(), 2);
    ASSERT_EQ(elementList(f)->count(), 3);
    EXPECT_EQ(elementList(f)->item(2)->text(), u"Null");
    const std::pair<int, const char*> labels[] = {{96, "#0"}, {105, "#9"}, {65, "A"}, {0, ""}};
    for (const auto& [key, want] : labels)
        EXPECT_EQ(TEventForm::HotKeyLabel(key), QString::fromLatin1(want));
    QStringList zooms;
    auto* zoom = child<QComboBox>(f, "zoom");
    for (int i = 0; i < zoom->count(); ++i)
        zooms << zoom->itemText(i);
    EXPECT_EQ(zooms, (QStringList{" 1 Sec ", " 5 Sec", " 15 Sec", " 30 Sec", " 1 Min", " 5 Min",
                                  " 15 Min", " 30 Min", " 1 Hour"}));
    chooseZoom(f, 8);
    d.tick(20);
    EXPECT_EQ(f->lastShownFrame() - f->firstShownFrame(), 108000);
    // The Null entry selected reads as event 99; a record without elements shows no list at all.
    elementList(f)->setCurrentRow(2);
    d.tick(25);
    EXPECT_EQ(f->selection().elementRow, 2);
    EXPECT_EQ(f->selection().elementLabel, u"Null");
    QTest::mouseClick(timeline(f), Qt::RightButton, {}, QPoint(5, 100)); // assigned at 25
    ASSERT_EQ(f->document().BKEvent(0)->Count(), 4);
    EXPECT_EQ(f->document().BKEvent(0)->Strings(2), u"00000025 99");
    recordList(f)->setCurrentRow(1);
    EXPECT_EQ(elementList(f)->count(), 0);
}

TEST(EventForm, SizingAndScrollingWithManyRecords) {
    FrameFixture fx;
    QByteArray eight = "Motion Analysis File 3\r\n8\r\n";
    for (int i = 0; i < 8; ++i)
        eight += "R" + QByteArray::number(i) + "|N\r\n";
    for (int i = 0; i < 8; ++i)
        eight += "0\r\n0\r\n";
    fx.frame->resize(1000, 700);
    fx.frame->OpenFile(fx.write("eight.mdf3", eight));
    TEventForm* f = EventForm;
    f->subWindow()->resize(300, 220);
    QCoreApplication::processEvents();
    EXPECT_GE(f->width(), 590); // the least width
    ASSERT_LT(recordList(f)->height(), 240);
    EXPECT_EQ(timeline(f)->height(), 270);
    recordList(f)->verticalScrollBar()->setValue(2);
    EXPECT_EQ(child<QScrollArea>(f, "timelineScroll")->verticalScrollBar()->value(), 60);
}

TEST(EventForm, SaveSaveAsBackupsAndTheCloseQuestion) {
    FrameFixture fx;
    TFrameForm& frame = *fx.frame;
    frame.NewFileClick(0);
    TEventForm* f = EventForm;
    // Event 1 assigned with the button at a frame.
    const auto assignAt = [&](int frame) {
        fx.video->frame = frame;
        QTest::mouseClick(child<QToolButton>(f, "assign"), Qt::LeftButton);
    };
    assignAt(12);
    ASSERT_TRUE(f->isModified());
    const QString work = fx.dir.filePath("work");
    fx.write("work.MDF3", "old version\r\n");

    // Untitled: Save runs Save As; filter 1 forces .MDF3 and keeps the previous file as .MD~.
    fx.prompts.fileNames = {work};
    fx.prompts.filterChoices = {0};
    f->Save1Click();
    EXPECT_EQ(f->pathName(), work + ".MDF3");
    EXPECT_EQ(ShownTitle(f), u"Task Analysis - work.MDF3");
    EXPECT_FALSE(f->isModified());
    EXPECT_EQ(ReadFileBytes(work + ".MD~"), QByteArray("old version\r\n"));
    const QByteArray first = ReadFileBytes(work + ".MDF3");
    EXPECT_TRUE(first.startsWith("Motion Analysis File 3\r\n1\r\nRecord 1|N\r\n"));
    EXPECT_EQ(frame.recentFiles().first(), work + ".MDF3");

    assignAt(40);
    f->Save1Click();
    EXPECT_EQ(ReadFileBytes(work + ".MD~"), first);
    EXPECT_TRUE(ReadFileBytes(work + ".MDF3").contains("00000040  0"));

    // A template (filter 2 and 4) changes neither the name, the caption nor the modified state.
    assignAt(45);
    fx.prompts.fileNames = {work + ".txt", work + "-old"};
    fx.prompts.filterChoices = {1, 3};
    f->SaveAs1Click();
    EXPECT_TRUE(ReadFileBytes(work + ".MDT").startsWith("Motion Analysis File Default 2\r\n"));
    f->SaveAs1Click();
    EXPECT_TRUE(ReadFileBytes(work + "-old.MDT").startsWith("Motion Analysis File Default\r\n"));
    EXPECT_EQ(f->pathName(), work + ".MDF3");
    EXPECT_TRUE(f->isModified());

    // Filter 3: the old document format, which becomes the document's file.
    fx.prompts.fileNames = {work};
    fx.prompts.filterChoices = {2};
    f->SaveAs1Click();
    EXPECT_EQ(f->pathName(), work + ".MDF");
    EXPECT_TRUE(ReadFileBytes(work + ".MDF").startsWith("Motion Analysis File\r\n"));
    EXPECT_FALSE(f->isModified());

    // Closing with changes: Cancel keeps the window and its changes.
    assignAt(50);
    fx.prompts.answers = {QMessageBox::Cancel};
    EXPECT_FALSE(f->subWindow()->close());
    EXPECT_EQ(fx.prompts.questions.last(), "Save changes to " + work + ".MDF?");
    EXPECT_EQ(EventForm, f);
    // A recent file while modified asks first; Cancel stays.
    fx.prompts.answers = {QMessageBox::Cancel};
    f->MRUClick(1);
    EXPECT_EQ(EventForm, f);
    EXPECT_EQ(fx.prompts.questions.size(), 2);
    // No: the recent file replaces the document, and the question is not asked twice.
    fx.prompts.answers = {QMessageBox::No};
    f->MRUClick(0);
    EXPECT_EQ(fx.prompts.questions.size(), 3);
    ASSERT_NE(EventForm, nullptr);
    EXPECT_EQ(EventForm->pathName(), work + ".MDF");
    EXPECT_EQ(EventForm->document().BKEvent(0)->Count(), 3); // 12, 40 and 45 as saved
}

TEST(EventForm, YesWithACancelledSaveAsKeepsTheWork) {
    FrameFixture fx;
    fx.frame->NewFileClick(0);
    TEventForm* f = EventForm;
    fx.video->frame = 12;
    QTest::mouseClick(child<QToolButton>(f, "assign"), Qt::LeftButton);
    fx.prompts.answers = {QMessageBox::Yes};
    EXPECT_FALSE(f->subWindow()->close()); // Save As cancelled: nothing written, nothing lost
    EXPECT_EQ(EventForm, f);
    EXPECT_TRUE(f->isModified());
    fx.prompts.answers = {QMessageBox::Yes};
    fx.prompts.fileNames = {fx.dir.filePath("kept")};
    fx.prompts.filterChoices = {0};
    EXPECT_TRUE(f->subWindow()->close());
    EXPECT_TRUE(ReadFileBytes(fx.dir.filePath("kept.MDF3")).contains("00000012  0"));
}

TEST(EventForm, PrintsAPictureOfTheWindowToAPdfFile) {
    OpenDoc d;
    d.tick(20);
    d.prompts.pdfPath = d.dir.filePath("window.pdf");
    d.form->Print1Click();
    EXPECT_EQ(d.prompts.printDialogs, 1);
    const QByteArray pdf = ReadFileBytes(d.prompts.pdfPath);
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_TRUE(pdf.contains("/Image")); // the window's picture
    d.prompts.pdfPath.clear();           // cancelled: nothing printed
    d.form->Print1Click();
    EXPECT_EQ(d.prompts.printDialogs, 2);
}
