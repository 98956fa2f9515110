/*
 * Allocates blocks of memory with room past their end, wraps them as QImages and keeps count of
 * them. NewPictureImage makes a block, lets a QImage own it through a cleanup function and enters
 * it in a registry keyed by the address of its first byte; when the last reference to the image
 * goes, the entry is removed and the block deleted. The queries about an image look it up there.
 * The pool works apart from this: it recycles bare blocks, which g_bytes counts but the registry
 * does not.
 */
#include "picturememory.h"

#include <QtGlobal>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include <sys/mman.h>
#include <unordered_map>
#include <utility>

namespace zuka {

namespace {

constexpr size_t kTail = size_t(kPictureSlack) + size_t(kPictureGuard);

// The pictures NewPictureImage made and that are still alive, by their first byte: a picture is
// converted into only when it is one of them.
struct Registry {
    std::mutex mutex;
    std::unordered_map<const uchar*, const PictureMemory*> pictures;
    int64_t bytes = 0;
};
Registry& registry() {
    static Registry r;
    return r;
}

// Runs on whichever thread lets go of the picture last.
void freePictureImage(void* info) {
    auto* memory = static_cast<PictureMemory*>(info);
    {
        // The entry goes before the block is deleted: once freed, the address may be given to a
        // new picture, whose entry a late erase would remove.
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        r.pictures.erase(memory->data());
        r.bytes -= int64_t(memory->size() + kTail);
    }
    if (!memory->guardIntact())
        qCritical("A picture's memory was written past its end and its slack (%zu bytes).",
                  memory->size());
    delete memory;
}

} // namespace

std::atomic<int64_t> g_bytes{0}; // every block alive, with slack and guard

// Blocks from this size on are mapped (a quarter of a 640x360 RGB picture).
constexpr size_t kMappedFrom = 256 * 1024;

PictureMemory::PictureMemory(size_t bytes) : m_size(bytes) {
    // aligned_alloc wants a multiple of the alignment; mapped memory is aligned to pages.
    const size_t whole = (bytes + kTail + kPictureAlign - 1) / kPictureAlign * kPictureAlign;
    if (whole >= kMappedFrom) {
        void* p = mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        m_data = static_cast<uint8_t*>(p);
        m_mapped = whole;
    } else {
        m_data = static_cast<uint8_t*>(std::aligned_alloc(kPictureAlign, whole));
        if (!m_data) throw std::bad_alloc();
    }
    // With bytes = 100, whole is 256: 64 zeroed bytes of slack, then 92 guard bytes, of which
    // guardIntact reads the first 64. The first 100 are not cleared here.
    std::memset(m_data + bytes, 0, kPictureSlack);
    std::memset(m_data + bytes + kPictureSlack, kPictureGuardByte, whole - bytes - kPictureSlack);
    g_bytes += int64_t(whole);
}

void PictureMemory::release() {
    // A default or moved-from block was never counted; without this return its tail would still be
    // subtracted.
    if (!m_data) return;
    // Must match the constructor's rounding, or g_bytes drifts, and needs m_size before it is
    // cleared.
    g_bytes -= int64_t((m_size + kTail + kPictureAlign - 1) / kPictureAlign * kPictureAlign);
    if (m_mapped)
        munmap(m_data, m_mapped);
    else
        std::free(m_data);
    m_data = nullptr;
    m_size = m_mapped = 0;
}

PictureMemory::~PictureMemory() {
    release();
}

PictureMemory::PictureMemory(PictureMemory&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_mapped(std::exchange(other.m_mapped, 0)) {}

PictureMemory& PictureMemory::operator=(PictureMemory&& other) noexcept {
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped = std::exchange(other.m_mapped, 0);
    }
    return *this;
}

// Only an exact size matches, and a reused block keeps its old contents. A new one is allocated
// after the lock is released, so other threads need not wait for it.
PictureMemory PictureMemoryPool::take(size_t bytes) {
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_idle.begin(); it != m_idle.end(); ++it)
            if (it->size() == bytes) {
                PictureMemory memory = std::move(*it);
                m_idle.erase(it);
                return memory;
            }
    }
    return PictureMemory(bytes);
}

void PictureMemoryPool::give(PictureMemory memory) {
    // Declared before the lock, so it is destroyed after the unlock and the memory is freed
    // outside the mutex.
    PictureMemory oldest;
    std::lock_guard lock(m_mutex);
    if (m_most == 0) return;
    if (m_idle.size() >= m_most) {
        oldest = std::move(m_idle.front());
        m_idle.erase(m_idle.begin());
    }
    m_idle.push_back(std::move(memory));
}

int64_t PictureMemoryPool::idleBytes() const {
    std::lock_guard lock(m_mutex);
    int64_t bytes = 0;
    for (const PictureMemory& m : m_idle)
        bytes += int64_t(m.size());
    return bytes;
}

bool PictureMemory::guardIntact() const {
    if (!m_data) return true;
    const uint8_t* guard = m_data + m_size + kPictureSlack;
    for (int i = 0; i < kPictureGuard; ++i)
        if (guard[i] != kPictureGuardByte) return false;
    return true;
}

QImage NewPictureImage(QSize size) {
    if (size.isEmpty()) return {};
    // At 506 pixels, 2024 bytes become 2048, leaving 24 spare bytes per line.
    const int64_t line = PaddedLine(size.width(), 4);
    PictureMemory* memory = nullptr;
    try {
        memory = new PictureMemory(size_t(line) * size_t(size.height()));
    } catch (const std::bad_alloc&) {
        return {};
    }
    QImage image(memory->data(), size.width(), size.height(), qsizetype(line), QImage::Format_RGB32,
                 freePictureImage, memory);
    // No image owns the block and it is not registered yet, so it is deleted directly.
    if (image.isNull()) {
        delete memory;
        return {};
    }
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.pictures.emplace(memory->data(), memory);
    r.bytes += int64_t(memory->size() + kTail);
    return image;
}

bool IsPictureImage(const QImage& image) {
    if (image.isNull()) return false;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // constBits does not detach; bits() on a shared image would copy it and give an address not
    // registered.
    return r.pictures.count(image.constBits()) != 0;
}

bool PictureGuardIntact(const QImage& image) {
    if (image.isNull()) return false;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.pictures.find(image.constBits());
    return it != r.pictures.end() && it->second->guardIntact();
}

int64_t PictureMemoryBytes() {
    // Relaxed is enough: the count guards no other data.
    return g_bytes.load(std::memory_order_relaxed);
}

int64_t PictureImagesAlive() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return int64_t(r.pictures.size());
}

int64_t PictureImageBytes() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.bytes;
}

} // namespace zuka
