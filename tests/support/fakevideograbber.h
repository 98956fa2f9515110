#pragma once
// The player's twin for window tests: no file, no engine, a clock the test sets. It keeps the
// real player's rules where windows rely on them (frames from 1, seeks clamped to the file and
// the loop, each state change reported), puts its picture into its view, and records every call
// made to it.
//
//   FakeVideoGrabber player;
//   player.setFrameCount(900);
//   player.setPlayerFileName("a.avi"); player.OpenPlayer();
//   player.setFrame(120);              // emits OnFrameProgress2 for frame 120
//   player.holdSeeks(true);            // seeks stay on their way ...
//   player.setPlayerFramePosition(135);
//   player.arriveSeeks();              // ... until the test lets them arrive
//   EXPECT_EQ(player.calls(), QStringList({"PlayerFileName=a.avi", "OpenPlayer", ...}));

#include "ivideoplayer.h"

#include <QStringList>

#include <deque>

namespace zuka {

class FakeVideoGrabber : public IVideoPlayer {
    Q_OBJECT
public:
    explicit FakeVideoGrabber(QObject* parent = nullptr) : IVideoPlayer(parent) {}

    // --- set by tests
    void setFrameCount(int64_t count) { m_count = count; }
    void setHasAudio(bool on) { m_audio = on; }
    void setOpenSucceeds(bool on) { m_openSucceeds = on; }
    // OpenPlayer fails for this file only.
    void setUnplayable(const QString& path) { m_unplayable = path; }
    QString LastError() const override { return m_lastError; }
    void setPicture(const QImage& picture);
    // Shows `frame` (unclamped) and emits OnFrameProgress2 for it, as playback would.
    void setFrame(int64_t frame);
    // Changes the state as the engine would on its own (end of file, end of loop).
    void setState(TPlayerState state);
    // Seeks held in flight, as a real player's are while it decodes: a seek then only records the
    // frame asked for, which PlayerFramePosition gives at once, while the picture and the frame
    // reports stay where they were until arriveSeeks(n) shows the next n (all when n < 0) in the
    // order they were asked. Releasing the hold shows every seek still on its way.
    void holdSeeks(bool on);
    void arriveSeeks(int n = -1);
    int seeksInFlight() const { return static_cast<int>(m_inFlight.size()); }
    // The frame whose picture is on screen.
    int64_t shownFrame() const { return m_frame; }
    // Every call so far, in order: "RunPlayer", "PlayerFramePosition=15",
    // "OpenPlayerAtFramePositions(10,20,1,0)", ...
    const QStringList& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    int64_t loopStart() const { return m_loopStart; }
    int64_t loopStop() const { return m_loopStop; }
    // The memory for decoded pictures last given, bytes; -1 before any.
    int64_t pictureMemory() const { return m_pictureMemory; }

    // --- the player
    QString PlayerFileName() const override { return m_fileName; }
    void setPlayerFileName(const QString& path) override;
    QString PlayerForcedCodec() const override { return m_codec; }
    void setPlayerForcedCodec(const QString& codec) override;
    bool AutoStartPlayer() const override { return m_autoStart; }
    void setAutoStartPlayer(bool on) override;

    bool OpenPlayer() override;
    void ClosePlayer() override;
    void RunPlayer() override;
    void StopPlayer() override;
    void PausePlayer() override;
    void RewindPlayer() override;
    void FastForwardPlayer() override;
    void Stop() override;

    int64_t PlayerFramePosition() const override {
        return m_inFlight.empty() ? m_frame : m_inFlight.back();
    }
    void setPlayerFramePosition(int64_t frame) override;
    int64_t PlayerFrameCount() const override { return m_state == ps_Closed ? 0 : m_count; }
    void setPlayerTimePosition(double seconds) override;
    double PlayerSpeedRatio() const override { return m_speed; }
    void setPlayerSpeedRatio(double ratio) override;
    TPlayerState PlayerState() const override { return m_state; }
    TTriState IsPlayerAudioStreamAvailable() const override;
    bool SpeakerControl() const override { return m_speaker; }
    void setSpeakerControl(bool on) override;
    int SpeakerVolume() const override { return m_volume; }
    void setSpeakerVolume(int volume) override;
    void setPictureMemory(int64_t bytes) override { m_pictureMemory = bytes; }
    QImage GetLastFrameAsTBitmap() const override;
    void OpenPlayerAtFramePositions(int64_t StartFrame, int64_t StopFrame, bool KeepBounds = true,
                                    bool CloseAndReopenIfAlreadyOpened = false) override;

    static constexpr double kFps = 30.0; // the fake's pictures per second

private:
    void seek(int64_t frame);

    QStringList m_calls;
    QString m_fileName, m_codec, m_unplayable, m_lastError;
    bool m_autoStart = false, m_audio = false, m_openSucceeds = true, m_speaker = true;
    int64_t m_pictureMemory = -1;
    int64_t m_count = 300, m_frame = 0, m_loopStart = 0, m_loopStop = 0;
    bool m_keepBounds = false;
    bool m_holdSeeks = false;
    std::deque<int64_t> m_inFlight; // frames asked for and not shown yet, oldest first
    double m_speed = 1.0;
    int m_volume = 65535;
    TPlayerState m_state = ps_Closed;
    QImage m_picture;
};

} // namespace zuka
