#include "mpvplayer.h"

#include "common/errors.h"
#include "mpvconversion.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>

#include <mpv/client.h>
#include <mpv/render.h>

#include <algorithm>
#include <clocale>
#include <cmath>

namespace zuka {

namespace {

QByteArray number(double value) {
    return QByteArray::number(value, 'f', 6);
}

// How long mpv may take to confirm a seek or step before the queue moves on without it: a
// backward step on heavy 1080p H.264 takes 1.6 s.
constexpr int kWatchdogMs = 5000;

} // namespace

MpvPlayer::MpvPlayer(const MpvPlayerOptions& options, QObject* parent)
    : QObject(parent), m_options(options), m_cacheDir(VideoIndexCache::defaultDir()) {
    qRegisterMetaType<TFrameInfo>();
    qRegisterMetaType<TPlayerState>();
    // mpv parses numbers with the C library, and refuses to start under a decimal comma.
    std::setlocale(LC_NUMERIC, "C");

    m_mpv = mpv_create();
    if (!m_mpv) throw Error(QStringLiteral("The video engine cannot be started."));
    const std::pair<const char*, const char*> settings[] = {
        {"config", "no"},
        {"terminal", "no"},
        {"idle", "yes"},
        {"vo", "libmpv"},
        {"hwdec", "no"},
        {"osd-level", "0"},
        {"hr-seek", "yes"},
        {"keep-open", "always"},
        {"pause", "yes"},
        {"input-default-bindings", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        {"audio-display", "no"},
        // mpv hands a picture over this long before its display time (50 ms by default) and the
        // widget shows it at once: on a heavy 1080p file the picture ran two frames ahead of the
        // clock that names it.
        {"video-timing-offset", "0"},
    };
    for (const auto& [name, value] : settings)
        mpv_set_option_string(m_mpv, name, value);
    for (const auto& [name, value] : kMpvPictureConversion)
        mpv_set_option_string(m_mpv, name, value);
    if (!m_options.audioOutput.isEmpty())
        mpv_set_option_string(m_mpv, "ao", m_options.audioOutput.toUtf8().constData());
    if (mpv_initialize(m_mpv) < 0) {
        releaseMpv();
        throw Error(QStringLiteral("The video engine cannot be started."));
    }

    // Software rendering: works offscreen and under any X server, 1 ms a picture at 720x480.
    const char* api = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(api)},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_create(&m_render, m_mpv, params) < 0) {
        releaseMpv();
        throw Error(QStringLiteral("The video engine cannot render pictures."));
    }

    mpv_observe_property(m_mpv, 0, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, 0, "dwidth", MPV_FORMAT_INT64);
    mpv_observe_property(m_mpv, 0, "dheight", MPV_FORMAT_INT64);

    // Runs on mpv's video output thread.
    mpv_render_context_set_update_callback(
        m_render,
        [](void* ctx) {
            auto* self = static_cast<MpvPlayer*>(ctx);
            if (!self->m_renderQueued.exchange(true))
                QMetaObject::invokeMethod(self, &MpvPlayer::renderPicture, Qt::QueuedConnection);
        },
        this);
    // Runs on mpv's core thread (or inside any mpv_* call).
    mpv_set_wakeup_callback(
        m_mpv,
        [](void* ctx) {
            auto* self = static_cast<MpvPlayer*>(ctx);
            if (!self->m_drainQueued.exchange(true))
                QMetaObject::invokeMethod(self, &MpvPlayer::drainEvents, Qt::QueuedConnection);
        },
        this);

    m_watchdog.setSingleShot(true);
    m_watchdog.setInterval(kWatchdogMs);
    connect(&m_watchdog, &QTimer::timeout, this, [this] { perform(m_clock.timedOut()); });
    m_prefetchDelay.setSingleShot(true);
    m_prefetchDelay.setInterval(kPrefetchDelayMs);
    connect(&m_prefetchDelay, &QTimer::timeout, this, [this] { prefetch(true); });
    m_rewindTimer.setInterval(kRewindTickMs);
    connect(&m_rewindTimer, &QTimer::timeout, this, &MpvPlayer::rewindTick);
}

MpvPlayer::~MpvPlayer() {
    stopScan();
    m_prefetcher.reset();
    releaseMpv();
}

void MpvPlayer::releaseMpv() {
    // The render context goes first: mpv_terminate_destroy waits for the video output, which
    // waits for its render context.
    if (m_render) {
        mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
        mpv_render_context_free(m_render);
        m_render = nullptr;
    }
    if (m_mpv) {
        mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
        mpv_terminate_destroy(m_mpv);
        m_mpv = nullptr;
    }
}

void MpvPlayer::setProperty(const char* name, const QString& value) {
    mpv_set_property_string(m_mpv, name, value.toUtf8().constData());
}

// Held on a picture, mpv runs untimed: its frame step otherwise waits out a picture time (33 ms
// at 30 pictures a second) before it shows the next picture. Playing, it keeps time again, set
// before it starts; and it keeps time while a file loads, until its first picture is on screen
// (playback may be asked for before then).
void MpvPlayer::setPaused(bool paused) {
    if (!paused) takeDropped(); // counted from here on
    if (!paused || !m_clock.loaded()) setTimed(true);
    setProperty("pause", paused ? QStringLiteral("yes") : QStringLiteral("no"));
    if (paused && m_clock.loaded()) setTimed(false);
}

int64_t MpvPlayer::takeDropped() {
    int64_t count = 0;
    if (mpv_get_property(m_mpv, "frame-drop-count", MPV_FORMAT_INT64, &count) < 0) return 0;
    // mpv counts from 0 again after every seek and with each file. Its video output drops no
    // picture before it has drawn one after the seek, and every picture drawn is read here
    // while playing: a count below the last is all new.
    const int64_t dropped = count < m_dropped ? count : count - m_dropped;
    m_dropped = count;
    m_droppedSinceOpen += dropped;
    return dropped;
}

void MpvPlayer::setTimed(bool timed) {
    if (timed == m_timed) return;
    m_timed = timed;
    setProperty("untimed", timed ? QStringLiteral("no") : QStringLiteral("yes"));
}

void MpvPlayer::command(std::initializer_list<const char*> args) {
    std::vector<const char*> argv(args);
    argv.push_back(nullptr);
    mpv_command_async(m_mpv, 0, argv.data());
}

void MpvPlayer::setState(TPlayerState state) {
    if (state == m_state) return;
    const TPlayerState old = m_state;
    m_state = state;
    m_clock.setPlaying(state == ps_Playing || state == ps_FastForwarding);
    emit stateChanged(old, state);
}

bool MpvPlayer::open(const QString& path) {
    close();
    try {
        m_index = QuickIndex(path, m_cacheDir);
    } catch (const Error& e) {
        m_lastError = e.message();
        m_index = {};
        return false;
    }
    m_lastError.clear();
    ++m_openCount;
    m_path = path;
    m_timeShift = 0;
    m_droppedSinceOpen = 0;
    if (!m_index.exact) startScan(path);
    setProperty("hr-seek-demuxer-offset", QString::number(m_index.demuxerOffset));
    setProperty("aid", m_options.decodeAudio ? QStringLiteral("auto") : QStringLiteral("no"));
    setProperty("end", QStringLiteral("none"));
    setProperty("speed", QStringLiteral("1"));
    setPaused(true);
    // An absolute path is always a local file to mpv, colons or not ("take1:2.avi").
    const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
    command({"loadfile", file.constData(), "replace"});
    // The load is the first request: seeks wait until its first picture is on screen.
    // One picture forward from a held picture is mpv's frame step: held, mpv runs untimed (see
    // setPaused) and has the next picture decoded already, 1-2 ms, where an exact seek decodes
    // again from the keyframe (3 ms on DV, 15 ms on MPEG-2 with 15-picture GOPs, 150-330 ms on
    // H.264 with 250-picture GOPs).
    m_clock.load(true);
    m_watchdog.start();
    setState(ps_Stopped);
    return true;
}

void MpvPlayer::close() {
    stopScan();
    m_prefetchDelay.stop();
    m_prefetcher.reset();
    m_prefetchFirst = m_prefetchLast = -1;
    m_rewindTimer.stop();
    m_watchdog.stop();
    if (m_state == ps_Closed) return;
    command({"stop"});
    m_index = {};
    m_eof = false;
    m_clock.close();
    m_loopStart = m_loopStop = -1;
    m_dwidth = m_dheight = 0;
    m_picture = {};
    m_pictures.clear();
    m_rendered.clear();
    setState(ps_Closed);
    emit pictureChanged();
}

int64_t MpvPlayer::keptBefore() const {
    int64_t n = 0;
    for (int64_t i = m_clock.shown() - 1; i >= 0 && m_pictures.contains(i); --i)
        ++n;
    return n;
}

int64_t MpvPlayer::position() const {
    return m_clock.position() + 1;
}

void MpvPlayer::seekFrame(int64_t frame) {
    if (!isOpen()) return;
    int64_t index = std::clamp<int64_t>(frame, 1, frameCount()) - 1;
    if (m_keepBounds && m_loopStart >= 0) index = std::clamp(index, m_loopStart, m_loopStop);
    request(index);
}

void MpvPlayer::request(int64_t index, bool fromMemory) {
    // Held, with nothing on its way: a picture kept in memory goes on screen without mpv.
    const bool held = m_state != ps_Playing && m_state != ps_FastForwarding;
    // mpv's pictures still on their way are dropped by the clock once a kept one is on screen.
    if (fromMemory && held && !m_clock.busy() && index != m_clock.shown()) {
        if (const QImage* kept = m_pictures.find(index)) {
            m_picture = *kept;
            emit pictureChanged();
            perform(m_clock.served(index));
            return;
        }
    }
    // mpv decodes: the decoder ahead gives way unless it is decoding the very picture asked for.
    m_prefetchDelay.stop();
    if (m_prefetchFirst < 0 || index < m_prefetchFirst || index > m_prefetchLast) stopPrefetch();
    perform(m_clock.request(index));
}

// Carries out what the clock answered to an event.
void MpvPlayer::perform(const PlayerClock::Actions& actions) {
    if (actions.dropPicture && !m_rendered.empty()) m_rendered.pop_front();
    if (actions.takePicture && !m_rendered.empty()) {
        QImage before = std::exchange(m_picture, std::move(m_rendered.front()));
        m_rendered.pop_front();
        emit pictureChanged();
        keepPicture(actions, before);
    }
    for (int64_t index : actions.shown)
        emit frameShown(MakeFrameInfo(index + 1, m_index.sinceFirst(index)));
    if (actions.send == PlayerClock::Send::FrameStep) {
        command({"frame-step"});
    } else if (actions.send == PlayerClock::Send::Seek) {
        const QByteArray t = number(timeOf(actions.target));
        command({"seek", t.constData(), "absolute+exact"});
    }
    if (actions.send != PlayerClock::Send::None)
        m_watchdog.start();
    else if (!m_clock.inFlight())
        m_watchdog.stop();
    prefetch();
}

// Held on a picture with nothing on its way: the pictures before it are decoded into memory, as
// many as a third of the budget holds (the rest keeps those shown after it).
void MpvPlayer::stopPrefetch() {
    m_prefetchDelay.stop();
    if (m_prefetcher) m_prefetcher->cancel();
    m_prefetchFirst = m_prefetchLast = -1;
}

void MpvPlayer::prefetch(bool now) {
    const bool held = m_state == ps_Paused || m_state == ps_Stopped;
    const int64_t at = m_clock.shown();
    if (!held || m_clock.busy() || !m_rendered.empty() || at <= 0 || !m_index.exact ||
        m_picture.isNull())
        return;
    const int64_t bytes = std::max<int64_t>(1, m_picture.sizeInBytes());
    const int64_t span = std::min(kMostKeptBefore, m_pictures.budget() / 3 / bytes);
    const int64_t first = std::max<int64_t>(0, at - span);
    int64_t last = at - 1;
    while (last >= first && m_pictures.contains(last))
        --last;
    if (last < first) return;
    // Stepping back inside the span being decoded: let it run on rather than start again.
    if (m_prefetchFirst >= 0 && last >= m_prefetchFirst && last <= m_prefetchLast) return;
    if (!now) {
        if (!m_prefetchDelay.isActive()) m_prefetchDelay.start();
        return;
    }
    m_prefetchFirst = first;
    m_prefetchLast = last;
    if (!m_prefetcher) {
        const uint64_t opened = m_openCount;
        m_prefetcher = std::make_unique<Prefetcher>(
            m_path, m_index.times, m_index.demuxerOffset,
            [this, opened](int64_t index, const QImage& picture) {
                // On the prefetcher's thread: handed to this object's, dropped if it is gone.
                QMetaObject::invokeMethod(
                    this,
                    [this, opened, index, picture] {
                        if (opened != m_openCount || !isOpen()) return;
                        m_pictures.put(index, picture, std::max<int64_t>(m_clock.shown(), 0));
                        if (index != m_prefetchLast) return;
                        for (int64_t i = m_prefetchFirst; i < m_prefetchLast; ++i)
                            if (!m_pictures.contains(i)) return;
                        m_prefetchFirst = m_prefetchLast = -1;
                        emit picturesAheadKept();
                    },
                    Qt::QueuedConnection);
            });
    }
    m_prefetcher->want(first, last);
}

// Keeps the picture just put on screen under the frame it shows. Playing, the clock names each
// picture with its report. Held, mpv may draw the picture it held once more when a seek starts,
// and the clock names it with the seek's target before the target's own picture follows: a
// picture equal to the one before is not kept, and a picture the clock names no frame for is
// kept under the frame on screen once nothing is on its way.
void MpvPlayer::keepPicture(const PlayerClock::Actions& actions, const QImage& before) {
    if (m_state == ps_Playing || m_state == ps_FastForwarding) {
        if (actions.shown.size() == 1) m_pictures.put(actions.shown.front(), m_picture);
        return;
    }
    if (m_picture == before) return;
    if (!actions.shown.empty())
        m_pictures.put(actions.shown.back(), m_picture);
    else if (!m_clock.busy() && m_clock.shown() >= 0)
        m_pictures.put(m_clock.shown(), m_picture);
}

void MpvPlayer::play() {
    if (!isOpen()) return;
    stopPrefetch();
    m_rewindTimer.stop();
    const int64_t at = position() - 1;
    // mpv itself must be at the picture it plays on from.
    if (m_loopStart >= 0 && (at >= m_loopStop || at < m_loopStart)) {
        request(m_loopStart, false);
    } else if (m_loopStart < 0 && at >= frameCount() - 1) {
        request(0, false);
    } else if ((m_eof || m_clock.detached()) && !m_clock.requested()) {
        // mpv holds at its end mark even when the mark has moved, and holds another picture
        // after pictures were shown from memory: an exact seek to the picture on screen lets it
        // play on from there.
        request(at, false);
    }
    setProperty("speed", QString::number(m_speed));
    setPaused(false);
    setState(ps_Playing);
}

void MpvPlayer::pause() {
    if (!isOpen()) return;
    m_rewindTimer.stop();
    setPaused(true);
    setProperty("speed", QString::number(m_speed));
    setState(ps_Paused);
    prefetch();
}

void MpvPlayer::stop() {
    if (!isOpen()) return;
    m_rewindTimer.stop();
    setPaused(true);
    setProperty("speed", QString::number(m_speed));
    request(m_loopStart >= 0 ? m_loopStart : 0);
    setState(ps_Stopped);
}

void MpvPlayer::fastForward() {
    if (!isOpen()) return;
    stopPrefetch();
    m_rewindTimer.stop();
    if ((m_eof || m_clock.detached()) && !m_clock.requested() && position() < frameCount())
        request(position() - 1, false);
    setProperty("speed", QString::number(kFastForwardSpeed));
    setPaused(false);
    setState(ps_FastForwarding);
}

// Backward playback in mpv takes seconds to start and skips pictures, so rewinding is a timer
// of exact seeks; a seek still running when the next tick comes is simply overtaken.
void MpvPlayer::rewind() {
    if (!isOpen()) return;
    setPaused(true);
    setState(ps_FastRewinding);
    m_rewindTimer.start();
}

void MpvPlayer::rewindTick() {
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

void MpvPlayer::setSpeed(double ratio) {
    m_speed = std::clamp(ratio, 0.1, 5.0);
    if (m_state == ps_Playing) setProperty("speed", QString::number(m_speed));
}

void MpvPlayer::setBounds(int64_t startFrame, int64_t stopFrame, bool keepBounds) {
    if (!isOpen()) return;
    if (startFrame == 0 && stopFrame == 0) {
        m_loopStart = m_loopStop = -1;
        m_keepBounds = false;
        setProperty("end", QStringLiteral("none"));
        if (m_index.hasAudio && m_options.decodeAudio) setProperty("aid", QStringLiteral("auto"));
        return;
    }
    const int64_t last = frameCount() - 1;
    int64_t a = std::clamp<int64_t>(startFrame, 1, last + 1) - 1;
    int64_t b = std::clamp<int64_t>(stopFrame, 1, last + 1) - 1;
    if (b < a) std::swap(a, b);
    m_loopStart = a;
    m_loopStop = b;
    m_keepBounds = keepBounds;
    // A loop plays without sound: with a sound track mpv reaches the end mark on the sound first
    // and then holds, or after a seek even shows, the picture before B.
    if (m_index.hasAudio) setProperty("aid", QStringLiteral("no"));
    // mpv's end mark drops every picture at or after it, so it goes between B and the next
    // picture, nearer B: the time of B must still map back to B.
    setProperty("end",
                b == last ? QStringLiteral("none")
                          : QString::number(timeOf(b) + 0.4 * (timeOf(b + 1) - timeOf(b)), 'f', 6));
    request(a);
}

void MpvPlayer::setMuted(bool muted) {
    if (m_mpv) setProperty("mute", muted ? QStringLiteral("yes") : QStringLiteral("no"));
}

void MpvPlayer::setVolume(double percent) {
    if (m_mpv) setProperty("volume", QString::number(std::clamp(percent, 0.0, 100.0), 'f', 3));
}

void MpvPlayer::drainEvents() {
    m_drainQueued = false;
    while (m_mpv) {
        mpv_event* event = mpv_wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        handleEvent(*event);
    }
}

void MpvPlayer::handleEvent(const mpv_event& event) {
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* prop = static_cast<const mpv_event_property*>(event.data);
        const QLatin1StringView name(prop->name);
        if (prop->format == MPV_FORMAT_INT64 && name == "dwidth")
            m_dwidth = *static_cast<int64_t*>(prop->data);
        else if (prop->format == MPV_FORMAT_INT64 && name == "dheight")
            m_dheight = *static_cast<int64_t*>(prop->data);
        else if (prop->format == MPV_FORMAT_FLAG && name == "eof-reached") {
            m_eof = *static_cast<int*>(prop->data) != 0;
            m_clock.setAtEnd(m_eof);
            // Playback ran into the end of the file or of the loop; mpv holds the last picture.
            if (m_eof && (m_state == ps_Playing || m_state == ps_FastForwarding)) {
                setPaused(true);
                setState(ps_Paused);
                // With a sound track mpv may end on the picture before the last: the sound
                // reaches the end mark first and the last picture stays queued. Show it.
                const int64_t last = m_loopStop >= 0 ? m_loopStop : frameCount() - 1;
                if (m_clock.shown() != last) request(last);
            }
        }
        break;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
        if (isOpen()) {
            m_clock.restarted();
            if (!m_clock.inFlight()) m_watchdog.stop();
            mpv_get_property_async(m_mpv, kRestartReply, "time-pos", MPV_FORMAT_DOUBLE);
        }
        break;
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        const auto* prop = static_cast<const mpv_event_property*>(event.data);
        const bool restart = event.reply_userdata == kRestartReply;
        std::optional<int64_t> at;
        if (isOpen() && event.error >= 0 && prop->format == MPV_FORMAT_DOUBLE) {
            const double t = *static_cast<double*>(prop->data);
            if (!m_clock.loaded() && restart) {
                // The first picture is on screen: its time-pos is where mpv starts the file's
                // clock. It should equal the scan's first time; if mpv disagrees, mpv is right.
                const double shift = t - m_index.times.front();
                m_timeShift = shift;
                if (std::abs(shift) > 1e-4)
                    for (double& v : m_index.times)
                        v += shift;
            }
            at = m_index.pictureAt(t);
        }
        if (restart) {
            const bool loading = !m_clock.loaded();
            perform(m_clock.restartClock(at));
            if (loading && m_clock.loaded() && (m_state == ps_Paused || m_state == ps_Stopped))
                setTimed(false);
        } else if (event.reply_userdata == kRenderReply)
            perform(m_clock.renderClock(at));
        break;
    }
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        if (end->reason == MPV_END_FILE_REASON_ERROR && isOpen()) {
            m_lastError = QString::fromUtf8(mpv_error_string(end->error));
            close();
        }
        break;
    }
    default:
        break;
    }
}

void MpvPlayer::renderPicture() {
    m_renderQueued = false;
    if (!m_render) return;
    if (!(mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME)) return;
    if (!isOpen()) return;
    if (m_dwidth <= 0 || m_dheight <= 0) {
        // The first picture can come before the size's change event.
        mpv_get_property(m_mpv, "dwidth", MPV_FORMAT_INT64, &m_dwidth);
        mpv_get_property(m_mpv, "dheight", MPV_FORMAT_INT64, &m_dheight);
        if (m_dwidth <= 0 || m_dheight <= 0) return;
    }
    // mpv draws the held picture again when playback starts or the output changes: that is no
    // new picture, and counting it would put every later report one picture ahead.
    mpv_render_frame_info info{};
    mpv_render_param query{MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info};
    const bool redraw = mpv_render_context_get_info(m_render, query) >= 0 &&
                        (info.flags & MPV_RENDER_FRAME_INFO_REDRAW) && !m_picture.isNull();
    // A redraw is the picture last handed over, drawn again: mpv is told it is drawn and the
    // picture already converted stands for it (converting 1080p again takes 3-30 ms, on the
    // processor a seek is decoding on). Not while a kept picture is on screen: mpv holds another.
    const QImage& last = m_rendered.empty() ? m_picture : m_rendered.back();
    QImage image;
    int64_t passedOver = 0;
    if (redraw && !m_clock.detached() && last.width() == m_dwidth && last.height() == m_dheight) {
        int skip = 1;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_render(m_render, params) < 0) return;
        image = last;
    } else {
        // Playing late, mpv's video output drops pictures it was handed after their time. It
        // waits for this render meanwhile, so the count read now holds every picture it dropped
        // before this one and none after.
        if (m_state == ps_Playing || m_state == ps_FastForwarding) passedOver = takeDropped();
        image = m_pictures.spare(int(m_dwidth), int(m_dheight));
        if (image.isNull()) image = QImage(int(m_dwidth), int(m_dheight), QImage::Format_RGB32);
        int size[2] = {image.width(), image.height()};
        const char* format = "bgr0"; // the byte order of Format_RGB32 on little-endian machines
        size_t stride = static_cast<size_t>(image.bytesPerLine());
        mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                     {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>(format)},
                                     {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                     {MPV_RENDER_PARAM_SW_POINTER, image.bits()},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_render(m_render, params) < 0) return;
    }
    // mpv's clock is read after the picture is rendered, so it has reached at least this picture;
    // the picture is shown together with its frame number when the answer comes.
    m_rendered.push_back(std::move(image));
    m_clock.rendered(redraw, passedOver);
    // While playing, mpv notes a picture as shown on its own thread a moment after the render
    // returns. A round trip to its core lets that happen before the clock is asked for; otherwise,
    // on a heavy file, the answer could still name the picture before.
    if (m_state == ps_Playing || m_state == ps_FastForwarding) {
        double settled = 0;
        mpv_get_property(m_mpv, "time-pos", MPV_FORMAT_DOUBLE, &settled);
    }
    mpv_get_property_async(m_mpv, kRenderReply, "time-pos", MPV_FORMAT_DOUBLE);
}

void MpvPlayer::startScan(const QString& path) {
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

void MpvPlayer::stopScan() {
    if (m_cancelScan) m_cancelScan->store(true);
    if (m_scan.joinable()) m_scan.join();
    m_cancelScan.reset();
}

void MpvPlayer::adoptIndex(VideoIndex index) {
    if (m_scan.joinable()) m_scan.join();
    m_cancelScan.reset();
    for (double& t : index.times)
        t += m_timeShift;
    m_index = std::move(index);
    m_pictures.clear(); // kept by the estimate's picture numbers
    m_prefetcher.reset();
    m_prefetchFirst = m_prefetchLast = -1;
    const int64_t last = frameCount() - 1;
    if (m_loopStart >= 0) {
        m_loopStart = std::min(m_loopStart, last);
        m_loopStop = std::min(m_loopStop, last);
    }
    emit indexReady();
}

bool MpvPlayer::waitForIndex(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.start(20);
    while (isOpen() && !m_index.exact) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return isOpen();
}

bool MpvPlayer::waitUntilShown(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake; // mpv may stay silent: look at the clock every 20 ms
    wake.start(20);
    while (isOpen() && (isSeeking() || m_picture.isNull() || !m_rendered.empty())) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return isOpen();
}

} // namespace zuka
