#include "app/frameform.h"
#include "app/statusline.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

using namespace zuka;

TEST(FrameForm, StatusLineShowsProgressAtOnce) {
    TFrameForm frame;
    frame.show();
    EXPECT_EQ(frame.windowTitle(), u"Tarnholm      Zukascope Task Analysis");
    SetStatusText(2, "Shifting Frames. Please Wait...");
    SetProgress(45);
    EXPECT_EQ(frame.StatusLabel1->text(), u"45 %");
    EXPECT_EQ(frame.StatusLabel2->text(), u"Shifting Frames. Please Wait...");
    EXPECT_EQ(frame.ProgressBar1->value(), 45);
    SetStatusText(3, "ignored");
    ClearStatus();
    EXPECT_EQ(frame.StatusLabel1->text(), u"");
    EXPECT_EQ(frame.StatusLabel2->text(), u"");
    EXPECT_EQ(frame.ProgressBar1->value(), 0);
}

TEST(FrameForm, StatusOperationsAreSafeAfterTheFrameIsGone) {
    { TFrameForm frame; }
    SetProgress(10);
    ClearStatus();
    SUCCEED();
}

int main(int argc, char** argv) {
    // Windows are tested offscreen, also when the test list is read at build time.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
