#pragma once
// The frame-exact playback engine over libmpv: one file, its picture index, seeks, steps, loops,
// states, and the picture rendered into a QImage by mpv's software render API. Which picture is on
// screen is worked out by its PlayerClock from mpv's events. The windows' player (TVideoGrabber),
// frame grabbing for zukatool, and the benchmarks share it.
//
// Threads: mpv calls two callbacks on its own threads (the wakeup callback on the core's, the
// render-update callback on the video output's); they only post a queued call to this object's
// thread, merged by an atomic flag. Everything else, including every mpv_* call but those two
// callbacks, runs on the thread that owns this object (the GUI thread in the program).

#include "picturecache.h"
#include "playerclock.h"
#include "playertypes.h"
#include "prefetcher.h"
#include "videoindex.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <thread>

struct mpv_handle;
struct mpv_render_context;
struct mpv_event;

namespace zuka {

struct MpvPlayerOptions {
    QString audioOutput; // mpv's `ao`; empty for mpv's own choice, "null" for none
    bool decodeAudio = true;
};

class MpvPlayer : public QObject {
    Q_OBJECT
public:
    explicit MpvPlayer(const MpvPlayerOptions& options = {}, QObject* parent = nullptr);
    ~MpvPlayer() override;

    // Loads `path` paused on its first picture. The picture index comes from the cache or the
    // container's own table; where neither has it, the file opens on an estimate (indexExact()
    // false, indexProgress reports the scan) and the scan on a worker thread replaces it
    // (indexReady). On failure returns false, keeps no file open and leaves the reason in
    // lastError().
    bool open(const QString& path);
    // Where finished indexes are kept; empty keeps none. Default: VideoIndexCache::defaultDir().
    void setIndexCacheDir(const QString& dir) { m_cacheDir = dir; }
    // False while frame numbers rest on an estimate of the picture times.
    bool indexExact() const { return m_index.exact; }
    // Pictures shown are kept in memory, up to this many bytes, and shown again from there when
    // asked for while held (a step back, scrubbing). Default: PictureCache::defaultBudget().
    void setPictureMemory(int64_t bytes) { m_pictures.setBudget(bytes); }
    const PictureCache& pictures() const { return m_pictures; }
    // How many pictures just before the one on screen are kept in memory, without a gap: steps
    // back over them take no decoder time.
    int64_t keptBefore() const;
    // Pictures mpv's video output dropped while playing late since the file was opened: they
    // were never on screen (their frames are still reported, in order).
    int64_t picturesDropped() const { return m_droppedSinceOpen; }
    void close();
    bool isOpen() const { return m_state != ps_Closed; }
    const QString& lastError() const { return m_lastError; }
    const VideoIndex& index() const { return m_index; }

    void play();
    void pause();
    void stop();
    void fastForward();
    void rewind();

    // Frame numbers from 1. seekFrame clamps to the file (and to the loop under KeepBounds).
    void seekFrame(int64_t frame);
    int64_t position() const;
    int64_t shownFrame() const { return m_clock.shown() + 1; } // 0 before the first picture
    int64_t frameCount() const { return m_index.count(); }

    double speed() const { return m_speed; }
    void setSpeed(double ratio);
    void setBounds(int64_t startFrame, int64_t stopFrame, bool keepBounds);
    void setMuted(bool muted);
    void setVolume(double percent); // mpv's cubic scale, 0..100

    TPlayerState state() const { return m_state; }
    const QImage& picture() const { return m_picture; }

    // True while a requested seek or step has not yet reached the screen.
    bool isSeeking() const { return m_clock.busy(); }
    // Runs a local event loop until the last request is on screen; false after `timeoutMs`.
    // For zukatool, tests and benchmarks, never for the GUI (it re-enters the event loop).
    bool waitUntilShown(int timeoutMs = 10000);
    // The same until the index is exact (see open); false after `timeoutMs` or when the file was
    // closed because its scan failed.
    bool waitForIndex(int timeoutMs = 60000);

    static constexpr double kFastForwardSpeed = 4.0; // multiple of normal speed
    static constexpr double kRewindSpeed = 4.0;      // pictures back per picture time
    static constexpr int kRewindTickMs = 100;
    static constexpr int64_t kMostKeptBefore = 250; // pictures decoded ahead before a held one
    // How long a picture must stay held before the pictures before it are decoded ahead: while
    // the user seeks and steps, the second decoder would take the processor from the first.
    static constexpr int kPrefetchDelayMs = 150;

signals:
    void frameShown(const zuka::TFrameInfo& info);
    void pictureChanged();
    void stateChanged(zuka::TPlayerState oldState, zuka::TPlayerState newState);
    // The scan of the open file's pictures has done `percent` (0..100).
    void indexProgress(int percent);
    // The scan has finished: index() is exact from now on.
    void indexReady();
    // Held on a picture, the pictures before it asked of the decoder ahead are all in memory.
    void picturesAheadKept();

private:
    enum ReplyKind : uint64_t { kRenderReply = 1, kRestartReply = 2 };

    void setState(TPlayerState state);
    void setProperty(const char* name, const QString& value);
    void setPaused(bool paused);
    void setTimed(bool timed);
    // Pictures mpv's video output dropped since the last call (see renderPicture).
    int64_t takeDropped();
    void command(std::initializer_list<const char*> args);
    double timeOf(int64_t index) const { return m_index.times[index]; }
    // `fromMemory`: a kept picture may answer (see PictureCache) instead of mpv.
    void request(int64_t index, bool fromMemory = true);
    void keepPicture(const PlayerClock::Actions& actions, const QImage& before);
    // Decodes the pictures before the held one ahead, `now` or once it has stayed held a while.
    void prefetch(bool now = false);
    void stopPrefetch();
    void perform(const PlayerClock::Actions& actions);
    void setPlaying(TPlayerState state);
    void drainEvents();
    void handleEvent(const mpv_event& event);
    void renderPicture();
    void rewindTick();
    void releaseMpv();
    void startScan(const QString& path);
    void stopScan();
    void adoptIndex(VideoIndex index);

    MpvPlayerOptions m_options;
    mpv_handle* m_mpv = nullptr;
    mpv_render_context* m_render = nullptr;
    std::atomic<bool> m_drainQueued{false};
    std::atomic<bool> m_renderQueued{false};

    QString m_lastError;
    VideoIndex m_index;
    QString m_cacheDir;
    QString m_path;           // the open file
    double m_timeShift = 0;   // seconds mpv's clock is ahead of the index's, measured on loading
    uint64_t m_openCount = 0; // tells a finished scan whether its file is still the open one
    std::thread m_scan;
    std::shared_ptr<std::atomic<bool>> m_cancelScan;
    TPlayerState m_state = ps_Closed;
    bool m_eof = false;    // mpv holds at the end of the file or of the loop
    bool m_timed = true;   // mpv's `untimed` off (see setPaused)
    int64_t m_dropped = 0; // mpv's count of dropped pictures when last read
    int64_t m_droppedSinceOpen = 0;
    PlayerClock m_clock;
    QTimer m_watchdog; // frees the queue if mpv never confirms a request

    double m_speed = 1.0;
    int64_t m_loopStart = -1, m_loopStop = -1; // 0-based, -1 without a loop
    bool m_keepBounds = false;
    QTimer m_rewindTimer;

    int64_t m_dwidth = 0, m_dheight = 0; // display size of the video, pixels
    QImage m_picture;
    PictureCache m_pictures;
    std::unique_ptr<Prefetcher> m_prefetcher;          // decodes the pictures before a held one
    int64_t m_prefetchFirst = -1, m_prefetchLast = -1; // the span last asked of it
    QTimer m_prefetchDelay;                            // see kPrefetchDelayMs
    std::deque<QImage> m_rendered; // rendered, each waiting for the clock to name its picture
};

} // namespace zuka
