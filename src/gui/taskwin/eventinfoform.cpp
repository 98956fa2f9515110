/*
 * Edits one TEventInfoRec through a small dialog. FormShow copies the record into the widgets when
 * the window is shown, the user then changes the widgets and m_color, and OKBtnClick copies them
 * back just before accept(). Cancel therefore leaves the record as setEventInfo gave it. The
 * magnitude is written and read with the same decimal separator, so the text shown at the start
 * can be parsed again.
 */
#include "taskwin/eventinfoform.h"

#include "common/errors.h"
#include "common/numtext.h"
#include "frame/objectnames.h"
#include "frame/prompts.h"
#include "taskdoc/bkrecords.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <cmath>
#include <utility>

namespace zuka {

TEventInfoForm::TEventInfoForm(QWidget* parent, QChar decimalSeparator)
    : QDialog(parent), m_separator(decimalSeparator) {
    setWindowTitle(QStringLiteral("Event Label"));
    auto* grid = new QGridLayout(this);
    EventLabelEdit = new QLineEdit;
    EventKeyCB = new QComboBox;
    // Items are added in code order from 0, so a row's index is its key code: FormShow selects
    // with KeyToCode and OKBtnClick reads back with CodeToKey. Sorting the list would break that
    // match.
    for (int i = 0; i < kKeyListCount; ++i)
        EventKeyCB->addItem(KeyCaption(i));
    EventKeyCB->setMaxVisibleItems(16);
    EventColorBlock = new QFrame;
    EventColorBlock->setFrameShape(QFrame::Box);
    EventColorBlock->setFixedSize(41, 21);
    // The frame paints its palette's Window colour only with this set, and that is the colour
    // setBlockColor changes.
    EventColorBlock->setAutoFillBackground(true);
    EventColorBlock->setCursor(Qt::PointingHandCursor);
    EventColorBlock->setToolTip(QStringLiteral("Click to choose the colour"));
    // A QFrame has no clicked signal, so the press is caught in eventFilter.
    EventColorBlock->installEventFilter(this);
    EventMagnitudeEdit = new QLineEdit;
    EventUnitLabelEdit = new QLineEdit;
    grid->addWidget(new QLabel(QStringLiteral("Event Label")), 0, 0);
    grid->addWidget(EventLabelEdit, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Event Key")), 1, 0);
    grid->addWidget(EventKeyCB, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Event Color")), 1, 2);
    grid->addWidget(EventColorBlock, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Magnitude")), 2, 0);
    grid->addWidget(EventMagnitudeEdit, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Unit Label")), 2, 2);
    grid->addWidget(EventUnitLabelEdit, 2, 3);
    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton(QStringLiteral("OK"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"));
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, 3, 0, 1, 4);
    connect(OKBtn, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { OKBtnClick(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    resize(257, 168);
    NameObjects({
        {EventLabelEdit, "name"},
        {EventKeyCB, "hotKey"},
        {EventColorBlock, "colour"},
        {EventMagnitudeEdit, "magnitude"},
        {EventUnitLabelEdit, "unitLabel"},
        {OKBtn, "ok"},
        {CancelBtn, "cancel"},
    });
}

QString TEventInfoForm::MagnitudeText(double value, QChar decimalSeparator) {
    // Rounding comes before the choice of notation: 999.7 becomes 1000 and takes the exponent
    // form, which a test of the raw value would miss.
    const long double v = RoundSignificant(value, 3);
    if (std::fabs(static_cast<double>(v)) < 1000) return FormatFixed(v, 5, decimalSeparator);
    const int exponent =
        static_cast<int>(std::floor(std::log10(std::fabs(static_cast<double>(v)))));
    // 1234.5 has been rounded to 1230, its log10 of about 3.09 floors to 3, and 1230 / 1000 gives
    // "1.23E3". The sign stays with the mantissa, since the logarithm is taken of the absolute
    // value. Zero has already returned above.
    const long double mantissa = v / std::pow(10.0L, exponent);
    return FormatFixed(mantissa, 2, decimalSeparator) + u'E' + QString::number(exponent);
}

void TEventInfoForm::setBlockColor(TColor c) {
    m_color = c;
    QPalette p = EventColorBlock->palette();
    // Red is the lowest byte: 0x0080FF gives red 255, green 128, blue 0.
    p.setColor(QPalette::Window, QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff));
    EventColorBlock->setPalette(p);
}

void TEventInfoForm::FormShow() {
    EventLabelEdit->setText(EventInfo.Name);
    setBlockColor(EventInfo.Color);
    EventKeyCB->setCurrentIndex(KeyToCode(EventInfo.Key));
    EventMagnitudeEdit->setText(MagnitudeText(EventInfo.Magnitude, m_separator));
    EventUnitLabelEdit->setText(EventInfo.Unitlabel);
    EventLabelEdit->setFocus();
    EventLabelEdit->selectAll();
}

void TEventInfoForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TEventInfoForm::OKBtnClick() {
    // The number first: a typing error keeps the dialog open with everything as typed.
    double magnitude = 0;
    try {
        magnitude = StrToFloat(EventMagnitudeEdit->text(), m_separator);
    } catch (const ConvertError&) {
        EventMagnitudeEdit->setFocus();
        EventMagnitudeEdit->selectAll();
        prompt().message(
            this, QStringLiteral("'%1' is not a number: the magnitude takes a number such as %2.")
                      .arg(EventMagnitudeEdit->text(), QStringLiteral("1") + m_separator + u'5'));
        return;
    }
    // An emptied label goes back to the name the record still holds, so this has to run before
    // EventInfo.Name is overwritten. The unit label below follows the same order.
    if (EventLabelEdit->text().isEmpty()) EventLabelEdit->setText(EventInfo.Name);
    EventInfo.Name = EventLabelEdit->text();
    EventInfo.Color = m_color;
    EventInfo.Key = CodeToKey(EventKeyCB->currentIndex());
    EventInfo.Magnitude = magnitude;
    if (EventUnitLabelEdit->text().isEmpty()) EventUnitLabelEdit->setText(EventInfo.Unitlabel);
    EventInfo.Unitlabel = EventUnitLabelEdit->text();
    accept();
}

void TEventInfoForm::EventColorBlockMouseDown() {
    QColorDialog dialog(EventColorBlock->palette().color(QPalette::Window), this);
    dialog.setWindowTitle(QStringLiteral("Color"));
    if (prompt().execDialog(&dialog) != QDialog::Accepted) return;
    const QColor c = dialog.currentColor();
    // Packs the bytes the way setBlockColor unpacks them. The record itself changes only on OK,
    // which reads m_color.
    setBlockColor((c.blue() << 16) | (c.green() << 8) | c.red());
}

bool TEventInfoForm::eventFilter(QObject* watched, QEvent* event) {
    // A press of any mouse button opens the colour dialog, and returning true ends the event here.
    if (watched == EventColorBlock && event->type() == QEvent::MouseButtonPress) {
        RunGuarded(this, [this] { EventColorBlockMouseDown(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zuka
