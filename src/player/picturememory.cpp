#include "picturememory.h"

#include <QtGlobal>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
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

PictureMemory::PictureMemory(size_t bytes) : m_size(bytes) {
    // aligned_alloc wants a multiple of the alignment.
    const size_t whole = (bytes + kTail + kPictureAlign - 1) / kPictureAlign * kPictureAlign;
    m_data = static_cast<uint8_t*>(std::aligned_alloc(kPictureAlign, whole));
    if (!m_data) throw std::bad_alloc();
    std::memset(m_data + bytes, 0, kPictureSlack);
    std::memset(m_data + bytes + kPictureSlack, kPictureGuardByte, whole - bytes - kPictureSlack);
}

PictureMemory::~PictureMemory() {
    std::free(m_data);
}

PictureMemory::PictureMemory(PictureMemory&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}

PictureMemory& PictureMemory::operator=(PictureMemory&& other) noexcept {
    if (this != &other) {
        std::free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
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
    const int64_t line = PaddedLine(size.width(), 4);
    PictureMemory* memory = nullptr;
    try {
        memory = new PictureMemory(size_t(line) * size_t(size.height()));
    } catch (const std::bad_alloc&) {
        return {};
    }
    QImage image(memory->data(), size.width(), size.height(), qsizetype(line), QImage::Format_RGB32,
                 freePictureImage, memory);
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
    return r.pictures.count(image.constBits()) != 0;
}

bool PictureGuardIntact(const QImage& image) {
    if (image.isNull()) return false;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.pictures.find(image.constBits());
    return it != r.pictures.end() && it->second->guardIntact();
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
