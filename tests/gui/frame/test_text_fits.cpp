// No cut text: every label, button, check box and group title that the windows and dialogs show
// is as wide and high as its text needs and lies whole inside its window, with the program's font
// and with it half as large again (text scaled to 150 %); list items show their whole name as a
// tip; input boxes and dialogs are wide enough for their title.

#include "core/data/bdffixture.h"
#include "data/biomechform.h"
#include "frame/preferencesform.h"
#include "frame/prompts.h"
#include "frame/textfit.h"
#include "gui/taskwin/taskwindowfixture.h"
#include "reports/reporttables.h"
#include "taskwin/eventform.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// The part of `w` that its parents leave visible, in w's coordinates.
QRect visiblePart(const QWidget* w) {
    QRect r = w->rect();
    QPoint offset(0, 0);
    for (const QWidget* p = w; !p->isWindow() && p->parentWidget(); p = p->parentWidget()) {
        offset += p->pos();
        r &= p->parentWidget()->rect().translated(-offset);
    }
    return r;
}

QString plain(QString text) {
    return text.remove(u'&');
}

// The size that `w`'s text needs, or an empty size for widgets without text to check.
QSize textNeed(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().isEmpty() || l->wordWrap() || l->textFormat() == Qt::RichText) return {};
        return l->minimumSizeHint();
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        auto* b = static_cast<const QAbstractButton*>(w);
        return b->text().isEmpty() ? QSize() : b->sizeHint();
    }
    if (auto* b = qobject_cast<const QPushButton*>(w)) {
        if (b->text().isEmpty()) return {};
        const QFontMetrics fm = b->fontMetrics();
        const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
        return {fm.horizontalAdvance(plain(b->text())) + margin, fm.height()};
    }
    if (auto* b = qobject_cast<const QToolButton*>(w)) {
        if (b->text().isEmpty() || b->toolButtonStyle() == Qt::ToolButtonIconOnly) return {};
        const QFontMetrics fm = b->fontMetrics();
        return {fm.horizontalAdvance(plain(b->text())) + 4, fm.height()};
    }
    if (auto* g = qobject_cast<const QGroupBox*>(w)) {
        if (g->title().isEmpty()) return {};
        const QFontMetrics fm = g->fontMetrics();
        return {fm.horizontalAdvance(plain(g->title())) + 8, fm.height()};
    }
    return {};
}

// Every shown text in `root` that does not fit, described.
QStringList cutTexts(QWidget* root) {
    QStringList cut;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all) {
        if (!w->isVisible()) continue;
        const QSize need = textNeed(w);
        if (need.isEmpty()) continue;
        const QRect shown = visiblePart(w);
        if (shown.width() < need.width() || shown.height() < need.height()) {
            QString text = w->property("text").toString();
            if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
            cut << QStringLiteral("%1 \"%2\": needs %3x%4, shows %5x%6")
                       .arg(QString::fromLatin1(w->metaObject()->className()), text)
                       .arg(need.width())
                       .arg(need.height())
                       .arg(shown.width())
                       .arg(shown.height());
        }
    }
    return cut;
}

// The application's font scaled for the test's life.
struct TextScale {
    QFont before = QApplication::font();
    explicit TextScale(double factor) {
        QFont f = before;
        f.setPointSizeF(before.pointSizeF() * factor);
        QApplication::setFont(f);
    }
    ~TextScale() { QApplication::setFont(before); }
};

constexpr double kScales[] = {1.0, 1.5};

// Lets every posted layout request and the size changes they cause run (each pass can post
// the next one up the parent chain).
void settle() {
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
}

// Records with long names, two elements each.
const QByteArray kDoc =
    "Motion Analysis File 3\r\n3\r\nRight Hand x Left Hand Grip|N\r\n"
    "Random Interval Work Sampling Record|N\r\nTrunk|N\r\n"
    "2\r\nReach Forward to the Upper Shelf\t255\t82\t0.000\tkg\r\nLift\t65280\t76\t0.000\tkg\r\n"
    "1\r\n00000100  0 start\r\n"
    "1\r\nIdle\t255\t73\t0.000\tkg\r\n0\r\n"
    "1\r\nBend\t255\t66\t0.000\tkg\r\n0\r\n";

} // namespace

TEST(TextFits, TaskWindowWithItsAnnotationPanel) {
    for (const double scale : kScales) {
        const TextScale text(scale);
        TaskWindow t(kDoc);
        t.key(Qt::Key_A, Qt::ControlModifier); // the annotation panel
        ASSERT_TRUE(child<QWidget>(t.form, "annotationPanel")->isVisible());
        settle();
        EXPECT_EQ(cutTexts(t.frame.get()), QStringList()) << scale;
        // The field takes what the label and the button leave, all three in a row.
        const QRect label =
            child<QWidget>(t.form, "annotationPanel")->findChild<QLabel*>()->geometry();
        const QRect field = child<QLineEdit>(t.form, "annotation")->geometry();
        const QRect button = child<QPushButton>(t.form, "insertAnnotation")->geometry();
        EXPECT_LT(label.right(), field.left()) << scale;
        EXPECT_LT(field.right(), button.left()) << scale;
        EXPECT_LE(button.right(), child<QWidget>(t.form, "annotationPanel")->width()) << scale;
        EXPECT_GT(field.width(), button.width()) << scale;
    }
}

TEST(TextFits, RecordAndElementNamesShowWholeOrAsTheirTip) {
    for (const double scale : kScales) {
        const TextScale text(scale);
        TaskWindow t(kDoc);
        QListWidget* records = recordList(t.form);
        ASSERT_EQ(records->count(), 3);
        const QStringList shown = {"1: Right Hand x Left Hand Grip",
                                   "2: Random Interval Work Sampling Record", "3: Trunk"};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(records->item(i)->toolTip(), shown[i]) << scale;
        // The list widens to the longest name as far as two fifths of the records and bars.
        const int longest = records->fontMetrics().horizontalAdvance(shown[1]);
        const QList<int> sizes = child<QSplitter>(t.form, "recordSplitter")->sizes();
        EXPECT_GE(records->viewport()->width(),
                  std::min(longest, (sizes[0] + sizes[1]) * 2 / 5 - 40))
            << scale;
        QListWidget* elements = elementList(t.form);
        ASSERT_GE(elements->count(), 2);
        EXPECT_EQ(elements->item(0)->toolTip(), "Reach Forward to the Upper Shelf");
    }
}

TEST(TextFits, DataWindowSummaryShowsEveryUnitAtItsFirstSize) {
    for (const double scale : kScales) {
        const TextScale text(scale);
        // The frame on a 1280 x 800 desktop, a data window opened in it at its first size.
        FrameFixture fx;
        fx.frame->resize(1280, 760);
        bdftest::BdfFile file;
        file.channels = {{"Grip Force", "N/sec"}};
        file.samples.assign(8000, 60000);
        const QString path = fx.dir.filePath("grip.bdf");
        ASSERT_TRUE(file.write(path));
        fx.frame->OpenFile(path);
        TBioMechForm* f = BioMechForm;
        ASSERT_NE(f, nullptr);
        fx.video->frame = 1000;
        f->UpdateBioMechForm();
        settle();
        // The whole window.
        const auto cut = [&] { return cutTexts(fx.frame.get()); };
        EXPECT_EQ(cut(), QStringList()) << scale;
        // A range selected with Shift and the mouse: the summary panel with its values.
        QWidget* plot = child<QWidget>(f, "Image1");
        QTest::mousePress(plot, Qt::LeftButton, Qt::ShiftModifier, QPoint(20, 5));
        QMouseEvent drag(QEvent::MouseMove, QPointF(80, 5), plot->mapToGlobal(QPointF(80, 5)),
                         Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(plot, &drag);
        QTest::mouseRelease(plot, Qt::LeftButton, Qt::ShiftModifier, QPoint(120, 5));
        settle();
        ASSERT_TRUE(child<QWidget>(f, "SummaryPanel")->isVisible());
        EXPECT_EQ(child<QLabel>(f, "MaxLbl")->text(), "Max = 60000.000 N/sec");
        for (const char* name : {"MeanLbl", "SDLbl", "MaxLbl", "MinLbl", "RMSLbl"}) {
            const QLabel* l = child<QLabel>(f, name);
            EXPECT_TRUE(l->text().endsWith(u"N/sec")) << l->text().toStdString();
        }
        EXPECT_TRUE(child<QLabel>(f, "DurationLbl")->text().endsWith(u"Sec"));
        EXPECT_EQ(cut(), QStringList()) << scale;
        // With the smoothing and filter panels under the plot too.
        child<QAction>(f, "Smoothing1")->trigger();
        child<QAction>(f, "Filter1")->trigger();
        ASSERT_TRUE(child<QWidget>(f, "SmoothPanel")->isVisible() &&
                    child<QWidget>(f, "FilterPanel")->isVisible());
        settle();
        EXPECT_EQ(cut(), QStringList()) << scale;
    }
}

// Data Scaling's Set Equation: every label lies clear of the field beside it ("Intercept:" used to
// touch its field), at both text sizes.
TEST(TextFits, SetEquationLabelsStayClearOfTheirFields) {
    for (const double scale : kScales) {
        const TextScale text(scale);
        FrameFixture fx;
        bdftest::BdfFile file;
        file.channels = {{"Grip Force", "N"}, {"Angle", "deg"}};
        file.samples.assign(800, 100);
        const QString path = fx.dir.filePath("grip.bdf");
        ASSERT_TRUE(file.write(path));
        fx.frame->OpenFile(path);
        ASSERT_NE(BioMechForm, nullptr);
        QStringList cut, touching;
        bool shown = false;
        fx.prompts.dialogs.push_back([&](QDialog* d) {
            settle();
            shown = true;
            cut = cutTexts(d);
            for (QGroupBox* box : d->findChildren<QGroupBox*>())
                for (QLabel* l : box->findChildren<QLabel*>())
                    for (QLineEdit* e : box->findChildren<QLineEdit*>())
                        if (l->geometry().adjusted(0, 0, 2, 0).intersects(e->geometry()))
                            touching << l->text() + " / " + e->objectName();
            return int(QDialog::Rejected);
        });
        child<QAction>(BioMechForm, "SetScaling1")->trigger();
        EXPECT_TRUE(shown);
        EXPECT_EQ(cut, QStringList()) << scale;
        EXPECT_EQ(touching, QStringList()) << scale;
    }
}

TEST(TextFits, InputBoxesAreWideEnoughForTheirTitle) {
    for (const double scale : kScales) {
        const TextScale text(scale);
        for (const char* title : {"Record Label Entry", "Random Interval Record",
                                  "Change Record Label Entry", "Frame Step Interval"}) {
            WidgetPrompts real;
            int width = 0, need = 0;
            QTimer::singleShot(0, [&] {
                QWidget* box = QApplication::activeModalWidget();
                if (!box) return;
                width = box->width();
                need = TitleBarWidth(box, box->windowTitle());
                static_cast<QDialog*>(box)->reject();
            });
            QString value = QStringLiteral("x");
            EXPECT_FALSE(real.inputBox(nullptr, QString::fromLatin1(title), "Name:", value));
            EXPECT_GT(need, 0) << title;
            EXPECT_GE(width, need) << title << ' ' << scale;
            // The title needs its text and room for the title bar's buttons.
            EXPECT_GT(
                need,
                QFontMetrics(QApplication::font()).horizontalAdvance(QString::fromLatin1(title)));
        }
    }
}

TEST(TextFits, PreferencesDialog) {
    for (const double scale : kScales) {
        const TextScale text(scale);
        FrameFixture fx;
        QStringList cut;
        bool shown = false;
        fx.prompts.dialogs.push_back([&](QDialog* d) {
            settle();
            shown = true;
            cut = cutTexts(d);
            return int(QDialog::Rejected);
        });
        frameItem(fx.frame.get(), "Preferences1")->trigger();
        EXPECT_TRUE(shown);
        EXPECT_EQ(cut, QStringList()) << scale;
    }
}

TEST(TextFits, TaskWindowDialogs) {
    struct Case {
        const char* name;
        std::function<void(TaskWindow&)> open;
    };
    const Case cases[] = {
        {"element", [](TaskWindow& t) { t.form->EditEventLabel(); }},
        {"re-align", [](TaskWindow& t) { t.form->REAlignVideoData1Click(); }},
        {"time study",
         [](TaskWindow& t) { t.frame->RunReport(ReportKind::TimeStudy, 0, t.form->document()); }},
        {"exposure",
         [](TaskWindow& t) { t.frame->RunReport(ReportKind::Exposure, 0, t.form->document()); }},
    };
    for (const double scale : kScales) {
        const TextScale text(scale);
        for (const Case& c : cases) {
            TaskWindow t(kDoc);
            QStringList cut;
            bool shown = false;
            t.prompts.dialogs.push_back([&](QDialog* d) {
                settle();
                shown = true;
                cut = cutTexts(d);
                return int(QDialog::Rejected);
            });
            c.open(t);
            EXPECT_TRUE(shown) << c.name;
            EXPECT_EQ(cut, QStringList()) << c.name << ' ' << scale;
        }
    }
}
