#pragma once
// Memory for pictures that FFmpeg's libraries write into (and read from).
//
// libswscale's and libavcodec's vector code reads and writes whole vectors, past the last pixel
// it was asked for: FFmpeg 5.1's x86 conversion from YUV 4:2:0 to RGB32 writes up to 32 bytes past
// the end of a line packed tightly (4 x width bytes), so on a picture's last line it writes into
// whatever follows the buffer. A QImage's own lines are packed that tightly, and the heap chunk
// after it was damaged at pictures 506, 634, 762 or 890 pixels wide. AddressSanitizer cannot see
// those writes (it checks only the code it compiled), so the room is given here, by layout:
//
//   every line starts on a multiple of kPictureAlign bytes (a whole cache line, an AVX-512
//   vector), so the bytes up to the next line's start are the line's own slack;
//   kPictureSlack bytes follow the last line, for the last line's vectors;
//   kPictureGuard bytes after those are filled with kPictureGuardByte and checked: tests read
//   them after every conversion, and freeing a picture says so when they were written.

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace zuka {

constexpr int kPictureAlign = 64;
constexpr int kPictureSlack = 64;
constexpr int kPictureGuard = 64;
constexpr uint8_t kPictureGuardByte = 0xA5;

// The line length of `width` pixels of `bytesPerPixel` bytes, rounded up to kPictureAlign.
constexpr int64_t PaddedLine(int64_t width, int bytesPerPixel) {
    return (width * bytesPerPixel + kPictureAlign - 1) / kPictureAlign * kPictureAlign;
}

// A block of `bytes` bytes aligned to kPictureAlign, followed by the slack and the guard. Large
// blocks are mapped from the system and given back to it when freed: from the C library's heap
// a freed picture would stay resident (its arenas keep what they once held).
class PictureMemory {
public:
    PictureMemory() = default;
    // Throws std::bad_alloc when the memory cannot be had.
    explicit PictureMemory(size_t bytes);
    ~PictureMemory();
    PictureMemory(PictureMemory&& other) noexcept;
    PictureMemory& operator=(PictureMemory&& other) noexcept;
    PictureMemory(const PictureMemory&) = delete;
    PictureMemory& operator=(const PictureMemory&) = delete;

    uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; } // the bytes asked for, without slack and guard
    // The guard after the slack is as it was filled.
    bool guardIntact() const;

private:
    void release();
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_mapped = 0; // bytes mapped, 0 when from the heap
};

// Blocks of picture memory handed out and taken back, as a decoder's frames are: at most
// `idleBlocks` wait to be used again (fresh memory costs page faults, a millisecond for a 1080p
// picture), the rest go back to the system at once, so that memory a decoder once needed does
// not stay resident. Thread-safe.
class PictureMemoryPool {
public:
    explicit PictureMemoryPool(size_t idleBlocks) : m_most(idleBlocks) {}
    // A block of `bytes`, one that waited when there is one of that size.
    PictureMemory take(size_t bytes);
    void give(PictureMemory memory);
    int64_t idleBytes() const;

private:
    const size_t m_most;
    mutable std::mutex m_mutex;
    std::vector<PictureMemory> m_idle; // oldest first
};

// A Format_RGB32 picture of `size` over memory of its own laid out as above (bytesPerLine a
// multiple of kPictureAlign). Null when the size is empty or the memory cannot be had. Every RGB
// picture the player converts into is made here.
QImage NewPictureImage(QSize size);
// `image` was made by NewPictureImage and still writes into that memory (a copy Qt made of it
// does not, and has no slack).
bool IsPictureImage(const QImage& image);
// The guard after `image`'s memory is untouched; false for an image not made by NewPictureImage.
bool PictureGuardIntact(const QImage& image);
// Bytes of every block of picture memory alive in the process: RGB pictures, YUV planes, the
// decoders' frames (those waiting, kept, or still used by a decoder) and the blocks kept for
// reuse.
int64_t PictureMemoryBytes();
// How many pictures made by NewPictureImage are alive, and their bytes (with slack and guard).
int64_t PictureImagesAlive();
int64_t PictureImageBytes();

} // namespace zuka
