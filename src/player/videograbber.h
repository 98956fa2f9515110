#pragma once
// The real player: plays a file with the frame-exact engine (VideoEngine) and hands its pictures
// to its view.
//
//   auto* player = new TVideoGrabber(window);
//   player->setView(display);                         // e.g. a TVideoView in the window
//   player->setPlayerFileName(path);
//   player->OpenPlayer();
//   connect(player, &IVideoPlayer::OnFrameProgress2, window,
//   &TDVForm::VideoGrabber1FrameProgress2);

#include "ivideoplayer.h"
#include "videoengine.h"

#include <memory>

namespace zuka {

class TVideoGrabber : public IVideoPlayer {
    Q_OBJECT
public:
    explicit TVideoGrabber(QObject* parent = nullptr, const VideoEngineOptions& options = {});
    ~TVideoGrabber() override;

    QString PlayerFileName() const override { return m_fileName; }
    void setPlayerFileName(const QString& path) override { m_fileName = path; }
    // FFmpeg picks its decoder by the stream; a forced codec is kept for callers to read back and
    // otherwise has no effect (FFmpeg's MPEG-2 decoder needs no help).
    QString PlayerForcedCodec() const override { return m_forcedCodec; }
    void setPlayerForcedCodec(const QString& codec) override { m_forcedCodec = codec; }
    bool AutoStartPlayer() const override { return m_autoStart; }
    void setAutoStartPlayer(bool on) override { m_autoStart = on; }

    bool OpenPlayer() override;
    void ClosePlayer() override;
    void RunPlayer() override { m_engine->play(); }
    void StopPlayer() override { m_engine->stop(); }
    void PausePlayer() override { m_engine->pause(); }
    void RewindPlayer() override { m_engine->rewind(); }
    void FastForwardPlayer() override { m_engine->fastForward(); }
    void Stop() override {
        m_engine->close();
        clearScanStatus();
    }

    int64_t PlayerFramePosition() const override { return m_engine->position(); }
    void setPlayerFramePosition(int64_t frame) override { m_engine->seekFrame(frame); }
    int64_t PlayerFrameCount() const override { return m_engine->frameCount(); }
    void setPlayerTimePosition(double seconds) override;
    double PlayerSpeedRatio() const override { return m_engine->speed(); }
    void setPlayerSpeedRatio(double ratio) override { m_engine->setSpeed(ratio); }
    TPlayerState PlayerState() const override { return m_engine->state(); }
    TTriState IsPlayerAudioStreamAvailable() const override;
    bool SpeakerControl() const override { return m_speakerOn; }
    void setSpeakerControl(bool on) override;
    int SpeakerVolume() const override { return m_volume; }
    void setSpeakerVolume(int volume) override;

    void setPictureMemory(int64_t bytes) override { m_engine->setPictureMemory(bytes); }

    QImage GetLastFrameAsTBitmap() const override { return m_engine->picture(); }

    void OpenPlayerAtFramePositions(int64_t StartFrame, int64_t StopFrame, bool KeepBounds = true,
                                    bool CloseAndReopenIfAlreadyOpened = false) override;

    // The engine, for what the window interface does not say (tests wait on it).
    VideoEngine& engine() { return *m_engine; }
    // The reason the last OpenPlayer failed.
    QString LastError() const override { return m_engine->lastError(); }
    double NominalFrameRate() const override;

private:
    void clearScanStatus();

    std::unique_ptr<VideoEngine> m_engine;
    bool m_scanShown = false; // the status line shows the scan's progress
    QString m_fileName;
    QString m_forcedCodec;
    bool m_autoStart = false;
    bool m_speakerOn = true;
    int m_volume = 65535;
};

} // namespace zuka
