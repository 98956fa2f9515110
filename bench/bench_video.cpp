// Player latencies on generated videos: an exact seek, a step forward, a step back, per format,
// and the delay from a seek asked for while a 1080p video plays to its picture being reported;
// opening a long 1080p video to its first picture, and its picture index; our picture decoder
// alone: the next picture and the one before. Each player row also runs the same operations on
// plain libmpv (the same options, no layer of ours) and prints the ratio ours / mpv (`ratio`,
// medians). The videos are made with ffmpeg into ./bench-videos on first use and reused.

#include "longvideo.h"
#include "videoengine.h"

#include "picturedecoder.h"
#include "videoindex.h"

#include <mpv/client.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <thread>
#include <vector>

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

void openOrSkip(benchmark::State& state, VideoEngine& player, const BenchVideo& v) {
    if (!player.open(videoPath(v)) || !player.waitUntilShown(30000))
        state.SkipWithError(("cannot open the video: " + player.lastError().toStdString()).c_str());
}

// mpv on its own: the same options as our player, no video output, waited on synchronously.
// `timed`: mpv's own default, where a frame step waits out a picture time; our player runs
// untimed while held.
class PlainMpv {
public:
    explicit PlainMpv(bool timed = false) {
        m_mpv = mpv_create();
        for (const auto& [name, value] : {std::pair{"config", "no"},
                                          {"vo", "null"},
                                          {"ao", "null"},
                                          {"aid", "no"},
                                          {"hwdec", "no"},
                                          {"hr-seek", "yes"},
                                          {"keep-open", "always"},
                                          {"pause", "yes"},
                                          {"untimed", timed ? "no" : "yes"},
                                          {"idle", "yes"}})
            mpv_set_option_string(m_mpv, name, value);
        mpv_initialize(m_mpv);
        mpv_observe_property(m_mpv, 1, "time-pos", MPV_FORMAT_DOUBLE);
    }
    ~PlainMpv() { mpv_terminate_destroy(m_mpv); }
    // Loads `path` and waits for its first picture: seconds taken.
    double open(const QString& path, double demuxerOffset) {
        mpv_set_property_string(m_mpv, "hr-seek-demuxer-offset",
                                QByteArray::number(demuxerOffset).constData());
        const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
        QElapsedTimer t;
        t.start();
        command({"loadfile", file.constData(), "replace"});
        waitFor(MPV_EVENT_PLAYBACK_RESTART);
        return t.nsecsElapsed() / 1e9;
    }
    double seek(double time) {
        const QByteArray at = QByteArray::number(time, 'f', 6);
        QElapsedTimer t;
        t.start();
        command({"seek", at.constData(), "absolute+exact"});
        waitFor(MPV_EVENT_PLAYBACK_RESTART);
        return t.nsecsElapsed() / 1e9;
    }
    // mpv's own step: forward until the clock moves, back until its seek ends.
    double step(bool forward) {
        QElapsedTimer t;
        t.start();
        if (forward) {
            m_timeChanged = false;
            command({"frame-step"});
            while (!m_timeChanged)
                handle(mpv_wait_event(m_mpv, 10));
        } else {
            command({"frame-back-step"});
            waitFor(MPV_EVENT_PLAYBACK_RESTART);
        }
        return t.nsecsElapsed() / 1e9;
    }

private:
    void command(std::initializer_list<const char*> args) {
        std::vector<const char*> argv(args);
        argv.push_back(nullptr);
        mpv_command(m_mpv, argv.data());
    }
    void handle(const mpv_event* e) {
        if (e->event_id == MPV_EVENT_PROPERTY_CHANGE) m_timeChanged = true;
    }
    void waitFor(mpv_event_id id) {
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            const mpv_event* e = mpv_wait_event(m_mpv, 1);
            handle(e);
            if (e->event_id == id) return;
        }
    }
    mpv_handle* m_mpv = nullptr;
    bool m_timeChanged = false;
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Puts our median, mpv's median and their ratio on the row; with `timed`, also mpv's median
// with its default timing (mpv_timed_ms) and the ratio to that (ratio_timed).
void compare(benchmark::State& state, const std::vector<double>& ours,
             const std::vector<double>& theirs, const std::vector<double>& timed = {}) {
    const double a = median(ours) * 1e3, b = median(theirs) * 1e3;
    state.counters["ours_ms"] = a;
    state.counters["mpv_ms"] = b;
    state.counters["ratio"] = b > 0 ? a / b : 0;
    if (timed.empty()) return;
    const double c = median(timed) * 1e3;
    state.counters["mpv_timed_ms"] = c;
    state.counters["ratio_timed"] = c > 0 ? a / c : 0;
}

void BM_ExactSeek(benchmark::State& state) {
    const BenchVideo& v = kVideos[state.range(0)];
    state.SetLabel(v.name);
    VideoEngine player({QStringLiteral("null"), false});
    openOrSkip(state, player, v);
    QRandomGenerator rng(7);
    std::vector<int64_t> targets;
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        targets.push_back(1 + rng.bounded(kPictures));
        QElapsedTimer t;
        t.start();
        player.seekFrame(targets.back());
        player.waitUntilShown();
        ours.push_back(t.nsecsElapsed() / 1e9);
    }
    const VideoIndex index = player.index();
    player.close();
    std::vector<double> timed;
    for (bool t : {false, true}) {
        PlainMpv mpv(t);
        mpv.open(videoPath(v), index.demuxerOffset);
        for (int64_t frame : targets)
            (t ? timed : theirs).push_back(mpv.seek(index.times[size_t(frame - 1)]));
    }
    compare(state, ours, theirs, timed);
}

// Steps one picture either way, 33 ms apart (a held arrow key repeats about 30 times a second).
constexpr int kKeyRepeatMs = 33;

void BM_Step(benchmark::State& state) {
    const BenchVideo& v = kVideos[state.range(0)];
    const int step = state.range(1) ? 1 : -1;
    state.SetLabel(std::string(v.name) + (step > 0 ? " forward" : " back"));
    VideoEngine player({QStringLiteral("null"), false});
    openOrSkip(state, player, v);
    player.seekFrame(kPictures / 2);
    player.waitUntilShown();
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        // A held arrow key: the program's event loop runs between two steps for the key's repeat
        // time (mpv's steps below get the same pause).
        state.PauseTiming();
        QDeadlineTimer repeat(kKeyRepeatMs);
        while (!repeat.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, int(repeat.remainingTime()));
        state.ResumeTiming();
        int64_t next = player.position() + step;
        if (next < 2 || next > kPictures - 1) {
            state.PauseTiming();
            player.seekFrame(kPictures / 2);
            player.waitUntilShown();
            state.ResumeTiming();
            next = player.position() + step;
        }
        QElapsedTimer t;
        t.start();
        player.seekFrame(next);
        player.waitUntilShown();
        ours.push_back(t.nsecsElapsed() / 1e9);
    }
    const VideoIndex index = player.index();
    const auto runs = ours.size();
    player.close();
    std::vector<double> timed;
    for (bool t : {false, true}) {
        PlainMpv mpv(t);
        mpv.open(videoPath(v), index.demuxerOffset);
        mpv.seek(index.times[kPictures / 2 - 1]);
        for (size_t i = 0; i < runs; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kKeyRepeatMs));
            (t ? timed : theirs).push_back(mpv.step(step > 0));
        }
    }
    compare(state, ours, theirs, timed);
}

// Steps back inside the span of pictures kept in memory, as a user makes them: the video plays
// up to a picture and is paused there (second argument 0), or is sought there while held (1); the
// user waits until the player says the pictures before it are decoded ahead (or at most
// kFillWaitMs), then steps back kBack times. `fill_ms`: pause to the span being kept (median);
// `first_back_ms`: from the picture being on screen to the picture before it being in memory
// (median);
// `from_memory`: steps that took no decoder time, of `steps`. mpv: frame-back-step from the same
// picture.
void BM_StepBackKept(benchmark::State& state) {
    const BenchVideo& v = kVideos[state.range(0)];
    const bool sought = state.range(1) != 0;
    state.SetLabel(std::string(v.name) + (sought ? " back after a seek" : " back after playing"));
    VideoEngine player({QStringLiteral("null"), false});
    openOrSkip(state, player, v);
    constexpr int kBack = 30;
    constexpr int kFillWaitMs = 20000;
    bool kept = false;
    QObject::connect(&player, &VideoEngine::picturesAheadKept, [&] { kept = true; });
    std::vector<double> ours, theirs, fill, first;
    int fromMemory = 0, steps = 0;
    QTimer wake;
    wake.start(5);
    for (auto _ : state) {
        state.PauseTiming();
        const int64_t from = kPictures / 2 + (fill.size() % 2) * 60;
        kept = false;
        if (sought) {
            player.seekFrame(from);
        } else {
            player.seekFrame(from - 40);
            player.waitUntilShown();
            player.play();
            while (player.position() < from && player.state() == ps_Playing)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            player.pause();
        }
        QElapsedTimer filled;
        filled.start();
        player.waitUntilShown();
        QElapsedTimer shown;
        shown.start();
        const int64_t at = player.position();
        QDeadlineTimer deadline(kFillWaitMs);
        double firstBack = -1;
        for (;;) {
            if (firstBack < 0 && player.keptBefore() > 0) firstBack = shown.nsecsElapsed() / 1e9;
            if (kept || player.keptBefore() >= kBack || deadline.hasExpired()) break;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        fill.push_back(filled.nsecsElapsed() / 1e9);
        first.push_back(firstBack >= 0 ? firstBack : shown.nsecsElapsed() / 1e9);
        state.ResumeTiming();
        for (int i = 1; i <= kBack; ++i) {
            QElapsedTimer t;
            t.start();
            player.seekFrame(at - i);
            // A kept picture is on screen before seekFrame returns.
            if (!player.isSeeking() && player.shownFrame() == at - i) ++fromMemory;
            player.waitUntilShown();
            ours.push_back(t.nsecsElapsed() / 1e9);
            ++steps;
        }
    }
    const VideoIndex index = player.index();
    player.close();
    PlainMpv mpv;
    mpv.open(videoPath(v), index.demuxerOffset);
    mpv.seek(index.times[kPictures / 2 - 1]);
    for (int i = 0; i < kBack; ++i)
        theirs.push_back(mpv.step(false));
    compare(state, ours, theirs);
    state.counters["fill_ms"] = median(fill) * 1e3;
    state.counters["first_back_ms"] = median(first) * 1e3;
    state.counters["from_memory"] = fromMemory;
    state.counters["steps"] = steps;
}

// ---- a long 1080p H.264 video: one minute encoded, repeated without re-encoding ----

// Choosing the file to its first picture on screen: our player with an empty index cache (the
// container's table is read) against mpv's own load.
void BM_OpenLong1080p(benchmark::State& state) {
    const int minutes = int(state.range(0));
    const QString path = zukabench::LongVideo1080p(minutes);
    state.SetLabel(QStringLiteral("%1 min 1080p H.264").arg(minutes).toStdString());
    std::vector<double> ours, theirs;
    QTemporaryDir cache;
    double offset = 0.2;
    for (auto _ : state) {
        VideoEngine player({QStringLiteral("null"), false});
        player.setIndexCacheDir({});
        QElapsedTimer t;
        t.start();
        if (!player.open(path) || !player.waitUntilShown(60000)) state.SkipWithError("cannot open");
        ours.push_back(t.nsecsElapsed() / 1e9);
        offset = player.index().demuxerOffset;
        state.counters["pictures"] = double(player.frameCount());
        state.counters["index_exact"] = player.indexExact();
    }
    for (size_t i = 0; i < ours.size(); ++i) {
        PlainMpv mpv;
        theirs.push_back(mpv.open(path, offset));
    }
    compare(state, ours, theirs);
}

// The picture index of the long file: the container's table against a scan of every packet
// (`ratio` here is table / scan).
void BM_IndexLong1080p(benchmark::State& state) {
    const int minutes = int(state.range(0));
    const QString path = zukabench::LongVideo1080p(minutes);
    state.SetLabel(QStringLiteral("%1 min 1080p H.264").arg(minutes).toStdString());
    std::vector<double> table, scan;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const auto index = ReadIndexTable(path);
        table.push_back(t.nsecsElapsed() / 1e9);
        if (!index) state.SkipWithError("no table");
    }
    QElapsedTimer t;
    t.start();
    (void)ScanVideo(path);
    scan.push_back(t.nsecsElapsed() / 1e9);
    const double a = median(table) * 1e3, b = median(scan) * 1e3;
    state.counters["table_ms"] = a;
    state.counters["scan_ms"] = b;
    state.counters["ratio"] = a / b;
}

// A seek asked for while the heavy 1080p video plays, until its picture (or, when mpv drops
// pictures to keep time, one of the next five) is reported.
void BM_SeekWhilePlaying1080p(benchmark::State& state) {
    const BenchVideo& v = kVideos[5];
    state.SetLabel(v.name);
    VideoEngine player({QStringLiteral("null"), false});
    openOrSkip(state, player, v);
    int64_t target = 0;
    bool reported = false;
    QObject::connect(&player, &VideoEngine::frameShown, [&](const TFrameInfo& f) {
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

// Our picture decoder alone, as the player's worker thread drives it: the next picture, decoded
// and converted to RGB (playing, a step forward), from the middle of the file on. `convert_ms`:
// the conversion alone of a kept picture (median), as a picture taken from memory costs.
void BM_DecoderNext(benchmark::State& state) {
    const BenchVideo& v = kVideos[state.range(0)];
    state.SetLabel(v.name);
    const QString path = videoPath(v);
    PictureDecoder decoder(path, ScanVideo(path));
    decoder.decode(kPictures / 2);
    Picture last;
    for (auto _ : state) {
        Picture p = decoder.next();
        if (p.index < 0) {
            state.PauseTiming();
            decoder.decode(kPictures / 2);
            state.ResumeTiming();
        } else {
            last = std::move(p);
        }
    }
    std::vector<double> convert;
    for (int i = 0; i < 20 && last.raw; ++i) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(ConvertPicture(*last.raw, decoder.displaySize()));
        convert.push_back(t.nsecsElapsed() / 1e9);
    }
    state.counters["convert_ms"] = median(convert) * 1e3;
}

// The picture before the one the decoder handed out last (a step back without pictures in
// memory): a seek to the keyframe before it and a decode from there, from the middle of the
// file back.
void BM_DecoderPrevious(benchmark::State& state) {
    const BenchVideo& v = kVideos[state.range(0)];
    state.SetLabel(v.name);
    const QString path = videoPath(v);
    PictureDecoder decoder(path, ScanVideo(path));
    decoder.decode(kPictures / 2);
    for (auto _ : state) {
        if (decoder.position() < 1) {
            state.PauseTiming();
            decoder.decode(kPictures / 2);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(decoder.decode(decoder.position() - 1));
    }
}

} // namespace

BENCHMARK(BM_ExactSeek)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Step)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_StepBackKept)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_SeekWhilePlaying1080p)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_OpenLong1080p)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IndexLong1080p)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecoderNext)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_DecoderPrevious)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
