// The search marker a click leaves on the timeline and on the data plot goes again: a click on
// the column the cursor already stands on leaves none, and a marker on a picture that was
// redrawn goes with it, so that stepping on never uncovers a stale one (which showed green over
// the cursor, then yellow once the cursor stepped away).

#include "gui/data/biomechwindowfixture.h"
#include "gui/frame/framefixture.h"
#include "gui/taskwin/taskwindowfixture.h"
#include "taskwin/eventform.h"

#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

constexpr QRgb kCursor = 0x00FFFF; // the red cursor over white

// The columns of row y that are neither white nor the cursor.
QList<int> marked(const QImage& image, int y, int cursor) {
    QList<int> xs;
    for (int x = 0; x < image.width(); ++x) {
        const QRgb c = image.pixel(x, y) & 0xFFFFFF;
        if (c != 0xFFFFFF && !(x == cursor && c == kCursor)) xs << x;
    }
    return xs;
}

struct Timeline : TimelineFixture {
    Timeline() : TimelineFixture(kCodedTimeline) {}
    void click(int x) { QTest::mouseClick(timeline(form), Qt::LeftButton, {}, QPoint(x, 100)); }
    // The cursor stands on the column of the frame of the last tick.
    QList<int> marks() const { return marked(timelinePicture(form), 100, form->xOf(shown)); }
};

} // namespace

TEST(SearchMarker, TimelineClickOnTheShownFrameLeavesNoMarker) {
    Timeline t;
    t.tick(20);
    const int cursor = t.form->xOf(20);
    t.click(cursor);
    EXPECT_EQ(t.video->seeks, std::vector<int>{20});
    EXPECT_EQ(t.marks(), QList<int>());
    for (int n : {20, 20, 21, 22, 25}) {
        t.tick(n);
        EXPECT_EQ(t.marks(), QList<int>()) << n;
    }
    // A click elsewhere still marks and seeks.
    t.click(t.form->xOf(28));
    EXPECT_EQ(t.video->seeks.back(), 28);
    EXPECT_EQ(t.marks(), QList<int>{t.form->xOf(28)});
}

TEST(SearchMarker, TimelineMarkerGoesWithARedrawnPicture) {
    // Ahead of the cursor, then the picture is redrawn before the cursor gets there (an element
    // assigned with the right button; the window made narrower): stepping on across the whole
    // screen uncovers nothing.
    for (const bool edit : {true, false}) {
        Timeline t;
        t.tick(20);
        t.click(t.form->xOf(28));
        ASSERT_EQ(t.marks(), QList<int>{t.form->xOf(28)});
        if (edit) {
            QTest::mouseClick(timeline(t.form), Qt::RightButton, {}, QPoint(5, 100));
            ASSERT_TRUE(t.form->isModified());
        } else {
            t.form->subWindow()->resize(600, 400);
            QCoreApplication::processEvents();
        }
        for (int n = 20; n <= 120; ++n) {
            t.tick(n);
            ASSERT_EQ(t.marks(), QList<int>()) << n << ' ' << edit;
        }
    }
}

TEST(SearchMarker, PlotClickOnTheShownFrameLeavesNoMarker) {
    DataWindow w(constantFile(4000, 25), 600);
    // The cursor's column: the one that shows it over white.
    const auto cursorAt = [&] { return w.columns(kCursor).value(0, -1); };
    w.tick(1000);
    const int cursor = cursorAt();
    ASSERT_GE(cursor, 0);
    QTest::mouseClick(w.image(), Qt::LeftButton, {}, w.at(cursor, 3));
    EXPECT_EQ(w.fx.video->seeks.back(), 1000);
    EXPECT_EQ(marked(w.plot(), 3, cursor), QList<int>());
    for (int n : {1000, 1000, 1001, 1002, 1010}) {
        w.tick(n);
        EXPECT_EQ(marked(w.plot(), 3, cursorAt()), QList<int>()) << n;
    }
    // A click elsewhere still marks and seeks.
    const int later = cursorAt();
    ASSERT_GE(later, 0);
    QTest::mouseClick(w.image(), Qt::LeftButton, {}, w.at(later + 40, 3));
    EXPECT_GT(w.fx.video->seeks.back(), 1010);
    EXPECT_EQ(marked(w.plot(), 3, later), QList<int>{later + 40});
    EXPECT_EQ(w.pixel(later + 40, 3), kYellow);
}
