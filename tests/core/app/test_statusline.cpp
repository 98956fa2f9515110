/*
 * Tests the status line without a window: free functions pass texts and percentages on to three
 * attached callbacks, and a fake records what arrives. The attachment is shared by the whole
 * process, so each test detaches before the objects its callbacks capture go out of scope.
 */
#include "app/statusline.h"

#include "qtprint.h"

#include <gtest/gtest.h>

using namespace zuka;

namespace {
struct FakeStatusLine {
    // Start values that no call in these tests writes, so a single stray call would show.
    QString text1 = "untouched", text2 = "untouched";
    int bar = -1;
    void attach() {
        AttachStatusLine({[this](const QString& s) { text1 = s; },
                          [this](const QString& s) { text2 = s; }, [this](int v) { bar = v; }});
    }
};
} // namespace

// Before the frame attaches its status line, and after it detaches it (the frame is gone), the
// operations reach nothing.
TEST(StatusLine, DoesNothingWhileDetached) {
    DetachStatusLine();
    SetStatusText(1, "x");
    SetProgress(45);
    ClearStatus();
    FakeStatusLine s;
    s.attach();
    DetachStatusLine();
    SetStatusText(1, "x");
    SetStatusText(2, "y");
    SetProgress(45);
    ClearStatus();
    EXPECT_EQ(s.text1, u"untouched");
    EXPECT_EQ(s.text2, u"untouched");
    EXPECT_EQ(s.bar, -1);
}

TEST(StatusLine, WritesTextsAndProgress) {
    FakeStatusLine s;
    s.attach();
    SetProgress(45);
    EXPECT_EQ(s.text1, u"45 %");
    EXPECT_EQ(s.bar, 45);
    SetStatusText(2, "Shifting Frames. Please Wait...");
    EXPECT_EQ(s.text2, u"Shifting Frames. Please Wait...");
    SetStatusText(3, "nothing");
    EXPECT_EQ(s.text1, u"45 %");
    EXPECT_EQ(s.text2, u"Shifting Frames. Please Wait...");
    SetProgress(0);
    EXPECT_EQ(s.text1, u"0 %");
    ClearStatus();
    EXPECT_EQ(s.text1, u"");
    EXPECT_EQ(s.text2, u"");
    EXPECT_EQ(s.bar, 0);
    DetachStatusLine();
}

TEST(StatusLine, ReporterShowsEachPercentageOnce) {
    std::vector<int> shown;
    // The text callbacks are left empty on purpose: progress must still reach the bar.
    AttachStatusLine({nullptr, nullptr, [&](int v) { shown.push_back(v); }});
    ProgressReporter p(1000);
    for (int i = 0; i <= 1000; ++i)
        p.step(i);
    // 1001 steps over a total of 1000 give the percentages 0 to 100, each passed on once: 101
    // values.
    ASSERT_EQ(shown.size(), 101u);
    EXPECT_EQ(shown.front(), 0);
    EXPECT_EQ(shown.back(), 100);
    shown.clear();
    // A total of zero must not lead to a division by zero; its one step counts as finished, 100
    // percent.
    ProgressReporter single(0);
    single.step(0);
    EXPECT_EQ(shown, std::vector<int>{100});
    DetachStatusLine();
}
