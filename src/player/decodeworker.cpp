#include "decodeworker.h"

#include "common/errors.h"
#include "picturememory.h"

#include <algorithm>
#include <set>

namespace zuka {

DecodeWorker::DecodeWorker(const QString& path, const VideoIndex& index, Deliver deliver)
    : m_decoder(path, index), m_size(m_decoder.displaySize()), m_count(index.count()),
      m_deliver(std::move(deliver)) {
    // Started last, since run() uses the members initialised above.
    m_thread = std::thread([this] { run(); });
}

DecodeWorker::~DecodeWorker() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        ++m_job; // stops the running job at its next picture
    }
    m_wake.notify_all();
    // The callback may still be called until join returns, so whatever it uses must live that
    // long.
    m_thread.join();
}

void DecodeWorker::show(uint64_t job, int64_t index, int64_t keepFrom) {
    {
        std::lock_guard lock(m_mutex);
        m_job = job;
        m_kind = Job::Show;
        m_index = index;
        m_keepFrom = keepFrom;
    }
    m_wake.notify_all();
}

void DecodeWorker::play(uint64_t job, int64_t from, int ahead) {
    {
        std::lock_guard lock(m_mutex);
        m_job = job;
        m_kind = Job::Play;
        m_index = from;
        // At least 1: with 0 the wait in runPlay would never find room for a picture.
        m_ahead = std::max(1, ahead);
        m_waiting = 0;
        m_lateUntil = 0;
    }
    m_wake.notify_all();
}

void DecodeWorker::keep(uint64_t job, std::vector<int64_t> wanted) {
    {
        std::lock_guard lock(m_mutex);
        m_job = job;
        m_kind = Job::Keep;
        m_wanted = std::move(wanted);
    }
    m_wake.notify_all();
}

void DecodeWorker::cancel() {
    {
        std::lock_guard lock(m_mutex);
        ++m_job;
        m_kind = Job::None;
    }
    m_wake.notify_all();
}

void DecodeWorker::consumed() {
    {
        std::lock_guard lock(m_mutex);
        // Stops at zero, because play() resets the count and pictures of an earlier job may be
        // consumed after that.
        if (m_waiting > 0) --m_waiting;
    }
    m_wake.notify_all();
}

void DecodeWorker::setLateUntil(int64_t index) {
    std::lock_guard lock(m_mutex);
    // Only rises within a play job; runPlay reads it before its next picture, so no wake is
    // needed.
    m_lateUntil = std::max(m_lateUntil, index);
}

void DecodeWorker::setPlaySize(QSize size) {
    std::lock_guard lock(m_mutex);
    m_playSize = size;
}

void DecodeWorker::check(uint64_t job) {
    std::lock_guard lock(m_mutex);
    if (m_job != job || m_quit) throw Cancelled{};
}

void DecodeWorker::run() {
    for (;;) {
        Job kind;
        uint64_t job;
        int64_t index, keepFrom;
        std::vector<int64_t> wanted;
        {
            std::unique_lock lock(m_mutex);
            // A finished job leaves m_kind set, so the number tells whether there is new work: a
            // job posted under the number last taken would not start.
            m_wake.wait(lock,
                        [&] { return m_quit || (m_kind != Job::None && m_job != m_started); });
            if (m_quit) return;
            kind = m_kind;
            job = m_started = m_job;
            index = m_index;
            keepFrom = m_keepFrom;
            wanted = m_wanted;
        }
        try {
            switch (kind) {
            case Job::Show:
                runShow(job, index, keepFrom);
                break;
            case Job::Play:
                runPlay(job, index);
                break;
            case Job::Keep:
                runKeep(job, wanted);
                break;
            case Job::None:
                break;
            }
        } catch (const Cancelled&) {
        } catch (const Error& e) {
            m_deliver(Out{job, Kind::Failed, {}, e.message()});
        }
    }
}

// With index 10, keepFrom 8 and pictures 5 to 9 passed on the way, it delivers 10 as Shown, then
// 9, 8, 11 and 12 raw. In a file of 12 pictures (0 to 11) it stops after 11.
void DecodeWorker::runShow(uint64_t job, int64_t index, int64_t keepFrom) {
    std::vector<Picture> passed;
    Picture p = m_decoder.decode(index, [&](Picture&& q) {
        check(job);
        if (q.index >= keepFrom) passed.push_back(std::move(q));
    });
    if (p.image.isNull()) p.image = ConvertPicture(*p.raw, m_size);
    m_deliver(Out{job, Kind::Shown, std::move(p), {}});
    // The pictures before it, nearest first: the first step back is the likeliest.
    for (auto it = passed.rbegin(); it != passed.rend(); ++it)
        m_deliver(Out{job, Kind::Raw, std::move(*it), {}});
    // And the next two, raw: a step forward finds them in memory.
    for (int i = 0; i < 2 && index + 1 + i < m_count; ++i) {
        check(job);
        Picture next = m_decoder.next(false);
        if (next.index < 0) break;
        m_deliver(Out{job, Kind::Raw, std::move(next), {}});
    }
}

void DecodeWorker::runPlay(uint64_t job, int64_t from) {
    if (from >= m_count) {
        m_deliver(Out{job, Kind::Ended, {}, {}});
        return;
    }
    bool first = true;
    int passedOver = 0; // pictures passed over unconverted since the last converted one
    for (;;) {
        int64_t lateUntil;
        QSize playSize;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_job != job || m_quit || m_waiting < m_ahead; });
            if (m_job != job || m_quit) return;
            // The place is taken before decoding: with m_ahead 3, three pictures go out and the
            // fourth waits for consumed().
            ++m_waiting;
            lateUntil = m_lateUntil;
            playSize = m_playSize;
        }
        // Both sides must be smaller: for a 1920x1080 video, 960x540 counts, 1920x540 does not.
        // The decoder is then told not to convert, and convertPlayed does it at the play size.
        const bool smaller = playSize.width() > 0 && playSize.height() > 0 &&
                             playSize.width() < m_size.width() &&
                             playSize.height() < m_size.height();
        Picture p;
        if (first) {
            // Decoded on from where the decoder stands when that is just before.
            p = m_decoder.position() == from - 1 ? m_decoder.next(!smaller)
                                                 : m_decoder.decode(from);
            first = false;
            if (smaller && p.raw) p.image = convertPlayed(*p.raw, playSize);
        } else {
            // Too late for the screen: passed over unconverted, but never more than a few in a
            // row, or a decoder that stays behind (a busy machine) would leave the screen still.
            const int64_t at = m_decoder.position();
            // With the decoder at 19 and lateUntil 30, pictures 20 to 22 are passed over, 23 is
            // converted, 24 to 26 passed over, 27 converted, 28 and 29 passed over, and 30
            // converted. Those passed over are still delivered, with a null image, and take a
            // place in the queue.
            const bool convert = at + 1 >= lateUntil || passedOver >= kMostPassedOver;
            p = m_decoder.next(convert && !smaller);
            if (convert && smaller && p.raw) p.image = convertPlayed(*p.raw, playSize);
            passedOver = convert ? 0 : passedOver + 1;
        }
        if (p.index < 0) {
            m_deliver(Out{job, Kind::Ended, {}, {}});
            return;
        }
        m_deliver(Out{job, Kind::Played, std::move(p), {}});
    }
}

QImage DecodeWorker::convertPlayed(const RawPicture& raw, QSize size) {
    // The screen and the engine let go of a played picture within a few pictures: the ones
    // waiting, the one on screen and the one the view paints.
    constexpr size_t kMostReused = 12;
    if (IsTurned(raw)) return ConvertPicture(raw, size); // turned into memory of its own
    QImage* into = nullptr;
    for (QImage& image : m_played)
        if (image.size() == size && image.isDetached()) {
            into = &image;
            break;
        }
    if (!into) {
        std::erase_if(m_played, [&](const QImage& image) { return image.size() != size; });
        if (m_played.size() >= kMostReused) return ConvertPicture(raw, size);
        QImage image = NewPictureImage(size);
        if (image.isNull()) return {};
        m_played.push_back(std::move(image));
        into = &m_played.back();
    }
    if (!ConvertPictureInto(raw, *into)) return {};
    return *into;
}

// For wanted 11, 12, 9, 8 with the decoder at 10, 11 and 12 are simply the next two. Decoding 9
// then passes 8, which is delivered on the way and skipped when its turn comes.
void DecodeWorker::runKeep(uint64_t job, const std::vector<int64_t>& wanted) {
    if (wanted.empty()) return;
    const auto [low, high] = std::minmax_element(wanted.begin(), wanted.end());
    const int64_t first = *low, last = *high;
    std::set<int64_t> done;
    for (int64_t j : wanted) {
        if (done.count(j)) continue;
        check(job);
        Picture p;
        // The test for 0 or more sends picture 0 through decode() when the position is -1.
        if (m_decoder.position() >= 0 && m_decoder.position() == j - 1) {
            p = m_decoder.next(false); // the next in the stream, under its own number
            if (p.index < 0) continue;
        } else {
            // Decoding picture j passes the pictures from its keyframe on: all of them are kept.
            p = m_decoder.decode(j, [&](Picture&& q) {
                check(job);
                if (q.index < first || q.index > last || done.count(q.index)) return;
                done.insert(q.index);
                m_deliver(Out{job, Kind::Raw, std::move(q), {}});
            });
            p.image = {};
        }
        done.insert(p.index);
        m_deliver(Out{job, Kind::Raw, std::move(p), {}});
    }
    // Reached only when the whole list was worked through: a cancelled job leaves by exception and
    // sends no Ended.
    m_deliver(Out{job, Kind::Ended, {}, {}});
}

} // namespace zuka
