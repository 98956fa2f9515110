#include "videoengine.h"

#include "common/errors.h"
#include "decodeworker.h"
#include "picturememory.h"
#include "soundtrack.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace zuka {

struct VideoEngine::Delivery {
    DecodeWorker::Out out;
    bool back; // from the decoder that fills in the pictures before a held one
};

VideoEngine::VideoEngine(const VideoEngineOptions& options, QObject* parent)
    : QObject(parent), m_options(options), m_cacheDir(VideoIndexCache::defaultDir()) {
    qRegisterMetaType<TFrameInfo>();
    qRegisterMetaType<TPlayerState>();
    m_presentTimer.setSingleShot(true);
    m_presentTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_presentTimer, &QTimer::timeout, this, &VideoEngine::presentDue);
    m_prefetchDelay.setSingleShot(true);
    m_prefetchDelay.setInterval(kPrefetchDelayMs);
    connect(&m_prefetchDelay, &QTimer::timeout, this, [this] { prefetch(true); });
    m_rewindTimer.setInterval(kRewindTickMs);
    connect(&m_rewindTimer, &QTimer::timeout, this, &VideoEngine::rewindTick);
}

VideoEngine::~VideoEngine() {
    stopScan();
    m_worker.reset();
    m_backWorker.reset();
    m_sound.reset();
}

void VideoEngine::setState(TPlayerState state) {
    if (state == m_state) return;
    const TPlayerState old = m_state;
    m_state = state;
    emit stateChanged(old, state);
}

// Two decoders: one for what the user asks for (seeks, steps, playing, the next pictures), one
// that fills in the pictures before a held one, so that neither loses its place in the stream to
// the other (on a long GOP a lost place costs a decode from the keyframe, half a second at 1080p).
void VideoEngine::startDecoder() {
    const uint64_t opened = m_openCount;
    auto deliver = [this, opened](bool back) {
        return [this, opened, back](DecodeWorker::Out&& out) {
            // On the worker's thread: handed to this object's, dropped if it is gone first.
            QMetaObject::invokeMethod(
                this,
                [this, opened, d = Delivery{std::move(out), back}] {
                    if (opened == m_openCount && isOpen()) received(d);
                },
                Qt::QueuedConnection);
        };
    };
    m_worker = std::make_unique<DecodeWorker>(m_path, m_index, deliver(false));
    m_worker->setPlaySize(m_screenSize);
    m_backWorker = std::make_unique<DecodeWorker>(m_path, m_index, deliver(true));
}

void VideoEngine::stopFilling() {
    if (m_backWorker && m_keeping) m_backWorker->cancel();
    m_keeping = false;
    m_prefetchFirst = m_prefetchLast = -1;
}

bool VideoEngine::open(const QString& path) {
    close();
    try {
        m_index = QuickIndex(path, m_cacheDir);
        m_path = path;
        ++m_openCount;
        startDecoder();
    } catch (const Error& e) {
        m_lastError = e.message();
        m_index = {};
        m_worker.reset();
        m_backWorker.reset();
        return false;
    }
    m_lastError.clear();
    m_droppedSinceOpen = 0;
    m_speed = 1.0;
    if (!m_index.exact) startScan(path);
    if (soundWanted()) {
        if (!m_sound) {
            m_sound = std::make_unique<SoundTrack>(m_options.audioOutput);
            m_sound->setMuted(m_muted);
            m_sound->setVolume(m_volume);
            connect(m_sound.get(), &SoundTrack::failed, this, &VideoEngine::soundFailed);
        }
        m_sound->load(path);
    }
    setState(ps_Stopped);
    request(0);
    return true;
}

void VideoEngine::close() {
    stopScan();
    m_prefetchDelay.stop();
    m_rewindTimer.stop();
    m_presentTimer.stop();
    m_worker.reset();
    m_backWorker.reset();
    m_keeping = false;
    m_prefetchFirst = m_prefetchLast = -1;
    if (m_state == ps_Closed) return;
    if (m_sound) m_sound->unload();
    m_index = {};
    m_loopStart = m_loopStop = -1;
    m_keepBounds = false;
    m_ahead.clear();
    m_shown = m_want = m_resumeAt = m_toldKept = -1;
    m_picture = {};
    m_shownRaw.reset();
    m_fullPicture = {};
    m_pictures.clear();
    ++m_openCount; // deliveries still on their way are dropped
    setState(ps_Closed);
    emit pictureChanged();
}

// How many pictures before a held one are decoded into memory: as many as a third of the budget
// holds (the rest keeps those shown after it), at most kMostKeptBefore.
int64_t VideoEngine::keptSpan() const {
    return std::min(kMostKeptBefore, m_pictures.budget() / 3 / pictureBytes());
}

// The bytes of one decoded picture of the open file.
int64_t VideoEngine::pictureBytes() const {
    const PictureCache::Kept* kept = m_pictures.find(m_shown);
    int64_t bytes = kept ? kept->bytes : m_shownRaw ? RawPictureBytes(*m_shownRaw) : 0;
    if (bytes <= 0 && m_worker) {
        // Nothing decoded yet: a picture of 4:2:0 at the display size.
        const QSize size = m_worker->displaySize();
        bytes = int64_t(size.width()) * size.height() * 3 / 2;
    }
    return std::max<int64_t>(1, bytes);
}

const QImage& VideoEngine::picture() const {
    if (!m_shownRaw || !m_worker || m_picture.size() == m_worker->displaySize()) return m_picture;
    // Played for a smaller screen: the picture itself is converted when asked for.
    if (m_fullPicture.isNull())
        m_fullPicture = ConvertPicture(*m_shownRaw, m_worker->displaySize());
    return m_fullPicture.isNull() ? m_picture : m_fullPicture;
}

void VideoEngine::setScreenSize(QSize size) {
    m_screenSize = size;
    if (m_worker) m_worker->setPlaySize(size);
}

// Held after playing: the picture on screen at its full size again.
void VideoEngine::sharpen() {
    if (!m_shownRaw || !m_worker || m_picture.size() == m_worker->displaySize()) return;
    const QImage full = picture();
    if (full.size() != m_worker->displaySize()) return;
    m_picture = full;
    m_fullPicture = {};
    emit pictureChanged();
}

int64_t VideoEngine::keptBefore() const {
    int64_t n = 0;
    for (int64_t i = m_shown - 1; i >= 0 && m_pictures.contains(i); --i)
        ++n;
    return n;
}

int64_t VideoEngine::position() const {
    if (m_want >= 0) return m_want + 1;
    return std::max<int64_t>(m_shown, 0) + 1;
}

void VideoEngine::seekFrame(int64_t frame) {
    if (!isOpen()) return;
    int64_t index = std::clamp<int64_t>(frame, 1, frameCount()) - 1;
    if (m_keepBounds && m_loopStart >= 0) index = std::clamp(index, m_loopStart, m_loopStop);
    request(index);
}

// Puts picture `index` on screen, from memory when it is kept, else once the decoder has it.
// Playing, it plays on from there.
void VideoEngine::request(int64_t index) {
    m_prefetchDelay.stop();
    const bool wasPlaying = playing();
    if (wasPlaying) stopPlaying();
    if (index == m_shown && m_want < 0 && !m_picture.isNull()) {
        if (wasPlaying) startPlaying(m_playSpeed, m_state);
        return;
    }
    if (const PictureCache::Kept* kept = m_pictures.find(index)) {
        // A newer request overtakes one on its way; pictures being decoded into memory go on.
        if (m_want >= 0) {
            ++m_job;
            m_worker->cancel();
            m_want = -1;
        }
        const QImage image = kept->image.isNull()
                                 ? ConvertPicture(*kept->raw, m_worker->displaySize())
                                 : kept->image;
        show(index, image, kept->raw);
        if (wasPlaying)
            startPlaying(m_playSpeed, m_state);
        else
            prefetch();
        return;
    }
    m_want = index;
    m_resumeAt = wasPlaying ? index : -1;
    stopFilling(); // the processor goes to what the user asked for
    // Room for the pictures the decoder passes on the way, before they come.
    const int64_t span = keptSpan();
    m_pictures.setHeldElsewhere(PictureMemoryBytes() - m_pictures.bytes());
    m_pictures.makeRoom(index, span * pictureBytes());
    m_worker->show(++m_job, index, std::max<int64_t>(0, index - span));
}

void VideoEngine::show(int64_t index, const QImage& image, const RawPictureRef& raw) {
    m_picture = image;
    m_shownRaw = raw;
    m_fullPicture = {};
    m_shown = index;
    fitPictureMemory(index); // its RGB picture may be new
    emit pictureChanged();
    // Pictures passed over while playing late are reported, in order, after the picture that
    // follows them is on screen: a listener never reads a frame ahead of the screen.
    const std::vector<int64_t> passed = std::exchange(m_passed, {});
    m_droppedSinceOpen += int64_t(passed.size());
    for (int64_t i : passed)
        if (i < index) emit frameShown(MakeFrameInfo(i + 1, m_index.sinceFirst(i)));
    emit frameShown(MakeFrameInfo(index + 1, m_index.sinceFirst(index)));
}

void VideoEngine::keep(int64_t index, const Picture& p) {
    if (!p.raw) return;
    m_pictures.put(index, p.raw, std::max<int64_t>(m_shown, 0));
    fitPictureMemory(std::max<int64_t>(m_shown, 0));
}

// The picture memory setting covers every picture the player holds: besides those kept, the
// decoders' own frames, the pictures on their way to the screen, the RGB pictures and the blocks
// the decoders keep for reuse. A picture dropped from memory may only go to such a block (or
// stay on screen), so the pictures kept are trimmed again until the whole fits.
void VideoEngine::fitPictureMemory(int64_t around) {
    for (int pass = 0; pass < 8; ++pass) {
        const int64_t outside = PictureMemoryBytes() - m_pictures.bytes();
        if (m_pictures.bytes() == 0 || m_pictures.bytes() + outside <= m_pictures.budget()) return;
        m_pictures.setHeldElsewhere(outside);
        m_pictures.makeRoom(around, 0);
    }
}

void VideoEngine::received(const Delivery& d) {
    const DecodeWorker::Out& out = d.out;
    const bool current = d.back ? m_keeping && out.job == m_backJob : out.job == m_job;
    switch (out.kind) {
    case DecodeWorker::Kind::Shown:
        keep(out.picture.index, out.picture);
        if (!current || out.picture.index != m_want) return;
        m_want = -1;
        show(out.picture.index, out.picture.image, out.picture.raw);
        if (m_resumeAt >= 0) {
            m_resumeAt = -1;
            if (playing()) {
                startPlaying(m_playSpeed, m_state);
                return;
            }
        }
        // After the pictures this job decoded on the way, which are queued behind this one.
        QMetaObject::invokeMethod(
            this, [this] { prefetch(); }, Qt::QueuedConnection);
        return;
    case DecodeWorker::Kind::Raw:
        keep(out.picture.index, out.picture);
        if (m_prefetchFirst >= 0 && current) {
            for (int64_t i = m_prefetchFirst; i <= m_prefetchLast; ++i)
                if (!m_pictures.contains(i)) return;
            m_prefetchFirst = m_prefetchLast = -1;
            m_toldKept = m_shown;
            emit picturesAheadKept();
        }
        return;
    case DecodeWorker::Kind::Played:
        // Kept as played: a step back after a pause takes them from memory. Only the last few:
        // the decoder's memory of those dropped is used again for the next, where new memory
        // for each picture would cost more than decoding it.
        keep(out.picture.index, out.picture);
        m_pictures.dropBefore(out.picture.index - kKeptWhilePlaying);
        if (!current || !playing()) return;
        m_ahead.push_back({out.picture.index, out.picture.image, out.picture.raw});
        presentDue();
        return;
    case DecodeWorker::Kind::Ended:
        if (!current) return;
        if (playing()) {
            m_playEnded = true;
            presentDue();
        } else if (d.back) {
            m_keeping = false;
            if (m_prefetchFirst >= 0) {
                // Done; pictures it could not keep (a small memory) stay undecoded.
                m_prefetchFirst = m_prefetchLast = -1;
                m_toldKept = m_shown;
                emit picturesAheadKept();
            }
        }
        return;
    case DecodeWorker::Kind::Failed:
        if (!current) return;
        if (d.back) {
            // Filling in failed: the pictures stay undecoded until asked for.
            m_keeping = false;
            m_prefetchFirst = m_prefetchLast = -1;
            return;
        }
        m_lastError = out.error;
        m_want = m_resumeAt = -1;
        if (playing()) {
            stopPlaying();
            setState(ps_Paused);
        }
        return;
    }
}

// Held on a picture with nothing on its way, the pictures around it are decoded into memory: the
// next few at once (a step forward then takes no decoder time), and, once the picture has stayed
// held a moment (`now`), those before it, as many as a third of the budget holds (the rest keeps
// those shown after it), nearest first.
void VideoEngine::prefetch(bool now) {
    const bool held = m_state == ps_Paused || m_state == ps_Stopped;
    const int64_t at = m_shown;
    if (!held || m_want >= 0 || at < 0 || m_picture.isNull() || !m_worker) return;
    std::vector<int64_t> wanted;
    for (int64_t i = at + 1; i <= std::min(at + kKeptAhead, frameCount() - 1); ++i)
        if (!m_pictures.contains(i)) wanted.push_back(i);
    const bool ahead = !wanted.empty();
    const int64_t first = std::max<int64_t>(0, at - keptSpan());
    std::vector<int64_t> back;
    // On an estimate of the times the pictures are decoded again once the scan ends.
    if (m_index.exact)
        for (int64_t i = at - 1; i >= first; --i)
            if (!m_pictures.contains(i)) back.push_back(i);
    if (ahead) m_worker->keep(++m_job, std::move(wanted));
    if (back.empty() && m_index.exact && !m_keeping && m_toldKept != at) {
        // All there already (played, or passed on the way to a seek): said once per picture,
        // after the call that held it has returned, as when the worker fills them in.
        m_toldKept = at;
        QMetaObject::invokeMethod(this, &VideoEngine::picturesAheadKept, Qt::QueuedConnection);
    }
    if (back.empty() || m_keeping) return; // a span being filled in goes on rather than start again
    if (!now) {
        if (!m_prefetchDelay.isActive()) m_prefetchDelay.start();
        return;
    }
    m_prefetchFirst = first;
    m_prefetchLast = at - 1;
    m_keeping = true;
    m_backWorker->keep(++m_backJob, std::move(back));
}

void VideoEngine::startPlaying(double speed, TPlayerState state) {
    m_presentTimer.stop();
    stopFilling();
    m_ahead.clear();
    m_playEnded = false;
    m_playSpeed = speed;
    m_playFrom = std::max<int64_t>(m_shown, 0);
    m_playClock.start();
    m_worker->play(++m_job, m_playFrom + 1, kPlayAhead);
    startSound(m_playFrom, speed);
    setState(state);
}

void VideoEngine::stopPlaying() {
    m_presentTimer.stop();
    m_ahead.clear();
    m_passed.clear();
    m_resumeAt = -1;
    ++m_job;
    if (m_worker) m_worker->cancel();
    stopSound();
}

// Puts on screen the newest picture whose time has come, reporting any passed over before it;
// then waits for the next picture's time.
void VideoEngine::presentDue() {
    if (!playing()) return;
    const int64_t stopAt = m_loopStop >= 0 ? m_loopStop : frameCount() - 1;
    const double now = m_playClock.nsecsElapsed() * 1e-9 * m_playSpeed;
    auto due = [&](int64_t i) { return m_index.times[i] - m_index.times[m_playFrom]; };
    int64_t showIndex = -1;
    QImage image;
    RawPictureRef raw;
    while (!m_ahead.empty() && due(m_ahead.front().index) <= now &&
           m_ahead.front().index <= stopAt) {
        Ahead a = std::move(m_ahead.front());
        m_ahead.pop_front();
        m_worker->consumed();
        if (showIndex >= 0) m_passed.push_back(showIndex);
        showIndex = a.index;
        image = std::move(a.image);
        raw = std::move(a.raw);
        if (image.isNull()) {
            // Passed over by the decoder: reported with the next picture put on screen.
            m_passed.push_back(showIndex);
            showIndex = -1;
        }
    }
    if (showIndex >= 0) show(showIndex, image, raw);
    const bool atStop = m_shown >= stopAt || (!m_ahead.empty() && m_ahead.front().index > stopAt);
    if (atStop || (m_ahead.empty() && m_playEnded)) {
        reachedEnd(stopAt);
        return;
    }
    if (m_ahead.empty()) {
        // The decoder is behind: what is due by now is passed over without conversion.
        const int64_t dueNow = m_index.pictureAt(m_index.times[m_playFrom] + now);
        if (dueNow > m_shown + 1) m_worker->setLateUntil(dueNow);
        return; // the next delivery calls again
    }
    const double wait = (due(m_ahead.front().index) - now) / m_playSpeed;
    m_presentTimer.start(std::max(0, int(std::ceil(wait * 1000))));
}

// Playing ran into the end of the file or of the loop: the last picture stays on screen.
void VideoEngine::reachedEnd(int64_t last) {
    stopPlaying();
    setState(ps_Paused);
    if (m_shown != last)
        request(last);
    else
        sharpen();
    prefetch();
}

void VideoEngine::play() {
    if (!isOpen()) return;
    m_rewindTimer.stop();
    const int64_t at = position() - 1;
    if (playing()) stopPlaying();
    if (m_loopStart >= 0 && (at >= m_loopStop || at < m_loopStart)) {
        request(m_loopStart);
    } else if (m_loopStart < 0 && at >= frameCount() - 1) {
        request(0);
    } else if (m_want >= 0 && m_want != at) {
        request(at);
    }
    if (m_want >= 0) {
        // Plays on once the picture asked for is on screen.
        m_resumeAt = m_want;
        m_playSpeed = m_speed;
        setState(ps_Playing);
        return;
    }
    startPlaying(m_speed, ps_Playing);
}

void VideoEngine::pause() {
    if (!isOpen()) return;
    m_rewindTimer.stop();
    if (playing()) stopPlaying();
    m_resumeAt = -1;
    setState(ps_Paused);
    sharpen();
    prefetch();
}

void VideoEngine::stop() {
    if (!isOpen()) return;
    m_rewindTimer.stop();
    if (playing()) stopPlaying();
    m_resumeAt = -1;
    setState(ps_Stopped);
    request(m_loopStart >= 0 ? m_loopStart : 0);
}

void VideoEngine::fastForward() {
    if (!isOpen()) return;
    m_rewindTimer.stop();
    if (playing()) stopPlaying();
    if (position() >= frameCount()) {
        setState(ps_FastForwarding);
        reachedEnd(frameCount() - 1);
        return;
    }
    if (m_want >= 0) {
        m_resumeAt = m_want;
        m_playSpeed = kFastForwardSpeed;
        setState(ps_FastForwarding);
        return;
    }
    startPlaying(kFastForwardSpeed, ps_FastForwarding);
}

// Rewinding is a timer of seeks; a seek still running when the next tick comes is overtaken.
void VideoEngine::rewind() {
    if (!isOpen()) return;
    if (playing()) stopPlaying();
    m_resumeAt = -1;
    setState(ps_FastRewinding);
    m_rewindTimer.start();
}

void VideoEngine::rewindTick() {
    const int64_t first = m_loopStart >= 0 ? m_loopStart : 0;
    const int64_t back =
        std::max<int64_t>(1, std::lround(m_index.fps * kRewindSpeed * kRewindTickMs / 1000.0));
    const int64_t target = std::max(first, position() - 1 - back);
    request(target);
    if (target == first) {
        m_rewindTimer.stop();
        setState(ps_Paused);
    }
}

void VideoEngine::setSpeed(double ratio) {
    m_speed = std::clamp(ratio, 0.1, 5.0);
    if (m_state == ps_Playing && m_want < 0)
        startPlaying(m_speed, ps_Playing);
    else if (m_state == ps_Playing)
        m_playSpeed = m_speed;
}

void VideoEngine::setBounds(int64_t startFrame, int64_t stopFrame, bool keepBounds) {
    if (!isOpen()) return;
    if (startFrame == 0 && stopFrame == 0) {
        m_loopStart = m_loopStop = -1;
        m_keepBounds = false;
        return;
    }
    const int64_t last = frameCount() - 1;
    int64_t a = std::clamp<int64_t>(startFrame, 1, last + 1) - 1;
    int64_t b = std::clamp<int64_t>(stopFrame, 1, last + 1) - 1;
    if (b < a) std::swap(a, b);
    m_loopStart = a;
    m_loopStop = b;
    m_keepBounds = keepBounds;
    request(a);
}

bool VideoEngine::soundWanted() const {
    return m_options.decodeAudio && m_index.hasAudio;
}

void VideoEngine::startSound(int64_t fromIndex, double speed) {
    if (m_sound && soundWanted()) m_sound->play(m_index.times[fromIndex], speed);
}

void VideoEngine::stopSound() {
    if (m_sound) m_sound->pause();
}

void VideoEngine::setMuted(bool muted) {
    m_muted = muted;
    if (m_sound) m_sound->setMuted(muted);
}

void VideoEngine::setVolume(double percent) {
    m_volume = std::clamp(percent, 0.0, 100.0);
    if (m_sound) m_sound->setVolume(m_volume);
}

void VideoEngine::startScan(const QString& path) {
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancelScan = cancel;
    const uint64_t opened = m_openCount;
    const QString cacheDir = m_cacheDir;
    m_scan = std::thread([this, path, cacheDir, cancel, opened] {
        int reported = -1;
        auto progress = [&](double done) {
            const int percent = int(std::lround(done * 100));
            if (percent != reported) {
                reported = percent;
                // Queued to this object: dropped if it dies first; ignored after a reopen.
                QMetaObject::invokeMethod(
                    this,
                    [this, percent, opened] {
                        if (opened == m_openCount && isOpen() && !m_index.exact)
                            emit indexProgress(percent);
                    },
                    Qt::QueuedConnection);
            }
            return !cancel->load();
        };
        try {
            VideoIndex index = ScanVideo(path, progress);
            if (!cacheDir.isEmpty()) VideoIndexCache(cacheDir).store(path, index);
            QMetaObject::invokeMethod(
                this,
                [this, opened, index = std::move(index)]() mutable {
                    if (opened == m_openCount && isOpen()) adoptIndex(std::move(index));
                },
                Qt::QueuedConnection);
        } catch (const ScanCancelled&) {
        } catch (const Error& e) {
            // The file holds no picture the scan could read: it is refused as if at opening.
            QMetaObject::invokeMethod(
                this,
                [this, opened, message = e.message()] {
                    if (opened != m_openCount || !isOpen()) return;
                    close();
                    m_lastError = message;
                },
                Qt::QueuedConnection);
        }
    });
}

void VideoEngine::stopScan() {
    if (m_cancelScan) m_cancelScan->store(true);
    if (m_scan.joinable()) m_scan.join();
    m_cancelScan.reset();
}

// The scan's exact index replaces the estimate: pictures are decoded and named by it from now on,
// and the picture on screen is decoded again under its exact number.
void VideoEngine::adoptIndex(VideoIndex index) {
    if (m_scan.joinable()) m_scan.join();
    m_cancelScan.reset();
    const bool wasPlaying = playing();
    if (wasPlaying) stopPlaying();
    const int64_t at =
        std::min(std::max<int64_t>(m_want >= 0 ? m_want : m_shown, 0), index.count() - 1);
    m_index = std::move(index);
    m_pictures.clear(); // kept by the estimate's picture numbers
    m_prefetchFirst = m_prefetchLast = -1;
    const int64_t last = frameCount() - 1;
    if (m_loopStart >= 0) {
        m_loopStart = std::min(m_loopStart, last);
        m_loopStop = std::min(m_loopStop, last);
    }
    try {
        m_worker.reset();
        m_backWorker.reset();
        ++m_openCount; // pictures named by the estimate, still on their way, are dropped
        startDecoder();
    } catch (const Error& e) {
        close();
        m_lastError = e.message();
        return;
    }
    m_shown = -1;
    m_want = at;
    m_resumeAt = wasPlaying ? at : -1;
    m_keeping = false;
    m_prefetchFirst = m_prefetchLast = -1;
    m_worker->show(++m_job, at, at);
    emit indexReady();
}

bool VideoEngine::waitForIndex(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.start(20);
    while (isOpen() && !m_index.exact) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return isOpen();
}

bool VideoEngine::waitUntilShown(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake; // look again every 20 ms
    wake.start(20);
    while (isOpen() && (isSeeking() || m_picture.isNull())) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return isOpen();
}

} // namespace zuka
