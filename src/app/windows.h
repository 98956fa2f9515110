#pragma once
// The program's single windows, reached through these references only. Each document window
// empties its reference when it is destroyed.

#include <QString>

class QKeyEvent;
class QWheelEvent;
class QWidget;

namespace zuka {

class TFrameForm;
class TEventForm;
class TBioMechForm;

// What the other windows need of the video window, the program's clock.
class VideoWindow {
public:
    virtual ~VideoWindow() = default;
    virtual QWidget* widget() = 0;
    // The frame last shown, as a number and as eight digits.
    virtual int CurrentVideoFrameInt() const = 0;
    virtual QString CurrentVideoFrame() const = 0;
    // Seeks the video to a frame.
    virtual void VideoSearch(int frame) = 0;
    // The video window's key map; it consumes every key it is given.
    virtual void FormKeyDown(QKeyEvent* event) = 0;
    // One frame forward per notch turned towards the user, one back per notch away.
    virtual void FormMouseWheel(QWheelEvent* event) = 0;
    // Reads the player's frame and state anew, so that a command uses the picture on screen.
    virtual void UpdateCurrentVideoFrameMode() {}
    virtual void VideoPlayCmd() {}
    virtual void VideoPauseCmd() {}
    virtual bool isPlaying() const { return false; }
    // Confines playback to frames start..stop (0 and 0 lift it).
    virtual void OpenPlayerAtFramePositions(int start, int stop) {
        (void)start;
        (void)stop;
    }
    virtual void FormActivate() {}
    virtual void GetPreference() {}
    virtual void SavePreference() {}
};

extern TFrameForm* FrameForm;
extern TEventForm* EventForm;
extern TBioMechForm* BioMechForm;
extern VideoWindow* DVForm;

// The folder of the default templates ZUKA.DEF and ZUKA_E.DEF, ending in a separator.
extern QString HomeDir;

} // namespace zuka
