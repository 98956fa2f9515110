// A document with damaged breakpoint lines opens with one warning, and from then on every way of
// moving through it works around the damaged lines without another box: the navigation keys,
// stepping the video past each breakpoint with the annotation panel shown and hidden, going to a
// frame, clicks on the timeline, and the reports.

#include "taskwindowfixture.h"

#include <QAction>
#include <QTest>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// "Hand": Reach (R) and Grasp (G); the first, a middle and the last breakpoint line damaged.
const QByteArray kDamaged = "Motion Analysis File 3\r\n1\r\nHand|N\r\n2\r\n"
                            "Reach\t255\t82\t0.000\tkg\r\nGrasp\t65280\t71\t0.000\tkg\r\n7\r\n"
                            "0000x010  0\r\n"
                            "00000020  1 grip\r\n"
                            "00000030  0\r\n"
                            "000y0040  1\r\n"
                            "00000050  0 reach again\r\n"
                            "00000060  1\r\n"
                            "0000z070  0\r\n";

} // namespace

TEST(DamagedDocument, EveryWayThroughItRaisesNoBoxAfterTheWarning) {
    for (const bool panel : {false, true}) {
        SCOPED_TRACE(panel ? "annotation panel shown" : "annotation panel hidden");
        TaskWindow w(kDamaged);
        ASSERT_EQ(w.prompts.messages.size(), 1) << "one warning at opening";
        const QString warning = w.prompts.messages.front();
        EXPECT_TRUE(warning.contains(u"0000x010") && warning.contains(u"000y0040") &&
                    warning.contains(u"0000z070"))
            << warning.toStdString();
        if (panel) w.key(Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(child<QWidget>(w.form, "annotationPanel")->isVisible(), panel);

        // Stepping the video over the whole record and past its end, both ways.
        for (int f = 0; f <= 90; ++f)
            w.at(f);
        for (int f = 90; f >= 0; --f)
            w.at(f);
        // The navigation keys from before, inside and after the record.
        const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
            {Qt::Key_Home, {}},
            {Qt::Key_End, {}},
            {Qt::Key_Right, Qt::ControlModifier},
            {Qt::Key_Left, Qt::ControlModifier},
            {Qt::Key_Right, Qt::ShiftModifier},
            {Qt::Key_Left, Qt::ShiftModifier},
            {Qt::Key_PageDown, {}},
            {Qt::Key_PageUp, {}},
            {Qt::Key_Right, {}},
            {Qt::Key_Left, {}},
            {Qt::Key_Up, {}},
            {Qt::Key_Down, {}},
        };
        for (int from : {0, 5, 10, 15, 40, 45, 70, 75, 95}) {
            for (const auto& [k, m] : keys) {
                w.at(from);
                w.key(k, m);
                w.at(w.video->frame);
            }
        }
        // Home and End land on the first and last breakpoints that can be read.
        w.at(45);
        w.key(Qt::Key_Home);
        EXPECT_EQ(w.video->frame, 20);
        w.key(Qt::Key_End);
        EXPECT_EQ(w.video->frame, 60);
        // Ctrl+Right past the last readable one goes on by the element's mean duration, never
        // to a damaged line's frame.
        for (int i = 0; i < 6; ++i) {
            w.key(Qt::Key_Right, Qt::ControlModifier);
            w.at(w.video->frame);
        }
        // Clicks across the timeline.
        QWidget* line = timeline(w.form);
        for (int x = 2; x < line->width(); x += line->width() / 25) {
            QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(x, line->height() / 4));
            w.at(w.video->frame);
        }
        EXPECT_EQ(w.prompts.messages.size(), 1)
            << "a box after the warning: " << w.prompts.messages.last().toStdString();
        EXPECT_EQ(w.bks().size(), 7) << "the damaged lines stay as they were";
    }
}
