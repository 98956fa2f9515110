#pragma once
// The frame-exact playback engine: one file, its picture index, seeks, steps, loops, states. Every
// picture is decoded by our own decoder (PictureDecoder, on a worker thread) and carries the
// number its own timestamp gives it through the index, so what is on screen and the frame
// reported for it can never disagree, however busy the machine is. Playing, pictures are put on
// screen by the wall clock; the sound track, when there is one, is played beside them (SoundTrack),
// started at the same picture. The windows' player (TVideoGrabber), frame grabbing for zukatool,
// and the benchmarks share it.
//
// Threads: the decoder's worker thread hands its pictures to this object's thread by queued
// calls (the sound track drains libmpv's events itself). Everything else runs on the thread
// that owns this object (the GUI thread in the program).

#include "picturecache.h"
#include "picturedecoder.h"
#include "playertypes.h"
#include "videoindex.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

namespace zuka {

class DecodeWorker;
class SoundTrack;

struct VideoEngineOptions {
    QString audioOutput; // mpv's `ao`; empty for mpv's own choice, "null" for none
    bool decodeAudio = true;
};

class VideoEngine : public QObject {
    Q_OBJECT
public:
    explicit VideoEngine(const VideoEngineOptions& options = {}, QObject* parent = nullptr);
    ~VideoEngine() override;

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
    // Decoded pictures are kept in memory, up to this many bytes, and shown again from there
    // when asked for while held (a step back, scrubbing). Default: PictureCache::defaultBudget().
    void setPictureMemory(int64_t bytes) { m_pictures.setBudget(bytes); }
    const PictureCache& pictures() const { return m_pictures; }
    // How many pictures just before the one on screen are kept in memory, without a gap: steps
    // back over them take no decoder time.
    int64_t keptBefore() const;
    // Pictures passed over while playing late since the file was opened: they were never on
    // screen (their frames are still reported, in order).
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
    // The frame last asked for while it is on its way, else the frame on screen.
    int64_t position() const;
    int64_t shownFrame() const { return m_shown + 1; } // 0 before the first picture
    int64_t frameCount() const { return m_index.count(); }

    double speed() const { return m_speed; }
    void setSpeed(double ratio);
    void setBounds(int64_t startFrame, int64_t stopFrame, bool keepBounds);
    void setMuted(bool muted);
    void setVolume(double percent); // mpv's cubic scale, 0..100

    TPlayerState state() const { return m_state; }
    // The picture on screen at the display size (null when none is shown).
    const QImage& picture() const;
    // The picture as the screen gets it: while playing, at the screen size when that is smaller.
    const QImage& screenPicture() const { return m_picture; }
    // The size the view shows pictures at (device pixels), empty when unknown. Played pictures
    // are converted at it when it is smaller than the display size; held ones never are.
    void setScreenSize(QSize size);

    // True while a requested picture has not yet reached the screen.
    bool isSeeking() const { return isOpen() && (m_want >= 0 || m_shown < 0); }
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
    static constexpr int64_t kKeptAhead = 8;        // ... and after it
    // How long a picture must stay held before the pictures before it that the last decode did
    // not pass are decoded ahead: while the user seeks and steps, that work would delay theirs.
    static constexpr int kPrefetchDelayMs = 150;
    // Pictures decoded ahead of the screen while playing (each a converted picture in memory).
    static constexpr int kPlayAhead = 6;
    // Played pictures kept in memory behind the one playing: a pause and a step back find them.
    static constexpr int64_t kKeptWhilePlaying = 30;

signals:
    void frameShown(const zuka::TFrameInfo& info);
    void pictureChanged();
    void stateChanged(zuka::TPlayerState oldState, zuka::TPlayerState newState);
    // The scan of the open file's pictures has done `percent` (0..100).
    void indexProgress(int percent);
    // The scan has finished: index() is exact from now on.
    void indexReady();
    // Held on a picture, the pictures before it asked of the decoder are all in memory.
    void picturesAheadKept();
    // The open file's sound cannot be played (why, in words); once a file. Pictures go on.
    void soundFailed(const QString& why);

private:
    struct Delivery;
    bool playing() const { return m_state == ps_Playing || m_state == ps_FastForwarding; }
    void setState(TPlayerState state);
    void startDecoder();
    void stopFilling();
    void received(const Delivery& d);
    void show(int64_t index, const QImage& image, const RawPictureRef& raw);
    int64_t keptSpan() const;
    int64_t pictureBytes() const;
    void sharpen();
    void request(int64_t index);
    void startPlaying(double speed, TPlayerState state);
    void stopPlaying();
    void presentDue();
    void reachedEnd(int64_t last);
    void prefetch(bool now = false);
    void keep(int64_t index, const Picture& p);
    void fitPictureMemory(int64_t around);
    void rewindTick();
    void startScan(const QString& path);
    void stopScan();
    void adoptIndex(VideoIndex index);
    // The sound track (SoundTrack), played beside the pictures.
    void startSound(int64_t fromIndex, double speed);
    void stopSound();
    bool soundWanted() const;

    VideoEngineOptions m_options;
    std::unique_ptr<SoundTrack> m_sound; // made when a file with sound opens
    bool m_muted = false;
    double m_volume = 100;

    QString m_lastError;
    VideoIndex m_index;
    QString m_cacheDir;
    QString m_path;           // the open file
    uint64_t m_openCount = 0; // tells a finished scan or a late picture whether its file is open
    std::thread m_scan;
    std::shared_ptr<std::atomic<bool>> m_cancelScan;
    TPlayerState m_state = ps_Closed;

    std::unique_ptr<DecodeWorker> m_worker;     // what the user asks for (see startDecoder)
    std::unique_ptr<DecodeWorker> m_backWorker; // fills in the pictures before a held one
    uint64_t m_job = 0;       // the newest job asked of m_worker; older deliveries only fill memory
    uint64_t m_backJob = 0;   // the same for m_backWorker
    int64_t m_shown = -1;     // the picture on screen, 0-based, -1 none
    int64_t m_want = -1;      // the picture asked for and not yet on screen, -1 none
    int64_t m_resumeAt = -1;  // playing resumes from here once the picture asked for is shown
    QImage m_picture;         // on screen, as the screen got it
    RawPictureRef m_shownRaw; // the picture on screen as decoded
    mutable QImage m_fullPicture; // m_shownRaw at the display size, made when asked for
    QSize m_screenSize;

    // Playing: the pictures decoded ahead, in order, and the clock that puts them on screen.
    struct Ahead {
        int64_t index;
        QImage image; // null: passed over by the decoder (too late to convert)
        RawPictureRef raw;
    };
    std::deque<Ahead> m_ahead;
    std::vector<int64_t> m_passed; // passed over, reported with the next picture shown
    bool m_playEnded = false;      // the worker has delivered the last picture it will
    double m_playSpeed = 1.0;
    int64_t m_playFrom = 0; // the picture playing started from
    QElapsedTimer m_playClock;
    QTimer m_presentTimer;
    int64_t m_droppedSinceOpen = 0;

    double m_speed = 1.0;
    int64_t m_loopStart = -1, m_loopStop = -1; // 0-based, -1 without a loop
    bool m_keepBounds = false;
    QTimer m_rewindTimer;

    PictureCache m_pictures;
    int64_t m_prefetchFirst = -1, m_prefetchLast = -1; // the span before, asked of the worker
    bool m_keeping = false;  // m_backWorker fills in the pictures before a held one
    int64_t m_toldKept = -1; // the held picture picturesAheadKept was last emitted for
    QTimer m_prefetchDelay;  // see kPrefetchDelayMs
};

} // namespace zuka
