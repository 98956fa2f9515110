#pragma once
// Decodes the pictures before a held one ahead of time, so that steps back take them from memory.
// A second mpv instance of its own, on a thread of its own, renders them the way the player's does
// (the same software renderer at the same size, so each is pixel for pixel what an exact seek
// shows): an exact seek to the first picture of the span, then one frame step after another.
// Pictures are handed over through `deliver`, called on the worker thread.

#include <QImage>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zuka {

class Prefetcher {
public:
    using Deliver = std::function<void(int64_t index, const QImage& picture)>;

    // `times`: the pictures' times on mpv's clock (the player's index); `demuxerOffset` as for the
    // player's own exact seeks.
    Prefetcher(const QString& path, std::vector<double> times, double demuxerOffset,
               Deliver deliver);
    ~Prefetcher();

    // Decode pictures first..last (0-based), dropping any span asked for before.
    void want(int64_t first, int64_t last);
    // Stops decoding until the next want (the player plays or seeks).
    void cancel();

private:
    void run();
    // Decodes first..last; answers the first picture not delivered (last + 1 when all were).
    int64_t fill(int64_t first, int64_t last);

    QString m_path;
    std::vector<double> m_times;
    double m_demuxerOffset;
    Deliver m_deliver;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    int64_t m_first = -1, m_last = -1; // the newest span asked for, -1 none
    uint64_t m_job = 0;                // counts spans asked for; a newer one stops the running one
    bool m_quit = false;
    std::atomic<bool> m_renderReady{false};
    void* m_mpv = nullptr;    // mpv_handle*, only touched on the worker thread (and mpv_wakeup)
    void* m_render = nullptr; // mpv_render_context*, worker thread only
    std::thread m_thread;
};

} // namespace zuka
