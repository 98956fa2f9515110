#pragma once
// TReAlignVideoForm: the video frame and the data frame that should coincide.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace zuka {

class TReAlignVideoForm : public QDialog {
    Q_OBJECT
public:
    explicit TReAlignVideoForm(QWidget* parent = nullptr);
    // The two frames as typed.
    QString videoFrameText() const;
    QString dataFrameText() const;

private:
    QLineEdit* VideoFrameEdit;
    QLineEdit* DataFrameEdit;
    QPushButton* ReAlignBtn;
    QPushButton* CancelBtn;
};

} // namespace zuka
