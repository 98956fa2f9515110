#pragma once
// TDVForm: the video window, the program's clock. It plays the video of the work under study,
// publishes the number of the frame on screen, and takes the keys the other windows hand on.

#include "frame/windows.h"
#include "ivideoplayer.h"

#include <QWidget>
#include <functional>

class QButtonGroup;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace zuka {

class TDVForm : public QWidget, public VideoWindow {
    Q_OBJECT
public:
    using PlayerFactory = std::function<IVideoPlayer*(QObject* parent)>;
    // The real player unless a test gives another.
    explicit TDVForm(PlayerFactory makePlayer = {}, QWidget* parent = nullptr);
    ~TDVForm() override;

    // VideoWindow.
    QWidget* widget() override { return this; }
    int CurrentVideoFrameInt() const override { return CurrentVideoFrameIntValue; }
    QString CurrentVideoFrame() const override { return CurrentVideoFrameText; }
    void VideoSearch(int frame) override;
    void FormKeyDown(QKeyEvent* event) override;
    void FormMouseWheel(QWheelEvent* event) override;
    QString videoFile() const override { return VideoOpened ? Filename : QString(); }
    void openVideo(const QString& path) override { OpenVideoFile(path); }
    void applyPlayerSettings() override;
    void UpdateCurrentVideoFrameMode() override;
    void VideoPlayCmd() override;
    void VideoPauseCmd() override;
    bool isPlaying() const override;
    void OpenPlayerAtFramePositions(int start, int stop) override;
    void FormActivate() override {}
    void GetPreference() override;
    void SavePreference() override;

    // False, with a message, when the video cannot be played: the one on show before stays.
    bool OpenVideoFile(const QString& VideoFileName);
    // Frames of a big step (Page Up/Down); the right button on a frame button asks for it.
    int frameStep() const { return FrameStep; }
    // The document lying beside a video: NAME.mdf3, else NAME.mdf, letter case ignored; empty when
    // none.
    static QString DocumentBeside(const QString& video);

    // The file filters of the open dialog; the first shows every kind of video the player opens.
    static QString VideoFilters();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool loadVideo(const QString& VideoFileName);
    void followVideoRate();
    void VideoStopCmd();
    void VideoRewindCmd();
    void VideoFastForwardCmd();
    void VideoFrameForward();
    void VideoFrameBackward();
    void VideoClose();
    void LoadTapeBtnClick();
    void FrameButtonClick();
    void VideoGrabber1FrameProgress2(const TFrameInfo& info);
    void VideoGrabber1PlayerStateChanged(TPlayerState oldState, TPlayerState newState);
    void frameButtonPressed(QMouseEvent* event, bool forward);
    void showPosition();
    // Where steps start: the frame last asked for while a seek is on its way, else the one shown.
    int stepOrigin() const;
    void focusFrame();

    // Before the first frame is shown: frame 0, stopped.
    int CurrentVideoFrameIntValue = 0;
    QString CurrentVideoFrameText = QStringLiteral("00000000");
    QString CurrentVideoFrameSMPTE = QStringLiteral("00:00:00.00");
    QString CurrentVideoMode = QStringLiteral("STOPPED");
    int FrameStep = 15;
    bool VideoOpened = false;
    QString Filename;
    bool TimeDisplay = false;

    IVideoPlayer* VideoGrabber1;
    QLabel* VideoPositionLabel;
    QLabel* VideoModeLabel;
    QToolButton* REWControlBtn;
    QToolButton* FrameBackControlBtn;
    QToolButton* PlayControlBtn;
    QToolButton* FrameForwardControlBtn;
    QToolButton* FFControlBtn;
    QToolButton* PauseControlBtn;
    QToolButton* StopControlBtn;
    QSlider* VideoTrackBar;
    QSlider* VolumeTrackBar;
    QLabel* VolumeLabel;
    QPushButton* LoadTapeBtn;
    QPushButton* FrameButton;
    QButtonGroup* m_buttons;
};

} // namespace zuka
