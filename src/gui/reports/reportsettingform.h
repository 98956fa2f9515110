#pragma once
// TReportSettingForm: the settings every report asks for before it fills its window.

#include "reports/reporttables.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace zuka {

class TReportSettingForm : public QDialog {
    Q_OBJECT
public:
    explicit TReportSettingForm(QWidget* parent = nullptr);

    // Fills the unit list and selects `selected`.
    void setUnits(const QStringList& units, int selected);
    // The listing reports show only the range and the unit.
    void showListingGroupsOnly();
    ReportSettings settings() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCheckBox* LabelCheckBox;
    QSpinBox* LabelWidthSpinEdit;
    QCheckBox* DetailCheckBox;
    QCheckBox* AnnotateCHeckBox;
    QRadioButton* FullRB;
    QRadioButton* SelectedRangeRB;
    QSpinBox* StartTCSpinEdit;
    QSpinBox* EndTCSpinEdit;
    // Under the range: why OK was refused (a range that runs backwards).
    QLabel* RangeProblem;
    QComboBox* UnitComboBox;
    QComboBox* ErrorPercentCB;
    // Pictures per second of the video: the program's current rate when the dialog shows; OK with
    // a valid rate makes it the current one (remembered for the document).
    QLineEdit* FrameRateEdit;
    QLabel* FrameRateProblem;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    void SelectedRangeRBClick();
    void DetailCheckBoxClick();
    // OK: refused, with the reason shown under the rate, while the rate is not a number, and under
    // the range while a selected range runs backwards.
    void OKBtnClick();

    QGroupBox* m_labelGroup;
    QGroupBox* m_detailGroup;
    QGroupBox* m_errorGroup;
};

} // namespace zuka
