#pragma once
// The picture index of a video file: how many pictures its video stream holds and when each is
// shown: not every container says how many pictures it holds, nor when a variable-rate one shows
// each.
// MP4/MOV and AVI files carry a table of their pictures that libavformat reads when it opens them;
// other containers need a packet scan of the whole file (seconds for an hour of video), which the
// player runs on a worker thread while the file already plays on an estimate. Finished indexes are
// kept in a cache so that the next opening of the same file needs no scan.

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zuka {

struct VideoIndex {
    // Presentation times of the pictures in display order, in seconds on mpv's clock: the time
    // mpv's `time-pos` shows while picture i is on screen (the container's start is time 0).
    std::vector<double> times;
    double fps = 30.0;        // nominal pictures per second (used for display only)
    bool hasAudio = false;    // the file holds at least one audio stream
    QString container;        // libavformat's short name of the container ("avi", "mpeg", ...)
    double demuxerOffset = 0; // seconds mpv's exact seek should start before its target
    int64_t longestGop = 1;   // most pictures from one keyframe to the next
    // The file ends inside its pictures (a recording or copy broken off): `times` holds the
    // pictures before the break; `listed` is how many the container's own index promises (0 when
    // it has none).
    bool cutShort = false;
    int64_t listed = 0;
    // False while `times` is only an estimate from the duration and the frame rate (evenly spaced
    // pictures), before the scan has counted them.
    bool exact = true;

    int64_t count() const { return static_cast<int64_t>(times.size()); }
    // Seconds from the first picture to picture `index` (0-based).
    double sinceFirst(int64_t index) const { return times[index] - times.front(); }
    // The picture on screen at mpv time `seconds`: the one whose time is nearest, so the jump of
    // `time-pos` to the duration at the end of the file still gives the last picture.
    int64_t pictureAt(double seconds) const;

    bool operator==(const VideoIndex&) const = default;
};

// Reports the share of a scan done, 0..1, and is asked whether to carry on (false cancels).
using ScanProgress = std::function<bool(double done)>;

// Scans every packet of `path`. Throws FileError with a message a user can read when the file
// cannot be read or holds no video; throws ScanCancelled when `progress` answered false.
VideoIndex ScanVideo(const QString& path, const ScanProgress& progress = {});
struct ScanCancelled {};

// The index from the container's own table of pictures, read without touching a packet's data,
// or nullopt when the container has no complete table (the file then needs ScanVideo). Throws
// FileError as ScanVideo does.
std::optional<VideoIndex> ReadIndexTable(const QString& path);

// What is known of `path` at once: the table's or the cache's exact index, else an estimate
// (`exact` false) that a scan must replace. Throws FileError as ScanVideo does.
VideoIndex QuickIndex(const QString& path, const QString& cacheDir);

// Finished indexes on disk, one file per video, keyed by its absolute path, size and
// modification time. An entry that does not match the video, or is damaged in any way, is
// ignored (and overwritten by the next store).
class VideoIndexCache {
public:
    // The default folder: "video-index" in the user's cache folder.
    static QString defaultDir();
    explicit VideoIndexCache(QString dir) : m_dir(std::move(dir)) {}

    std::optional<VideoIndex> load(const QString& videoPath) const;
    // Writes atomically (a reader sees the old entry or the new one). False when it could not.
    bool store(const QString& videoPath, const VideoIndex& index) const;
    // The entry's file (which may not exist).
    QString entryPath(const QString& videoPath) const;

private:
    QString m_dir;
};

} // namespace zuka
