// The data-analysis window as the analyst uses it: the wave follows the fake video's clock, the
// time scales and amplitude, panels, the mouse and the keys.

#include "app/settings.h"
#include "biomechwindowfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

TEST(BioMechForm, ScreenStandsStillUntilTheFrameLeavesIt) {
    DataWindow w(constantFile(4000, 25), 600);
    TBioMechForm& f = *w.form;
    EXPECT_EQ(child<QComboBox>(&f, "ZoomComboBox")->currentText(), "5 sec");
    w.tick(1000);
    EXPECT_EQ(f.view().start(), 925);
    EXPECT_EQ(f.view().end(), 1075);
    EXPECT_DOUBLE_EQ(f.pixelsPerSample(), 2.0);
    EXPECT_EQ(w.columns(kCyan), QList<int>{300}); // the cursor in the middle
    EXPECT_EQ(child<QLabel>(&f, "FrameNum")->text(), "00001000");
    // The automatic scale fits 25, the zero line is red and the wave black.
    EXPECT_EQ(f.amplitude(), 30);
    EXPECT_EQ(child<QSpinBox>(&f, "AmpUpDown")->value(), 30);
    const int mid = 20;
    const QImage plot = w.plot();
    EXPECT_EQ(plot.pixel(mid, f.ImageY(0)) & 0xffffff, 0xff0000u);
    EXPECT_EQ(plot.pixel(mid, f.ImageY(25)) & 0xffffff, kBlack);
    EXPECT_EQ(plot.pixel(mid, 3) & 0xffffff, kWhite);
    // The cursor: a red exclusive-or column over white, and its tick.
    EXPECT_EQ(plot.pixel(300, 3) & 0xffffff, kCyan);
    EXPECT_EQ(plot.pixel(305, f.ImageY(25)) & 0xffffff, 0xff0000u ^ kBlack);
    EXPECT_EQ(child<QLabel>(&f, "DataValue")->text(), "25.000");

    w.tick(1074); // still on screen: only the cursor moves
    EXPECT_EQ(f.view().start(), 925);
    EXPECT_EQ(w.columns(kCyan), QList<int>{596});
    w.tick(1075); // the last frame of the screen: the cursor at x 600, just past the last column
    EXPECT_EQ(f.view().start(), 925);
    EXPECT_EQ(w.columns(kCyan), QList<int>());
    EXPECT_EQ(w.pixel(300, 3), kWhite);
    w.tick(1076); // off the screen: placed anew around the frame
    EXPECT_EQ(f.view().start(), 1001);
    EXPECT_EQ(f.view().end(), 1151);
    EXPECT_EQ(w.columns(kCyan), QList<int>{300});
}

TEST(BioMechForm, TimeScalesGiveTheirSamplesPerScreen) {
    DataWindow w(constantFile(100, 1), 570);
    TBioMechForm& f = *w.form;
    const int samples[9] = {6, 60, 300, 900, 1800, 3600, 7200, 10800, 18000};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(f.ZoomScaleFrame(i), samples[i]) << i;
    child<QComboBox>(&f, "ZoomComboBox")->setCurrentIndex(0);
    w.tick(10);
    EXPECT_DOUBLE_EQ(f.pixelsPerSample(), 95.0);
    EXPECT_EQ(qRound(5 * f.pixelsPerSample()), 475);
    EXPECT_EQ(f.view().start(), 9); // 6 samples: frames 9, 10 and 11
}

TEST(BioMechForm, AutomaticScaleTakesTheNextMultipleOfTen) {
    struct Case {
        uint16_t lo, hi;
        double intercept;
        int amp;
    } cases[] = {{0, 50, -3, 50}, {0, 50, 0, 60}, {0, 0, 0, 10}, {0, 9, -100, 110}};
    for (const Case& c : cases) {
        bdftest::BdfFile file;
        file.channels[0].intercept = real48(c.intercept);
        for (int i = 0; i < 400; ++i)
            file.samples.push_back(uint16_t(c.lo + i % (c.hi - c.lo + 1)));
        DataWindow w(file, 600);
        w.tick(100);
        EXPECT_EQ(w.form->amplitude(), c.amp) << c.hi << " " << c.intercept;
        EXPECT_EQ(child<QSpinBox>(w.form, "AmpUpDown")->value(), c.amp);
    }
    {
        // The scale kept from the last file does not hide the next one's values.
        FrameFixture fx;
        OpenSettings()->setValue(QStringLiteral("BioMechFrame/AmpIndex"), 80);
        bdftest::BdfFile file = constantFile(400, 5000);
        const QString path = fx.dir.filePath("large.bdf");
        ASSERT_TRUE(file.write(path));
        fx.frame->OpenFile(path);
        ASSERT_NE(BioMechForm, nullptr);
        fx.video->frame = 100;
        BioMechForm->UpdateBioMechForm();
        EXPECT_EQ(BioMechForm->amplitude(), 5010);
    }
    {
        // Opened while the video stands before the data: the first screen that shows data fits
        // it.
        FrameFixture fx;
        bdftest::BdfFile file = constantFile(4000, 5000);
        file.startTC = 1000;
        const QString path = fx.dir.filePath("later.bdf");
        ASSERT_TRUE(file.write(path));
        fx.video->frame = 0;
        fx.frame->OpenFile(path);
        ASSERT_NE(BioMechForm, nullptr);
        BioMechForm->UpdateBioMechForm();
        fx.video->frame = 1500;
        BioMechForm->UpdateBioMechForm();
        EXPECT_EQ(BioMechForm->amplitude(), 5010);
    }
    DataWindow w(constantFile(400, 50), 600);
    child<QSpinBox>(w.form, "AmpUpDown")->setValue(50);
    w.tick(100);
    const int H = w.image()->height();
    EXPECT_EQ(w.form->ImageY(0), H - qRound(H / 2.0));
    EXPECT_EQ(w.form->ImageY(50), 0);
    EXPECT_EQ(w.pixel(10, 0), kBlack); // 50 on the top row
}

TEST(BioMechForm, DoubleDerivativeRedrawsAndRescalesAtOnce) {
    bdftest::BdfFile file;
    file.channels[0].unit = "N";
    for (int i = 0; i < 2000; ++i) // a parabola: second derivative 2 * 60 * 60 per second squared
        file.samples.push_back(uint16_t((i % 100) * (i % 100) / 4));
    DataWindow w(file, 600);
    TBioMechForm& f = *w.form;
    QAction* filtering = child<QAction>(&f, "Filter1");
    w.tick(500);
    const int plain = f.amplitude();
    filtering->trigger();
    EXPECT_TRUE(filtering->isChecked());
    EXPECT_FALSE(child<QWidget>(&f, "FilterPanel")->isHidden());
    EXPECT_EQ(child<QLabel>(&f, "UnitLabel")->text(), "N/sec");
    w.tick(500);
    const int first = f.amplitude();
    EXPECT_NE(first, plain);
    QTest::mouseClick(child<QRadioButton>(&f, "DoubleDerivativeRadio"), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>(&f, "UnitLabel")->text(), "N/sec2");
    EXPECT_EQ(child<QLabel>(&f, "UnitLabel3")->text(), "N/sec2");
    w.tick(500);
    EXPECT_TRUE(f.view().filters().DoubleDerivative);
    EXPECT_EQ(f.amplitude(), f.AmpScale());
    EXPECT_NE(f.amplitude(), first);
    filtering->trigger();
    EXPECT_EQ(child<QLabel>(&f, "UnitLabel2")->text(), "N");
}

TEST(BioMechForm, SmoothingPanelOnlyActsWhileShown) {
    DataWindow w(constantFile(400, 10), 600);
    TBioMechForm& f = *w.form;
    QAction* smoothing = child<QAction>(&f, "Smoothing1");
    smoothing->trigger();
    EXPECT_TRUE(smoothing->isChecked());
    QTest::mouseClick(child<QCheckBox>(&f, "SmoothCheckBox"), Qt::LeftButton);
    w.tick(100);
    EXPECT_TRUE(f.view().filters().Smooth);
    smoothing->trigger(); // hidden: checked or not, it does nothing
    w.tick(100);
    EXPECT_FALSE(smoothing->isChecked());
    EXPECT_FALSE(f.view().filters().any());
    smoothing->trigger();
    w.tick(100);
    EXPECT_FLOAT_EQ(f.ScreenValue(5), 10.0f);
}

TEST(BioMechForm, ClickShowsBlueMarkerThatTheCursorRemoves) {
    DataWindow w(constantFile(4000, 25), 600);
    w.tick(1000);
    QTest::mouseClick(w.image(), Qt::LeftButton, {}, w.at(100));
    EXPECT_EQ(w.fx.video->seeks.back(), 950);       // 925 + 100 px / (2 samples * 2 px)
    EXPECT_EQ(w.columns(kYellow), QList<int>{100}); // blue exclusive-or over white
    w.form->UpdateBioMechForm(); // the video arrived: the cursor takes the marker's place
    EXPECT_EQ(w.columns(kYellow), QList<int>());
    EXPECT_EQ(w.columns(kCyan), QList<int>{100});
    EXPECT_EQ(w.pixel(300, 3), kWhite);

    QTest::mouseClick(w.image(), Qt::LeftButton, {}, w.at(200));
    EXPECT_EQ(w.columns(kYellow), QList<int>{200});
    w.fx.video->playing = true;
    QTest::mouseClick(w.image(), Qt::LeftButton, {}, w.at(40)); // a second click takes it away
    EXPECT_EQ(w.columns(kYellow), QList<int>());
    EXPECT_EQ(w.pixel(200, 3), kWhite);
    EXPECT_FALSE(w.fx.video->playing);
}

TEST(BioMechForm, HoverReadsOutFrameAndValue) {
    DataWindow w(constantFile(4000, 25), 600);
    TBioMechForm& f = *w.form;
    w.tick(1000);
    w.move(w.at(103));
    EXPECT_EQ(child<QLabel>(&f, "CurCursorLbl")->text(), "00000951");
    EXPECT_EQ(child<QLabel>(&f, "MouseDataValue")->text(), "25.000");
}

TEST(BioMechForm, ShiftDragEitherWayInvertsTheSameColumns) {
    for (bool leftToRight : {true, false}) {
        DataWindow w(constantFile(4000, 25), 600);
        TBioMechForm& f = *w.form;
        QWidget* summary = child<QWidget>(&f, "SummaryPanel");
        QAction* summaryItem = child<QAction>(&f, "Summary1");
        w.tick(1000);
        const int from = leftToRight ? 20 : 120, to = leftToRight ? 120 : 20;
        QTest::mousePress(w.image(), Qt::LeftButton, Qt::ShiftModifier, w.at(from));
        EXPECT_FALSE(summary->isHidden());
        EXPECT_TRUE(summaryItem->isChecked());
        for (int x = from; x != to; x += (to > from ? 10 : -10))
            w.move(w.at(x), Qt::LeftButton, Qt::ShiftModifier);
        QTest::mouseRelease(w.image(), Qt::LeftButton, Qt::ShiftModifier, w.at(to));
        EXPECT_TRUE(f.hasSelection());
        const QImage plot = w.plot();
        for (int x = 15; x < 130; ++x)
            EXPECT_EQ(plot.pixel(x, 3) & 0xffffff, x >= 20 && x < 120 ? kBlack : kWhite)
                << x << leftToRight;
        EXPECT_EQ(child<QLabel>(&f, "SelectStartLbl")->text(), QString::number(925 + from / 4));
        EXPECT_EQ(child<QLabel>(&f, "SelectEndLbl")->text(), QString::number(925 + to / 4));
        EXPECT_EQ(child<QLabel>(&f, "MeanLbl")->text(), "Mean      =   25.000 N");
        // 51 samples at 60 per second
        EXPECT_EQ(child<QLabel>(&f, "DurationLbl")->text(), "Duration =    0.850 Sec");
        // A plain click hides the summary.
        QTest::mouseClick(w.image(), Qt::LeftButton, {}, w.at(300));
        EXPECT_TRUE(summary->isHidden());
        EXPECT_FALSE(summaryItem->isChecked());
        EXPECT_FALSE(f.hasSelection());
    }
}

TEST(BioMechForm, TypedSelectionBeyondTheScreenReadsTheFile) {
    bdftest::BdfFile file;
    for (int i = 0; i < 8000; ++i)
        file.samples.push_back(uint16_t(i / 2)); // the frame number
    DataWindow w(file, 600);
    TBioMechForm& f = *w.form;
    QLabel* startLabel = child<QLabel>(&f, "SelectStartLbl");
    QLabel* endLabel = child<QLabel>(&f, "SelectEndLbl");
    w.tick(1000);
    child<QAction>(&f, "Summary1")->trigger();
    w.fx.prompts.inputs = {"3000", "3001"};
    QTest::mouseDClick(startLabel, Qt::LeftButton);
    EXPECT_EQ(w.fx.video->seeks.back(), 3000);
    QTest::mouseDClick(endLabel, Qt::LeftButton);
    EXPECT_EQ(endLabel->text(), "3001");
    EXPECT_EQ(child<QLabel>(&f, "MinLbl")->text(), "Min = 3000.000 N");
    EXPECT_EQ(child<QLabel>(&f, "MaxLbl")->text(), "Max = 3001.000 N");
    w.fx.prompts.inputs = {"x3"};
    QTest::mouseDClick(startLabel, Qt::LeftButton);
    EXPECT_EQ(w.fx.prompts.messages.back(),
              QString::fromUtf8(ConvertError::notInteger(u"x3").what()));
    EXPECT_EQ(startLabel->text(), "");
    EXPECT_EQ(f.selectionStart(), 3000);
}

TEST(BioMechForm, SubFrameClicksAndArrows) {
    DataWindow w(constantFile(8000, 25, 4), 1200); // 600 samples: 2 pixels a sample
    TBioMechForm& f = *w.form;
    QLabel* frameNum = child<QLabel>(&f, "FrameNum");
    w.tick(1000);
    ASSERT_DOUBLE_EQ(f.pixelsPerSample(), 2.0);
    // The cursor's frame as the window reads it out after a tick (in sub-frame mode with the
    // sub-frame in quarters of a frame).
    const auto shown = [&](int frame) {
        w.tick(frame);
        return frameNum->text();
    };
    ASSERT_EQ(f.view().start(), 925);
    // A click at x 13 (1.625 frames in): in sub-frame mode frame 926 at its sample 2 of 4, else
    // the nearest frame.
    struct Case {
        bool subFrames;
        int frame;
        QString shown;
    } cases[] = {{true, 926, " 926.500"}, {false, 927, "00000927"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subFrames);
        QTest::mouseClick(frameNum, Qt::LeftButton); // sub-frame mode on, then off again
        // A search marker left by the case before would take the click: it goes first.
        if (!w.columns(kYellow).isEmpty())
            QTest::mouseClick(w.image(), Qt::LeftButton, {}, w.at(13));
        ASSERT_EQ(w.columns(kYellow), QList<int>());
        QTest::mouseClick(w.image(), Qt::LeftButton, {}, w.at(13));
        EXPECT_EQ(w.fx.video->seeks.back(), c.frame);
        EXPECT_EQ(shown(c.frame), c.shown);
    }
    QTest::mouseClick(frameNum, Qt::LeftButton); // sub-frame mode on
    w.fx.video->keys.clear();
    EXPECT_EQ(shown(10), "  10.000");
    // Left from the first sub-frame: the last of the frame before, the video steps back.
    QTest::keyClick(&f, Qt::Key_Left);
    EXPECT_EQ(shown(10), "  10.750");
    EXPECT_EQ(w.fx.video->keys, std::vector<int>{Qt::Key_Left});
    // Right from the last sub-frame: the first of the next frame, the video steps on.
    QTest::keyClick(&f, Qt::Key_Right);
    EXPECT_EQ(shown(10), "  10.000");
    EXPECT_EQ(w.fx.video->keys, (std::vector<int>{Qt::Key_Left, Qt::Key_Right}));
    // Within the frame the cursor moves one sample and the video stays.
    QTest::keyClick(&f, Qt::Key_Right);
    QTest::keyClick(&f, Qt::Key_Right);
    EXPECT_EQ(shown(10), "  10.500");
    QTest::keyClick(&f, Qt::Key_Right);
    EXPECT_EQ(shown(10), "  10.750");
    EXPECT_EQ(w.fx.video->keys.size(), 2u);
    w.fx.video->playing = true; // while playing the arrows go to the video
    QTest::keyClick(&f, Qt::Key_Right);
    EXPECT_EQ(shown(10), "  10.750");
    EXPECT_EQ(w.fx.video->keys.back(), Qt::Key_Right);
    EXPECT_EQ(w.fx.video->keys.size(), 3u);
}

TEST(BioMechForm, EscStaysOtherKeysAndTheWheelGoToTheVideo) {
    DataWindow w(constantFile(400, 25), 600);
    TBioMechForm& f = *w.form;
    w.fx.video->keys.clear();
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_TRUE(w.fx.video->keys.empty());
    QTest::keyClick(&f, Qt::Key_Space);
    EXPECT_EQ(w.fx.video->keys, std::vector<int>{Qt::Key_Space});
    w.fx.video->frame = 50;
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), {}, QPoint(0, -120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.image(), &wheel);
    EXPECT_EQ(w.fx.video->frame, 51);
}

TEST(BioMechForm, RenameAsksNothingAtCloseAScaleChangeDoes) {
    DataWindow w(constantFile(400, 25), 600);
    TBioMechForm& f = *w.form;
    w.fx.prompts.inputs = {"Grip force"};
    QComboBox* channels = child<QComboBox>(&f, "ChannelComboBox");
    QTest::mouseDClick(channels, Qt::LeftButton);
    EXPECT_EQ(channels->itemText(0), "Grip force");
    EXPECT_FALSE(f.isModified());
    EXPECT_TRUE(f.parentWidget()->close());
    EXPECT_TRUE(w.fx.prompts.questions.isEmpty());
    EXPECT_EQ(BioMechForm, nullptr);
}

TEST(BioMechForm, ScaleChangeAsksAtClose) {
    DataWindow w2(constantFile(400, 25), 600);
    w2.fx.prompts.dialogs.push_back([](QDialog*) { return QDialog::Accepted; });
    child<QAction>(w2.form, "SetScaling1")->trigger();
    EXPECT_TRUE(w2.form->isModified());
    EXPECT_TRUE(frameItem(w2.fx.frame.get(), "SaveAs1")->isVisible());
    w2.fx.prompts.answers = {QMessageBox::Cancel};
    EXPECT_FALSE(w2.form->parentWidget()->close());
    EXPECT_EQ(w2.fx.prompts.questions.back(), "Save changes to " + w2.path + "?");
}

TEST(BioMechForm, NewWindowWithoutFileAndTheMergedMenu) {
    FrameFixture fx;
    fx.frame->NewFileClick(2);
    ASSERT_NE(BioMechForm, nullptr);
    BioMechForm->UpdateBioMechForm();
    EXPECT_EQ(BioMechForm->windowTitle(), "Data Analysis - Untitled");
    EXPECT_EQ(child<QLabel>(BioMechForm, "DataValue")->text(), "0.000");
    // A flat black wave at 0 over the red zero line, which shows past the last sample.
    const QImage plot = child<QWidget>(BioMechForm, "Image1")->grab().toImage();
    const int W = plot.width(), y0 = BioMechForm->ImageY(0);
    EXPECT_EQ(plot.pixel(5, y0) & 0xffffff, kBlack);
    EXPECT_EQ(plot.pixel(W - 1, y0) & 0xffffff, 0xff0000u);
    QStringList titles;
    for (QAction* a : fx.frame->menuBar()->actions())
        titles << a->text();
    EXPECT_TRUE(titles.contains("&Data")) << titles.join(',').toStdString();
    EXPECT_FALSE(child<QMenu>(BioMechForm, "Segmented1")->isEnabled());
    fx.frame->NewFileClick(0);
    BioMechForm->FormActivate();
    EXPECT_TRUE(child<QMenu>(BioMechForm, "Segmented1")->isEnabled());
}

TEST(BioMechForm, NotADataFileWarnsAndKeepsAnEmptyWindow) {
    FrameFixture fx;
    const QString bad = fx.write("bad.bdf", "\x0bNotADataFil\x02");
    fx.frame->OpenFile(bad);
    ASSERT_NE(BioMechForm, nullptr);
    EXPECT_EQ(fx.prompts.messages.value(0), bad + " is not a valid data file");
    EXPECT_EQ(child<QComboBox>(BioMechForm, "ChannelComboBox")->count(), 0);
    BioMechForm->UpdateBioMechForm();
    EXPECT_EQ(child<QLabel>(BioMechForm, "DataValue")->text(), "0.000");
}
