// The annotation panel through the window: shown with Ctrl+A, red annotations following the
// video, typing captured at the frame where it began, Enter or the button storing, hot keys left
// alone while typing, and the panel's visibility kept as a preference.

#include "taskwin/eventform.h"
#include "taskwindowfixture.h"

#include "qtprint.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// "Work": Reach (R) and Lift (L) at 100 (annotated "start"), 480, 900 (annotated "set down");
// "Empty": no breakpoints.
const QByteArray kDoc = "Motion Analysis File 3\r\n2\r\nWork|N\r\nEmpty|N\r\n"
                        "2\r\nReach\t255\t82\t0.000\tkg\r\nLift\t65280\t76\t0.000\tkg\r\n"
                        "3\r\n00000100  0 start\r\n00000480  1\r\n00000900  0 set down\r\n"
                        "1\r\nIdle\t255\t73\t0.000\tkg\r\n0\r\n";

struct Annotating : TaskWindow {
    Annotating() : TaskWindow(kDoc, QStringLiteral("work.mdf3")) {}
    void open() { TaskWindow::open(kDoc, QStringLiteral("work.mdf3")); }
    void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = {}) { keyIn(w, k, m); }
    QLineEdit* field() const { return child<QLineEdit>(form, "annotation"); }
    QColor textColour() const { return field()->palette().color(QPalette::Text); }
};

} // namespace

TEST(Annotation, CtrlAShowsThePanelWhichFollowsTheVideo) {
    Annotating a;
    EXPECT_FALSE(child<QWidget>(a.form, "annotationPanel")->isVisible());
    a.key(recordList(a.form), Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(child<QWidget>(a.form, "annotationPanel")->isVisible());
    EXPECT_TRUE(child<QAction>(a.form, "annotationItem")->isChecked());
    EXPECT_EQ(child<QPushButton>(a.form, "insertAnnotation")->text(), u"Insert  Annotation");
    // Playing on: each element's annotation in red as the cursor passes it, empty before the first.
    struct Case {
        int frame;
        const char* shown;
    };
    for (const Case c : {Case{50, ""}, Case{100, "start"}, Case{479, "start"}, Case{480, ""},
                         Case{899, ""}, Case{900, "set down"}, Case{5000, "set down"}}) {
        a.at(c.frame);
        EXPECT_EQ(a.field()->text(), QString::fromLatin1(c.shown)) << c.frame;
        EXPECT_TRUE(a.field()->isReadOnly());
    }
    EXPECT_EQ(a.textColour(), QColor(Qt::red));
    // The label at the left, the button at the right edge, each as wide as its text; the field
    // takes all that lies between.
    const int w = child<QWidget>(a.form, "annotationPanel")->width();
    const QPushButton* button = child<QPushButton>(a.form, "insertAnnotation");
    const QLabel* label = child<QWidget>(a.form, "annotationPanel")->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->x(), 8);
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()));
    EXPECT_GE(button->x() + button->width(), w - 8);
    EXPECT_LE(button->x() + button->width(), w);
    EXPECT_GT(a.field()->x(), label->x() + label->width());
    EXPECT_LT(a.field()->x(), label->x() + label->width() + 16);
    EXPECT_GT(a.field()->x() + a.field()->width(), button->x() - 16);
    EXPECT_LT(a.field()->x() + a.field()->width(), button->x());
    // Ctrl+A again hides it.
    a.key(recordList(a.form), Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(child<QWidget>(a.form, "annotationPanel")->isVisible());
    EXPECT_FALSE(child<QAction>(a.form, "annotationItem")->isChecked());
}

TEST(Annotation, TypedWhilePlayingGoesToTheBreakpointWhereTypingBegan) {
    Annotating a;
    a.key(recordList(a.form), Qt::Key_A, Qt::ControlModifier);
    ASSERT_FALSE(a.form->isModified());
    a.video->keys.clear(); // the Ctrl key of Ctrl+A went on to the video window
    a.at(500);             // inside the element that starts at 480
    QTest::mouseClick(a.field(), Qt::LeftButton);
    // Editing, in the window's text colour; the moment is captured (the text goes to the
    // breakpoint at 480 below).
    EXPECT_FALSE(a.field()->isReadOnly());
    EXPECT_NE(a.textColour(), QColor(Qt::red));
    // Typing while the video plays on: the ticks leave the field alone, and the hot keys R and L
    // typed into it assign nothing.
    a.field()->setFocus();
    for (int f : {550, 600, 650}) {
        a.at(f);
        QTest::keyClicks(a.field(), f == 550 ? "Lift " : f == 600 ? "the " : "Rack");
    }
    a.at(700);
    EXPECT_EQ(a.field()->text(), u"Lift the Rack");
    EXPECT_EQ(a.form->document().BKEvent(0)->Count(), 3);
    EXPECT_TRUE(a.video->keys.empty());
    a.key(a.field(), Qt::Key_Return);
    EXPECT_EQ(a.form->document().GetBKMessage(0, 1), u"Lift the Rack");
    EXPECT_EQ(a.form->document().GetBKMessage(0, 0), u"start");
    EXPECT_TRUE(a.form->isModified());
    EXPECT_TRUE(a.field()->isReadOnly());
    EXPECT_TRUE(child<QComboBox>(a.form, "zoom")->hasFocus() || !a.frame->isActiveWindow());
    // The display takes over again: at 700 the element from 480 now shows its annotation.
    a.at(700);
    EXPECT_EQ(a.field()->text(), u"Lift the Rack");
    EXPECT_EQ(a.textColour(), QColor(Qt::red));
    // Hot keys work again once the field is left.
    a.at(750);
    a.key(recordList(a.form), Qt::Key_R);
    EXPECT_EQ(a.form->document().BKEvent(0)->Count(), 4);
}

TEST(Annotation, InsertKeyStartsEditingAndTheButtonStores) {
    Annotating a;
    // Without the panel Insert starts nothing.
    a.at(950);
    a.key(recordList(a.form), Qt::Key_Insert);
    EXPECT_TRUE(a.field()->isReadOnly());
    a.key(recordList(a.form), Qt::Key_A, Qt::ControlModifier);
    a.key(recordList(a.form), Qt::Key_Insert);
    EXPECT_FALSE(a.field()->isReadOnly()); // editing; the text goes to the breakpoint at 900
    a.field()->selectAll();
    QTest::keyClicks(a.field(), "put down");
    // The button stores as Enter does.
    QTest::mouseClick(child<QPushButton>(a.form, "insertAnnotation"), Qt::LeftButton);
    EXPECT_EQ(a.form->document().GetBKMessage(0, 2), u"put down");
}

TEST(Annotation, NoBreakpointToGoToStoresNothingAndSaysSo) {
    Annotating a;
    a.key(recordList(a.form), Qt::Key_A, Qt::ControlModifier);
    a.at(50); // before the first breakpoint
    QTest::mouseClick(a.field(), Qt::LeftButton);
    QTest::keyClicks(a.field(), "too early");
    a.key(a.field(), Qt::Key_Return);
    EXPECT_EQ(a.form->document().GetBKMessage(0, 0), u"start");
    EXPECT_FALSE(a.form->isModified());
    EXPECT_TRUE(a.field()->text().contains(u"Not stored")) << a.field()->text().toStdString();
    // The note stays through the ticks; the next click gives the typed text back.
    a.at(60);
    EXPECT_TRUE(a.field()->text().contains(u"Not stored"));
    a.at(150);
    QTest::mouseClick(a.field(), Qt::LeftButton);
    EXPECT_EQ(a.field()->text(), u"too early");
    a.key(a.field(), Qt::Key_Return);
    EXPECT_EQ(a.form->document().GetBKMessage(0, 0), u"too early");
    // The record without breakpoints has nowhere to put one either.
    recordList(a.form)->setCurrentRow(1);
    a.at(150);
    QTest::mouseClick(a.field(), Qt::LeftButton);
    QTest::keyClicks(a.field(), "x");
    a.key(a.field(), Qt::Key_Return);
    EXPECT_TRUE(a.field()->text().contains(u"Not stored"));
    EXPECT_EQ(a.form->document().checkConsistency(), u"");
}

TEST(Annotation, PanelVisibilityIsAPreference) {
    Annotating a;
    a.key(recordList(a.form), Qt::Key_A, Qt::ControlModifier);
    a.form->SavePreference();
    a.restart();
    a.open();
    EXPECT_TRUE(child<QWidget>(a.form, "annotationPanel")->isVisible());
    EXPECT_TRUE(child<QAction>(a.form, "annotationItem")->isChecked());
    a.at(200);
    EXPECT_EQ(a.field()->text(), u"start");
    // Annotations travel with the document: saved and read back.
    QTest::mouseClick(a.field(), Qt::LeftButton);
    a.field()->setText(QStringLiteral("reach out"));
    QTest::mouseClick(child<QPushButton>(a.form, "insertAnnotation"), Qt::LeftButton);
    a.form->Save(a.dir.filePath("saved.mdf3"));
    TBKEvent back;
    ASSERT_TRUE(back.Open(a.dir.filePath("saved.mdf3")));
    EXPECT_EQ(back.GetBKMessage(0, 0), u"reach out");
}
