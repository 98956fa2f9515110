#include "picturedecoder.h"

#include "averror.h"
#include "common/errors.h"
#include "picturememory.h"

#include <QFileInfo>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace zuka {

namespace {

// The display size mpv gives (dwidth x dheight): the coded size stretched, never shrunk, along the
// axis the sample aspect ratio widens.
QSize displaySizeOf(int width, int height, AVRational sar) {
    if (sar.num <= 0 || sar.den <= 0) return {width, height};
    if (sar.num > sar.den) width = int(int64_t(width) * sar.num / sar.den);
    if (sar.den > sar.num) height = int(int64_t(height) * sar.den / sar.num);
    return {width, height};
}

// libswscale takes the range as a flag and warns about the old full-range ("J") formats.
AVPixelFormat withoutFullRange(AVPixelFormat format, bool& fullRange) {
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        fullRange = true;
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        fullRange = true;
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        fullRange = true;
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        fullRange = true;
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        fullRange = true;
        return AV_PIX_FMT_YUV411P;
    default:
        return format;
    }
}

// The matrix a picture's colours were coded with. Untagged pictures get mpv's guess: BT.709 for
// HD sizes, BT.601 for SD.
int colourMatrixOf(const AVFrame* frame) {
    switch (frame->colorspace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    default:
        return frame->width >= 1280 || frame->height > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

// One plane made half as wide and half as high, each pixel the rounded mean of the four it
// covers. `width` and `height` are the halved plane's.
void halvePlane(const uint8_t* from, int fromStride, uint8_t* to, int toStride, int width,
                int height) {
    for (int y = 0; y < height; ++y) {
        const uint8_t* a = from + ptrdiff_t(2 * y) * fromStride;
        const uint8_t* b = a + fromStride;
        uint8_t* out = to + ptrdiff_t(y) * toStride;
        int x = 0;
#if defined(__SSE2__)
        const __m128i low = _mm_set1_epi16(0x00ff);
        const __m128i two = _mm_set1_epi16(2);
        for (; x + 16 <= width; x += 16) {
            // 32 pixels of each line: the sums of their pairs, then of the pairs of lines.
            const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2 * x));
            const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2 * x + 16));
            const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2 * x));
            const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2 * x + 16));
            const __m128i s0 =
                _mm_add_epi16(_mm_add_epi16(_mm_and_si128(a0, low), _mm_srli_epi16(a0, 8)),
                              _mm_add_epi16(_mm_and_si128(b0, low), _mm_srli_epi16(b0, 8)));
            const __m128i s1 =
                _mm_add_epi16(_mm_add_epi16(_mm_and_si128(a1, low), _mm_srli_epi16(a1, 8)),
                              _mm_add_epi16(_mm_and_si128(b1, low), _mm_srli_epi16(b1, 8)));
            const __m128i m0 = _mm_srli_epi16(_mm_add_epi16(s0, two), 2);
            const __m128i m1 = _mm_srli_epi16(_mm_add_epi16(s1, two), 2);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(m0, m1));
        }
#endif
        for (; x < width; ++x)
            out[x] = uint8_t((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) >> 2);
    }
}

// Planes of a YUV 4:2:0 picture in memory of their own, laid out for vector code as RGB pictures
// are (picturememory.h): libswscale writes the planes it shrinks into and reads the halved ones
// with whole vectors. The bytes between a halved line's end and the next line belong to
// halvePlane's lines alone, which never write there: they are filled with the guard byte and
// checked by guardsIntact.
struct YuvPlanes {
    PictureMemory memory;
    uint8_t* data[4] = {};
    int linesize[4] = {};
    QSize size;
    void resize(QSize to) {
        size = to;
        memory = PictureMemory(size_t(
            av_image_get_buffer_size(AV_PIX_FMT_YUV420P, to.width(), to.height(), kPictureAlign)));
        av_image_fill_arrays(data, linesize, memory.data(), AV_PIX_FMT_YUV420P, to.width(),
                             to.height(), kPictureAlign);
        std::memset(memory.data(), kPictureGuardByte, memory.size());
    }
    int planeWidth(int p) const { return p == 0 ? size.width() : size.width() / 2; }
    int planeHeight(int p) const { return p == 0 ? size.height() : size.height() / 2; }
    // Nothing was written after the memory's slack, nor, with `lines`, after a line's pixels.
    bool guardsIntact(bool lines) const {
        if (!memory.guardIntact()) return false;
        if (!lines) return true;
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < planeHeight(p); ++y) {
                const uint8_t* line = data[p] + ptrdiff_t(y) * linesize[p];
                for (int x = planeWidth(p); x < linesize[p]; ++x)
                    if (line[x] != kPictureGuardByte) return false;
            }
        return true;
    }
};

// Converts decoded pictures to RGB32 with one libswscale set-up, made again only when the
// pictures' size, format or colour coding changes.
//
// At the display size the picture is scaled bicubic, as mpv scales (only stretched pictures are
// scaled); without the accurate rounding flags libswscale takes its fast unscaled path from YUV to
// RGB. Made smaller for the screen while playing, libswscale's scaled RGB output (plain C) took a
// quarter of the processor time of playing 1080p, so a YUV picture is made smaller as YUV first
// and then takes that fast path: a 4:2:0 picture at least twice the size on the screen is halved
// (the mean of each four pixels) as often as it stays that large, and what is left to make
// smaller is scaled bilinear as YUV 4:2:0.
class Converter {
public:
    Converter() = default;
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() {
        sws_freeContext(m_sws);
        sws_freeContext(m_shrink);
    }

    // Writes `frame` into `into` (made by NewPictureImage, detached, any size: the picture is
    // scaled to it). False when `into` is not such a picture or libswscale cannot convert the
    // frame's pixel format.
    bool convert(const AVFrame* frame, QImage& into) {
        // Any other image lacks the room libswscale writes into; bits() of a shared one would
        // write into a copy Qt makes, which lacks it too.
        if (!into.isDetached() || !IsPictureImage(into)) return false;
        Source now;
        now.width = frame->width;
        now.height = frame->height;
        now.to = into.size();
        now.fullRange = frame->color_range == AVCOL_RANGE_JPEG;
        now.format = withoutFullRange(AVPixelFormat(frame->format), now.fullRange);
        now.matrix = colourMatrixOf(frame);
        if (!m_sws || !(now == m_source)) {
            if (!setUp(now)) {
                m_source = {}; // half made: the next picture sets up anew
                return false;
            }
            m_source = now;
        }
        const uint8_t* const* planes = frame->data;
        const int* strides = frame->linesize;
        int height = frame->height;
        for (YuvPlanes& half : m_halves) {
            for (int p = 0; p < 3; ++p)
                halvePlane(planes[p], strides[p], half.data[p], half.linesize[p],
                           half.planeWidth(p), half.planeHeight(p));
            planes = half.data;
            strides = half.linesize;
            height = half.size.height();
        }
        if (m_shrink) {
            sws_scale(m_shrink, planes, strides, 0, height, m_small.data, m_small.linesize);
            planes = m_small.data;
            strides = m_small.linesize;
            height = now.to.height();
        }
        uint8_t* rgb[4] = {into.bits(), nullptr, nullptr, nullptr};
        const int rgbStrides[4] = {int(into.bytesPerLine()), 0, 0, 0};
        sws_scale(m_sws, planes, strides, 0, height, rgb, rgbStrides);
        return true;
    }

    // Nothing the last conversions wrote reached past the planes' memory, or past the lines of
    // a halved picture.
    bool guardsIntact() const {
        for (const YuvPlanes& half : m_halves)
            if (!half.guardsIntact(true)) return false;
        return m_small.guardsIntact(false);
    }

private:
    // What the set-up was made for.
    struct Source {
        int width = 0, height = 0;
        QSize to;
        AVPixelFormat format = AV_PIX_FMT_NONE;
        int matrix = -1;
        bool fullRange = false;
        bool operator==(const Source&) const = default;
    };
    static bool isYuv(AVPixelFormat format) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
        return d && !(d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) &&
               d->nb_components >= 3;
    }
    bool setUp(const Source& now) {
        // Halvings: each needs the size a multiple of 4, so that the halved chroma planes are
        // whole.
        QSize size(now.width, now.height);
        m_halves.clear();
        if (now.format == AV_PIX_FMT_YUV420P) {
            while (now.to.width() * 2 <= size.width() && now.to.height() * 2 <= size.height() &&
                   size.width() % 4 == 0 && size.height() % 4 == 0) {
                size /= 2;
                m_halves.emplace_back().resize(size);
            }
        }
        AVPixelFormat from = m_halves.empty() ? now.format : AV_PIX_FMT_YUV420P;
        const bool smaller = now.to.width() < size.width() && now.to.height() < size.height();
        if (smaller && isYuv(from)) {
            m_shrink = sws_getCachedContext(m_shrink, size.width(), size.height(), from,
                                            now.to.width(), now.to.height(), AV_PIX_FMT_YUV420P,
                                            SWS_BILINEAR, nullptr, nullptr, nullptr);
        } else {
            sws_freeContext(m_shrink);
            m_shrink = nullptr;
        }
        // Without a shrinking set-up, the picture is scaled straight to RGB.
        if (m_shrink) {
            m_small.resize(now.to);
            from = AV_PIX_FMT_YUV420P;
            size = now.to;
        }
        m_sws = sws_getCachedContext(m_sws, size.width(), size.height(), from, now.to.width(),
                                     now.to.height(), AV_PIX_FMT_BGR0,
                                     smaller && !m_shrink ? SWS_FAST_BILINEAR : SWS_BICUBIC,
                                     nullptr, nullptr, nullptr);
        if (!m_sws) return false;
        // An RGB source takes no matrix; libswscale says so with an error that means nothing
        // here.
        (void)sws_setColorspaceDetails(m_sws, sws_getCoefficients(now.matrix),
                                       now.fullRange ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT),
                                       1, 0, 1 << 16, 1 << 16);
        return true;
    }
    SwsContext* m_sws = nullptr;
    SwsContext* m_shrink = nullptr;  // what is left to make smaller as YUV, or none
    std::vector<YuvPlanes> m_halves; // the picture halved once, twice, ...
    YuvPlanes m_small;               // ... then made smaller to the screen's size
    Source m_source;
};

} // namespace

namespace {

// The decoder's frames in memory of our own (picturememory.h). FFmpeg's own frame pools keep
// every buffer they once handed out until the decoder closes: a decoder that once filled a third
// of the picture memory with pictures decoded ahead kept all of it resident long after the
// pictures were let go. Ours keeps a few for reuse and gives the rest back.
struct FrameBuffer {
    std::shared_ptr<PictureMemoryPool> pool;
    PictureMemory memory;
};

void releaseFrameBuffer(void* opaque, uint8_t*) {
    auto* buffer = static_cast<FrameBuffer*>(opaque);
    buffer->pool->give(std::move(buffer->memory));
    delete buffer;
}

// AVCodecContext::get_buffer2; runs on the decoder's own threads.
int getFrameBuffer(AVCodecContext* codec, AVFrame* frame, int flags) {
    auto* pool = static_cast<std::shared_ptr<PictureMemoryPool>*>(codec->opaque);
    const auto format = AVPixelFormat(frame->format);
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    // Paletted and hardware pictures, and decoders that cannot decode into memory of ours, keep
    // FFmpeg's own.
    if (!pool || !d || !(codec->codec->capabilities & AV_CODEC_CAP_DR1) ||
        (d->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM)))
        return avcodec_default_get_buffer2(codec, frame, flags);
    int width = frame->width, height = frame->height;
    int lineAlign[AV_NUM_DATA_POINTERS] = {};
    avcodec_align_dimensions2(codec, &width, &height, lineAlign);
    int widths[4] = {};
    if (av_image_fill_linesizes(widths, format, width) < 0)
        return avcodec_default_get_buffer2(codec, frame, flags);
    ptrdiff_t lines[4] = {};
    for (int p = 0; p < 4; ++p) {
        if (lineAlign[p] > kPictureAlign || (lineAlign[p] && kPictureAlign % lineAlign[p]))
            return avcodec_default_get_buffer2(codec, frame, flags);
        lines[p] = ptrdiff_t(PaddedLine(widths[p], 1));
    }
    size_t sizes[4] = {};
    if (av_image_fill_plane_sizes(sizes, format, height, lines) < 0)
        return avcodec_default_get_buffer2(codec, frame, flags);
    for (int p = 0; p < 4 && sizes[p] > 0; ++p) {
        // The decoder's own padding after each plane, as FFmpeg's pools give it.
        auto* buffer = new (std::nothrow) FrameBuffer{*pool, {}};
        if (buffer) {
            try {
                buffer->memory = (*pool)->take(sizes[p] + 16 + kPictureAlign);
            } catch (const std::bad_alloc&) {
                delete buffer;
                buffer = nullptr;
            }
        }
        if (buffer)
            frame->buf[p] = av_buffer_create(buffer->memory.data(), buffer->memory.size(),
                                             releaseFrameBuffer, buffer, 0);
        if (!buffer || !frame->buf[p]) {
            delete buffer;
            for (int q = 0; q < p; ++q)
                av_buffer_unref(&frame->buf[q]);
            return AVERROR(ENOMEM);
        }
        frame->data[p] = frame->buf[p]->data;
        frame->linesize[p] = int(lines[p]);
    }
    frame->extended_data = frame->data;
    return 0;
}

} // namespace

// A new reference to a decoded frame: its planes are shared with the decoder, never copied.
class RawPicture {
public:
    explicit RawPicture(const AVFrame* decoded, int turns = 0)
        : frame(av_frame_clone(decoded)), quarterTurns(turns) {
        if (!frame) throw std::bad_alloc();
    }
    RawPicture(const RawPicture&) = delete;
    RawPicture& operator=(const RawPicture&) = delete;
    ~RawPicture() { av_frame_free(&frame); }
    AVFrame* frame;
    // Quarter turns counterclockwise that the video's display matrix asks for (a phone held
    // upright): 0 to 3.
    int quarterTurns;
};

namespace {

// `frame` converted for the screen at `size` (the turned picture's size), turned as the video
// asks; the turned picture is Qt's own memory, which no C library writes into.
QImage convertTurned(Converter& converter, const AVFrame* frame, int turns, QSize size) {
    QImage image = NewPictureImage(turns % 2 ? size.transposed() : size);
    if (image.isNull() || !converter.convert(frame, image)) return {};
    if (turns == 0) return image;
    return image.transformed(QTransform().rotate(-90.0 * turns));
}

} // namespace

int64_t RawPictureBytes(const RawPicture& raw) {
    int64_t bytes = 0;
    for (const AVBufferRef* buf : raw.frame->buf)
        if (buf) bytes += int64_t(buf->size);
    return bytes;
}

// One set-up per thread: the workers and the GUI thread convert at once.
thread_local Converter t_converter;

QImage ConvertPicture(const RawPicture& raw, QSize size) {
    return convertTurned(t_converter, raw.frame, raw.quarterTurns, size);
}

bool ConvertPictureInto(const RawPicture& raw, QImage& into) {
    return raw.quarterTurns == 0 && !into.isNull() && into.format() == QImage::Format_RGB32 &&
           t_converter.convert(raw.frame, into);
}

bool IsTurned(const RawPicture& raw) {
    return raw.quarterTurns != 0;
}

bool ConversionGuardsIntact() {
    return t_converter.guardsIntact();
}

RawPictureRef MakeRawPicture(const AVFrame* decoded) {
    return std::make_shared<const RawPicture>(decoded);
}

struct PictureDecoder::Impl {
    using Passed = std::function<void(Picture&&)>;
    QString path;
    VideoIndex index;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    int video = -1;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    double tb = 0;    // seconds per tick of the video stream
    double start = 0; // the container's start, seconds: time 0 of the index
    QSize display;
    int turns = 0; // quarter turns counterclockwise for showing (the display matrix)

    // Memory of the decoder's frames: a few kept for reuse (the pictures of a GOP being passed
    // over, one per picture while playing), see getFrameBuffer.
    std::shared_ptr<PictureMemoryPool> frames =
        std::make_shared<PictureMemoryPool>(kIdleFrameBlocks);
    static constexpr size_t kIdleFrameBlocks = 24; // planes, 8 pictures of 3

    Converter converter;
    // The picture converted last. While no caller holds it any more, the next conversion writes
    // into it: an RGB32 picture of 1080p is 8 MB, fresh pages for each would cost about a
    // millisecond of page faults.
    QImage image;

    int64_t position = -1;  // the picture handed out last
    int64_t held = -1;      // the picture `frame` still holds (handed out last), -1 none
    int64_t lastNamed = -1; // the picture decoded last since the seek, -1 none or not known
    bool fed = false;       // the decoder has been told the file ended
    bool drained = false;   // ... and has handed out everything
    int readError = 0;      // why the file could not be read on, 0 when it ended or has not

    ~Impl() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    [[noreturn]] void fail(const QString& what, int code) const {
        throw FileError(QStringLiteral("Cannot decode the video of \"%1\": %2 (%3).")
                            .arg(path, what, avError(code)));
    }

    void open();
    bool receive();
    int64_t nameFrame();
    void rebaseEstimate();
    int64_t nextNamed();
    void seek(double seconds, bool fileStart = false);
    bool seekAndFind(int64_t target, double earlier, bool& startedAfter, const Passed& passed,
                     bool fileStart = false);
    void find(int64_t target, const Passed& passed);
    QImage convert();
    RawPictureRef raw() const { return std::make_shared<const RawPicture>(frame, turns); }
    Picture handOut(int64_t name, bool convertIt) {
        position = held = name;
        return {name, convertIt ? convert() : QImage(), raw()};
    }
};

void PictureDecoder::Impl::open() {
    // Always a local file: libavformat reads "take1:2.avi" as protocol "take1" otherwise.
    const QByteArray file = "file:" + QFileInfo(path).absoluteFilePath().toUtf8();
    if (int rc = avformat_open_input(&format, file.constData(), nullptr, nullptr); rc < 0)
        throw FileError::cannotOpen(path, avError(rc));
    if (int rc = avformat_find_stream_info(format, nullptr); rc < 0)
        throw FileError::cannotOpen(path, avError(rc));
    const AVCodec* decoder = nullptr;
    video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (video < 0 || !decoder) throw FileError(QStringLiteral("\"%1\" holds no video.").arg(path));
    if (index.times.empty())
        throw FileError(QStringLiteral("\"%1\" holds no video pictures.").arg(path));
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (int(i) != video) format->streams[i]->discard = AVDISCARD_ALL;
    stream = format->streams[video];
    tb = av_q2d(stream->time_base);
    // The index counts time from the container's start, as mpv does.
    start = format->start_time == AV_NOPTS_VALUE ? 0.0 : double(format->start_time) / AV_TIME_BASE;

    codec = avcodec_alloc_context3(decoder);
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!codec || !packet || !frame) fail(QStringLiteral("out of memory"), AVERROR(ENOMEM));
    if (int rc = avcodec_parameters_to_context(codec, stream->codecpar); rc < 0)
        fail(QStringLiteral("its decoder cannot be set up"), rc);
    codec->pkt_timebase = stream->time_base;
    codec->thread_count = 0; // as many as FFmpeg finds useful for the processors
    codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    codec->opaque = &frames;
    codec->get_buffer2 = getFrameBuffer;
#if LIBAVCODEC_VERSION_MAJOR < 60
    // getFrameBuffer may run on any decoder thread: without this, FFmpeg 5 asks for every frame
    // through one thread (and says so); from FFmpeg 6 on it is always so.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    codec->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
    if (int rc = avcodec_open2(codec, decoder, nullptr); rc < 0)
        fail(QStringLiteral("its decoder (%1) cannot be opened").arg(decoder->name), rc);

    const AVCodecParameters* par = stream->codecpar;
    if (par->width <= 0 || par->height <= 0)
        throw FileError(QStringLiteral("\"%1\" gives no picture size.").arg(path));
    AVRational sar = stream->sample_aspect_ratio.num > 0 ? stream->sample_aspect_ratio
                                                         : par->sample_aspect_ratio;
    // DV carries its aspect (4:3 or 16:9) in every picture; an AVI container says another, or
    // nothing: the first picture's own, so that a stream is shown at one size from every
    // container.
    if (par->codec_id == AV_CODEC_ID_DVVIDEO) {
        seek(index.times.front());
        if (receive() && frame->sample_aspect_ratio.num > 0) sar = frame->sample_aspect_ratio;
        seek(index.times.front());
    }
    display = displaySizeOf(par->width, par->height, sar);
    // A phone's video carries how it was held: shown upright, as players show it.
    if (const uint8_t* matrix =
            av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) {
        const double degrees = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
        if (std::isfinite(degrees)) turns = int(((std::lround(degrees / 90) % 4) + 4) % 4);
    }
    if (turns % 2) display.transpose();
}

// The next decoded frame into `frame`, reading packets as the decoder asks; false once the
// decoder has handed out its last picture.
bool PictureDecoder::Impl::receive() {
    held = -1;
    if (drained) return false;
    for (;;) {
        int rc = avcodec_receive_frame(codec, frame);
        if (rc == 0) return true;
        if (rc == AVERROR_EOF) {
            drained = true;
            return false;
        }
        // A damaged picture is left out: the pictures around it keep their own names.
        if (rc == AVERROR_INVALIDDATA) continue;
        if (rc != AVERROR(EAGAIN)) fail(QStringLiteral("a picture cannot be decoded"), rc);
        if (fed) { // nothing more to give, though the decoder did not say so
            drained = true;
            return false;
        }
        for (;;) {
            rc = av_read_frame(format, packet);
            if (rc < 0) {
                // The end of the file, or where it cannot be read on (a file broken off: its
                // index ends there too). The decoder hands out the pictures it held back for
                // reordering.
                if (rc != AVERROR_EOF) readError = rc;
                fed = true;
                rc = avcodec_send_packet(codec, nullptr);
                if (rc < 0 && rc != AVERROR_EOF) fail(QStringLiteral("it cannot be decoded"), rc);
                break;
            }
            if (packet->stream_index != video) {
                av_packet_unref(packet);
                continue;
            }
            rc = avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
            if (rc == AVERROR_INVALIDDATA) continue;
            if (rc < 0) fail(QStringLiteral("a picture cannot be decoded"), rc);
            break;
        }
    }
}

// The picture of the index that `frame` holds, by its own timestamp; -1 when that cannot be told.
int64_t PictureDecoder::Impl::nameFrame() {
    const int64_t count = index.count();
    const int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) return lastNamed >= 0 && lastNamed + 1 < count ? lastNamed + 1 : -1;
    const double t = double(ts) * tb - start;
    const int64_t n = index.pictureAt(t);
    // On an estimate of the times (a file opened before its scan ends) the numbers are
    // provisional, and said so: the nearest estimated picture names it until the scan's index
    // replaces the estimate.
    if (!index.exact) return n;
    const std::vector<double>& times = index.times;
    // A timestamp belongs to a picture when it lies within half the gap to either neighbour; the
    // first and last pictures get the gap on their inner side (or half a picture time alone).
    const double gapBefore = n > 0 ? times[n] - times[n - 1] : -1;
    const double gapAfter = n + 1 < count ? times[n + 1] - times[n] : -1;
    const double fallback = 1.0 / std::max(index.fps, 1.0);
    const double before = gapBefore >= 0 ? gapBefore : gapAfter >= 0 ? gapAfter : fallback;
    const double after = gapAfter >= 0 ? gapAfter : before;
    constexpr double kSlack = 1e-6; // seconds: rounding of the ticks to seconds
    if (t < times[n] - before / 2 - kSlack || t > times[n] + after / 2 + kSlack) return -1;
    return n;
}

// Decodes on to the next frame whose picture is known and new, and answers that picture; -1 at
// the end of the stream. A frame that cannot be named breaks the count for frames without
// timestamps; one named as the last or before it (a repeated timestamp) is passed over.
int64_t PictureDecoder::Impl::nextNamed() {
    while (receive()) {
        const int64_t n = nameFrame();
        if (n < 0) {
            lastNamed = -1;
            continue;
        }
        if (n <= lastNamed) continue;
        lastNamed = n;
        return n;
    }
    return -1;
}

// Moves the demuxer to the keyframe at or before `seconds` (index time) and empties the decoder.
// `fileStart`: to the first byte of the file instead, where a demuxer without a table of its
// pictures (MPEG program streams) lands after the first keyframe when asked for its time.
void PictureDecoder::Impl::seek(double seconds, bool fileStart) {
    const int64_t first = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    int64_t ts = int64_t(std::floor((seconds + start) / tb));
    int rc = -1;
    if (fileStart) rc = av_seek_frame(format, -1, 0, AVSEEK_FLAG_BYTE);
    if (rc < 0 && ts > first) rc = av_seek_frame(format, video, ts, AVSEEK_FLAG_BACKWARD);
    // Before the first keyframe some demuxers find nothing: the start of the file then.
    if (rc < 0) rc = avformat_seek_file(format, video, INT64_MIN, first, first, 0);
    if (rc < 0) rc = av_seek_frame(format, -1, 0, AVSEEK_FLAG_BYTE);
    if (rc < 0) fail(QStringLiteral("it cannot be sought in"), rc);
    avcodec_flush_buffers(codec);
    position = held = lastNamed = -1;
    fed = drained = false;
    readError = 0;
}

// Seeks `earlier` seconds further back than the target's own time needs and decodes on to
// picture `target`, leaving it in `frame`. False when it is not found; `startedAfter` then tells
// whether the first picture named after the seek lay after it (the seek landed too late).
bool PictureDecoder::Impl::seekAndFind(int64_t target, double earlier, bool& startedAfter,
                                       const Passed& passed, bool fileStart) {
    seek(index.times[target] - index.demuxerOffset - earlier, fileStart);
    startedAfter = false;
    bool first = true;
    for (int64_t n; (n = nextNamed()) >= 0; first = false) {
        if (n == target) return true;
        if (n > target) {
            startedAfter = first;
            return false;
        }
        if (passed) passed({n, {}, raw()});
    }
    startedAfter = first; // nothing named before the end: try from further back
    return false;
}

// Leaves picture `target` in `frame`, decoded on from where the decoder stands or after a seek.
void PictureDecoder::Impl::find(int64_t target, const Passed& passed) {
    // The picture just handed out, passed over unconverted or asked for again.
    if (target == held) return;

    // A short way ahead costs at most what a seek to the GOP's keyframe would.
    const int64_t shortWay = std::max<int64_t>(index.longestGop, 1);
    if (position >= 0 && target > position && target <= position + shortWay && !drained) {
        for (int64_t n; (n = nextNamed()) >= 0 && n <= target;) {
            if (n == target) return;
            if (passed) passed({n, {}, raw()});
        }
        // The decoder passed over it: a seek finds out whether the picture can be decoded.
    }

    // Seeks land late when the demuxer's notion of the keyframe before a time is off (MPEG
    // program streams, B-frames shown before their keyframe): start further back, by doubling
    // steps, until the start of the file.
    double earlier = 0; // seconds
    bool fileStart = false;
    for (;;) {
        bool startedAfter = false;
        if (seekAndFind(target, earlier, startedAfter, passed, fileStart)) return;
        if (!startedAfter || fileStart) break;
        const double soonest = index.times[target] - index.demuxerOffset - earlier;
        // Sought from before the first picture and still late: from the file's first byte.
        if (soonest < index.times.front())
            fileStart = !(format->iformat->flags & AVFMT_NO_BYTE_SEEK);
        if (soonest < index.times.front() && !fileStart) break;
        earlier = earlier > 0 ? 2 * earlier : 1.0;
    }
    position = held = -1;
    if (readError)
        fail(QStringLiteral("picture %1 lies where the file cannot be read").arg(target + 1),
             readError);
    throw FileError(QStringLiteral("Picture %1 of \"%2\" cannot be decoded: the video stream "
                                   "does not hold it where its index says.")
                        .arg(target + 1)
                        .arg(path));
}

QImage PictureDecoder::Impl::convert() {
    if (turns) {
        // Turned into new memory each time: phones' videos only.
        image = convertTurned(converter, frame, turns, display);
    } else {
        if (image.isNull() || !image.isDetached() || image.size() != display)
            image = NewPictureImage(display);
        if (image.isNull()) throw std::bad_alloc();
        if (!converter.convert(frame, image)) image = QImage();
    }
    if (image.isNull()) {
        const char* name = av_get_pix_fmt_name(AVPixelFormat(frame->format));
        fail(QStringLiteral("its pictures (%1) cannot be converted to RGB")
                 .arg(QString::fromLatin1(name ? name : "?")),
             AVERROR(EINVAL));
    }
    return image;
}

PictureDecoder::PictureDecoder(const QString& path, const VideoIndex& index)
    : d(std::make_unique<Impl>()) {
    d->path = path;
    d->index = index;
    d->open();
    if (!index.exact) d->rebaseEstimate();
}

// An estimate of the times starts where the container says the stream starts, which can be off
// by a fraction of a second (MPEG program streams): the first picture decoded is picture 0, and
// the estimate is moved to begin at its time.
void PictureDecoder::Impl::rebaseEstimate() {
    seek(index.times.front());
    while (receive()) {
        const int64_t ts = frame->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) continue;
        const double shift = double(ts) * tb - start - index.times.front();
        for (double& t : index.times)
            t += shift;
        break;
    }
    seek(index.times.front());
}

PictureDecoder::~PictureDecoder() = default;

QSize PictureDecoder::displaySize() const {
    return d->display;
}

int64_t PictureDecoder::position() const {
    return d->position;
}

Picture PictureDecoder::decode(int64_t target, const std::function<void(Picture&&)>& passed) {
    if (target < 0 || target >= d->index.count()) throw ListIndexError(target);
    d->find(target, passed);
    return d->handOut(target, true);
}

Picture PictureDecoder::next(bool convert) {
    if (d->position < 0) {
        d->find(0, {});
        return d->handOut(0, convert);
    }
    if (d->position + 1 >= d->index.count()) return {};
    const int64_t n = d->nextNamed();
    if (n < 0) return {};
    return d->handOut(n, convert);
}

} // namespace zuka
