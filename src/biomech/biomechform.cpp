/*
 * Builds the data-analysis window and keeps its document name, modified flag and stored
 * preferences. Closing runs through closeEvent, which asks FormCloseQuery first and gives up the
 * shared BioMechForm reference only once the close is accepted. GetPreference and SavePreference
 * use one settings group, and both act on the parent widget's placement when there is a parent.
 */
#include "biomech/biomechform.h"

#include "app/documentwindow.h"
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
    // The controls are created without a parent; they become children of this form when their row
    // joins its layout, and are deleted with it.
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
    // The reference may already be empty after closeEvent, or point to another window, which must
    // keep it.
    if (BioMechForm == this) BioMechForm = nullptr;
}

void TBioMechForm::Open(const QString& FileName) {
    // The check comes before the assignment, so a failed open leaves the former name in place.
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
    return AskToSaveChanges(
        this, Modified, PathName,
        [] {
            if (FrameForm) FrameForm->SaveAs1Click();
        },
        [this] { return Modified; });
}

void TBioMechForm::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    // Emptied before the call below, so that code run from there no longer finds this window
    // through the reference.
    if (BioMechForm == this) BioMechForm = nullptr;
    DocumentWindowClosed();
}

void TBioMechForm::GetPreference() {
    if (!GroupExists(kGroup)) return;
    auto s = OpenSettings();
    s->beginGroup(kGroup);
    // Inside an MDI area the parent is the subwindow, which carries the position and state; the
    // form itself merely fills it.
    QWidget* w = parentWidget() ? parentWidget() : this;
    if (const auto bounds = ReadBounds(*s)) w->setGeometry(*bounds);
    if (const auto state = ReadInt(*s, QStringLiteral("WindowState")))
        w->setWindowState(WindowStateFromValue(*state));
    if (const auto zoom = ReadInt(*s, QStringLiteral("ZoomIndex")))
        ZoomIndex = static_cast<quint8>(*zoom & 0xff);
    // Zero and negative amplitudes fall back to 50; a missing value leaves AmpIndex as it was.
    if (const auto amp = ReadInt(*s, QStringLiteral("AmpIndex"))) AmpIndex = *amp <= 0 ? 50 : *amp;
}

void TBioMechForm::SavePreference() {
    auto s = OpenSettings();
    s->beginGroup(kGroup);
    WritePlacement(*s, parentWidget() ? parentWidget() : this);
    s->setValue(QStringLiteral("ZoomIndex"), ZoomIndex);
    s->setValue(QStringLiteral("AmpIndex"), AmpIndex);
}

} // namespace zuka
