/*
 * Requests that move the position go through seek(), which clamps the frame and then either queues
 * it in m_inFlight or passes it to setFrame(), where the picture is drawn and progress reported.
 * State changes go through setState(), which signals real changes only. Commands log themselves in
 * m_calls before any early return, so a call on a closed player is still recorded.
 */
#include "fakevideograbber.h"

#include <algorithm>

namespace zuka {

void FakeVideoGrabber::setPicture(const QImage& picture) {
    m_picture = picture;
    drawPicture(GetLastFrameAsTBitmap());
}

void FakeVideoGrabber::setFrame(int64_t frame) {
    // Must be set before drawing, because GetLastFrameAsTBitmap() returns an empty image while
    // m_frame is below 1.
    m_frame = frame;
    drawPicture(GetLastFrameAsTBitmap());
    // Frames count from 1 and time from 0, so frame 120 is reported at 119/30, about 3.97 s.
    emit OnFrameProgress2(MakeFrameInfo(frame, (frame - 1) / kFps));
}

void FakeVideoGrabber::setState(TPlayerState state) {
    if (state == m_state) return;
    const TPlayerState old = m_state;
    // Stored before the signal, so a slot that reads PlayerState() gets the new state.
    m_state = state;
    emit OnPlayerStateChanged(old, state);
}

void FakeVideoGrabber::seek(int64_t frame) {
    if (m_state == ps_Closed) return;
    // The inner max keeps the clamp's upper bound at 1 or more when the frame count is 0.
    int64_t f = std::clamp<int64_t>(frame, 1, std::max<int64_t>(m_count, 1));
    // With a kept loop of 10 to 20, a request for frame 500 ends at 20.
    if (m_keepBounds && m_loopStart > 0) f = std::clamp(f, m_loopStart, m_loopStop);
    if (m_holdSeeks)
        m_inFlight.push_back(f);
    else
        setFrame(f);
}

void FakeVideoGrabber::holdSeeks(bool on) {
    m_holdSeeks = on;
    if (!on) arriveSeeks();
}

void FakeVideoGrabber::arriveSeeks(int n) {
    // A negative n never counts up to 0, so the default of -1 empties the queue; n = 2 stops after
    // two.
    while (!m_inFlight.empty() && n-- != 0) {
        const int64_t f = m_inFlight.front();
        // Removed before it is shown, so slots of the progress signal see only the seeks still
        // waiting.
        m_inFlight.pop_front();
        setFrame(f);
    }
}

void FakeVideoGrabber::setPlayerFileName(const QString& path) {
    m_calls << QStringLiteral("PlayerFileName=%1").arg(path);
    m_fileName = path;
}

void FakeVideoGrabber::setPlayerForcedCodec(const QString& codec) {
    m_calls << QStringLiteral("PlayerForcedCodec=%1").arg(codec);
    m_codec = codec;
}

void FakeVideoGrabber::setAutoStartPlayer(bool on) {
    m_calls << QStringLiteral("AutoStartPlayer=%1").arg(int(on));
    m_autoStart = on;
}

bool FakeVideoGrabber::OpenPlayer() {
    m_calls << QStringLiteral("OpenPlayer");
    m_lastError.clear();
    if (!m_openSucceeds || (!m_unplayable.isEmpty() && m_fileName == m_unplayable)) {
        m_lastError = QStringLiteral("It holds no video.");
        return false;
    }
    m_loopStart = m_loopStop = 0;
    // Has to leave ps_Closed before seek(1), which does nothing on a closed player.
    setState(ps_Stopped);
    seek(1);
    if (m_autoStart) setState(ps_Playing);
    return true;
}

void FakeVideoGrabber::ClosePlayer() {
    m_calls << QStringLiteral("ClosePlayer");
    // PlayerFramePosition() prefers the newest queued seek, so the queue is emptied for it to give
    // 0 after closing.
    m_inFlight.clear();
    m_frame = 0;
    setState(ps_Closed);
    drawPicture({});
}

void FakeVideoGrabber::RunPlayer() {
    m_calls << QStringLiteral("RunPlayer");
    if (m_state == ps_Closed) return;
    // Playback starting on the loop's last frame or outside the loop begins again at its start:
    // with 10 to 20, frame 20 goes to 10 and frame 15 stays.
    if (m_loopStart > 0 && (m_frame >= m_loopStop || m_frame < m_loopStart)) seek(m_loopStart);
    setState(ps_Playing);
}

void FakeVideoGrabber::StopPlayer() {
    m_calls << QStringLiteral("StopPlayer");
    if (m_state == ps_Closed) return;
    // Without held seeks, the frame report comes before the state change.
    seek(m_loopStart > 0 ? m_loopStart : 1);
    setState(ps_Stopped);
}

void FakeVideoGrabber::PausePlayer() {
    m_calls << QStringLiteral("PausePlayer");
    if (m_state != ps_Closed) setState(ps_Paused);
}

void FakeVideoGrabber::RewindPlayer() {
    m_calls << QStringLiteral("RewindPlayer");
    if (m_state != ps_Closed) setState(ps_FastRewinding);
}

void FakeVideoGrabber::FastForwardPlayer() {
    m_calls << QStringLiteral("FastForwardPlayer");
    if (m_state != ps_Closed) setState(ps_FastForwarding);
}

void FakeVideoGrabber::Stop() {
    m_calls << QStringLiteral("Stop");
    m_inFlight.clear();
    m_frame = 0;
    setState(ps_Closed);
    drawPicture({});
}

void FakeVideoGrabber::setPlayerFramePosition(int64_t frame) {
    m_calls << QStringLiteral("PlayerFramePosition=%1").arg(frame);
    seek(frame);
}

void FakeVideoGrabber::setPlayerTimePosition(double seconds) {
    m_calls << QStringLiteral("PlayerTimePosition=%1").arg(seconds);
    // Inverse of the time in setFrame(): 0.5 s gives frame 16. Adding 0.5 rounds to the nearest
    // frame, so a reported time leads back to its own frame.
    seek(1 + static_cast<int64_t>(std::max(0.0, seconds) * kFps + 0.5));
}

void FakeVideoGrabber::setPlayerSpeedRatio(double ratio) {
    m_calls << QStringLiteral("PlayerSpeedRatio=%1").arg(ratio);
    // The log keeps the ratio as asked, while PlayerSpeedRatio() gives the clamped one: 10 is
    // stored as 5.
    m_speed = std::clamp(ratio, 0.1, 5.0);
}

TTriState FakeVideoGrabber::IsPlayerAudioStreamAvailable() const {
    if (m_state == ps_Closed) return ts_Undefined;
    return m_audio ? ts_True : ts_False;
}

void FakeVideoGrabber::setSpeakerControl(bool on) {
    m_calls << QStringLiteral("SpeakerControl=%1").arg(int(on));
    m_speaker = on;
}

void FakeVideoGrabber::setSpeakerVolume(int volume) {
    m_calls << QStringLiteral("SpeakerVolume=%1").arg(volume);
    m_volume = std::clamp(volume, 0, 65535);
}

QImage FakeVideoGrabber::GetLastFrameAsTBitmap() const {
    if (m_state == ps_Closed || m_frame < 1) return {};
    if (!m_picture.isNull()) return m_picture;
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(Qt::darkGray);
    return picture;
}

void FakeVideoGrabber::OpenPlayerAtFramePositions(int64_t StartFrame, int64_t StopFrame,
                                                  bool KeepBounds,
                                                  bool CloseAndReopenIfAlreadyOpened) {
    m_calls << QStringLiteral("OpenPlayerAtFramePositions(%1,%2,%3,%4)")
                   .arg(StartFrame)
                   .arg(StopFrame)
                   .arg(int(KeepBounds))
                   .arg(int(CloseAndReopenIfAlreadyOpened));
    // Two zeros remove the loop and leave the position alone.
    if (StartFrame == 0 && StopFrame == 0) {
        m_loopStart = m_loopStop = 0;
        m_keepBounds = false;
        return;
    }
    // Bounds may come in either order: 20 and 10 give the loop 10 to 20.
    m_loopStart = std::clamp<int64_t>(std::min(StartFrame, StopFrame), 1, m_count);
    m_loopStop = std::clamp<int64_t>(std::max(StartFrame, StopFrame), 1, m_count);
    // When false, seeks may leave the loop, but RunPlayer() and StopPlayer() still return to its
    // start.
    m_keepBounds = KeepBounds;
    seek(m_loopStart);
}

} // namespace zuka
