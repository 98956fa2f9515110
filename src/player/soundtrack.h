#pragma once
// The sound track of a video, played by libmpv beside the pictures (which are ours). Owns libmpv
// and reads what it reports: a sound track that cannot be played, or an audio device that fails
// or goes away, is said once per file (failed) while the pictures go on, and libmpv's event queue
// never grows.
//
// Threads: libmpv's wakeup callback runs on one of libmpv's own threads and only queues a call
// to drain its events on the thread that owns this object (merged by an atomic flag, as
// libmpv's Qt examples do); everything else runs on that thread (the GUI thread in the program).
// libmpv reads numbers with the C library: LC_NUMERIC must be "C" (each main sets it).

#include <QObject>
#include <QString>

#include <atomic>

struct mpv_handle;

namespace zuka {

class SoundTrack : public QObject {
    Q_OBJECT
public:
    // `audioOutput`: mpv's `ao`, empty for mpv's own choice, "null" for none.
    explicit SoundTrack(const QString& audioOutput, QObject* parent = nullptr);
    ~SoundTrack() override;
    SoundTrack(const SoundTrack&) = delete;
    SoundTrack& operator=(const SoundTrack&) = delete;

    // Loads the sound of `path`, paused. False when libmpv cannot be started (failed says why).
    bool load(const QString& path);
    void unload();
    // From `seconds` (the container's time, as the picture index counts it) at `speed`.
    void play(double seconds, double speed);
    void pause();
    void setMuted(bool muted);
    void setVolume(double percent); // mpv's cubic scale, 0..100
    bool isLoaded() const { return m_loaded; }

signals:
    // The sound of the loaded file cannot be played, in words for the status line; once a file.
    void failed(const QString& why);

private:
    bool start();
    void drain();
    void fail(const QString& why);
    void set(const char* name, const QString& value);

    QString m_audioOutput;
    mpv_handle* m_mpv = nullptr;
    std::atomic<bool> m_drainQueued{false};
    bool m_loaded = false;
    bool m_failureTold = false; // for the loaded file
    bool m_muted = false;
    double m_volume = 100;
};

} // namespace zuka
