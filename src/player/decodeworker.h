#pragma once
// The engine's decoder on a thread of its own. It takes one job at a time, the newest: a job
// asked for stops the one running (between two pictures). What it decodes it hands over through
// `deliver`, called on the worker thread, each picture under the number its own timestamp gives.
//
// Jobs:
//   show  one picture (a seek or a step), then, when nothing else is asked for, the next two
//         pictures raw (a step forward then needs no decoder time);
//   play  the pictures from one on, in order, at most kAhead waiting to be put on screen;
//   keep  pictures around a held one, raw, in the order asked (the next few, then those before it
//         nearest first).

#include "picturedecoder.h"
#include "videoindex.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zuka {

class DecodeWorker {
public:
    enum class Kind {
        Shown,  // the picture a show job asked for, converted
        Raw,    // a picture decoded on the way or ahead, or for a keep job: raw only
        Played, // the next picture of a play job; image null when it was too late to convert
        Ended,  // a play job reached the end of the file, or a keep job is done
        Failed, // the job's picture could not be decoded (error says why)
    };
    struct Out {
        uint64_t job = 0;
        Kind kind = Kind::Raw;
        Picture picture;
        QString error;
    };
    using Deliver = std::function<void(Out&&)>;
    // Playing late, at most this many pictures in a row are passed over unconverted.
    static constexpr int kMostPassedOver = 3;

    // Opens the file at once (throws FileError as PictureDecoder does); the thread starts idle.
    DecodeWorker(const QString& path, const VideoIndex& index, Deliver deliver);
    ~DecodeWorker();

    QSize displaySize() const { return m_size; }

    // Picture `index`; pictures decoded on the way at or after `keepFrom` are handed over raw.
    void show(uint64_t job, int64_t index, int64_t keepFrom);
    // Pictures `from` on, in order, until the end or the next job.
    void play(uint64_t job, int64_t from, int ahead);
    // The pictures of `wanted`, in its order, and any other between its least and greatest
    // passed on the way, raw.
    void keep(uint64_t job, std::vector<int64_t> wanted);
    // Stops the running job.
    void cancel();
    // A played picture has left the queue of those waiting for the screen.
    void consumed();
    // Playing late: pictures before `index` are passed over without conversion.
    void setLateUntil(int64_t index);
    // The size played pictures are converted at: the size the screen shows them at, when that is
    // smaller than the display size (converting and drawing a 1080p picture for a view of half
    // its size costs more than decoding it). An empty size plays at the display size.
    void setPlaySize(QSize size);

private:
    enum class Job { None, Show, Play, Keep };
    struct Cancelled {};
    void run();
    // Throws Cancelled once a newer job is asked for (called between pictures).
    void check(uint64_t job);
    void runShow(uint64_t job, int64_t index, int64_t keepFrom);
    void runPlay(uint64_t job, int64_t from);
    void runKeep(uint64_t job, const std::vector<int64_t>& wanted);
    // `raw` converted for the screen at `size`, into memory of an earlier played picture that
    // nobody holds any more where there is one.
    QImage convertPlayed(const RawPicture& raw, QSize size);

    PictureDecoder m_decoder; // the worker thread's only, once it runs
    QSize m_size;
    int64_t m_count;
    Deliver m_deliver;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    Job m_kind = Job::None;
    uint64_t m_job = 0;     // the newest job asked for
    uint64_t m_started = 0; // the newest job the thread has taken
    int64_t m_index = -1;   // show: the picture; play: the first
    int64_t m_keepFrom = 0;
    std::vector<int64_t> m_wanted;
    int m_ahead = 0;              // play: most pictures waiting for the screen
    int m_waiting = 0;            // play: pictures handed over and not yet consumed
    int64_t m_lateUntil = 0;      // play: pictures before this one are passed over
    QSize m_playSize;             // see setPlaySize
    std::vector<QImage> m_played; // the worker thread's: played pictures' memory, for reuse
    std::thread m_thread;
};

} // namespace zuka
