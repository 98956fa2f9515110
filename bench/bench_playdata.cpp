// A 30-picture-per-second video (720p, and 1080p with grain) playing through the real windows and
// player, alone and with the data window open beside it following the video with its cursor: the
// pictures the player reported per second, the pictures it passed over and those it dropped as
// too late (reported all the same, never shown). The data window must not cost the video
// pictures.
//
// The videos are H.264 with 250-picture GOPs and B-frames; the 1080p one has grain on every
// picture at 16 Mbit/s, so that decoding costs what a camera's file does.

#include "app/settings.h"
#include "benchdata.h"
#include "data/biomechform.h"
#include "frame/frameform.h"
#include "frame/windows.h"
#include "video/dvform.h"
#include "videograbber.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

#include <set>
#include <sys/resource.h>

using namespace zuka;

namespace {

// 30 s at 30 pictures per second, made once with ffmpeg into the temporary folder.
QString makeVideo(const char* name, const char* source, const char* bitrate) {
    const QString path = QDir::temp().filePath(QString::fromLatin1(name));
    if (QFile::exists(path)) return path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error",   "-y",      "-f",       "lavfi",   "-i",
                  source,         "-c:v",      "libx264", "-preset", "veryfast", "-g",      "250",
                  "-bf",          "3",         "-b:v",    bitrate,   "-pix_fmt", "yuv420p", path});
    ffmpeg.waitForFinished(600000);
    return path;
}

QString video1080p() {
    return makeVideo("zukascope-bench-play-1080p.mp4",
                     "testsrc2=s=1920x1080:r=30:d=30,noise=alls=20:allf=t", "16M");
}

QString video720p() {
    return makeVideo("zukascope-bench-play-720p.mp4", "testsrc2=s=1280x720:r=30:d=30", "4M");
}

constexpr int kPlaySeconds = 10;

// CPU seconds of the whole process so far (all threads: the GUI's and mpv's).
double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void Play(benchmark::State& state, const QString& videoFile, bool withData) {
    QTemporaryDir dir;
    UseSettingsFile(dir.filePath("settings.ini"));
    if (qEnvironmentVariableIsSet("ZUKA_BENCH_PICTURE_MB")) {
        QFile ini(dir.filePath("settings.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write("[VideoPlayer]\nPictureMemoryMB=" + qgetenv("ZUKA_BENCH_PICTURE_MB") + "\n");
    }
    const QString data = dir.filePath("recorded.bdf");
    if (!zukabench::WriteSineDataFile(data, 10)) {
        state.SkipWithError("cannot write the data file");
        return;
    }
    auto frame = std::make_unique<TFrameForm>([] { return new TDVForm; });
    frame->resize(1600, 900);
    frame->show();
    auto* video = static_cast<TDVForm*>(DVForm);
    video->resize(960, 640);
    video->OpenVideoFile(videoFile);
    if (withData) {
        frame->OpenFile(data);
        if (!BioMechForm) {
            state.SkipWithError("the data window did not open");
            return;
        }
    }
    QTest::qWait(300);
    IVideoPlayer* player = video->findChild<IVideoPlayer*>();
    auto* real = qobject_cast<TVideoGrabber*>(player); // null for a fake player
    // The data window's read-out of its cursor's frame.
    const QLabel* frameNum =
        withData ? BioMechForm->findChild<QLabel*>(QStringLiteral("FrameNum")) : nullptr;

    double perSecond = 0, passedOver = 0, dropped = 0, cursorBehind = 0, cpuPercent = 0;
    for (auto _ : state) {
        std::set<int64_t> shown;
        int64_t last = -1, gaps = 0;
        auto conn =
            QObject::connect(player, &IVideoPlayer::OnFrameProgress2, [&](const TFrameInfo& info) {
                if (last >= 0 && info.FrameNumber > last + 1) gaps += info.FrameNumber - last - 1;
                last = info.FrameNumber;
                shown.insert(info.FrameNumber);
            });
        player->setPlayerFramePosition(1);
        // Playing starts from the first picture on screen: a heavy 1080p file on a busy machine
        // takes longer than a fixed wait to open and seek, and the time lost before the first
        // picture counted against the pictures per second.
        if (real) real->engine().waitUntilShown();
        QTest::qWait(300);
        QElapsedTimer t;
        t.start();
        const double cpuBefore = processCpuSeconds();
        const int64_t droppedBefore = real ? real->engine().picturesDropped() : 0;
        video->VideoPlayCmd();
        int64_t behind = 0, samples = 0;
        while (t.elapsed() < kPlaySeconds * 1000) {
            QTest::qWait(100);
            if (withData) {
                // How far the data window's cursor trails the picture reported.
                behind +=
                    std::max<int64_t>(0, video->CurrentVideoFrameInt() - frameNum->text().toInt());
                ++samples;
            }
        }
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        cpuPercent = 100 * (processCpuSeconds() - cpuBefore) / seconds;
        video->VideoPauseCmd();
        QObject::disconnect(conn);
        if (real) dropped = double(real->engine().picturesDropped() - droppedBefore);
        perSecond = double(shown.size()) / seconds;
        passedOver = double(gaps);
        cursorBehind = samples ? double(behind) / double(samples) : 0;
        state.SetIterationTime(seconds);
    }
    state.counters["pictures_per_second"] = perSecond;
    state.counters["pictures_passed_over"] = passedOver;
    state.counters["pictures_dropped"] = dropped;
    state.counters["cpu_percent_of_a_core"] = cpuPercent;
    if (withData) state.counters["cursor_behind_frames_mean"] = cursorBehind;
    frame.reset();
    UseSettingsFile({});
}

void BM_Play720pAlone(benchmark::State& state) {
    Play(state, video720p(), false);
}
BENCHMARK(BM_Play720pAlone)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_Play720pWithDataWindow(benchmark::State& state) {
    Play(state, video720p(), true);
}
BENCHMARK(BM_Play720pWithDataWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_Play1080pAlone(benchmark::State& state) {
    Play(state, video1080p(), false);
}
BENCHMARK(BM_Play1080pAlone)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_Play1080pWithDataWindow(benchmark::State& state) {
    Play(state, video1080p(), true);
}
BENCHMARK(BM_Play1080pWithDataWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
