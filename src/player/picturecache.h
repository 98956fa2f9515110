#pragma once
// Pictures of the open file kept in memory, by picture index: the player shows one at once
// instead of decoding it again (a step back on a long-GOP file decodes from the previous
// keyframe, hundreds of milliseconds at 1080p). A picture is kept as decoded (raw, converted when
// shown) or converted. Within a budget of bytes; when full, the pictures farthest from the one
// last put in go first.

#include "picturedecoder.h"

#include <QImage>

#include <algorithm>

#include <cstdint>
#include <map>
#include <vector>

namespace zuka {

class PictureCache {
public:
    // A sensible share of the machine's memory: an eighth, at most 1 GiB, at least 64 MiB.
    static int64_t defaultBudget();

    explicit PictureCache(int64_t budgetBytes = defaultBudget()) : m_budget(budgetBytes) {}

    void setBudget(int64_t bytes);
    int64_t budget() const { return m_budget; }
    // Picture memory held outside the cache that the budget covers too (the pictures waiting for
    // the screen, their RGB conversions, the decoders' own); the cache keeps the rest.
    void setHeldElsewhere(int64_t bytes) { m_elsewhere = std::max<int64_t>(bytes, 0); }
    // Trims to the budget around picture `around` as if `bytes` more were held elsewhere: room
    // for pictures on their way, so that they never go past the budget beside those kept.
    void makeRoom(int64_t around, int64_t bytes);
    int64_t bytes() const { return m_bytes; }
    size_t size() const { return m_pictures.size(); }

    struct Kept {
        RawPictureRef raw; // as decoded, or
        QImage image;      // converted
        int64_t bytes = 0;
    };

    // Keeps `picture` as picture `index` (replacing any), then trims to the budget around
    // picture `around` (-1: around `index`).
    void put(int64_t index, const QImage& picture, int64_t around = -1);
    void put(int64_t index, const RawPictureRef& picture, int64_t around = -1);
    // The picture kept for `index`, or null.
    const Kept* find(int64_t index) const;
    bool contains(int64_t index) const { return m_pictures.count(index) != 0; }
    // Lets go of every picture before `index`.
    void dropBefore(int64_t index);
    void clear();

    // A picture of `width` x `height` dropped from the cache and used nowhere else, to draw the
    // next one into; null when there is none. Drawing into fresh memory costs more than drawing
    // (a 1080p picture is 8 MB of new pages, 30 times a second while playing).
    QImage spare(int width, int height);

private:
    void trim(int64_t around);
    void put(int64_t index, Kept kept, int64_t around);

    static constexpr size_t kMostSpares = 4; // pictures dropped and kept for reuse

    int64_t m_budget;
    int64_t m_bytes = 0;
    int64_t m_elsewhere = 0;
    std::map<int64_t, Kept> m_pictures;
    std::vector<QImage> m_spares; // newest last
};

} // namespace zuka
