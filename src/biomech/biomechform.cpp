#include "biomech/biomechform.h"

#include "app/frameform.h"
#include "app/prompts.h"
#include "app/settings.h"
#include "app/windows.h"
#include "common/errors.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zuka {

namespace {
const QString kGroup = QStringLiteral("BioMechFrame");
} // namespace

TBioMechForm::TBioMechForm(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Data Analysis"));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Zoom")));
    ZoomComboBox = new QComboBox;
    for (const char* z : {" 1 Sec", " 5 Sec", " 15 Sec", " 30 Sec", " 1 Min", " 5 Min"})
        ZoomComboBox->addItem(QString::fromLatin1(z));
    top->addWidget(ZoomComboBox);
    top->addWidget(new QLabel(QStringLiteral("Amplitude")));
    AmpUpDown = new QSpinBox;
    AmpUpDown->setRange(1, 1000);
    top->addWidget(AmpUpDown);
    top->addStretch();
    v->addLayout(top);
    v->addStretch();
    resize(500, 300);
}

TBioMechForm::~TBioMechForm() {
    if (BioMechForm == this) BioMechForm = nullptr;
}

void TBioMechForm::Open(const QString& FileName) {
    if (!QFile::exists(FileName))
        throw FileError::cannotOpen(FileName, QStringLiteral("No such file"));
    PathName = FileName;
}

void TBioMechForm::SaveBDFFIle(const QString& FileName) {
    PathName = FileName;
}

void TBioMechForm::Plot(int, int) {
    update();
}

bool TBioMechForm::FormCloseQuery() {
    if (!Modified) return true;
    const auto answer = prompt().question(this, QStringLiteral("Save changes to %1?").arg(PathName),
                                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::Yes && FrameForm)
        RunGuarded(this, [] { FrameForm->SaveAs1Click(); });
    return true;
}

void TBioMechForm::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    if (BioMechForm == this) BioMechForm = nullptr;
    if (FrameForm)
        QMetaObject::invokeMethod(
            FrameForm,
            [] {
                if (FrameForm) FrameForm->MRUDisplay();
            },
            Qt::QueuedConnection);
}

void TBioMechForm::GetPreference() {
    if (!GroupExists(kGroup)) return;
    auto s = OpenSettings();
    s->beginGroup(kGroup);
    QWidget* w = parentWidget() ? parentWidget() : this;
    const auto top = ReadInt(*s, QStringLiteral("Top"));
    const auto left = ReadInt(*s, QStringLiteral("Left"));
    const auto height = ReadInt(*s, QStringLiteral("Height"));
    const auto width = ReadInt(*s, QStringLiteral("Width"));
    if (top && left && height && width) w->setGeometry(*left, *top, *width, *height);
    if (const auto state = ReadInt(*s, QStringLiteral("WindowState")))
        w->setWindowState(WindowStateFromValue(*state));
    if (const auto zoom = ReadInt(*s, QStringLiteral("ZoomIndex")))
        ZoomIndex = static_cast<quint8>(*zoom & 0xff);
    if (const auto amp = ReadInt(*s, QStringLiteral("AmpIndex"))) AmpIndex = *amp <= 0 ? 50 : *amp;
}

void TBioMechForm::SavePreference() {
    auto s = OpenSettings();
    s->beginGroup(kGroup);
    QWidget* w = parentWidget() ? parentWidget() : this;
    const int state = WindowStateValue(w->windowState());
    if (state == 0) {
        s->setValue(QStringLiteral("Top"), w->y());
        s->setValue(QStringLiteral("Left"), w->x());
        s->setValue(QStringLiteral("Height"), w->height());
        s->setValue(QStringLiteral("Width"), w->width());
    }
    s->setValue(QStringLiteral("WindowState"), state);
    s->setValue(QStringLiteral("ZoomIndex"), ZoomIndex);
    s->setValue(QStringLiteral("AmpIndex"), AmpIndex);
}

} // namespace zuka
