#pragma once
// TVideoEditForm: one still frame of the video to measure on: an angle from three points, a
// distance between two, and a two-point calibration that turns pixels into a real unit.

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QWidget>
#include <vector>

class QLabel;
class QToolButton;

namespace zuka {

// Image1: shows the frame and reports the pointer.
class MeasureImage : public QWidget {
    Q_OBJECT
public:
    explicit MeasureImage(const QImage& picture, QWidget* parent = nullptr);
    QSize sizeHint() const override { return m_picture.size(); }

signals:
    void pressed(QPoint at);
    void moved(QPoint at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    const QImage& m_picture;
};

class TVideoEditForm : public QWidget {
    Q_OBJECT
public:
    // A measurement window on frame `frame` of `videoFile` (its title; Find Frame goes back there).
    TVideoEditForm(int frame, const QString& videoFile, QWidget* parent = nullptr);

    // Takes the frame from the clipboard and sizes the window to it.
    void FormShow();
    // Room for the whole picture and the tool panel below it, pixels.
    QSize wholeSize() const;

private:
    enum class Tool { None, Angle, Distance, Calibration };
    void AngleSpeedButtonClick();
    void DistanceSpeedButtonClick();
    void CalibSpeedButtonClick();
    void FindFrameSpeedButtonClick();
    void Image1MouseDown(QPoint at);
    void Image1MouseMove(QPoint at);
    Tool activeTool() const;
    void chooseTool(QToolButton* button, int points, const QString& firstPrompt);
    void drawBand(QPoint from, QPoint to, QPainter::CompositionMode mode);
    void finish();

    QImage DBitMap; // the picture shown, with the marks
    QImage BBitMap; // the clean frame
    int FrameNum = 0;
    QString AVIFileName;
    QString DistanceUnit = QStringLiteral("pixel");
    float XDistScale = 1.0f, YDistScale = 1.0f; // units per pixel
    std::vector<QPoint> PtArr;
    int CurPtCnt = 0;
    int MaxPt = 0;
    int PrevX = 0, PrevY = 0;
    bool m_bandShown = false;

    MeasureImage* Image1;
    QLabel* MessageText;
    QToolButton* AngleSpeedButton;
    QToolButton* DistanceSpeedButton;
    QToolButton* CalibSpeedButton;
    QToolButton* FindFrameSpeedButton;
};

} // namespace zuka
