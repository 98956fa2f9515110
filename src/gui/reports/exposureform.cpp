/*
 * Collects the choices for an exposure result in a modal form: a record, a frame range, the ticked
 * elements and a frame rate. Choosing another record refills the element list from the document.
 * The accessors read the controls at the time of the call, so the caller asks them while the
 * dialog still exists. OK checks the direction of the range, but the rate is parsed in timeBase(),
 * which can throw after the dialog was accepted.
 */
#include "reports/exposureform.h"

#include "common/errors.h"
#include "common/numtext.h"
#include "data/exportrange.h"
#include "reports/problemlabel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

namespace zuka {

// The document is held by reference and read again at each change of record, so it must outlive
// the dialog.
TExposureForm::TExposureForm(const TBKEvent& doc, int record, TimeBase tb, QWidget* parent)
    : QDialog(parent), m_doc(doc), m_shownRate(tb) {
    setWindowTitle(QStringLiteral("Exposure"));
    auto* layout = new QVBoxLayout(this);

    auto* form = new QFormLayout;
    RecordCB = new QComboBox;
    RecordCB->setObjectName(QStringLiteral("RecordCB"));
    RecordCB->addItems(doc.RecordLabels());
    RecordCB->setCurrentIndex(record);
    form->addRow(QStringLiteral("Record"), RecordCB);
    layout->addLayout(form);

    auto* range = new QGroupBox(QStringLiteral("Time Range"));
    auto* rangeLayout = new QFormLayout(range);
    FullRB = new QRadioButton(QStringLiteral("Full"));
    FullRB->setObjectName(QStringLiteral("FullRB"));
    SelectedRangeRB = new QRadioButton(QStringLiteral("Selected Range"));
    SelectedRangeRB->setObjectName(QStringLiteral("SelectedRangeRB"));
    FullRB->setChecked(true);
    StartTCSpinEdit = new QSpinBox;
    StartTCSpinEdit->setObjectName(QStringLiteral("StartTCSpinEdit"));
    EndTCSpinEdit = new QSpinBox;
    EndTCSpinEdit->setObjectName(QStringLiteral("EndTCSpinEdit"));
    // The boxes take any int, so the numbers typed are not clamped. They start disabled because
    // Full is checked before the toggled handler is connected.
    for (QSpinBox* s : {StartTCSpinEdit, EndTCSpinEdit}) {
        s->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        s->setEnabled(false);
    }
    rangeLayout->addRow(FullRB);
    rangeLayout->addRow(SelectedRangeRB);
    rangeLayout->addRow(QStringLiteral("Start"), StartTCSpinEdit);
    rangeLayout->addRow(QStringLiteral("End"), EndTCSpinEdit);
    RangeProblem = NewProblemLabel("RangeProblem");
    rangeLayout->addRow(RangeProblem);
    layout->addWidget(range);
    connect(SelectedRangeRB, &QRadioButton::toggled, this, [this](bool on) {
        StartTCSpinEdit->setEnabled(on);
        EndTCSpinEdit->setEnabled(on);
    });

    layout->addWidget(new QLabel(QStringLiteral("Exertion Elements")));
    ExertionLB = new QListWidget;
    ExertionLB->setObjectName(QStringLiteral("ExertionLB"));
    layout->addWidget(ExertionLB);
    // The record was set before the signal is connected, so the first fill needs this call of its
    // own.
    fillElements();
    connect(RecordCB, &QComboBox::currentIndexChanged, this, [this] { fillElements(); });

    auto* rate = new QFormLayout;
    FpsEdit = new QLineEdit(tb.shownText().replace(u'.', UserDecimalSeparator()));
    FpsEdit->setObjectName(QStringLiteral("FpsEdit"));
    rate->addRow(QStringLiteral("Frames per second"), FpsEdit);
    layout->addLayout(rate);

    auto* buttons = new QDialogButtonBox;
    OKBtn = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    OKBtn->setDefault(true);
    // A backward range keeps the dialog open and shows the reason. With Full checked the numbers
    // left in the disabled boxes are not looked at.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        const QString backward =
            SelectedRangeRB->isChecked() ? BackwardRangeProblem(startTC(), endTC()) : QString();
        RangeProblem->setText(backward);
        RangeProblem->setVisible(!backward.isEmpty());
        if (backward.isEmpty()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Rows are added in element order, so a row number is the element's index, which exertions()
// relies on. Refilling drops the earlier ticks. An empty record list gives index -1 and leaves the
// list empty.
void TExposureForm::fillElements() {
    ExertionLB->clear();
    const int r = record();
    if (!m_doc.IsRecord(r)) return;
    for (int e = 0; e < m_doc.CountEventInfo(r); ++e) {
        auto* item = new QListWidgetItem(m_doc.EventName(r, e), ExertionLB);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

int TExposureForm::record() const {
    return RecordCB->currentIndex();
}

int TExposureForm::startTC() const {
    return SelectedRangeRB->isChecked() ? StartTCSpinEdit->value() : 0;
}

int TExposureForm::endTC() const {
    return SelectedRangeRB->isChecked() ? EndTCSpinEdit->value() : kFullRangeEnd;
}

std::vector<int> TExposureForm::exertions() const {
    std::vector<int> out;
    for (int i = 0; i < ExertionLB->count(); ++i)
        if (ExertionLB->item(i)->checkState() == Qt::Checked) out.push_back(i);
    return out;
}

// Text that still stands for the rate first shown returns that rate itself, not the rounded number
// on screen. Otherwise the user's separator is tried first, then a point: with a comma as
// separator, "29,97" parses at once and "29.97" on the second try. A failure of the second try
// goes to the caller.
TimeBase TExposureForm::timeBase() const {
    const QString text = FpsEdit->text().trimmed();
    if (m_shownRate.shows(text)) return m_shownRate; // the exact rate behind "29.97"
    double v = 0;
    try {
        v = StrToFloat(text, UserDecimalSeparator());
    } catch (const ConvertError&) {
        v = StrToFloat(text, u'.');
    }
    if (!TimeBase::valid(v))
        throw ConvertError(
            QStringLiteral("'%1' is not a number of frames per second above 0 and below 1000")
                .arg(text));
    return TimeBase(v);
}

} // namespace zuka
