// Edit > Preferences...: the values typed into the dialog are applied at once and kept.

#include "app/settings.h"
#include "app/timebasestore.h"
#include "common/timebase.h"
#include "frame/preferencesform.h"
#include "framefixture.h"
#include "taskwin/eventform.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// Ctrl+A selects the old text, so the first key typed replaces it; without it, 20 typed into a
// field holding 60 would be mixed with the old digits.
void typeInto(QWidget* w, const QString& text) {
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, text);
}

void clickOk(QDialog* d) {
    auto* box = d->findChild<QDialogButtonBox*>();
    QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// Finds the item by its exact text, the ampersand of the mnemonic included, and gives null when no
// entry of the menu matches.
QAction* preferencesItem(TFrameForm& f) {
    for (QAction* a : child<QMenu>(&f, "Edit1")->actions())
        if (a->text() == u"&Preferences...") return a;
    return nullptr;
}

} // namespace

TEST(Preferences, TypedValuesAreAppliedAtOnceAndKept) {
    FrameFixture fx;
    fx.frame->NewFileClick(0);
    ASSERT_FALSE(child<QAction>(EventForm, "annotationItem")->isChecked());
    // Taken before the dialog changes the rate: the time base outlives the fixture, so the last
    // line has to put it back.
    const TimeBase before = CurrentTimeBase();
    QAction* item = preferencesItem(*fx.frame);
    ASSERT_NE(item, nullptr);

    // A rate that is no rate: the dialog says so and stays with what was typed.
    fx.prompts.dialogs.push_back([](QDialog* d) {
        auto* p = static_cast<TPreferencesForm*>(d);
        EXPECT_EQ(child<QSpinBox>(p, "AutosaveEdit")->value(), 60);
        EXPECT_EQ(child<QSpinBox>(p, "FrameStepEdit")->value(), 15);
        // The keys go to the line edit inside the spin box, where select-all and typing act on the
        // text itself.
        typeInto(child<QSpinBox>(p, "AutosaveEdit")->findChild<QLineEdit*>(), "20");
        typeInto(child<QLineEdit>(p, "FrameRateEdit"), "fast");
        clickOk(d);
        // Fails only if the dialog is both hidden and accepted, which is how a rate taken as good
        // would leave it.
        EXPECT_TRUE(p->isVisible() || p->result() != QDialog::Accepted);
        EXPECT_EQ(child<QLineEdit>(p, "FrameRateEdit")->text(), u"fast");
        typeInto(child<QLineEdit>(p, "FrameRateEdit"), "25");
        typeInto(child<QSpinBox>(p, "FrameStepEdit")->findChild<QLineEdit*>(), "40");
        typeInto(child<QSpinBox>(p, "PictureMemoryEdit")->findChild<QLineEdit*>(), "256");
        // Clicked 4 pixels from the left edge, on the box itself: the default point is the
        // widget's centre, which can lie beyond the label, where a check box ignores clicks.
        QTest::mouseClick(child<QCheckBox>(p, "AnnotationsCheck"), Qt::LeftButton, {},
                          QPoint(4, child<QCheckBox>(p, "AnnotationsCheck")->height() / 2));
        clickOk(d);
        return d->result();
    });
    item->trigger();
    // OK was clicked twice but only "fast" was refused, so there is one message.
    ASSERT_EQ(fx.prompts.messages.size(), 1);
    EXPECT_TRUE(fx.prompts.messages[0].contains(u"fast"));

    // Applied at once.
    EXPECT_TRUE(child<QAction>(EventForm, "annotationItem")->isChecked());
    EXPECT_TRUE(child<QWidget>(EventForm, "annotationPanel")->isVisibleTo(EventForm));
    // One, not two: the refused OK applied nothing to the player.
    EXPECT_EQ(fx.video->playerSettingsApplied, 1);
    EXPECT_EQ(CurrentTimeBase().fps(), 25.0);
    // Kept in the store.
    EXPECT_EQ(ReadPictureMemory(), std::optional<int64_t>(256LL * 1024 * 1024));
    const Preferences kept = ReadPreferences();
    EXPECT_EQ(kept.autosaveSeconds, 20);
    EXPECT_EQ(kept.frameStep, 40);
    EXPECT_EQ(kept.frameRate, u"25");
    EXPECT_TRUE(kept.annotations);

    // Shown again the next time; Cancel changes nothing.
    fx.restart();
    fx.prompts.dialogs.push_back([](QDialog* d) {
        auto* p = static_cast<TPreferencesForm*>(d);
        EXPECT_EQ(child<QSpinBox>(p, "AutosaveEdit")->value(), 20);
        EXPECT_EQ(child<QSpinBox>(p, "PictureMemoryEdit")->value(), 256);
        EXPECT_EQ(child<QSpinBox>(p, "FrameStepEdit")->value(), 40);
        EXPECT_EQ(child<QLineEdit>(p, "FrameRateEdit")->text(), u"25");
        EXPECT_TRUE(child<QCheckBox>(p, "AnnotationsCheck")->isChecked());
        // Typed but then rejected, so the store must still hold 40, not 99.
        typeInto(child<QSpinBox>(p, "FrameStepEdit")->findChild<QLineEdit*>(), "99");
        return int(QDialog::Rejected);
    });
    // Looked up again, since `item` was found in the frame as it was before the restart.
    preferencesItem(*fx.frame)->trigger();
    EXPECT_EQ(ReadPreferences().frameStep, 40);
    SetCurrentTimeBase(before);
}
