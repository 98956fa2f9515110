#include "videograbber.h"

#include "app/statusline.h"
#include "framerate.h"

#include <QFileInfo>

#include <algorithm>

namespace zuka {

TVideoGrabber::TVideoGrabber(QObject* parent, const VideoEngineOptions& options)
    : IVideoPlayer(parent), m_engine(std::make_unique<VideoEngine>(options)) {
    connect(m_engine.get(), &VideoEngine::frameShown, this, &IVideoPlayer::OnFrameProgress2);
    connect(m_engine.get(), &VideoEngine::stateChanged, this, &IVideoPlayer::OnPlayerStateChanged);
    connect(m_engine.get(), &VideoEngine::pictureChanged, this, [this] {
        drawPicture(m_engine->screenPicture());
        // Played pictures are converted at the size the view draws them at.
        m_engine->setScreenSize(view() ? view()->drawnSize() : QSize());
    });
    // The scan of a file without a table of its pictures runs while it plays: the status line
    // says so, and that the frame numbers are estimates until it ends.
    connect(m_engine.get(), &VideoEngine::indexProgress, this, [this](int percent) {
        m_scanShown = true;
        SetStatusText(2, QStringLiteral("Indexing %1: frame numbers are provisional")
                             .arg(QFileInfo(m_fileName).fileName()));
        SetProgress(percent);
    });
    // Pictures go on without sound; the status line says why, once a file.
    connect(m_engine.get(), &VideoEngine::soundFailed, this, [this](const QString& why) {
        SetStatusText(
            2, QStringLiteral("No sound for %1: %2").arg(QFileInfo(m_fileName).fileName(), why));
    });
    connect(m_engine.get(), &VideoEngine::indexReady, this, [this] {
        clearScanStatus();
        emit OnIndexReady();
    });
}

double TVideoGrabber::NominalFrameRate() const {
    return m_engine->isOpen() ? zuka::NominalFrameRate(m_engine->index()) : 0.0;
}

void TVideoGrabber::clearScanStatus() {
    if (m_scanShown) ClearStatus();
    m_scanShown = false;
}

TVideoGrabber::~TVideoGrabber() {
    // The engine's signals must not reach a half-destroyed player.
    m_engine->disconnect(this);
}

bool TVideoGrabber::OpenPlayer() {
    clearScanStatus();
    if (!m_engine->open(m_fileName)) return false;
    setSpeakerControl(m_speakerOn);
    setSpeakerVolume(m_volume);
    if (m_autoStart) m_engine->play();
    return true;
}

void TVideoGrabber::ClosePlayer() {
    m_engine->close();
    clearScanStatus();
}

void TVideoGrabber::setPlayerTimePosition(double seconds) {
    if (!m_engine->isOpen()) return;
    const VideoIndex& index = m_engine->index();
    const double t = index.times.front() + std::max(0.0, seconds);
    m_engine->seekFrame(index.pictureAt(t) + 1);
}

TTriState TVideoGrabber::IsPlayerAudioStreamAvailable() const {
    if (!m_engine->isOpen()) return ts_Undefined;
    return m_engine->index().hasAudio ? ts_True : ts_False;
}

void TVideoGrabber::setSpeakerControl(bool on) {
    m_speakerOn = on;
    m_engine->setMuted(!on);
}

void TVideoGrabber::setSpeakerVolume(int volume) {
    m_volume = std::clamp(volume, 0, 65535);
    // mpv's volume is already on a cubic (perceived) scale: the slider maps straight onto it.
    m_engine->setVolume(m_volume * 100.0 / 65535.0);
}

void TVideoGrabber::OpenPlayerAtFramePositions(int64_t StartFrame, int64_t StopFrame,
                                               bool KeepBounds, bool) {
    m_engine->setBounds(StartFrame, StopFrame, KeepBounds);
}

} // namespace zuka
