#include "video/videoindex.h"

#include "common/errors.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

namespace zuka {

namespace {

QString avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// How far before its target mpv's exact seek must start demuxing, in seconds, by container.
// Without it mpv lands on the next keyframe when the demuxer's seek index points past the target:
// every seek in an MPEG program stream went wrong, and about one in sixty on a VFR MP4. AVI and
// ASF index every keyframe exactly. Containers not measured get the safe, slower 1 s.
double demuxerOffsetFor(const QString& container) {
    if (container == u"avi" || container == u"asf" || container == u"dv") return 0.0;
    if (container.startsWith(u"mov,")) return 0.2;
    return 1.0;
}

struct InputCloser {
    void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

} // namespace

int64_t VideoIndex::pictureAt(double seconds) const {
    if (times.empty()) return 0;
    const auto it = std::lower_bound(times.begin(), times.end(), seconds);
    if (it == times.begin()) return 0;
    if (it == times.end()) return count() - 1;
    const auto before = it - 1;
    return (seconds - *before <= *it - seconds) ? before - times.begin() : it - times.begin();
}

VideoIndex ScanVideo(const QString& path) {
    AVFormatContext* raw = nullptr;
    // Always a local file: libavformat reads "take1:2.avi" as protocol "take1" otherwise.
    const QByteArray file = "file:" + QFileInfo(path).absoluteFilePath().toUtf8();
    if (int rc = avformat_open_input(&raw, file.constData(), nullptr, nullptr); rc < 0)
        throw FileError::cannotOpen(path, avError(rc));
    std::unique_ptr<AVFormatContext, InputCloser> ctx(raw);
    if (int rc = avformat_find_stream_info(ctx.get(), nullptr); rc < 0)
        throw FileError::cannotOpen(path, avError(rc));

    const int video = av_find_best_stream(ctx.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0) throw FileError(QStringLiteral("'%1' holds no video.").arg(path));

    VideoIndex index;
    index.container = QString::fromLatin1(ctx->iformat->name);
    index.demuxerOffset = demuxerOffsetFor(index.container);
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        if (ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) index.hasAudio = true;
        if (static_cast<int>(i) != video) ctx->streams[i]->discard = AVDISCARD_ALL;
    }

    AVStream* stream = ctx->streams[video];
    const AVRational rate = av_guess_frame_rate(ctx.get(), stream, nullptr);
    if (rate.num > 0 && rate.den > 0) index.fps = av_q2d(rate);

    // mpv rebases every time on the container's start, as libavformat reports it.
    const double start =
        ctx->start_time == AV_NOPTS_VALUE ? 0.0 : double(ctx->start_time) / AV_TIME_BASE;
    const double tb = av_q2d(stream->time_base);

    std::unique_ptr<AVPacket, PacketFree> pkt(av_packet_alloc());
    // An MPEG program stream leaves the presentation time out of most reference pictures; their
    // decoding time is no stand-in (it repeats another picture's presentation time). When any
    // picture has none, the pictures are taken as evenly spaced from the earliest known one.
    bool allTimed = true;
    double firstKnown = HUGE_VAL, firstDecoded = HUGE_VAL;
    int64_t sinceKey = 0;
    int rc = 0;
    while ((rc = av_read_frame(ctx.get(), pkt.get())) >= 0) {
        // A picture whose data the file lost is not in the file.
        if (pkt->stream_index == video && (pkt->flags & AV_PKT_FLAG_CORRUPT)) index.cutShort = true;
        // Pictures an edit list cuts off are decoded but never shown.
        if (pkt->stream_index == video &&
            !(pkt->flags & (AV_PKT_FLAG_DISCARD | AV_PKT_FLAG_CORRUPT))) {
            double t = 0.0;
            if (pkt->pts != AV_NOPTS_VALUE) {
                t = pkt->pts * tb - start;
                firstKnown = std::min(firstKnown, t);
            } else {
                allTimed = false;
                if (pkt->dts != AV_NOPTS_VALUE)
                    firstDecoded = std::min(firstDecoded, pkt->dts * tb - start);
            }
            index.times.push_back(t);
            sinceKey = (pkt->flags & AV_PKT_FLAG_KEY) ? 1 : sinceKey + 1;
            index.longestGop = std::max(index.longestGop, sinceKey);
        }
        av_packet_unref(pkt.get());
    }
    if (rc != AVERROR_EOF && index.times.empty()) throw FileError::cannotOpen(path, avError(rc));
    if (index.times.empty())
        throw FileError(QStringLiteral("'%1' holds no video pictures.").arg(path));
    // An index at the front of an MP4 lists pictures past the end of a cut file: reading one
    // fails where the end of the file should have come.
    if (rc != AVERROR_EOF) index.cutShort = true;
    index.listed = stream->nb_frames;

    std::sort(index.times.begin(), index.times.end());
    if (!allTimed) {
        // Some packets carry no time at all: fall back to an even spacing from the first known.
        const double first = std::isfinite(firstKnown)     ? firstKnown
                             : std::isfinite(firstDecoded) ? firstDecoded
                                                           : 0.0;
        for (size_t i = 0; i < index.times.size(); ++i)
            index.times[i] = first + i / index.fps;
    }
    return index;
}

} // namespace zuka
