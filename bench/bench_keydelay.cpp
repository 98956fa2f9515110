// A hot key pressed while a 1080p video plays: how long the program takes from the key to the
// breakpoint, and how far the recorded frame lies from the picture on screen when the key went
// down (it should be 0: the analyst codes what they see).
//
// The video is made once with ffmpeg: 1920x1080 H.264 at 30 pictures per second, 250-picture
// GOPs with B-frames, and grain on every picture so that decoding costs what a camera's file does.
// Each picture carries its own index in 16 large cells, read back from the picture on screen.

#include "app/settings.h"
#include "frame/frameform.h"
#include "frame/windows.h"
#include "taskwin/eventform.h"
#include "video/dvform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <clocale>
#include <cstdio>

using namespace zuka;

namespace {

int64_t pictureIndex(const QImage& picture) {
    if (picture.isNull()) return -1;
    int64_t index = 0;
    for (int k = 0; k < 16; ++k) {
        const int grey = qGray(picture.pixel((2 * (k % 4) + 1) * picture.width() / 8,
                                             (2 * (k / 4) + 1) * picture.height() / 8));
        if (grey > 70 && grey < 185) return -1;
        if (grey >= 185) index |= int64_t(1) << k;
    }
    return index;
}

QString makeVideo() {
    const QString path = QDir::temp().filePath(QStringLiteral("zukascope-bench-1080p.mp4"));
    if (QFile::exists(path)) return path;
    const QString filter = QStringLiteral(
        "color=c=black:s=4x4:r=30:d=21,format=yuv444p,"
        "geq=lum='if(mod(floor(N/pow(2\\,X+4*Y))\\,2)\\,235\\,16)':cb=128:cr=128,"
        "scale=1920:1080:flags=neighbor,setsar=1,format=yuv420p,noise=alls=20:allf=t");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error",   "-y",      "-f",        "lavfi", "-i",
                  filter,         "-c:v",      "libx264", "-preset", "veryfast",  "-g",    "250",
                  "-bf",          "3",         "-b:v",    "16M",     "-frames:v", "600",   path});
    ffmpeg.waitForFinished(600000);
    return path;
}

const QByteArray kDoc =
    "Motion Analysis File 3\r\n1\r\nHand|N\r\n1\r\nReach\t255\t82\t0.000\tkg\r\n0\r\n";

void HotKeyWhilePlaying1080p(benchmark::State& state) {
    QTemporaryDir dir;
    UseSettingsFile(dir.filePath("settings.ini"));
    const QString doc = dir.filePath("coded.mdf3");
    {
        QFile f(doc);
        f.open(QIODevice::WriteOnly);
        f.write(kDoc);
    }
    auto frame = std::make_unique<TFrameForm>([] { return new TDVForm; });
    frame->resize(1000, 600);
    frame->show();
    auto* video = static_cast<TDVForm*>(DVForm);
    IVideoPlayer* player = video->findChild<IVideoPlayer*>();
    video->resize(960, 640);
    frame->OpenFile(doc);
    video->OpenVideoFile(makeVideo());
    video->VideoPlayCmd();
    QTest::qWait(500);

    const auto frames = [] {
        std::vector<int> out;
        const TBKEvent& coded = EventForm->document();
        for (qsizetype i = 0; i < coded.BKEvent(0)->Count(); ++i)
            out.push_back(coded.GetBK(0, static_cast<int>(i), bkTTime));
        return out;
    };
    auto* records = EventForm->findChild<QListWidget*>(QStringLiteral("records"));
    if (!records) std::abort();
    double worstOff = 0, sumOff = 0, sumSigned = 0, sumReported = 0;
    int presses = 0, unreadable = 0, unrecorded = 0, again = 0;
    for (auto _ : state) {
        QTest::qWait(150 + (presses * 97) % 250); // playback runs between presses
        if (player->PlayerState() != ps_Playing) {
            player->setPlayerFramePosition(1);
            video->VideoPlayCmd();
            QTest::qWait(300);
        }
        const int64_t onScreen = pictureIndex(player->GetLastFrameAsTBitmap()) + 1;
        const std::vector<int> before = frames();
        QElapsedTimer t;
        t.start();
        QTest::keyClick(records, Qt::Key_R);
        state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
        const std::vector<int> after = frames();
        if (onScreen <= 0) {
            ++unreadable;
            continue;
        }
        if (after.size() == before.size()) {
            // A press on a frame coded already (playing started over, or the picture stood
            // still) sets that breakpoint again.
            const int shown = static_cast<int>(onScreen);
            ++(std::count(before.begin(), before.end(), shown) ? again : unrecorded);
            continue;
        }
        // The breakpoint just added is where the two lists first differ.
        size_t i = 0;
        while (i < before.size() && before[i] == after[i])
            ++i;
        const int nearest = after[i];
        const double off = static_cast<double>(std::abs(nearest - onScreen));
        sumSigned += static_cast<double>(nearest - onScreen);
        sumReported += static_cast<double>(video->CurrentVideoFrameInt() - onScreen);
        worstOff = std::max(worstOff, off);
        sumOff += off;
        ++presses;
    }
    video->VideoPauseCmd();
    state.counters["frames_off_max"] = worstOff;
    state.counters["frames_off_mean"] = presses ? sumOff / presses : 0;
    state.counters["presses"] = presses;
    // Positive: the frame recorded (or last reported by the player) is ahead of the picture.
    state.counters["recorded_minus_shown_mean"] = presses ? sumSigned / presses : 0;
    state.counters["reported_minus_shown_mean"] = presses ? sumReported / presses : 0;
    state.counters["unreadable"] = unreadable; // no number could be read from the picture
    state.counters["unrecorded"] = unrecorded; // the key set no breakpoint
    state.counters["again"] = again;           // the key set a breakpoint coded already
    EventForm->Save1Click();                   // saved: closing asks nothing
    frame.reset();
    UseSettingsFile({});
}
BENCHMARK(HotKeyWhilePlaying1080p)->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);

} // namespace
