#include "videoindex.h"

#include "averror.h"
#include "common/errors.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

namespace zuka {

namespace {

// How far before its target a seek must start demuxing, in seconds, by container. Without it a
// seek lands on the next keyframe when the demuxer's seek index points past the target (measured
// with mpv, and so for our decoder's seeks, which ask libavformat the same way):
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

namespace {

// An opened file with the facts every index shares filled in.
struct Input {
    std::unique_ptr<AVFormatContext, InputCloser> ctx;
    int video = -1;
    AVStream* stream = nullptr;
    VideoIndex base;  // everything but the times
    double start = 0; // the container's start, seconds: mpv's time 0
    double tb = 0;    // seconds per tick of the video stream
};

Input openInput(const QString& path) {
    AVFormatContext* raw = nullptr;
    // Always a local file: libavformat reads "take1:2.avi" as protocol "take1" otherwise.
    const QByteArray file = "file:" + QFileInfo(path).absoluteFilePath().toUtf8();
    if (int rc = avformat_open_input(&raw, file.constData(), nullptr, nullptr); rc < 0)
        throw FileError::cannotOpen(path, avError(rc));
    Input in;
    in.ctx.reset(raw);
    if (int rc = avformat_find_stream_info(in.ctx.get(), nullptr); rc < 0)
        throw FileError::cannotOpen(path, avError(rc));

    in.video = av_find_best_stream(in.ctx.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (in.video < 0) throw FileError(QStringLiteral("'%1' holds no video.").arg(path));

    VideoIndex& index = in.base;
    index.container = QString::fromLatin1(in.ctx->iformat->name);
    index.demuxerOffset = demuxerOffsetFor(index.container);
    for (unsigned i = 0; i < in.ctx->nb_streams; ++i) {
        if (in.ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) index.hasAudio = true;
        if (static_cast<int>(i) != in.video) in.ctx->streams[i]->discard = AVDISCARD_ALL;
    }
    in.stream = in.ctx->streams[in.video];
    const AVRational rate = av_guess_frame_rate(in.ctx.get(), in.stream, nullptr);
    if (rate.num > 0 && rate.den > 0) index.fps = av_q2d(rate);
    index.listed = in.stream->nb_frames;
    // mpv rebases every time on the container's start, as libavformat reports it.
    in.start =
        in.ctx->start_time == AV_NOPTS_VALUE ? 0.0 : double(in.ctx->start_time) / AV_TIME_BASE;
    in.tb = av_q2d(in.stream->time_base);
    return in;
}

} // namespace

VideoIndex ScanVideo(const QString& path, const ScanProgress& progress) {
    Input in = openInput(path);
    AVFormatContext* ctx = in.ctx.get();
    const int video = in.video;
    VideoIndex index = std::move(in.base);
    const double start = in.start, tb = in.tb;
    const int64_t fileSize = ctx->pb ? avio_size(ctx->pb) : -1;

    std::unique_ptr<AVPacket, PacketFree> pkt(av_packet_alloc());
    // An MPEG program stream leaves the presentation time out of most reference pictures; their
    // decoding time is no stand-in (it repeats another picture's presentation time). When any
    // picture has none, the pictures are taken as evenly spaced from the earliest known one.
    bool allTimed = true;
    double firstKnown = HUGE_VAL, firstDecoded = HUGE_VAL;
    int64_t sinceKey = 0;
    int64_t packets = 0;
    int rc = 0;
    while ((rc = av_read_frame(ctx, pkt.get())) >= 0) {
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
        const int64_t at = pkt->pos;
        av_packet_unref(pkt.get());
        // Every 256 packets: a few hundred reports for an hour of video.
        if (progress && (++packets & 255) == 0 && fileSize > 0 && at >= 0 &&
            !progress(std::clamp(double(at) / double(fileSize), 0.0, 1.0)))
            throw ScanCancelled{};
    }
    if (rc != AVERROR_EOF && index.times.empty()) throw FileError::cannotOpen(path, avError(rc));
    if (index.times.empty())
        throw FileError(QStringLiteral("'%1' holds no video pictures.").arg(path));
    // An index at the front of an MP4 lists pictures past the end of a cut file: reading one
    // fails where the end of the file should have come.
    if (rc != AVERROR_EOF) index.cutShort = true;

    std::sort(index.times.begin(), index.times.end());
    if (!allTimed) {
        // Some packets carry no time at all: fall back to an even spacing from the first known.
        const double first = std::isfinite(firstKnown)     ? firstKnown
                             : std::isfinite(firstDecoded) ? firstDecoded
                                                           : 0.0;
        for (size_t i = 0; i < index.times.size(); ++i)
            index.times[i] = first + i / index.fps;
    }
    if (progress) (void)progress(1.0);
    return index;
}

namespace {

std::optional<VideoIndex> tableOf(Input& in, const QString& path) {
    // MP4/MOV list every sample in their `moov` tables, AVI every chunk in `idx1`; other
    // demuxers index only keyframes, or what they have read so far.
    const QString& container = in.base.container;
    if (!container.startsWith(u"mov,") && container != u"avi") return std::nullopt;
    const int entries = avformat_index_get_entries_count(in.stream);
    if (entries <= 0) return std::nullopt;
    const int64_t fileSize = QFileInfo(path).size();

    // The table's times are decoding times, in decoding order.
    std::vector<int64_t> dts;
    dts.reserve(size_t(entries));
    VideoIndex index = in.base;
    int64_t sinceKey = 0;
    for (int i = 0; i < entries; ++i) {
        const AVIndexEntry* e = avformat_index_get_entry(in.stream, i);
        if (!e) return std::nullopt;
        // A table promising data past the end of the file belongs to a cut file: the scan finds
        // where its pictures end.
        if (e->pos < 0 || e->pos + e->size > fileSize) return std::nullopt;
        // Pictures an edit list cuts off are decoded but never shown.
        if (e->flags & AVINDEX_DISCARD_FRAME) continue;
        dts.push_back(e->timestamp);
        sinceKey = (e->flags & AVINDEX_KEYFRAME) ? 1 : sinceKey + 1;
        index.longestGop = std::max(index.longestGop, sinceKey);
    }
    if (dts.empty()) return std::nullopt;

    // Presentation time = decoding time + an offset per picture the table does not show. The
    // first packets tell whether it is one offset for all (no reordering), and where the
    // presentation times start.
    std::unique_ptr<AVPacket, PacketFree> pkt(av_packet_alloc());
    std::set<int64_t> offsets;
    int64_t firstPts = INT64_MAX;
    for (int read = 0; read < 48;) {
        const int rc = av_read_frame(in.ctx.get(), pkt.get());
        if (rc < 0) break;
        if (pkt->stream_index == in.video && !(pkt->flags & AV_PKT_FLAG_DISCARD)) {
            ++read;
            if (pkt->pts == AV_NOPTS_VALUE || pkt->dts == AV_NOPTS_VALUE) return std::nullopt;
            offsets.insert(pkt->pts - pkt->dts);
            firstPts = std::min(firstPts, pkt->pts);
        }
        av_packet_unref(pkt.get());
    }
    if (offsets.empty()) return std::nullopt;
    std::sort(dts.begin(), dts.end());
    if (offsets.size() > 1) {
        // Reordered pictures (B-frames): the sorted decoding times are the presentation times
        // moved by a constant only when the pictures are evenly spaced.
        for (size_t i = 2; i < dts.size(); ++i)
            if (dts[i] - dts[i - 1] != dts[1] - dts[0]) return std::nullopt;
    }
    const int64_t shift = firstPts - dts.front();
    index.times.reserve(dts.size());
    for (int64_t t : dts)
        index.times.push_back(double(t + shift) * in.tb - in.start);
    return index;
}

} // namespace

std::optional<VideoIndex> ReadIndexTable(const QString& path) {
    Input in = openInput(path);
    return tableOf(in, path);
}

VideoIndex QuickIndex(const QString& path, const QString& cacheDir) {
    const VideoIndexCache store(cacheDir);
    if (!cacheDir.isEmpty())
        if (auto kept = store.load(path)) return *kept;
    Input in = openInput(path);
    if (auto table = tableOf(in, path)) {
        if (!cacheDir.isEmpty()) store.store(path, *table); // a lost entry only costs a re-read
        return *table;
    }
    // An estimate from the duration, evenly spaced from the stream's start.
    VideoIndex index = in.base;
    index.exact = false;
    double seconds = 0;
    if (in.stream->duration != AV_NOPTS_VALUE && in.stream->duration > 0)
        seconds = in.stream->duration * in.tb;
    else if (in.ctx->duration != AV_NOPTS_VALUE && in.ctx->duration > 0)
        seconds = double(in.ctx->duration) / AV_TIME_BASE;
    const double first = in.stream->start_time == AV_NOPTS_VALUE
                             ? 0.0
                             : std::max(0.0, in.stream->start_time * in.tb - in.start);
    const int64_t count = std::max<int64_t>(1, std::llround(seconds * index.fps));
    index.times.resize(size_t(count));
    for (int64_t i = 0; i < count; ++i)
        index.times[size_t(i)] = first + double(i) / index.fps;
    return index;
}

// ---- the cache ----

namespace {

constexpr quint32 kCacheMagic = 0x5a4b5649; // "ZKVI"
constexpr quint32 kCacheVersion = 1;

struct CacheKey {
    QString path;
    qint64 size = -1;
    qint64 mtimeMs = 0;
};

CacheKey keyOf(const QString& videoPath) {
    const QFileInfo info(videoPath);
    return {info.absoluteFilePath(), info.size(), info.lastModified().toMSecsSinceEpoch()};
}

} // namespace

QString VideoIndexCache::defaultDir() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty()) return {};
    return base + QStringLiteral("/zukascope/video-index");
}

QString VideoIndexCache::entryPath(const QString& videoPath) const {
    const QByteArray name =
        QCryptographicHash::hash(keyOf(videoPath).path.toUtf8(), QCryptographicHash::Sha1).toHex();
    return m_dir + u'/' + QString::fromLatin1(name) + QStringLiteral(".idx");
}

bool VideoIndexCache::store(const QString& videoPath, const VideoIndex& index) const {
    if (m_dir.isEmpty() || !index.exact) return false;
    if (!QDir().mkpath(m_dir)) return false;
    const CacheKey key = keyOf(videoPath);
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << key.path << key.size << key.mtimeMs << index.fps << index.hasAudio << index.container
            << index.demuxerOffset << qint64(index.longestGop) << index.cutShort
            << qint64(index.listed) << quint64(index.times.size());
        for (double t : index.times)
            out << t;
        if (out.status() != QDataStream::Ok) return false;
    }
    QByteArray head;
    {
        QDataStream out(&head, QIODevice::WriteOnly);
        out << kCacheMagic << kCacheVersion << quint64(payload.size());
    }
    QSaveFile file(entryPath(videoPath));
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray sum = QCryptographicHash::hash(payload, QCryptographicHash::Sha1);
    if (file.write(head) != head.size() || file.write(payload) != payload.size() ||
        file.write(sum) != sum.size())
        return false; // QSaveFile drops the temporary file
    return file.commit();
}

std::optional<VideoIndex> VideoIndexCache::load(const QString& videoPath) const {
    if (m_dir.isEmpty()) return std::nullopt;
    QFile file(entryPath(videoPath));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // 100 MB is several days of video: anything larger is not ours.
    if (file.size() > 100'000'000) return std::nullopt;
    const QByteArray all = file.readAll();
    QDataStream headIn(all);
    quint32 magic = 0, version = 0;
    quint64 size = 0;
    headIn >> magic >> version >> size;
    constexpr qsizetype kHead = 16, kSum = 20;
    if (headIn.status() != QDataStream::Ok || magic != kCacheMagic || version != kCacheVersion ||
        qsizetype(size) != all.size() - kHead - kSum)
        return std::nullopt;
    const QByteArray payload = all.mid(kHead, qsizetype(size));
    if (QCryptographicHash::hash(payload, QCryptographicHash::Sha1) != all.right(kSum))
        return std::nullopt;

    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_4);
    CacheKey stored;
    VideoIndex index;
    qint64 gop = 0, listed = 0;
    quint64 count = 0;
    in >> stored.path >> stored.size >> stored.mtimeMs >> index.fps >> index.hasAudio >>
        index.container >> index.demuxerOffset >> gop >> index.cutShort >> listed >> count;
    const CacheKey key = keyOf(videoPath);
    if (in.status() != QDataStream::Ok || stored.path != key.path || stored.size != key.size ||
        stored.mtimeMs != key.mtimeMs || count == 0 || count > quint64(payload.size() / 8))
        return std::nullopt;
    index.longestGop = gop;
    index.listed = listed;
    index.times.resize(size_t(count));
    for (double& t : index.times)
        in >> t;
    if (in.status() != QDataStream::Ok || !in.atEnd() ||
        !std::is_sorted(index.times.begin(), index.times.end()))
        return std::nullopt;
    return index;
}

} // namespace zuka
