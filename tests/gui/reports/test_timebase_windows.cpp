// The windows at the video's rate: a real 25 and 29.97 pictures-a-second video sets the time base,
// the document remembers it, the report settings show it and take another, and the reports,
// the timeline's zoom and the data window's scale and derivatives follow it.

#include "app/documentvideo.h"
#include "app/settings.h"
#include "app/timebasestore.h"
#include "core/taskdoc/docfixtures.h"
#include "gui/data/biomechwindowfixture.h"
#include "gui/frame/fakeprompts.h"
#include "gui/taskwin/taskwindowfixture.h"
#include "player/testvideos.h"
#include "qtprint.h"
#include "reports/reportform.h"
#include "reports/reportsettingform.h"
#include "taskwin/eventform.h"
#include "video/dvform.h"
#include "videograbber.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// Every test starts at 30 with no video.
struct FreshRate : ::testing::Test {
    // The rate and the mark that a video set it are shared by the whole program, so both are put
    // back. TearDown does the same for tests of other fixtures that run later.
    void SetUp() override {
        SetCurrentTimeBase(TimeBase());
        SetTimeBaseFromVideo(false);
    }
    void TearDown() override { SetUp(); }
};

void replaceText(QLineEdit* e, const QString& text) {
    // The text is typed over the selection key by key, so the edit reacts as it does to a user. An
    // empty text would send no key and leave the old one.
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
}

// Takes the column first, the reverse of QTableWidget::item. A cell without an item reads as
// empty.
QString gridText(const QTableWidget* g, int col, int row) {
    const QTableWidgetItem* item = g->item(row, col);
    return item ? item->text() : QString();
}

// One record, Hand, with Reach from frame 0 and Grasp from frame 50.
const QByteArray kDoc =
    "Motion Analysis File 3\r\n1\r\nHand|N\r\n2\r\nReach\t255\t82\t0.000\tkg\r\n"
    "Grasp\t65280\t71\t0.000\tkg\r\n2\r\n00000000  0\r\n00000050  1\r\n";

} // namespace

using TimeBaseWindows = FreshRate;

TEST_F(TimeBaseWindows, ReportSettingsShowTheRateAndTakeAnother) {
    QTemporaryDir dir;
    UseSettingsFile(dir.filePath("settings.ini"));
    FakePrompts prompts;
    QMdiArea area;
    TBKEvent doc;
    cycleDoc(doc); // Reach lasts 30 and 30 frames, Move 45 and 30, Hold 15 and 30
    doc.MAFFileName = "/data/lift.mdf3";
    QString shown, problem;
    bool refused = false;
    prompts.dialogs.push_back([&](QDialog* d) {
        auto* s = static_cast<TReportSettingForm*>(d);
        shown = child<QLineEdit>(s, "FrameRateEdit")->text();
        replaceText(child<QLineEdit>(s, "FrameRateEdit"), "2a5");
        QTest::mouseClick(child<QPushButton>(s, "OKBtn"), Qt::LeftButton);
        refused = d->result() != QDialog::Accepted &&
                  child<QLabel>(s, "FrameRateProblem")->isVisibleTo(s);
        problem = child<QLabel>(s, "FrameRateProblem")->text();
        replaceText(child<QLineEdit>(s, "FrameRateEdit"), "25");
        QTest::mouseClick(child<QPushButton>(s, "OKBtn"), Qt::LeftButton);
        return d->result();
    });
    TReportForm* form = TReportForm::Run(&area, ReportKind::TimeStudy, 0, doc);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(shown, "30");
    EXPECT_TRUE(refused);
    EXPECT_TRUE(problem.contains("2a5")) << problem.toStdString();
    EXPECT_EQ(CurrentTimeBase().fps(), 25.0);
    EXPECT_TRUE(child<QPlainTextEdit>(form, "Memo1")
                    ->toPlainText()
                    .contains("Time Units in seconds\nFrame Rate : 25 frames per second"))
        << child<QPlainTextEdit>(form, "Memo1")->toPlainText().toStdString();
    // Means of 30, 37.5 and 22.5 frames at 25 a second.
    EXPECT_EQ(gridText(child<QTableWidget>(form, "ReportGrid"), 0, 0), "       1.200");
    EXPECT_EQ(gridText(child<QTableWidget>(form, "ReportGrid"), 1, 0), "       1.500");
    EXPECT_EQ(gridText(child<QTableWidget>(form, "ReportGrid"), 2, 0), "       0.900");

    // The next report shows the new rate; OK at 30 gives the report of old, with no rate line.
    prompts.dialogs.push_back([&](QDialog* d) {
        auto* s = static_cast<TReportSettingForm*>(d);
        shown = child<QLineEdit>(s, "FrameRateEdit")->text();
        replaceText(child<QLineEdit>(s, "FrameRateEdit"), "30");
        QTest::mouseClick(child<QPushButton>(s, "OKBtn"), Qt::LeftButton);
        return d->result();
    });
    form = TReportForm::Run(&area, ReportKind::RawTime, 0, doc);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(shown, "25");
    EXPECT_FALSE(child<QPlainTextEdit>(form, "Memo1")->toPlainText().contains("Frame Rate"));
    EXPECT_EQ(gridText(child<QTableWidget>(form, "ReportGrid"), 0, 1), "       1.000"); // frame 30

    // A 59.94 video's rate is shown as people write it, and OK keeps the exact rate behind it.
    const TimeBase ntsc60(60000.0 / 1001);
    SetCurrentTimeBase(ntsc60);
    prompts.dialogs.push_back([&](QDialog* d) {
        shown = child<QLineEdit>(d, "FrameRateEdit")->text();
        QTest::mouseClick(child<QPushButton>(d, "OKBtn"), Qt::LeftButton);
        return d->result();
    });
    form = TReportForm::Run(&area, ReportKind::TimeStudy, 0, doc);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(shown, "59.94");
    EXPECT_EQ(CurrentTimeBase(), ntsc60);
    EXPECT_TRUE(child<QPlainTextEdit>(form, "Memo1")
                    ->toPlainText()
                    .contains("\nFrame Rate : 59.94 frames per second"));
    for (const auto& [fps, text] : {std::pair{30000.0 / 1001, "29.97"},
                                    {25.0, "25"},
                                    {24000.0 / 1001, "23.976"},
                                    {12.5, "12.5"}})
        EXPECT_EQ(TimeBase(fps).shownText(), text);
    UseSettingsFile({});
}

TEST_F(TimeBaseWindows, DataWindowScaleAndDerivativeFollowTheRate) {
    bdftest::BdfFile file;
    file.chInt = 2;
    file.channels = {{"Grip", "N"}};
    file.counting(3000); // a ramp rising by 1 per sample
    DataWindow w(file, 600);
    child<QAction>(w.form, "Filter1")->trigger(); // Derivative
    const QLabel* value = child<QLabel>(w.form, "DataValue");
    w.tick(500);
    EXPECT_EQ(w.form->ZoomScaleFrame(2), 300); // "5 sec" at 2 x 30 samples a second
    // The derivative is per second, not per sample: a rise of 1 per sample times 60 samples a
    // second.
    EXPECT_EQ(value->text(), "60.000");
    SetCurrentTimeBase(TimeBase(25));
    // The frame is the same as before, so the new values show that a tick takes in a changed rate
    // even when the video has not moved.
    w.tick(500);
    EXPECT_EQ(w.form->ZoomScaleFrame(2), 250);
    EXPECT_EQ(value->text(), "50.000");
    SetCurrentTimeBase(TimeBase(59.94));
    w.tick(501);
    // 5 seconds at 2 x 59.94 samples a second make 599.4, which is given as 599 whole samples.
    EXPECT_EQ(w.form->ZoomScaleFrame(2), 599);
    EXPECT_EQ(value->text(), "119.880");
}

TEST_F(TimeBaseWindows, NominalRatesOfRealVideos) {
    // Read by the player from the one opening of the file its pictures come from.
    const auto rate = [](const QString& path) {
        TVideoGrabber player(nullptr, {QStringLiteral("null"), false});
        player.setPlayerFileName(path);
        return player.OpenPlayer() && player.engine().waitForIndex() ? player.NominalFrameRate()
                                                                     : 0.0;
    };
    EXPECT_EQ(rate(VideoPath(Video("mpeg2.mpg"))), 25.0);
    EXPECT_EQ(rate(VideoPath(Video("ntsc.mov"))), 30000.0 / 1001);
    EXPECT_EQ(rate(VideoPath(Video("mjpeg.avi"))), 30.0);
    // 7 of every 10 pictures of a 30-a-second source: on average 21 a second.
    EXPECT_NEAR(rate(VideoPath(Video("vfr.mp4"))), 21.0, 0.5);
    EXPECT_EQ(rate("/no/such/video.mp4"), 0.0);
    // A name with a colon is a file, not a protocol ("take1:2.avi").
    QTemporaryDir dir;
    const QString colon = dir.filePath("take1:2.mpg");
    ASSERT_TRUE(QFile::copy(VideoPath(Video("mpeg2.mpg")), colon));
    EXPECT_EQ(rate(colon), 25.0);
}

TEST_F(TimeBaseWindows, TheLoadedVideoSetsTheRateAndTheDocumentRemembersIt) {
    QTemporaryDir dir;
    UseSettingsFile(dir.filePath("settings.ini"));
    {
        // The frame lives in a block of its own so that it is gone before the settings file is
        // switched back. Its video window is a TDVForm, which the cast of DVForm below relies on.
        auto frame = std::make_unique<TFrameForm>([] { return new TDVForm; });
        HomeDir = dir.path() + u'/';
        frame->resize(900, 600);
        frame->show();
        const QString docPath = dir.filePath("coded.mdf3");
        QFile f(docPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kDoc);
        f.close();
        frame->OpenFile(docPath);
        ASSERT_NE(EventForm, nullptr);

        auto* video = static_cast<TDVForm*>(DVForm);
        video->OpenVideoFile(VideoPath(Video("mpeg2.mpg")));
        EXPECT_EQ(CurrentTimeBase().fps(), 25.0);
        EventForm->UpdateForm(); // a tick
        // The rate is looked up after the tick and checked before its value is used, since a path
        // may have none remembered.
        ASSERT_TRUE(RememberedRate(docPath));
        EXPECT_EQ(RememberedRate(docPath)->fps(), 25.0);
        // "1 Sec" spans 25 frames.
        chooseZoom(EventForm, 0);
        EventForm->UpdateForm();
        // The difference of 24 fits 12 whole frames on each side of the middle, as 25 / 2 gives
        // 12. At the default rate, 15 on each side give the 30 checked at the end.
        EXPECT_EQ(EventForm->lastShownFrame() - EventForm->firstShownFrame(), 24);

        video->OpenVideoFile(VideoPath(Video("ntsc.mov")));
        EXPECT_EQ(CurrentTimeBase().fps(), 30000.0 / 1001);
        EventForm->UpdateForm();
        // The text keeps enough digits to give the same double again; the comparison after the
        // document is reopened is exact.
        EXPECT_EQ(RememberedRate(docPath)->text(), "29.97002997002997");

        // Without a video the document brings its rate back; another document starts at 30.
        SetTimeBaseFromVideo(false);
        // 40 is neither the rate of a video used here nor the default, so the check after Open
        // passes only if Open itself set the rate.
        SetCurrentTimeBase(TimeBase(40));
        ASSERT_TRUE(EventForm->Open(docPath));
        EXPECT_EQ(CurrentTimeBase().fps(), 30000.0 / 1001);
        const QString other = dir.filePath("other.mdf3");
        // The same bytes under another path: the rate is remembered for the path and is not part
        // of the document's contents.
        ASSERT_TRUE(QFile::copy(docPath, other));
        ASSERT_TRUE(EventForm->Open(other));
        EXPECT_TRUE(CurrentTimeBase().isDefault());
        chooseZoom(EventForm, 0);
        EventForm->UpdateForm();
        EXPECT_EQ(EventForm->lastShownFrame() - EventForm->firstShownFrame(), 30);
    }
    UseSettingsFile({});
}

// A document coded on a 25-a-second video and saved for the first time keeps 25 when it is
// opened again without the video, after the program starts anew; the default of Edit >
// Preferences is the rate of a new document and of one that never had a video.
TEST_F(TimeBaseWindows, TheRateFollowsTheDocumentThroughSaveAsAndTheDefaultAppliesToNewOnes) {
    QTemporaryDir dir;
    UseSettingsFile(dir.filePath("settings.ini"));
    FakePrompts prompts;
    const QString saved = dir.filePath("v25.MDF3");
    {
        auto frame = std::make_unique<TFrameForm>([] { return new TDVForm; });
        HomeDir = dir.path() + u'/';
        frame->resize(900, 600);
        frame->show();
        // "Load DV File" with no document beside the video starts an Untitled one.
        prompts.fileNames.push_back(VideoPath(Video("mpeg2.mpg")));
        QPushButton* load = nullptr;
        for (QPushButton* b : DVForm->widget()->findChildren<QPushButton*>())
            if (b->text() == u"Load DV File") load = b;
        ASSERT_NE(load, nullptr);
        QTest::mouseClick(load, Qt::LeftButton);
        ASSERT_NE(EventForm, nullptr);
        EXPECT_EQ(EventForm->pathName(), u"Untitled");
        EXPECT_EQ(CurrentTimeBase().fps(), 25.0);
        EventForm->UpdateForm(); // a tick
        prompts.fileNames.push_back(saved);
        for (QAction* a : child<QMenu>(EventForm, "fileMenu")->actions())
            if (a->text() == u"Save &As...") a->trigger();
        ASSERT_TRUE(QFile::exists(saved));
        // Save As offered the new document beside its video, named after it; the reports name
        // the file it was saved as.
        const QFileInfo video(VideoPath(Video("mpeg2.mpg")));
        EXPECT_EQ(prompts.saveOffered.last(), video.absoluteDir().filePath("mpeg2.MDF3"));
        EXPECT_EQ(EventForm->document().MAFFileName, saved);
        prompts.fileNames.push_back(saved);
        for (QAction* a : child<QMenu>(EventForm, "fileMenu")->actions())
            if (a->text() == u"Save &As...") a->trigger();
        EXPECT_EQ(prompts.saveOffered.last(), saved) << "a saved document offers its own file";
    }
    SetTimeBaseFromVideo(false);
    SetCurrentTimeBase(TimeBase());
    RememberDocumentVideo(saved, {}); // opened without its video: the rate is the document's
    {
        auto frame = std::make_unique<TFrameForm>([] { return new TDVForm; });
        frame->OpenFile(saved);
        EXPECT_TRUE(DVForm->videoFile().isEmpty());
        EXPECT_EQ(CurrentTimeBase().fps(), 25.0) << "the rate stayed under \"Untitled\"";
    }
    // The default rate for work without a video.
    OpenSettings()->setValue(kFrameRateKey, QStringLiteral("50"));
    {
        auto frame = std::make_unique<TFrameForm>([] { return new TDVForm; });
        frame->NewEventForm(QString());
        EXPECT_EQ(CurrentTimeBase().fps(), 50.0) << "a new document";
        const QString other = dir.filePath("never-with-a-video.mdf3");
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kDoc);
        f.close();
        SetCurrentTimeBase(TimeBase());
        frame->OpenFile(other);
        EXPECT_EQ(CurrentTimeBase().fps(), 50.0) << "a document without a rate of its own";
        frame->OpenFile(saved);
        EXPECT_EQ(CurrentTimeBase().fps(), 25.0) << "its own rate before the default";
    }
    UseSettingsFile({});
}
