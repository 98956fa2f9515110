#pragma once
// The video player as the windows see it. The video window holds one and lets the other windows
// reach it; the real one (TVideoGrabber) plays files with our own decoder over FFmpeg's libraries
// (libmpv plays only the sound track), the tests' fake one lets window tests set the clock
// directly.
//
// The player knows no widgets: it is handed a view (IVideoView) and puts each picture it shows
// there; the video window's view is a widget that paints it, zukatool has none. Its two events are
// Qt signals rather than callbacks: a window connects its handlers with `connect`, the connection
// ends by itself when either side is destroyed (the video window and its player die at different
// moments on shutdown), several windows may listen, and tests watch them with QSignalSpy.

#include "playertypes.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <cstdint>

namespace zuka {

// Where a player puts its pictures.
class IVideoView {
public:
    virtual ~IVideoView() = default;
    // From now on show `picture` (at the video's display size); a null image shows none.
    virtual void showPicture(const QImage& picture) = 0;
    // The size, in device pixels, at which the view draws the picture it shows now; empty when
    // it draws none. A player may send smaller pictures of that size while playing.
    virtual QSize drawnSize() const { return {}; }
};

class IVideoPlayer : public QObject {
    Q_OBJECT
public:
    explicit IVideoPlayer(QObject* parent = nullptr) : QObject(parent) {}

    // The view that shows the player's pictures from now on, or none. It gets the picture on
    // screen at once. A view that dies before the player hands itself back with nullptr.
    void setView(IVideoView* view) {
        m_view = view;
        if (m_view) m_view->showPicture(GetLastFrameAsTBitmap());
    }
    IVideoView* view() const { return m_view; }

    // The file the next OpenPlayer opens.
    virtual QString PlayerFileName() const = 0;
    // Why the last OpenPlayer failed, in words for the user; empty when it did not.
    virtual QString LastError() const { return {}; }
    // The open file's pictures per second (see NominalFrameRate), from the same opening of the
    // file as its pictures; 0 when none is open. It may change once the index is exact
    // (OnIndexReady).
    virtual double NominalFrameRate() const { return 0; }
    virtual void setPlayerFileName(const QString& path) = 0;
    // The decoder asked for by name. Kept so that callers can set it; see the implementations.
    virtual QString PlayerForcedCodec() const = 0;
    virtual void setPlayerForcedCodec(const QString& codec) = 0;
    // Start playing as soon as OpenPlayer has opened the file (off: open paused at frame 1).
    virtual bool AutoStartPlayer() const = 0;
    virtual void setAutoStartPlayer(bool on) = 0;

    // Opens PlayerFileName, not playing (unless AutoStartPlayer). False when it cannot be played.
    virtual bool OpenPlayer() = 0;
    virtual void ClosePlayer() = 0;
    virtual void RunPlayer() = 0;
    // Pauses and goes back to the first frame (of the loop, when one is set); the file stays open.
    virtual void StopPlayer() = 0;
    virtual void PausePlayer() = 0;
    virtual void RewindPlayer() = 0;
    virtual void FastForwardPlayer() = 0;
    // Ends all activity: closes the file and stops every timer (the window is being destroyed).
    virtual void Stop() = 0;

    // Frame numbers count the pictures of the file from 1. The getter gives the frame last asked
    // for while it is on its way, else the frame on screen; the setter seeks, clamped to the file.
    virtual int64_t PlayerFramePosition() const = 0;
    virtual void setPlayerFramePosition(int64_t frame) = 0;
    virtual int64_t PlayerFrameCount() const = 0;
    // Seeks to the picture shown `seconds` after the first one; 0 is the first picture.
    virtual void setPlayerTimePosition(double seconds) = 0;
    // Multiple of normal speed, 0.1 to 5.0 (values outside are clamped).
    virtual double PlayerSpeedRatio() const = 0;
    virtual void setPlayerSpeedRatio(double ratio) = 0;
    virtual TPlayerState PlayerState() const = 0;
    virtual TTriState IsPlayerAudioStreamAvailable() const = 0;
    // Sound on the speakers, and its volume from 0 to 65535.
    virtual bool SpeakerControl() const = 0;
    virtual void setSpeakerControl(bool on) = 0;
    virtual int SpeakerVolume() const = 0;
    virtual void setSpeakerVolume(int volume) = 0;

    // Bytes of memory the player may keep decoded pictures in, so that steps back and scrubbing
    // take no decoder time; 0 keeps none. A player that keeps none ignores it.
    virtual void setPictureMemory(int64_t bytes) { (void)bytes; }

    // A copy of the picture on screen at the video's display size; null when none is shown.
    virtual QImage GetLastFrameAsTBitmap() const = 0;

    // Confines playback to StartFrame..StopFrame and shows StartFrame: playing stops on StopFrame,
    // and RunPlayer there starts again at StartFrame. With KeepBounds seeks are held inside too.
    // 0 and 0 lift the limit. CloseAndReopenIfAlreadyOpened is accepted and has no effect: the
    // player confines an open file without reopening it.
    virtual void OpenPlayerAtFramePositions(int64_t StartFrame, int64_t StopFrame,
                                            bool KeepBounds = true,
                                            bool CloseAndReopenIfAlreadyOpened = false) = 0;

protected:
    // Implementations call this whenever the picture on screen changes.
    void drawPicture(const QImage& picture) {
        if (m_view) m_view->showPicture(picture);
    }

signals:
    // Once per shown picture, on the GUI thread.
    void OnFrameProgress2(const zuka::TFrameInfo& FrameInfo);
    // Every change of PlayerState, on the GUI thread.
    void OnPlayerStateChanged(zuka::TPlayerState OldPlayerState, zuka::TPlayerState NewPlayerState);
    // The open file's picture index has become exact (its scan has ended).
    void OnIndexReady();

private:
    IVideoView* m_view = nullptr;
};

} // namespace zuka
