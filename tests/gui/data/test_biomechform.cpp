// The data-analysis window as the analyst uses it: the wave follows the fake video's clock, the
// time scales and amplitude, panels, the mouse and the keys.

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
    EXPECT_EQ(f.ZoomComboBox->currentText(), "5 sec");
    w.tick(1000);
    EXPECT_EQ(f.view().start(), 925);
    EXPECT_EQ(f.view().end(), 1075);
    EXPECT_DOUBLE_EQ(f.DStep, 2.0);
    EXPECT_EQ(f.DCursor, 300); // the middle
    EXPECT_EQ(f.FrameNum->text(), "00001000");
    // The automatic scale fits 25, the zero line is red and the wave black.
    EXPECT_EQ(f.AmpIndex, 30);
    const int mid = 20;
    EXPECT_EQ(w.pixel(mid, f.ImageY(0)), 0xff0000u);
    EXPECT_EQ(w.pixel(mid, f.ImageY(25)), kBlack);
    EXPECT_EQ(w.pixel(mid, 3), kWhite);
    // The cursor: a red exclusive-or column over white, and its tick.
    EXPECT_EQ(w.pixel(300, 3), kCyan);
    EXPECT_EQ(w.pixel(305, f.ImageY(25)), 0xff0000u ^ kBlack);
    EXPECT_EQ(f.DataValue->text(), "25.000");

    w.tick(1075); // still on screen: only the cursor moves
    EXPECT_EQ(f.view().start(), 925);
    EXPECT_EQ(f.DCursor, 600);
    EXPECT_EQ(w.pixel(300, 3), kWhite);
    w.tick(1076); // off the screen: placed anew around the frame
    EXPECT_EQ(f.view().start(), 1001);
    EXPECT_EQ(f.view().end(), 1151);
    EXPECT_EQ(f.DCursor, 300);
}

TEST(BioMechForm, TimeScalesGiveTheirSamplesPerScreen) {
    DataWindow w(constantFile(100, 1), 570);
    TBioMechForm& f = *w.form;
    const int samples[9] = {6, 60, 300, 900, 1800, 3600, 7200, 10800, 18000};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(f.ZoomScaleFrame(i), samples[i]) << i;
    f.ZoomComboBox->setCurrentIndex(0);
    w.tick(10);
    EXPECT_DOUBLE_EQ(f.DStep, 95.0);
    EXPECT_EQ(qRound(5 * f.DStep), 475);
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
        EXPECT_EQ(w.form->AmpIndex, c.amp) << c.hi << " " << c.intercept;
        EXPECT_EQ(w.form->AmpUpDown->value(), c.amp);
    }
    DataWindow w(constantFile(400, 50), 600);
    w.form->AmpUpDown->setValue(50);
    w.tick(100);
    const int H = w.form->DBitMap.height();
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
    w.tick(500);
    const int plain = f.AmpIndex;
    f.Filter1->trigger();
    EXPECT_TRUE(f.Filter1->isChecked());
    EXPECT_FALSE(f.FilterPanel->isHidden());
    EXPECT_EQ(f.UnitLabel->text(), "N/sec");
    w.tick(500);
    const int first = f.AmpIndex;
    EXPECT_NE(first, plain);
    QTest::mouseClick(f.DoubleDerivativeRadio, Qt::LeftButton);
    EXPECT_EQ(f.UnitLabel->text(), "N/sec2");
    EXPECT_EQ(f.UnitLabel3->text(), "N/sec2");
    w.tick(500);
    EXPECT_TRUE(f.view().filters().DoubleDerivative);
    EXPECT_EQ(f.AmpIndex, f.AmpScale());
    EXPECT_NE(f.AmpIndex, first);
    f.Filter1->trigger();
    EXPECT_EQ(f.UnitLabel2->text(), "N");
}

TEST(BioMechForm, SmoothingPanelOnlyActsWhileShown) {
    DataWindow w(constantFile(400, 10), 600);
    TBioMechForm& f = *w.form;
    f.Smoothing1->trigger();
    EXPECT_TRUE(f.Smoothing1->isChecked());
    QTest::mouseClick(f.SmoothCheckBox, Qt::LeftButton);
    w.tick(100);
    EXPECT_TRUE(f.view().filters().Smooth);
    f.Smoothing1->trigger(); // hidden: checked or not, it does nothing
    w.tick(100);
    EXPECT_FALSE(f.Smoothing1->isChecked());
    EXPECT_FALSE(f.view().filters().any());
    f.Smoothing1->trigger();
    w.tick(100);
    EXPECT_FLOAT_EQ(f.ScreenValue(5), 10.0f);
}

TEST(BioMechForm, ClickShowsBlueMarkerThatTheCursorRemoves) {
    DataWindow w(constantFile(4000, 25), 600);
    TBioMechForm& f = *w.form;
    w.tick(1000);
    QTest::mouseClick(f.Image1, Qt::LeftButton, {}, w.at(100));
    EXPECT_EQ(w.fx.video->seeks.back(), 950); // 925 + 100 px / (2 samples * 2 px)
    EXPECT_EQ(f.SearchCursor, 100);
    EXPECT_EQ(w.pixel(100, 3), kYellow); // blue exclusive-or over white
    w.form->UpdateBioMechForm();         // the video arrived: the cursor takes the marker's place
    EXPECT_EQ(f.SearchCursor, -1);
    EXPECT_EQ(w.pixel(100, 3), kCyan);
    EXPECT_EQ(w.pixel(300, 3), kWhite);

    QTest::mouseClick(f.Image1, Qt::LeftButton, {}, w.at(200));
    w.fx.video->playing = true;
    QTest::mouseClick(f.Image1, Qt::LeftButton, {}, w.at(40)); // a second click takes it away
    EXPECT_EQ(f.SearchCursor, -1);
    EXPECT_EQ(w.pixel(200, 3), kWhite);
    EXPECT_FALSE(w.fx.video->playing);
}

TEST(BioMechForm, HoverReadsOutFrameAndValue) {
    DataWindow w(constantFile(4000, 25), 600);
    TBioMechForm& f = *w.form;
    w.tick(1000);
    w.move(w.at(103));
    EXPECT_EQ(f.CurCursorLbl->text(), "00000951");
    EXPECT_EQ(f.MouseDataValue->text(), "25.000");
}

TEST(BioMechForm, ShiftDragEitherWayInvertsTheSameColumns) {
    for (bool leftToRight : {true, false}) {
        DataWindow w(constantFile(4000, 25), 600);
        TBioMechForm& f = *w.form;
        w.tick(1000);
        const int from = leftToRight ? 20 : 120, to = leftToRight ? 120 : 20;
        QTest::mousePress(f.Image1, Qt::LeftButton, Qt::ShiftModifier, w.at(from));
        EXPECT_FALSE(f.SummaryPanel->isHidden());
        EXPECT_TRUE(f.Summary1->isChecked());
        for (int x = from; x != to; x += (to > from ? 10 : -10))
            w.move(w.at(x), Qt::LeftButton, Qt::ShiftModifier);
        QTest::mouseRelease(f.Image1, Qt::LeftButton, Qt::ShiftModifier, w.at(to));
        EXPECT_TRUE(f.SelectAvail);
        for (int x = 15; x < 130; ++x)
            EXPECT_EQ(w.pixel(x, 3), x >= 20 && x < 120 ? kBlack : kWhite) << x << leftToRight;
        EXPECT_EQ(f.SelectStartLbl->text(), QString::number(925 + from / 4));
        EXPECT_EQ(f.SelectEndLbl->text(), QString::number(925 + to / 4));
        EXPECT_EQ(f.MeanLbl->text(), "Mean      =   25.000 N");
        EXPECT_EQ(f.DurationLbl->text(), "Duration =    0.850 Sec"); // 51 samples at 60 per second
        // A plain click hides the summary.
        QTest::mouseClick(f.Image1, Qt::LeftButton, {}, w.at(300));
        EXPECT_TRUE(f.SummaryPanel->isHidden());
        EXPECT_FALSE(f.Summary1->isChecked());
        EXPECT_FALSE(f.SelectAvail);
    }
}

TEST(BioMechForm, TypedSelectionBeyondTheScreenReadsTheFile) {
    bdftest::BdfFile file;
    for (int i = 0; i < 8000; ++i)
        file.samples.push_back(uint16_t(i / 2)); // the frame number
    DataWindow w(file, 600);
    TBioMechForm& f = *w.form;
    w.tick(1000);
    f.Summary1->trigger();
    w.fx.prompts.inputs = {"3000", "3001"};
    QTest::mouseDClick(f.SelectStartLbl, Qt::LeftButton);
    EXPECT_EQ(w.fx.video->seeks.back(), 3000);
    QTest::mouseDClick(f.SelectEndLbl, Qt::LeftButton);
    EXPECT_EQ(f.SelectEndLbl->text(), "3001");
    EXPECT_EQ(f.MinLbl->text(), "Min = 3000.000 N");
    EXPECT_EQ(f.MaxLbl->text(), "Max = 3001.000 N");
    w.fx.prompts.inputs = {"x3"};
    QTest::mouseDClick(f.SelectStartLbl, Qt::LeftButton);
    EXPECT_EQ(w.fx.prompts.messages.back(),
              QString::fromUtf8(ConvertError::notInteger(u"x3").what()));
    EXPECT_EQ(f.SelectStartLbl->text(), "");
    EXPECT_EQ(f.SelectRangeStart, 3000);
}

TEST(BioMechForm, SubFrameClicksAndArrows) {
    DataWindow w(constantFile(8000, 25, 4), 1200); // 600 samples: DStep 2
    TBioMechForm& f = *w.form;
    w.tick(1000);
    ASSERT_DOUBLE_EQ(f.DStep, 2.0);
    struct Case {
        bool subFrames;
        int frame, sub;
    } cases[] = {{true, 1, 2}, {false, 2, 0}};
    for (const Case& c : cases) {
        if (f.SubFrameMode != c.subFrames) QTest::mouseClick(f.FrameNum, Qt::LeftButton);
        f.SearchCursor = -1;
        QTest::mouseClick(f.Image1, Qt::LeftButton, {}, w.at(13));
        EXPECT_EQ(w.fx.video->seeks.back(), f.view().start() + c.frame);
        EXPECT_EQ(f.SubFrame, c.sub);
        w.tick(f.view().start() + c.frame);
    }
    QTest::mouseClick(f.FrameNum, Qt::LeftButton); // sub-frame mode on
    w.fx.video->frame = 10;
    f.SubFrame = 3;
    w.fx.video->keys.clear();
    QTest::keyClick(&f, Qt::Key_Right);
    EXPECT_EQ(f.SubFrame, 0);
    EXPECT_EQ(w.fx.video->keys, std::vector<int>{Qt::Key_Right});
    f.SubFrame = 1;
    QTest::keyClick(&f, Qt::Key_Right);
    EXPECT_EQ(f.SubFrame, 2);
    EXPECT_EQ(w.fx.video->keys.size(), 1u);
    f.SubFrame = 0;
    QTest::keyClick(&f, Qt::Key_Left);
    EXPECT_EQ(f.SubFrame, 3);
    EXPECT_EQ(w.fx.video->keys.back(), Qt::Key_Left);
    w.tick(10);
    EXPECT_EQ(f.FrameNum->text(), "  10.750");
    w.fx.video->playing = true; // while playing the arrows go to the video
    QTest::keyClick(&f, Qt::Key_Right);
    EXPECT_EQ(f.SubFrame, 3);
    EXPECT_EQ(w.fx.video->keys.back(), Qt::Key_Right);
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
    QApplication::sendEvent(f.Image1, &wheel);
    EXPECT_EQ(w.fx.video->frame, 51);
}

TEST(BioMechForm, RenameAsksNothingAtCloseAScaleChangeDoes) {
    DataWindow w(constantFile(400, 25), 600);
    TBioMechForm& f = *w.form;
    w.fx.prompts.inputs = {"Grip force"};
    QTest::mouseDClick(f.ChannelComboBox, Qt::LeftButton);
    EXPECT_EQ(f.ChannelComboBox->itemText(0), "Grip force");
    EXPECT_FALSE(f.Modified);
    EXPECT_TRUE(f.parentWidget()->close());
    EXPECT_TRUE(w.fx.prompts.questions.isEmpty());
    EXPECT_EQ(BioMechForm, nullptr);
}

TEST(BioMechForm, ScaleChangeAsksAtClose) {
    DataWindow w2(constantFile(400, 25), 600);
    w2.fx.prompts.dialogs.push_back([](QDialog*) { return QDialog::Accepted; });
    w2.form->SetScaling1->trigger();
    EXPECT_TRUE(w2.form->Modified);
    EXPECT_TRUE(w2.fx.frame->SaveAs1->isVisible());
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
    EXPECT_EQ(BioMechForm->DataValue->text(), "0.000");
    // A flat black wave at 0 over the red zero line, which shows past the last sample.
    const int W = BioMechForm->DBitMap.width(), y0 = BioMechForm->ImageY(0);
    EXPECT_EQ(BioMechForm->DBitMap.pixel(5, y0) & 0xffffff, kBlack);
    EXPECT_EQ(BioMechForm->DBitMap.pixel(W - 1, y0) & 0xffffff, 0xff0000u);
    QStringList titles;
    for (QAction* a : fx.frame->menuBar()->actions())
        titles << a->text();
    EXPECT_TRUE(titles.contains("&Data")) << titles.join(',').toStdString();
    EXPECT_FALSE(BioMechForm->Segmented1->isEnabled());
    fx.frame->NewFileClick(0);
    BioMechForm->FormActivate();
    EXPECT_TRUE(BioMechForm->Segmented1->isEnabled());
}

TEST(BioMechForm, NotADataFileWarnsAndKeepsAnEmptyWindow) {
    FrameFixture fx;
    const QString bad = fx.write("bad.bdf", "\x0bNotADataFil\x02");
    fx.frame->OpenFile(bad);
    ASSERT_NE(BioMechForm, nullptr);
    EXPECT_EQ(fx.prompts.messages.value(0), bad + " is not a valid data file");
    EXPECT_EQ(BioMechForm->ChannelComboBox->count(), 0);
    BioMechForm->UpdateBioMechForm();
    EXPECT_EQ(BioMechForm->DataValue->text(), "0.000");
}
