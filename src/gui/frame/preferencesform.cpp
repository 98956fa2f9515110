/*
 * Carries a set of preferences from the settings store through a dialog and back. ReadPreferences
 * fills a Preferences whose defaults stand in for values that are absent or rejected, the dialog
 * copies it into its controls, and values() reads them back for WritePreferences. The dialog
 * itself stores nothing, so cancelling leaves the store as it was.
 */
#include "frame/preferencesform.h"

#include "app/settings.h"
#include "app/timebasestore.h"
#include "common/errors.h"
#include "common/timebase.h"
#include "frame/prompts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zuka {

Preferences ReadPreferences() {
    Preferences p;
    auto s = OpenSettings();
    // A stored number outside the range is pulled to its nearest end: -5 becomes 0, which is off,
    // and 100000 becomes 86400, one day.
    if (const auto v = ReadInt(*s, QStringLiteral("MainFrame/AutosaveInterval")))
        p.autosaveSeconds = std::clamp(*v, 0, 86400);
    // The division drops the remainder, so 1.5 MB reads as 1 and anything under 1 MB as 0. The cap
    // is applied in 64 bits, before the cast, so a huge value cannot overflow the int; it equals
    // the spin box's upper limit.
    if (const auto bytes = ReadPictureMemory())
        p.pictureMemoryMB = static_cast<int>(std::min<int64_t>(*bytes / (1024 * 1024), 1 << 20));
    if (const auto v = ReadInt(*s, QStringLiteral("DVFrame/FrameStep"))) p.frameStep = *v;
    const QString rate = s->value(kFrameRateKey).toString();
    // Parsing is only a check here; the text itself is kept, so the field shows 29.97 as it was
    // stored.
    if (TimeBase::parse(rate)) p.frameRate = rate;
    if (const auto v = ReadBool(*s, QStringLiteral("EventFrame/AnnotationPanelVisible")))
        p.annotations = *v;
    return p;
}

void WritePreferences(const Preferences& p) {
    {
        auto s = OpenSettings();
        s->setValue(QStringLiteral("MainFrame/AutosaveInterval"), p.autosaveSeconds);
        s->setValue(QStringLiteral("DVFrame/FrameStep"), p.frameStep);
        s->setValue(kFrameRateKey, p.frameRate);
        s->setValue(QStringLiteral("EventFrame/AnnotationPanelVisible"), p.annotations ? 1 : 0);
        // Automatic is stored as no key at all, while 0 is a real setting and is written below.
        if (p.pictureMemoryMB < 0) s->remove(QStringLiteral("VideoPlayer/PictureMemoryMB"));
        // QSettings holds changes back, so a failed write shows in the status only after sync. The
        // throw also skips the picture memory below.
        s->sync();
        if (s->status() != QSettings::NoError)
            throw FileError::cannotCreate(s->fileName(), QStringLiteral("it cannot be written"));
    }
    // Widened before multiplying: the largest choice, 1048576 MB, is 2 to the power 40 bytes, too
    // much for a 32-bit int.
    if (p.pictureMemoryMB >= 0) WritePictureMemory(int64_t(p.pictureMemoryMB) * 1024 * 1024);
}

TPreferencesForm::TPreferencesForm(const Preferences& p, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Preferences"));
    auto* form = new QFormLayout;
    AutosaveEdit = new QSpinBox(this);
    AutosaveEdit->setObjectName(QStringLiteral("AutosaveEdit"));
    AutosaveEdit->setRange(0, 86400);
    AutosaveEdit->setSuffix(QStringLiteral(" s"));
    AutosaveEdit->setSpecialValueText(QStringLiteral("Off"));
    AutosaveEdit->setValue(p.autosaveSeconds);
    form->addRow(QStringLiteral("&Autosave every:"), AutosaveEdit);
    PictureMemoryEdit = new QSpinBox(this);
    PictureMemoryEdit->setObjectName(QStringLiteral("PictureMemoryEdit"));
    // Set before the value, since a new spin box runs from 0 to 99 and would turn -1 into 0, no
    // memory instead of automatic. The special text stands for the minimum, so moving that moves
    // the word Automatic too.
    PictureMemoryEdit->setRange(-1, 1 << 20);
    PictureMemoryEdit->setSuffix(QStringLiteral(" MB"));
    PictureMemoryEdit->setSpecialValueText(QStringLiteral("Automatic"));
    PictureMemoryEdit->setValue(p.pictureMemoryMB);
    PictureMemoryEdit->setToolTip(QStringLiteral(
        "Memory for decoded pictures, which make stepping back quick; 0 keeps none"));
    form->addRow(QStringLiteral("&Picture memory:"), PictureMemoryEdit);
    FrameStepEdit = new QSpinBox(this);
    FrameStepEdit->setObjectName(QStringLiteral("FrameStepEdit"));
    FrameStepEdit->setRange(1, 100000);
    FrameStepEdit->setSuffix(QStringLiteral(" frames"));
    FrameStepEdit->setValue(p.frameStep);
    form->addRow(QStringLiteral("&Frame step:"), FrameStepEdit);
    FrameRateEdit = new QLineEdit(p.frameRate, this);
    FrameRateEdit->setObjectName(QStringLiteral("FrameRateEdit"));
    FrameRateEdit->setToolTip(
        QStringLiteral("Pictures per second when no video is loaded, such as 25 or 29.97"));
    form->addRow(QStringLiteral("Default &time base (frames per second):"), FrameRateEdit);
    AnnotationsCheck = new QCheckBox(QStringLiteral("Show the a&nnotation panel"), this);
    AnnotationsCheck->setObjectName(QStringLiteral("AnnotationsCheck"));
    AnnotationsCheck->setChecked(p.annotations);
    form->addRow(AnnotationsCheck);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept is virtual, so OK reaches the override below and its check of the rate.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

Preferences TPreferencesForm::values() const {
    Preferences p;
    p.autosaveSeconds = AutosaveEdit->value();
    p.pictureMemoryMB = PictureMemoryEdit->value();
    p.frameStep = FrameStepEdit->value();
    p.frameRate = FrameRateEdit->text().trimmed();
    p.annotations = AnnotationsCheck->isChecked();
    return p;
}

void TPreferencesForm::accept() {
    // A rate that is no rate keeps the dialog open with what was typed.
    QString problem;
    // Trimmed just as values() does it, so the text checked is the text handed out.
    if (!TimeBase::parse(FrameRateEdit->text().trimmed(), &problem)) {
        prompt().message(this,
                         QStringLiteral("The time base \"%1\" is not a frame rate: %2")
                             .arg(FrameRateEdit->text(), problem),
                         MessageKind::Warning);
        FrameRateEdit->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace zuka
