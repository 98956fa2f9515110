#include "framerate.h"

#include <cmath>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

namespace zuka {

namespace {

double rateOf(AVRational r) {
    return r.num > 0 && r.den > 0 ? av_q2d(r) : 0.0;
}

struct InputCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};

} // namespace

double NominalFrameRate(const QString& path) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr) < 0) return 0;
    const std::unique_ptr<AVFormatContext, InputCloser> ctx(raw);
    if (avformat_find_stream_info(ctx.get(), nullptr) < 0) return 0;
    const int v = av_find_best_stream(ctx.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (v < 0) return 0;
    AVStream* stream = ctx->streams[v];
    const double guessed = rateOf(av_guess_frame_rate(ctx.get(), stream, nullptr));
    const double average = rateOf(stream->avg_frame_rate);
    // A constant-rate file has its average within rounding of its nominal rate (29.97 stays
    // 30000/1001). Far from it, the pictures come at varying intervals, and only the average turns
    // a picture count into the time it took.
    if (average > 0 && (guessed <= 0 || std::fabs(average / guessed - 1.0) > 0.01)) return average;
    return guessed > 0 ? guessed : average;
}

} // namespace zuka
