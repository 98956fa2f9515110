// The player's picture conversion never writes outside the memory it was given: every width from
// 2 to 1100, odd and even, at odd and even heights, from every pixel format the player converts,
// on each of its paths (unscaled, made smaller as YUV, halved, stretched), into the picture memory
// the player itself makes. libswscale's vector code writes past a line packed tightly (up to 32
// bytes at 506 pixels from 4:2:0), which AddressSanitizer cannot see: the guard bytes after each
// picture's slack, and after each halved line, are what catches it. The same test runs in the
// Release build, with glibc's heap checks, by the test command.

#include "picturedecoder.h"
#include "picturememory.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

using namespace zuka;

namespace {

// A frame of `format` as a decoder hands it out (FFmpeg's own allocation, with its padding),
// filled with a pattern so that every conversion has work to do.
RawPictureRef frameOf(AVPixelFormat format, int width, int height, bool fullRange = false) {
    AVFrame* f = av_frame_alloc();
    f->format = format;
    f->width = width;
    f->height = height;
    f->color_range = fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    if (av_frame_get_buffer(f, 0) < 0) {
        av_frame_free(&f);
        return {};
    }
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    const bool paletted = d->flags & AV_PIX_FMT_FLAG_PAL;
    for (int p = 0; p < 4 && f->data[p]; ++p) {
        if (paletted && p == 1) {
            for (int i = 0; i < 1024; ++i)
                f->data[1][i] = uint8_t(i * 7);
            break;
        }
        const int shift = p == 0 || p == 3 ? 0 : d->log2_chroma_h;
        const int lines = -((-height) >> shift);
        for (int y = 0; y < lines; ++y)
            std::memset(f->data[p] + ptrdiff_t(y) * f->linesize[p], 40 + 60 * p + (y & 31),
                        size_t(f->linesize[p]));
    }
    RawPictureRef raw = MakeRawPicture(f);
    av_frame_free(&f);
    return raw;
}

struct Format {
    const char* name;
    AVPixelFormat format;
    bool fullRange;
};
void PrintTo(const Format& f, std::ostream* os) {
    *os << f.name;
}
const Format kFormats[] = {
    {"4:2:0", AV_PIX_FMT_YUV420P, false}, {"4:2:0 full range", AV_PIX_FMT_YUVJ420P, true},
    {"4:2:2", AV_PIX_FMT_YUV422P, false}, {"4:1:1 (DV)", AV_PIX_FMT_YUV411P, false},
    {"4:4:4", AV_PIX_FMT_YUV444P, false}, {"NV12", AV_PIX_FMT_NV12, false},
    {"RGB", AV_PIX_FMT_RGB24, false},     {"paletted", AV_PIX_FMT_PAL8, false},
};

// The sizes a picture `to` is converted from on each path: the same size (unscaled), half as
// large again (made smaller as YUV), twice and four times the size (halved once and twice for
// 4:2:0 that halves whole, else made smaller) and two thirds (stretched).
std::vector<std::pair<const char*, QSize>> sourcesFor(QSize to, bool halves) {
    auto scaled = [&](int num, int den) {
        return QSize(std::max(1, to.width() * num / den), std::max(1, to.height() * num / den));
    };
    std::vector<std::pair<const char*, QSize>> sources = {{"unscaled", to},
                                                          {"smaller", scaled(3, 2)},
                                                          {"halved", scaled(2, 1)},
                                                          {"stretched", scaled(2, 3)}};
    if (halves) sources.push_back({"halved twice", scaled(4, 1)});
    return sources;
}

// Converts every source of `to` and checks the picture and every guard; counts what failed.
int convertAndCheck(const Format& f, QSize to, std::string& firstFault) {
    int faults = 0;
    const bool halves = f.format == AV_PIX_FMT_YUV420P || f.format == AV_PIX_FMT_YUVJ420P;
    for (const auto& [path, from] : sourcesFor(to, halves)) {
        const RawPictureRef raw = frameOf(f.format, from.width(), from.height(), f.fullRange);
        if (!raw) continue; // a size the format cannot have (4:1:1 narrower than 4)
        const QImage picture = ConvertPicture(*raw, to);
        std::string fault;
        if (picture.size() != to)
            fault = "no picture";
        else if (picture.bytesPerLine() % kPictureAlign != 0 ||
                 reinterpret_cast<uintptr_t>(picture.constBits()) % kPictureAlign != 0)
            fault = "lines not aligned";
        else if (!PictureGuardIntact(picture))
            fault = "written past the picture's slack";
        else if (!ConversionGuardsIntact())
            fault = "written past a YUV plane's memory or a halved line";
        if (fault.empty()) continue;
        if (faults++ == 0 && firstFault.empty())
            firstFault = std::string(f.name) + " " + std::to_string(from.width()) + "x" +
                         std::to_string(from.height()) + " -> " + std::to_string(to.width()) + "x" +
                         std::to_string(to.height()) + " (" + path + "): " + fault;
    }
    return faults;
}

} // namespace

class PictureGuards : public ::testing::TestWithParam<Format> {};

TEST_P(PictureGuards, NoConversionWritesPastItsMemory) {
    const Format f = GetParam();
    int faults = 0;
    std::string first;
    // Every width at a height of 3 (odd: the last 4:2:0 chroma line is a half) and 36; the
    // overflow lands after the last line, whatever the height.
    for (int width = 2; width <= 1100; ++width)
        for (int height : {3, 36})
            faults += convertAndCheck(f, QSize(width, height), first);
    // Heights around the sizes the video window draws at, at the widths that damaged the heap.
    for (int width : {506, 510, 634, 638, 762, 890})
        for (int height = 283; height <= 288; ++height)
            faults += convertAndCheck(f, QSize(width, height), first);
    EXPECT_EQ(faults, 0) << "first: " << first;
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, PictureGuards, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(PictureMemory, IsAlignedWithSlackAndGuardAndFreesItsMemory) {
    const int64_t alive = PictureImagesAlive();
    {
        const QImage picture = NewPictureImage(QSize(506, 3));
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.format(), QImage::Format_RGB32);
        EXPECT_EQ(picture.bytesPerLine(), PaddedLine(506, 4));
        EXPECT_EQ(picture.bytesPerLine(), 2048);
        EXPECT_TRUE(IsPictureImage(picture));
        EXPECT_TRUE(PictureGuardIntact(picture));
        EXPECT_EQ(PictureImagesAlive(), alive + 1);

        // A write past the slack is seen.
        uchar* end = const_cast<uchar*>(picture.constBits()) + picture.sizeInBytes();
        end[kPictureSlack - 1] = 1; // the slack is the library's
        EXPECT_TRUE(PictureGuardIntact(picture));
        const uchar kept = end[kPictureSlack];
        end[kPictureSlack] = uchar(~kPictureGuardByte);
        EXPECT_FALSE(PictureGuardIntact(picture));
        end[kPictureSlack] = kept;

        // Qt's copy of it is Qt's memory, without the room: never converted into.
        EXPECT_FALSE(IsPictureImage(picture.copy()));
    }
    EXPECT_EQ(PictureImagesAlive(), alive);
    EXPECT_TRUE(NewPictureImage(QSize(0, 10)).isNull());
}

TEST(PictureMemory, ConversionRefusesMemoryWithoutRoom) {
    const RawPictureRef raw = frameOf(AV_PIX_FMT_YUV420P, 506, 36);
    ASSERT_TRUE(raw);
    QImage tight(506, 36, QImage::Format_RGB32); // Qt's own lines, packed tightly
    tight.fill(Qt::black);
    EXPECT_FALSE(ConvertPictureInto(*raw, tight));
    EXPECT_EQ(tight.pixel(0, 0), qRgb(0, 0, 0)) << "written into";

    QImage ours = NewPictureImage(QSize(506, 36));
    const QImage shown = ours; // still on screen: its pixels stay
    EXPECT_FALSE(ConvertPictureInto(*raw, ours));
    QImage fresh = NewPictureImage(QSize(506, 36));
    EXPECT_TRUE(ConvertPictureInto(*raw, fresh));
    EXPECT_TRUE(PictureGuardIntact(fresh));
}

TEST(PictureMemory, APoolKeepsAFewBlocksForReuseAndGivesTheRestBack) {
    const int64_t before = PictureMemoryBytes();
    {
        PictureMemoryPool pool(2);
        std::vector<PictureMemory> taken;
        for (int i = 0; i < 5; ++i)
            taken.push_back(pool.take(1 << 20));
        EXPECT_GE(PictureMemoryBytes() - before, 5 << 20);
        const uint8_t* first = taken.front().data();
        for (PictureMemory& m : taken)
            pool.give(std::move(m));
        EXPECT_EQ(pool.idleBytes(), 2 << 20);
        EXPECT_LT(PictureMemoryBytes() - before, 3 << 20) << "blocks past the few kept stay";
        // The newest given back are used again; another size is new memory.
        EXPECT_NE(pool.take(1 << 20).data(), first);
        EXPECT_EQ(pool.take(1 << 19).size(), size_t(1) << 19);
    }
    EXPECT_EQ(PictureMemoryBytes(), before);
}
