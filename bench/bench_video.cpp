// Player latencies on generated videos: an exact seek, a step forward, a step back, per format,
// and the delay from a seek asked for while a 1080p video plays to its picture being reported.
// The videos are made with ffmpeg into ./bench-videos on first use and reused.

#include "video/mpvplayer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace zuka;

namespace {

struct BenchVideo {
    const char* name;
    const char* size;
    const char* rate;
    const char* encode;
    const char* noise; // extra filter for decoding load, or ""
};

// 300 pictures each (10 s at 30 per second).
const BenchVideo kVideos[] = {
    {"dv.avi", "720x480", "30000/1001", "-c:v dvvideo -pix_fmt yuv411p", ""},
    {"mjpeg.avi", "720x480", "30", "-c:v mjpeg -q:v 3 -pix_fmt yuvj420p", ""},
    {"mpeg2.mpg", "720x480", "30", "-c:v mpeg2video -b:v 6M -g 15 -bf 2 -f vob", ""},
    {"wmv.wmv", "720x480", "30", "-c:v wmv2 -b:v 4M -g 60", ""},
    {"h264-720p-gop250.mp4", "1280x720", "30",
     "-c:v libx264 -preset veryfast -g 250 -sc_threshold 0 -bf 3 -pix_fmt yuv420p", ""},
    {"h264-1080p-heavy.mp4", "1920x1080", "30",
     "-c:v libx264 -preset ultrafast -b:v 16M -g 250 -sc_threshold 0 -bf 3 -pix_fmt yuv420p",
     ",noise=alls=20:allf=t"},
};
constexpr int kPictures = 300;

QString videoPath(const BenchVideo& v) {
    const QString path = QDir::current().filePath(QStringLiteral("bench-videos/") + v.name);
    if (QFile::exists(path)) return path;
    QDir().mkpath(QFileInfo(path).path());
    const QString filter =
        QStringLiteral("testsrc2=s=%1:r=%2,format=yuv420p%3")
            .arg(QLatin1StringView(v.size), QLatin1StringView(v.rate), QLatin1StringView(v.noise));
    QStringList args{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", filter};
    args << QString::fromLatin1(v.encode).split(u' ') << "-frames:v" << QString::number(kPictures)
         << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    ffmpeg.waitForFinished(600000);
    return path;
}

void openOrSkip(benchmark::State& state, MpvPlayer& player, const BenchVideo& v) {
    if (!player.open(videoPath(v)) || !player.waitUntilShown(30000))
        state.SkipWithError("cannot open the video");
}

void BM_ExactSeek(benchmark::State& state) {
    const BenchVideo& v = kVideos[state.range(0)];
    state.SetLabel(v.name);
    MpvPlayer player({QStringLiteral("null"), false});
    openOrSkip(state, player, v);
    QRandomGenerator rng(7);
    for (auto _ : state) {
        player.seekFrame(1 + rng.bounded(kPictures));
        player.waitUntilShown();
    }
}

void BM_Step(benchmark::State& state) {
    const BenchVideo& v = kVideos[state.range(0)];
    const int step = state.range(1) ? 1 : -1;
    state.SetLabel(std::string(v.name) + (step > 0 ? " forward" : " back"));
    MpvPlayer player({QStringLiteral("null"), false});
    openOrSkip(state, player, v);
    player.seekFrame(kPictures / 2);
    player.waitUntilShown();
    for (auto _ : state) {
        int64_t next = player.position() + step;
        if (next < 2 || next > kPictures - 1) {
            state.PauseTiming();
            player.seekFrame(kPictures / 2);
            player.waitUntilShown();
            state.ResumeTiming();
            next = player.position() + step;
        }
        player.seekFrame(next);
        player.waitUntilShown();
    }
}

// A seek asked for while the heavy 1080p video plays, until its picture (or, when mpv drops
// pictures to keep time, one of the next five) is reported.
void BM_SeekWhilePlaying1080p(benchmark::State& state) {
    const BenchVideo& v = kVideos[5];
    state.SetLabel(v.name);
    MpvPlayer player({QStringLiteral("null"), false});
    openOrSkip(state, player, v);
    int64_t target = 0;
    bool reported = false;
    QObject::connect(&player, &MpvPlayer::frameShown, [&](const TFrameInfo& f) {
        if (f.FrameNumber >= target && f.FrameNumber <= target + 5) reported = true;
    });
    QRandomGenerator rng(11);
    player.play();
    for (auto _ : state) {
        target = 1 + rng.bounded(kPictures - 60);
        reported = false;
        player.seekFrame(target);
        QDeadlineTimer deadline(10000);
        QTimer wake;
        wake.start(10);
        while (!reported && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!reported) state.SkipWithError("the frame was never reported");
        state.PauseTiming();
        if (player.state() != ps_Playing) player.play();
        state.ResumeTiming();
    }
    player.pause();
}

} // namespace

BENCHMARK(BM_ExactSeek)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Step)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_SeekWhilePlaying1080p)->Unit(benchmark::kMillisecond)->Iterations(15);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
