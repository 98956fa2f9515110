// The data window's mouse and keys: the read-out under the mouse, a click that seeks the video,
// the range selection (Shift-drag or typed ends), sub-frame mode, and the keys and wheel it
// hands on to the video window.

#include "common/numtext.h"
#include "data/biomechform.h"
#include "frame/prompts.h"
#include "frame/windows.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>
#include <optional>

namespace zuka {

namespace {
// Turns mouse positions on the plot into frames and sub-frames, and uses them for the read-out,
// the video search and the range selection. A Shift-drag runs through press, move and release,
// with SelectDragging true in between; SelectAvail turns true once a range is complete and
// summarised. Typed ends fill the same range fields by way of a check. Bands and the search marker
// are drawn by XOR, so drawing the same columns again removes them, and the stored columns must
// match what is on the bitmap.
constexpr QRgb kBlue = 0x000000ff;
} // namespace

// One frame is chInt() * DStep pixels wide. With chInt() 10 and DStep 0.5 that is 5 pixels, so x =
// 23 gives 4.6 frames: in sub-frame mode frame start + 4 and sub 6, otherwise the nearest frame,
// start + 5, and sub 0. A DStep of zero maps each x to the first shown frame instead of dividing
// by zero.
void TBioMechForm::positionAt(int x, int& frame, int& sub) const {
    const double b = DStep > 0 ? x / (chInt() * DStep) : 0.0;
    if (SubFrameMode) {
        const double whole = std::trunc(b);
        frame = m_view.start() + int(whole);
        sub = RoundPixel((b - whole) * chInt());
    } else {
        frame = m_view.start() + RoundPixel(b);
        sub = 0;
    }
}

// Columns from a to b, the right one excluded, so that a drag either way covers the same ones.
void TBioMechForm::invertBand(int a, int b) {
    // Equal ends mean an empty band; without this return the range would run from a to a - 1. Ends
    // 100 and 104, in either order, invert columns 100 to 103.
    if (a == b) return;
    xorColumns(std::min(a, b), std::max(a, b) - 1, 0x00ffffff);
}

void TBioMechForm::Image1MouseDown(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    int frame = 0, sub = 0;
    positionAt(x, frame, sub);
    SubFrame = sub;
    // Left must be the sole button held and Shift the sole one of the three modifiers; any other
    // press is handled as a plain click below.
    const bool shiftLeft =
        event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton &&
        (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ==
            Qt::ShiftModifier;
    if (shiftLeft) {
        SelectStartLbl->clear();
        SelectEndLbl->clear();
        // The panel first: laying the window out resizes the bitmap the band is drawn on.
        if (SummaryPanel->isHidden()) showSummaryPanel(true);
        // The plot is redrawn before the drag begins, and the drag columns all start at x, so the
        // first band is empty and there is nothing to undo on the first move.
        RefreshPlot = true;
        Plot(currentFrame(), SubFrame);
        SelectDragging = true;
        SelectRangeStart = frame;
        SelectRangeSubFrameStart = sub;
        StartDragCursor = CurrentDragCursor = PrevDragCursor = x;
        SelectAvail = false;
        SelectStartLbl->setText(
            SubFrameMode ? QStringLiteral("%1.%2").arg(frame).arg(sub, 4, 10, QChar(u'0'))
                         : QString::number(frame));
        Summary1->setChecked(true);
        return;
    }
    if (SelectAvail) {
        showSummaryPanel(false);
        SelectAvail = false;
    }
    // Clicks alternate: with no marker (SearchCursor is -1) a click marks a column and seeks the
    // video, and the next one removes the marker and pauses it. The column is computed from the
    // rounded frame and sub, not taken from x: frame 104 and sub 4 in a view starting at 100, with
    // chInt() 10 and DStep 0.5, give column 22.
    if (SearchCursor < 0) {
        const int column = RoundPixel(((double(frame) - m_view.start()) * chInt() + sub) * DStep);
        // On the cursor's own column there is nothing to mark, and a marker there would stay
        // behind when the cursor moves on.
        if (column != DPrevCursor) {
            SearchCursor = column;
            xorColumns(SearchCursor, SearchCursor, kBlue);
        }
        if (DVForm) DVForm->VideoSearch(frame);
    } else {
        xorColumns(SearchCursor, SearchCursor, kBlue);
        SearchCursor = -1;
        if (DVForm) DVForm->VideoPauseCmd();
    }
}

void TBioMechForm::Image1MouseMove(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    int frame = 0, sub = 0;
    positionAt(x, frame, sub);
    if (SelectDragging) {
        if (x == CurrentDragCursor) return;
        PrevDragCursor = CurrentDragCursor;
        CurrentDragCursor = x;
        // The old band is inverted back and the new one drawn from the same start. Going from 110
        // to 115 with the start at 100 changes 100 to 109 twice, which cancels out, and leaves 110
        // to 114 newly inverted.
        invertBand(StartDragCursor, PrevDragCursor);
        invertBand(StartDragCursor, x);
        SelectEndLbl->setText(cursorText(frame, sub));
        return;
    }
    if (DStep == 0) return;
    CurCursorLbl->setText(cursorText(frame, sub));
    MouseDataValue->setText(
        FormatFixedWidth(m_view.valueAt(frame, sub), 5, 3, UserDecimalSeparator()));
}

void TBioMechForm::Image1MouseUp(QMouseEvent* event) {
    if (!SelectDragging) return;
    const int x = event->position().toPoint().x();
    int frame = 0, sub = 0;
    positionAt(x, frame, sub);
    SelectDragging = false;
    SelectRangeEnd = frame;
    SelectRangeSubFrameEnd = sub;
    EndDragCursor = x;
    // The button can be released at another column than the last move reported, so the band is
    // brought up to x here before the range is summarised.
    if (x != CurrentDragCursor) {
        invertBand(StartDragCursor, CurrentDragCursor);
        invertBand(StartDragCursor, x);
        CurrentDragCursor = x;
    }
    SelectEndLbl->setText(SubFrameMode
                              ? QStringLiteral("%1.%2").arg(frame).arg(sub, 4, 10, QChar(u'0'))
                              : QString::number(frame));
    CalcSummary();
    // Set after CalcSummary, so if that throws, the range does not count as available.
    SelectAvail = true;
}

// Checks a typed frame number, against the start as well when one is given. An error is shown and
// leaves frame untouched; a warning is shown and the number is still taken.
bool TBioMechForm::takeTypedFrame(const QString& text, std::optional<int64_t> start, int& frame) {
    const TypedFrame typed = CheckTypedFrame(*BA, text, start);
    if (!typed.ok()) {
        prompt().message(this, typed.error);
        return false;
    }
    if (!typed.warning.isEmpty()) prompt().message(this, typed.warning, MessageKind::Warning);
    frame = int(typed.frame);
    return true;
}

void TBioMechForm::SelectStartLblDblClick() {
    QString text;
    if (!prompt().inputBox(this, QStringLiteral("Set Selection Range"),
                           QStringLiteral("Enter Start Frame Number"), text))
        return;
    SelectStartLbl->clear();
    SelectEndLbl->clear();
    if (!takeTypedFrame(text, std::nullopt, SelectRangeStart)) return;
    if (DVForm) DVForm->VideoSearch(SelectRangeStart);
    RefreshPlot = true;
    SelectStartLbl->setText(QString::number(SelectRangeStart));
}

void TBioMechForm::SelectEndLblDblClick() {
    SelectStartLbl->setText(QString::number(SelectRangeStart));
    QString text;
    if (!prompt().inputBox(this, QStringLiteral("Set Selection Range"),
                           QStringLiteral("Enter End Frame Number"), text))
        return;
    if (!takeTypedFrame(text, SelectRangeStart, SelectRangeEnd)) return;
    SelectEndLbl->setText(QString::number(SelectRangeEnd));
    // The band is drawn where it falls on the bitmap; a channel change inverts it back.
    StartDragCursor = RoundPixel(chInt() * (double(SelectRangeStart) - m_view.start()) * DStep);
    // With chInt() 10, DStep 0.5 and a view starting at frame 100, a range of 120 to 160 gives
    // columns 100 and 300, and the band covers 100 to 299.
    EndDragCursor = RoundPixel(chInt() * (double(SelectRangeEnd) - m_view.start()) * DStep);
    invertBand(StartDragCursor, EndDragCursor);
    CalcSummary();
    SelectAvail = true;
}

void TBioMechForm::FrameNumClick() {
    SubFrameMode = !SubFrameMode;
    // Leaving sub-frame mode puts the cursor back on the start of its frame.
    if (!SubFrameMode) SubFrame = 0;
}

void TBioMechForm::FormKeyDown(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape) return;
    const bool plain =
        !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    // Left and Right step through the samples while the video stands still. With chInt() 10, Right
    // at sub-frame 9 wraps to 0 and Left at 0 wraps to 9; in both cases the key also goes on to
    // the video window. Steps inside a frame return early and do not reach it.
    if (SubFrameMode && plain && DVForm && !DVForm->isPlaying()) {
        if (key == Qt::Key_Left) {
            if (--SubFrame >= 0) return; // the cursor moves one sample within the frame
            SubFrame = chInt() - 1;
        } else if (key == Qt::Key_Right) {
            if (++SubFrame < chInt()) return;
            SubFrame = 0;
        }
    }
    if (DVForm) DVForm->FormKeyDown(event);
}

void TBioMechForm::FormMouseWheel(QWheelEvent* event) {
    if (DVForm) DVForm->FormMouseWheel(event);
}

void TBioMechForm::wheelEvent(QWheelEvent* event) {
    FormMouseWheel(event);
}

bool TBioMechForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    // Qt reports the second press of a double-click as MouseButtonDblClick, so a fast double-click
    // here switches the mode once. Returning true keeps the event from the watched widget.
    if (watched == FrameNum && t == QEvent::MouseButtonPress) {
        FrameNumClick();
        return true;
    }
    if (t == QEvent::MouseButtonDblClick) {
        if (watched == SelectStartLbl) {
            RunGuarded(this, [this] { SelectStartLblDblClick(); });
            return true;
        }
        if (watched == SelectEndLbl) {
            RunGuarded(this, [this] { SelectEndLblDblClick(); });
            return true;
        }
        if (watched == AmpEdit) {
            AmpEditDblClick();
            return true;
        }
        if (watched == ChannelComboBox) {
            RunGuarded(this, [this] { EditChannelName(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zuka
