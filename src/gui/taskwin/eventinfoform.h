#pragma once
// TEventInfoForm: the event label dialog. The caller sets the element, runs the dialog and, when
// it was accepted, reads the element back. Name and unit label never become empty through it, and a
// magnitude that is not a number keeps the dialog open with a message.

#include "taskdoc/bkevent.h"

#include <QDialog>

class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;

namespace zuka {

class TEventInfoForm : public QDialog {
    Q_OBJECT
public:
    TEventInfoForm(QWidget* parent, QChar decimalSeparator);

    // The element the dialog shows when it opens, and after OK the one it was edited into.
    const TEventInfoRec& eventInfo() const { return EventInfo; }
    void setEventInfo(const TEventInfoRec& info) { EventInfo = info; }

    // A magnitude as the dialog shows it: three significant digits written with five decimals,
    // or "1.23E3" when more than three digits stand before the separator.
    static QString MagnitudeText(double value, QChar decimalSeparator);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TEventInfoRec EventInfo;

    QLineEdit* EventLabelEdit;
    QComboBox* EventKeyCB;
    QFrame* EventColorBlock;
    QLineEdit* EventMagnitudeEdit;
    QLineEdit* EventUnitLabelEdit;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // The colour the block shows, as 0x00BBGGRR.
    void setBlockColor(TColor c);

    void FormShow();
    void OKBtnClick();
    void EventColorBlockMouseDown();

    QChar m_separator;
    TColor m_color = 0;
};

} // namespace zuka
