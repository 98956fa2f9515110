#pragma once
// The picture index of a video file: how many pictures its video stream holds and when each is
// shown. mpv gives neither an exact count nor the times of a variable-frame-rate file, so the
// player builds this from a libavformat packet scan before it opens the file.

#include <QString>

#include <cstdint>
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

    int64_t count() const { return static_cast<int64_t>(times.size()); }
    // Seconds from the first picture to picture `index` (0-based).
    double sinceFirst(int64_t index) const { return times[index] - times.front(); }
    // The picture on screen at mpv time `seconds`: the one whose time is nearest, so the jump of
    // `time-pos` to the duration at the end of the file still gives the last picture.
    int64_t pictureAt(double seconds) const;
};

// Scans `path`. Throws FileError with a message a user can read when the file cannot be read or
// holds no video.
VideoIndex ScanVideo(const QString& path);

} // namespace zuka
