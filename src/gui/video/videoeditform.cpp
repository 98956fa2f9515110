/*
 * Lets the user measure on one still frame. FormShow() takes the picture from the clipboard into a
 * working copy and a clean copy; choosing a tool restores the clean one and empties the point
 * list. Presses on the image then collect points and moves draw a rubber band from the last point,
 * until the tool's last point makes finish() compute the result. CurPtCnt against MaxPt is the
 * state both mouse handlers test: below it they work, at or above it they do nothing.
 */
#include "video/videoeditform.h"

#include "common/fmath.h"
#include "common/numtext.h"
#include "frame/prompts.h"
#include "frame/windows.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace zuka {

namespace {
// The constructor fixes the panel to this height, and FormShow() and wholeSize() add it to the
// picture's height, so all three must use the same value.
constexpr int kDataPanelHeight = 41; // pixels

// Asks for room for the whole picture; given less, it scrolls.
class PictureScroller : public QScrollArea {
public:
    QSize sizeHint() const override {
        // QScrollArea's own hint is capped at a size based on the font, which would cut a large
        // picture short. The frame width counts twice, once for each side.
        return widget() ? widget()->size() + QSize(2 * frameWidth(), 2 * frameWidth())
                        : QScrollArea::sizeHint();
    }
};
} // namespace

MeasureImage::MeasureImage(const QImage& picture, QWidget* parent)
    : QWidget(parent), m_picture(picture) {
    setCursor(Qt::CrossCursor);
    // Without tracking, Qt sends moves only while a button is held, and the band and coordinates
    // must follow a free pointer.
    setMouseTracking(true);
}

void MeasureImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.drawImage(0, 0, m_picture);
}

void MeasureImage::mousePressEvent(QMouseEvent* event) {
    // The picture is painted at (0,0) unscaled, so a widget position is also a pixel position in
    // the picture.
    emit pressed(event->position().toPoint());
}

void MeasureImage::mouseMoveEvent(QMouseEvent* event) {
    emit moved(event->position().toPoint());
}

TVideoEditForm::TVideoEditForm(int frame, const QString& videoFile, QWidget* parent)
    : QWidget(parent), FrameNum(frame), AVIFileName(videoFile) {
    setWindowTitle(QStringLiteral("Video Estimation Windows"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // The widget keeps a reference to DBitMap, not a copy: whatever is drawn on or assigned to
    // that member shows after an update().
    Image1 = new MeasureImage(DBitMap);
    Image1->setObjectName(QStringLiteral("Image1"));
    // A frame larger than the main frame's work area scrolls, so that the tools stay in sight.
    auto* scroller = new PictureScroller;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidget(Image1);
    v->addWidget(scroller, 1);
    auto* panel = new QWidget;
    panel->setFixedHeight(kDataPanelHeight);
    auto* h = new QHBoxLayout(panel);
    h->setContentsMargins(4, 2, 4, 2);
    MessageText = new QLabel;
    MessageText->setObjectName(QStringLiteral("MessageText"));
    h->addWidget(MessageText, 1);
    const auto tool = [&](const char* name, const QString& hint, const QString& text,
                          bool checkable) {
        auto* b = new QToolButton;
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setText(text);
        b->setCheckable(checkable);
        h->addWidget(b);
        return b;
    };
    AngleSpeedButton =
        tool("AngleSpeedButton", QStringLiteral("Angle Estimation"), QStringLiteral("A"), true);
    DistanceSpeedButton = tool("DistanceSpeedButton", QStringLiteral("Distance Estimation"),
                               QStringLiteral("D"), true);
    CalibSpeedButton =
        tool("CalibSpeedButton", QStringLiteral("Distance Calibration"), QStringLiteral("C"), true);
    FindFrameSpeedButton =
        tool("FindFrameSpeedButton", QStringLiteral("Find Frame"), QStringLiteral("F"), false);
    v->addWidget(panel);
    connect(AngleSpeedButton, &QToolButton::clicked, this, [this] { AngleSpeedButtonClick(); });
    connect(DistanceSpeedButton, &QToolButton::clicked, this,
            [this] { DistanceSpeedButtonClick(); });
    connect(CalibSpeedButton, &QToolButton::clicked, this, [this] { CalibSpeedButtonClick(); });
    connect(FindFrameSpeedButton, &QToolButton::clicked, this,
            [this] { FindFrameSpeedButtonClick(); });
    // A press can complete a calibration and so read typed numbers in finish(); a move only draws
    // and writes text.
    connect(Image1, &MeasureImage::pressed, this,
            [this](QPoint p) { RunGuarded(this, [&] { Image1MouseDown(p); }); });
    connect(Image1, &MeasureImage::moved, this, [this](QPoint p) { Image1MouseMove(p); });
}

void TVideoEditForm::FormShow() {
    const QImage picture = QApplication::clipboard()->image();
    // With no image on the clipboard the window keeps its empty picture and first title.
    if (picture.isNull()) return;
    DBitMap = picture.convertToFormat(QImage::Format_RGB32);
    // The two share pixels until drawBand() first paints on DBitMap; QImage then detaches, which
    // leaves BBitMap clean.
    BBitMap = DBitMap;
    Image1->setFixedSize(DBitMap.size());
    // The scroller asks for the picture's new size: the layout must ask it again.
    layout()->invalidate();
    const QString caption = QStringLiteral("Frame: %1 - %2")
                                .arg(FrameText(FrameNum))
                                .arg(QFileInfo(AVIFileName).fileName());
    setWindowTitle(caption);
    // Inside an MDI area the subwindow carries the visible title and size, so they are set there;
    // otherwise this widget is its own window.
    QWidget* outer =
        parentWidget() && qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    outer->setWindowTitle(caption);
    resize(DBitMap.width(), DBitMap.height() + kDataPanelHeight);
    outer->adjustSize();
    outer->setMaximumSize(outer->size());
    Image1->update();
}

QSize TVideoEditForm::wholeSize() const {
    // For a picture narrower than the tool panel, the form's minimum width wins.
    return {std::max(DBitMap.width(), minimumSizeHint().width()),
            DBitMap.height() + kDataPanelHeight};
}

TVideoEditForm::Tool TVideoEditForm::activeTool() const {
    if (AngleSpeedButton->isChecked()) return Tool::Angle;
    if (DistanceSpeedButton->isChecked()) return Tool::Distance;
    if (CalibSpeedButton->isChecked()) return Tool::Calibration;
    return Tool::None;
}

// Runs after the click has toggled the button, so isChecked() is already the new state. Clicking
// the tool that is down releases it and wipes its marks.
void TVideoEditForm::chooseTool(QToolButton* button, int points, const QString& firstPrompt) {
    // At most one tool is down, and all may be up.
    for (QToolButton* b : {AngleSpeedButton, DistanceSpeedButton, CalibSpeedButton})
        if (b != button) b->setChecked(false);
    // Every new measurement starts on the clean frame.
    DBitMap = BBitMap;
    Image1->update();
    m_bandShown = false;
    if (button->isChecked()) {
        PtArr.assign(static_cast<size_t>(points), QPoint());
        MessageText->setText(firstPrompt);
    } else {
        MessageText->clear();
    }
    CurPtCnt = 0;
    // Set on release too: with no tool down, Image1MouseMove() shows plain coordinates only while
    // CurPtCnt is below MaxPt.
    MaxPt = points;
}

void TVideoEditForm::AngleSpeedButtonClick() {
    chooseTool(AngleSpeedButton, 3, QStringLiteral("Click Angle Point 1 of 3 "));
}

void TVideoEditForm::DistanceSpeedButtonClick() {
    chooseTool(DistanceSpeedButton, 2, QStringLiteral("Click Distance Point 1 of 2"));
}

void TVideoEditForm::CalibSpeedButtonClick() {
    chooseTool(CalibSpeedButton, 2, QStringLiteral("Click Calibration Point 1 of 2"));
}

void TVideoEditForm::FindFrameSpeedButtonClick() {
    if (DVForm) DVForm->VideoSearch(FrameNum);
}

// Drawing the same shape twice in XOR mode restores the pixels: yellow over grey 100,100,100 gives
// 155,155,100, and again gives 100,100,100. Erasing therefore needs the same end points and the
// same tool.
void TVideoEditForm::drawBand(QPoint from, QPoint to, QPainter::CompositionMode mode) {
    QPainter p(&DBitMap);
    p.setCompositionMode(mode);
    p.setPen(QColor(Qt::yellow));
    if (activeTool() == Tool::Calibration)
        p.drawRect(QRect(from, to).normalized());
    else
        p.drawLine(from, to);
}

void TVideoEditForm::Image1MouseMove(QPoint at) {
    if (CurPtCnt >= MaxPt) return;
    const Tool tool = activeTool();
    if (tool == Tool::None) {
        MessageText->setText(QStringLiteral("(%1,%2)").arg(at.x()).arg(at.y()));
        return;
    }
    if (CurPtCnt > 0) {
        const QPoint last = PtArr[static_cast<size_t>(CurPtCnt - 1)];
        if (m_bandShown)
            drawBand(last, QPoint(PrevX, PrevY), QPainter::RasterOp_SourceXorDestination);
        drawBand(last, at, QPainter::RasterOp_SourceXorDestination);
        m_bandShown = true;
        Image1->update();
    }
    // Kept as the end of the band just drawn, which the next move or press needs to erase it.
    PrevX = at.x();
    PrevY = at.y();
    const QString name = tool == Tool::Angle      ? QStringLiteral("Angle")
                         : tool == Tool::Distance ? QStringLiteral("Distance")
                                                  : QStringLiteral("Calibration");
    MessageText->setText(QStringLiteral("Click %1 Point %2 of %3 (%4,%5)")
                             .arg(name)
                             .arg(CurPtCnt + 1)
                             .arg(MaxPt)
                             .arg(at.x())
                             .arg(at.y()));
}

void TVideoEditForm::Image1MouseDown(QPoint at) {
    if (activeTool() == Tool::None || CurPtCnt >= MaxPt) return;
    if (CurPtCnt > 0) {
        const QPoint last = PtArr[static_cast<size_t>(CurPtCnt - 1)];
        // The band must go before the solid line is laid: XOR over solid yellow would leave black
        // instead of the picture.
        if (m_bandShown)
            drawBand(last, QPoint(PrevX, PrevY), QPainter::RasterOp_SourceXorDestination);
        drawBand(last, at, QPainter::CompositionMode_SourceOver);
    }
    // The next band starts at the new point; a flag left true would make the next move "erase" a
    // line that was never drawn.
    m_bandShown = false;
    PtArr[static_cast<size_t>(CurPtCnt)] = at;
    ++CurPtCnt;
    Image1->update();
    if (CurPtCnt == MaxPt) finish();
}

// Needs all points of the active tool; chooseTool() sizes PtArr to 2 or 3, so the first two
// entries exist.
void TVideoEditForm::finish() {
    const QChar sep = UserDecimalSeparator();
    const QPoint p1 = PtArr[0], p2 = PtArr[1];
    switch (activeTool()) {
    case Tool::Angle: {
        const QPoint p3 = PtArr[2];
        // The sides of the triangle: a and b meet at the second point, and c lies opposite it.
        const float a = PointDistance(p1.x(), p1.y(), p2.x(), p2.y());
        const float b = PointDistance(p2.x(), p2.y(), p3.x(), p3.y());
        const float c = PointDistance(p1.x(), p1.y(), p3.x(), p3.y());
        const float angle = CosineAngle(a, b, c);
        MessageText->setText(
            std::isnan(angle)
                ? QStringLiteral("No angle: two of its points coincide")
                : QStringLiteral("Angle = %1 degrees").arg(FormatFixedWidth(angle, 8, 3, sep)));
        break;
    }
    case Tool::Distance: {
        // Each axis is scaled before the root because the two scales may differ: 60 pixels at 0.5
        // and 160 at 0.25 give 30 and 40, so 50 units.
        const double dx = std::abs(p2.x() - p1.x()) * static_cast<double>(XDistScale);
        const double dy = std::abs(p2.y() - p1.y()) * static_cast<double>(YDistScale);
        MessageText->setText(
            QStringLiteral("Distance = %1 %2")
                .arg(FormatFixedWidth(std::sqrt(dx * dx + dy * dy), 8, 3, sep), DistanceUnit));
        break;
    }
    case Tool::Calibration: {
        CurPtCnt = MaxPt + 1; // further presses wait for a tool, also while the boxes ask
        QString x = QStringLiteral("1.0"), y = QStringLiteral("1.0"), unit = QStringLiteral("feet");
        const QString caption = QStringLiteral("Calibration Input");
        if (!prompt().inputBox(this, caption, QStringLiteral("Enter Actual Distance for X:"), x) ||
            !prompt().inputBox(this, caption, QStringLiteral("Enter Actual Distance for Y:"), y) ||
            !prompt().inputBox(this, caption, QStringLiteral("Enter Distance Unit"), unit))
            return; // cancelled: the old calibration stays
        // Both numbers are read before anything changes.
        const double realX = StrToFloat(x, sep);
        const double realY = StrToFloat(y, sep);
        const int pixelsX = std::abs(p2.x() - p1.x()), pixelsY = std::abs(p2.y() - p1.y());
        // Five units across 200 pixels give 0.025 per pixel. Points level on an axis would divide
        // by zero, so that scale becomes 1. The scales outlast the tool and serve later distances
        // in this window.
        XDistScale = pixelsX == 0 ? 1.0f : static_cast<float>(realX / pixelsX);
        YDistScale = pixelsY == 0 ? 1.0f : static_cast<float>(realY / pixelsY);
        DistanceUnit = unit;
        MessageText->setText(QStringLiteral("Calibration Completed"));
        break;
    }
    case Tool::None:
        break;
    }
    // The mouse handlers now return early, so the result text stays until a tool button resets the
    // count.
    CurPtCnt = MaxPt + 1;
}

} // namespace zuka
