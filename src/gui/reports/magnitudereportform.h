#pragma once
// TMagnitudeReportForm: which records the magnitude report writes, and under which prefix.

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace zuka {

class TBKEvent;

class TMagnitudeReportForm : public QDialog {
    Q_OBJECT
public:
    explicit TMagnitudeReportForm(const TBKEvent& MA, QWidget* parent = nullptr);

    QList<int> checkedRecords() const;
    QString prefix() const;

private:
    QListWidget* RecordCheckList;
    QLineEdit* OutFilePrefixEdit;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
};

} // namespace zuka
