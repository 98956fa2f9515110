/*
 * Builds the modal settings dialog for reports and turns its controls into one ReportSettings
 * value. The constructor creates the controls and wires them, setUnits and showListingGroupsOnly
 * adapt them to the report at hand, and showEvent refreshes the rate from the program's current
 * time base. Pressing OK runs the checks and closes the dialog only when they pass; a changed rate
 * is then stored as the program's current one. The caller reads settings() afterwards, straight
 * from the controls, so the dialog object must still exist at that point.
 */
#include "reports/reportsettingform.h"

#include "app/timebasestore.h"
#include "common/numtext.h"
#include "data/exportrange.h"
#include "reports/problemlabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>

namespace zuka {

TReportSettingForm::TReportSettingForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Report Settings"));
    setModal(true);
    auto* v = new QVBoxLayout(this);

    m_labelGroup = new QGroupBox;
    auto* labels = new QFormLayout(m_labelGroup);
    LabelCheckBox = new QCheckBox(QStringLiteral("Display Event Labels"));
    LabelCheckBox->setObjectName(QStringLiteral("LabelCheckBox"));
    LabelCheckBox->setChecked(true);
    LabelWidthSpinEdit = new QSpinBox;
    LabelWidthSpinEdit->setObjectName(QStringLiteral("LabelWidthSpinEdit"));
    LabelWidthSpinEdit->setRange(0, 20);
    LabelWidthSpinEdit->setValue(12);
    labels->addRow(LabelCheckBox);
    labels->addRow(QStringLiteral("Event Label Width"), LabelWidthSpinEdit);
    v->addWidget(m_labelGroup);

    m_detailGroup = new QGroupBox;
    auto* detail = new QVBoxLayout(m_detailGroup);
    DetailCheckBox = new QCheckBox(QStringLiteral("Generate Detailed Report"));
    DetailCheckBox->setObjectName(QStringLiteral("DetailCheckBox"));
    AnnotateCHeckBox = new QCheckBox(QStringLiteral("Include Annotations"));
    AnnotateCHeckBox->setObjectName(QStringLiteral("AnnotateCHeckBox"));
    // Starts greyed because the detail box starts clear; DetailCheckBoxClick keeps the two in step
    // from then on.
    AnnotateCHeckBox->setEnabled(false);
    detail->addWidget(DetailCheckBox);
    detail->addWidget(AnnotateCHeckBox);
    v->addWidget(m_detailGroup);

    auto* range = new QGroupBox(QStringLiteral("Report Time Range"));
    auto* rangeLayout = new QFormLayout(range);
    FullRB = new QRadioButton(QStringLiteral("Full"));
    FullRB->setObjectName(QStringLiteral("FullRB"));
    FullRB->setChecked(true);
    SelectedRangeRB = new QRadioButton(QStringLiteral("Selected Range"));
    SelectedRangeRB->setObjectName(QStringLiteral("SelectedRangeRB"));
    StartTCSpinEdit = new QSpinBox;
    StartTCSpinEdit->setObjectName(QStringLiteral("StartTCSpinEdit"));
    EndTCSpinEdit = new QSpinBox;
    EndTCSpinEdit->setObjectName(QStringLiteral("EndTCSpinEdit"));
    for (QSpinBox* s : {StartTCSpinEdit, EndTCSpinEdit}) {
        // The full int range admits negative frame numbers, so the sole check on the range is the
        // comparison in OKBtnClick.
        s->setRange(INT_MIN, INT_MAX); // frames
        s->setValue(0);
        // Matches the initial choice of Full; the toggled handler runs only on a later change, so
        // the starting state has to be set here.
        s->setEnabled(false);
    }
    rangeLayout->addRow(FullRB);
    rangeLayout->addRow(SelectedRangeRB);
    rangeLayout->addRow(QStringLiteral("Start"), StartTCSpinEdit);
    rangeLayout->addRow(QStringLiteral("End"), EndTCSpinEdit);
    RangeProblem = NewProblemLabel("RangeProblem");
    rangeLayout->addRow(RangeProblem);
    v->addWidget(range);

    auto* unit = new QGroupBox(QStringLiteral("Unit"));
    auto* unitLayout = new QVBoxLayout(unit);
    UnitComboBox = new QComboBox;
    UnitComboBox->setObjectName(QStringLiteral("UnitComboBox"));
    unitLayout->addWidget(UnitComboBox);
    v->addWidget(unit);

    auto* rate = new QGroupBox(QStringLiteral("Video"));
    auto* rateLayout = new QFormLayout(rate);
    FrameRateEdit = new QLineEdit;
    FrameRateEdit->setObjectName(QStringLiteral("FrameRateEdit"));
    FrameRateProblem = NewProblemLabel("FrameRateProblem");
    rateLayout->addRow(QStringLiteral("Frames per second"), FrameRateEdit);
    rateLayout->addRow(FrameRateProblem);
    v->addWidget(rate);

    m_errorGroup = new QGroupBox(QStringLiteral("Error Percentage"));
    auto* errorLayout = new QVBoxLayout(m_errorGroup);
    ErrorPercentCB = new QComboBox;
    ErrorPercentCB->setObjectName(QStringLiteral("ErrorPercentCB"));
    ErrorPercentCB->setEditable(true);
    // Typed text is not added to the list, so findText in settings() searches just the entries put
    // in by ErrorPercentages().
    ErrorPercentCB->setInsertPolicy(QComboBox::NoInsert);
    ErrorPercentCB->addItems(ErrorPercentages());
    ErrorPercentCB->setCurrentIndex(1);
    errorLayout->addWidget(ErrorPercentCB);
    v->addWidget(m_errorGroup);

    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton(QStringLiteral("OK"));
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    v->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // A radio button also emits toggled when its partner clears it, so this one connection both
    // enables and disables the frame fields.
    connect(SelectedRangeRB, &QRadioButton::toggled, this, [this] { SelectedRangeRBClick(); });
    connect(DetailCheckBox, &QCheckBox::toggled, this, [this] { DetailCheckBoxClick(); });
    // Ties the dialog to its layout's size hint: it shrinks when groups are hidden and grows when
    // a problem label appears, and the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// Runs at each showing, so a rate typed before a Cancel is replaced by the current one and old
// messages vanish. The other controls keep what they held.
void TReportSettingForm::showEvent(QShowEvent* event) {
    FrameRateEdit->setText(CurrentTimeBase().shownText());
    FrameRateProblem->hide();
    RangeProblem->hide();
    QDialog::showEvent(event);
}

namespace {
// The rate as typed: a point or the user's decimal separator.
std::optional<TimeBase> typedRate(const QString& text, QString* problem) {
    // With a comma as the user's separator, "59,94" becomes "59.94" before parsing; text typed
    // with a point passes through unchanged.
    QString t = text;
    t.replace(UserDecimalSeparator(), u'.');
    return TimeBase::parse(t, problem);
}
} // namespace

// Checks the range first, then the rate, and stops at the first problem with the focus on the
// field concerned. Nothing outside the dialog changes until both have passed.
void TReportSettingForm::OKBtnClick() {
    const QString backward =
        SelectedRangeRB->isChecked()
            ? BackwardRangeProblem(StartTCSpinEdit->value(), EndTCSpinEdit->value())
            : QString();
    // Set on every press, with empty text when the range is in order, so a message from an earlier
    // press disappears while the rate is still being corrected.
    RangeProblem->setText(backward);
    RangeProblem->setVisible(!backward.isEmpty());
    if (!backward.isEmpty()) {
        EndTCSpinEdit->setFocus();
        return;
    }
    QString problem;
    // Left as shown ("59.94"), the field keeps the exact rate behind it.
    const auto tb = CurrentTimeBase().shows(FrameRateEdit->text())
                        ? std::optional<TimeBase>(CurrentTimeBase())
                        : typedRate(FrameRateEdit->text(), &problem);
    if (!tb) {
        FrameRateProblem->setText(problem);
        FrameRateProblem->show();
        FrameRateEdit->setFocus();
        return;
    }
    // An unchanged rate skips both calls, so pressing OK on the rate as shown does not turn a rate
    // taken from the video into one set by hand.
    if (*tb != CurrentTimeBase()) {
        // The analyst's rate holds until another video is loaded.
        SetCurrentTimeBase(*tb);
        SetTimeBaseFromVideo(false);
    }
    accept();
}

void TReportSettingForm::SelectedRangeRBClick() {
    const bool selected = SelectedRangeRB->isChecked();
    StartTCSpinEdit->setEnabled(selected);
    EndTCSpinEdit->setEnabled(selected);
}

void TReportSettingForm::DetailCheckBoxClick() {
    AnnotateCHeckBox->setEnabled(DetailCheckBox->isChecked());
}

// Clearing first lets the dialog be filled again for another report without piling up units. An
// index of -1 leaves no unit chosen, which settings() reads as 0.
void TReportSettingForm::setUnits(const QStringList& units, int selected) {
    UnitComboBox->clear();
    UnitComboBox->addItems(units);
    UnitComboBox->setCurrentIndex(selected);
}

// Hidden controls keep their values, and settings() still reads them: the labels stay ticked with
// width 12 unless changed before.
void TReportSettingForm::showListingGroupsOnly() {
    m_labelGroup->hide();
    m_detailGroup->hide();
    m_errorGroup->hide();
}

ReportSettings TReportSettingForm::settings() const {
    ReportSettings s;
    s.eventLabels = LabelCheckBox->isChecked();
    s.labelWidth = LabelWidthSpinEdit->value();
    s.detail = DetailCheckBox->isChecked();
    // A disabled box keeps its tick, and the reports read the tick.
    s.annotations = AnnotateCHeckBox->isChecked();
    s.fullRange = FullRB->isChecked();
    s.startTC = StartTCSpinEdit->value();
    s.endTC = EndTCSpinEdit->value();
    // An empty unit list gives a current index of -1; it is raised to 0 here so that unitIndex is
    // not negative.
    s.unitIndex = std::max(0, UnitComboBox->currentIndex());
    // Text typed into the box that is none of the four percentages selects nothing.
    s.errorIndex = ErrorPercentCB->findText(ErrorPercentCB->currentText());
    s.timeBase = typedRate(FrameRateEdit->text(), nullptr).value_or(CurrentTimeBase());
    return s;
}

} // namespace zuka
