#pragma once
// TExposureForm: what the exposure result asks before it fills its report window: the record,
// the range of frames, which elements are exertions, and the video's pictures per second.

#include "common/timebase.h"
#include "taskdoc/bkevent.h"

#include <QDialog>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace zuka {

class TExposureForm : public QDialog {
    Q_OBJECT
public:
    TExposureForm(const TBKEvent& doc, int record, TimeBase tb, QWidget* parent = nullptr);

    int record() const;
    int startTC() const;
    int endTC() const;
    // The ticked elements' indices, ascending.
    std::vector<int> exertions() const;
    // Pictures per second as typed: a number with a point or the user's separator, above 0 and
    // below 1000. Throws ConvertError for anything else.
    TimeBase timeBase() const;

private:
    void fillElements();

    QComboBox* RecordCB;
    QRadioButton* FullRB;
    QRadioButton* SelectedRangeRB;
    QSpinBox* StartTCSpinEdit;
    QSpinBox* EndTCSpinEdit;
    // Under the range: why OK was refused (a selected range that runs backwards).
    QLabel* RangeProblem;
    QListWidget* ExertionLB; // the record's elements, ticked for exertions
    QLineEdit* FpsEdit;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    const TBKEvent& m_doc;
    TimeBase m_shownRate; // the rate the field was filled with
};

} // namespace zuka
