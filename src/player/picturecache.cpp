/*
 * Keeps pictures in a map ordered by index, with a running byte total that has to change with
 * every insertion and removal. Both public put forms wrap their picture in a Kept and meet in the
 * private one, which ends in trim, where pictures are evicted to meet the budget. Converted images
 * evicted there move to a short spare list, from which spare hands their memory back for drawing.
 */
#include "picturecache.h"

#include <algorithm>

#include <unistd.h>

namespace zuka {

int64_t PictureCache::defaultBudget() {
    constexpr int64_t kMiB = 1024 * 1024;
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 when it has no answer; memory then counts as 0 and the clamp gives 64
    // MiB. With 4 GiB the result is 512 MiB.
    const int64_t memory = pages > 0 && pageSize > 0 ? int64_t(pages) * pageSize : 0;
    return std::clamp<int64_t>(memory / 8, 64 * kMiB, 1024 * kMiB);
}

void PictureCache::setBudget(int64_t bytes) {
    m_budget = std::max<int64_t>(bytes, 0);
    if (!m_pictures.empty()) trim(m_pictures.begin()->first);
}

void PictureCache::put(int64_t index, const QImage& picture, int64_t around) {
    if (picture.isNull()) return;
    put(index, Kept{{}, picture, picture.sizeInBytes()}, around);
}

void PictureCache::put(int64_t index, const RawPictureRef& picture, int64_t around) {
    if (!picture) return;
    put(index, Kept{picture, {}, RawPictureBytes(*picture)}, around);
}

void PictureCache::put(int64_t index, Kept kept, int64_t around) {
    const int64_t bytes = kept.bytes;
    // try_emplace leaves kept unmoved when the index is already present, so the assignment below
    // can still use it.
    auto [it, added] = m_pictures.try_emplace(index, std::move(kept));
    if (!added) {
        m_bytes -= it->second.bytes;
        it->second = std::move(kept);
    }
    m_bytes += bytes;
    trim(around >= 0 ? around : index);
}

void PictureCache::makeRoom(int64_t around, int64_t bytes) {
    const int64_t elsewhere = m_elsewhere;
    // Raised only while trim runs, then restored.
    m_elsewhere += std::max<int64_t>(bytes, 0);
    trim(around);
    m_elsewhere = elsewhere;
}

const PictureCache::Kept* PictureCache::find(int64_t index) const {
    const auto it = m_pictures.find(index);
    return it == m_pictures.end() ? nullptr : &it->second;
}

void PictureCache::dropBefore(int64_t index) {
    const auto end = m_pictures.lower_bound(index);
    for (auto it = m_pictures.begin(); it != end; ++it)
        m_bytes -= it->second.bytes;
    m_pictures.erase(m_pictures.begin(), end);
}

void PictureCache::clear() {
    m_pictures.clear();
    m_spares.clear();
    m_bytes = 0;
}

QImage PictureCache::spare(int width, int height) {
    for (auto it = m_spares.begin(); it != m_spares.end(); ++it) {
        // Still shown, or kept by someone: its pixels must stay as they are.
        if (it->width() != width || it->height() != height || !it->isDetached()) continue;
        QImage image = std::move(*it);
        m_spares.erase(it);
        return image;
    }
    return {};
}

void PictureCache::trim(int64_t around) {
    while (m_bytes + m_elsewhere > m_budget && !m_pictures.empty()) {
        // The farther end goes first.
        auto first = m_pictures.begin();
        auto last = std::prev(m_pictures.end());
        // Around 10 with 4 to 12 kept, the distances are 6 and 2, so 4 goes; a tie drops the lower
        // index.
        auto victim = (around - first->first >= last->first - around) ? first : last;
        m_bytes -= victim->second.bytes;
        if (!victim->second.image.isNull()) {
            if (m_spares.size() == kMostSpares) m_spares.erase(m_spares.begin());
            m_spares.push_back(std::move(victim->second.image));
        }
        m_pictures.erase(victim);
    }
}

} // namespace zuka
