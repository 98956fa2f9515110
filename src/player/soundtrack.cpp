/*
 * Drives one libmpv instance that plays only sound, made by the first load and kept for later
 * files. Loading, seeking and stopping are queued to libmpv without waiting for an outcome, so
 * failures come back later as events, which drain turns into the failed signal. Mute and volume
 * are also remembered here, so they can be set before libmpv exists; load applies them.
 */
#include "soundtrack.h"

#include <QFileInfo>

#include <mpv/client.h>

#include <algorithm>

namespace zuka {

SoundTrack::SoundTrack(const QString& audioOutput, QObject* parent)
    : QObject(parent), m_audioOutput(audioOutput) {}

SoundTrack::~SoundTrack() {
    if (!m_mpv) return;
    // No wakeup may reach this object once its teardown has begun.
    mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
    mpv_terminate_destroy(m_mpv);
}

bool SoundTrack::start() {
    if (m_mpv) return true;
    m_mpv = mpv_create();
    if (!m_mpv) return false;
    // These must be in place before mpv_initialize. "idle" keeps the instance alive with no file,
    // and "keep-open" holds a finished file open, so a later play can still seek back into it.
    const std::pair<const char*, const char*> settings[] = {
        {"config", "no"},
        {"terminal", "no"},
        {"idle", "yes"},
        {"vid", "no"},
        {"vo", "null"},
        {"keep-open", "always"},
        {"pause", "yes"},
        {"hr-seek", "yes"},
        {"input-default-bindings", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        {"audio-display", "no"},
    };
    for (const auto& [name, value] : settings)
        mpv_set_option_string(m_mpv, name, value);
    if (!m_audioOutput.isEmpty())
        mpv_set_option_string(m_mpv, "ao", m_audioOutput.toUtf8().constData());
    if (mpv_initialize(m_mpv) < 0) {
        // With the handle null again, the next load makes a fresh attempt.
        mpv_terminate_destroy(m_mpv);
        m_mpv = nullptr;
        return false;
    }
    // Errors only: an audio device that cannot be opened is told as a log message, playing on.
    mpv_request_log_messages(m_mpv, "error");
    mpv_set_wakeup_callback(
        m_mpv,
        [](void* self) {
            // On one of libmpv's threads.
            auto* track = static_cast<SoundTrack*>(self);
            // Of a burst of wakeups only the first queues a drain; the rest find the flag already
            // true.
            if (track->m_drainQueued.exchange(true)) return;
            QMetaObject::invokeMethod(track, &SoundTrack::drain, Qt::QueuedConnection);
        },
        this);
    return true;
}

bool SoundTrack::load(const QString& path) {
    // Reset before start, so that a failed start is reported for this file too.
    m_failureTold = false;
    if (!start()) {
        fail(QStringLiteral("the sound player could not be started"));
        return false;
    }
    set("mute", m_muted ? QStringLiteral("yes") : QStringLiteral("no"));
    set("volume", QString::number(m_volume, 'f', 3));
    // An absolute path is always a local file to mpv, colons or not ("take1:2.avi").
    const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
    const char* args[] = {"loadfile", file.constData(), "replace", nullptr};
    mpv_command_async(m_mpv, 0, args);
    // Means a load was asked for, not that it succeeded.
    m_loaded = true;
    return true;
}

void SoundTrack::unload() {
    if (!m_mpv || !m_loaded) return;
    pause();
    const char* args[] = {"stop", nullptr};
    mpv_command_async(m_mpv, 0, args);
    // From here drain discards events, late errors of this file included.
    m_loaded = false;
}

void SoundTrack::play(double seconds, double speed) {
    if (!m_mpv || !m_loaded) return;
    set("speed", QString::number(speed, 'f', 3));
    // 1.5 becomes "1.500000". The seek is queued before the pause is lifted, so that sound does
    // not start from the old place.
    const QByteArray t = QByteArray::number(seconds, 'f', 6);
    const char* args[] = {"seek", t.constData(), "absolute+exact", nullptr};
    mpv_command_async(m_mpv, 0, args);
    set("pause", QStringLiteral("no"));
}

void SoundTrack::pause() {
    set("pause", QStringLiteral("yes"));
}

void SoundTrack::setMuted(bool muted) {
    m_muted = muted;
    set("mute", muted ? QStringLiteral("yes") : QStringLiteral("no"));
}

void SoundTrack::setVolume(double percent) {
    // 130 is kept and sent as 100.
    m_volume = std::clamp(percent, 0.0, 100.0);
    set("volume", QString::number(m_volume, 'f', 3));
}

void SoundTrack::set(const char* name, const QString& value) {
    if (m_mpv) mpv_set_property_string(m_mpv, name, value.toUtf8().constData());
}

void SoundTrack::fail(const QString& why) {
    if (m_failureTold) return;
    m_failureTold = true;
    emit failed(why);
}

void SoundTrack::drain() {
    // Cleared before reading: a wakeup during the loop then queues another drain, where clearing
    // afterwards could lose it.
    m_drainQueued = false;
    if (!m_mpv) return;
    for (;;) {
        // A timeout of 0 never blocks. The event is valid only until the next call, so its text is
        // copied at once.
        const mpv_event* e = mpv_wait_event(m_mpv, 0);
        if (e->event_id == MPV_EVENT_NONE) break;
        // Goes on rather than stops, so the queue is emptied even with nothing loaded.
        if (!m_loaded) continue;
        if (e->event_id == MPV_EVENT_LOG_MESSAGE) {
            const auto* m = static_cast<const mpv_event_log_message*>(e->data);
            fail(QString::fromUtf8(m->text).trimmed());
        } else if (e->event_id == MPV_EVENT_END_FILE) {
            const auto* end = static_cast<const mpv_event_end_file*>(e->data);
            // Stopping or replacing a file ends it as well, which is no failure.
            if (end->reason == MPV_END_FILE_REASON_ERROR)
                fail(QString::fromUtf8(mpv_error_string(end->error)));
        }
    }
}

} // namespace zuka
