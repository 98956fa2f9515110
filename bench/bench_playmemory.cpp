// Resident memory while a 1080p video plays: the player holds its decoded pictures (waiting for
// the screen, kept behind the one playing, decoded ahead of a held one) and their RGB
// conversions within its picture memory setting. Plays a 2-minute 1080p H.264 file through the
// player for `seconds` (60 by default), at the display size and at a 960x540 screen, then holds
// it and lets the pictures before the held one be decoded into memory, and prints the process's
// resident memory (VmRSS, VmHWM from /proc/self/status) against the setting.
//
//   bench_playmemory [seconds] [picture memory MB]   (run where bench_video makes its videos)

#include "longvideo.h"
#include "picturememory.h"
#include "videoengine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <string>

using namespace zuka;

namespace {

// Kilobytes of a field of /proc/self/status ("VmRSS", "VmHWM").
int64_t statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size()));
    return -1;
}

void wait(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QTimer wake;
        wake.start(20);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void report(const char* what, const VideoEngine& player, int64_t settingMb) {
    const double rss = statusKb("VmRSS") / 1024.0, peak = statusKb("VmHWM") / 1024.0;
    std::printf("%-34s resident %5.0f MB (peak %5.0f; setting + 300 = %lld)  pictures %5.0f MB: "
                "kept %5.0f (%zu), RGB %4.0f (%lld)  %s\n",
                what, rss, peak, (long long)(settingMb + 300), PictureMemoryBytes() / 1048576.0,
                player.pictures().bytes() / 1048576.0, player.pictures().size(),
                PictureImageBytes() / 1048576.0, (long long)PictureImagesAlive(),
                rss <= double(settingMb + 300) ? "within" : "OVER");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int64_t settingMb = argc > 2 ? std::atoll(argv[2]) : 1024;
    const QString path = zukabench::LongVideo1080p(2);
    std::printf("%s, picture memory %lld MB, %d s of play; before opening: resident %.0f MB\n",
                qPrintable(QFileInfo(path).fileName()), (long long)settingMb, seconds,
                statusKb("VmRSS") / 1024.0);
    for (const QSize screen : {QSize(), QSize(960, 540)}) {
        VideoEngine player(VideoEngineOptions{QStringLiteral("null"), false});
        player.setIndexCacheDir({});
        player.setPictureMemory(settingMb * 1024 * 1024);
        if (!player.open(path) || !player.waitForIndex() || !player.waitUntilShown()) {
            std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path),
                         qPrintable(player.lastError()));
            return 1;
        }
        player.setScreenSize(screen);
        const std::string at = screen.isEmpty() ? std::string("display size")
                                                : std::to_string(screen.width()) + "x" +
                                                      std::to_string(screen.height());
        player.play();
        wait(seconds * 1000);
        report(("played, " + at).c_str(), player, settingMb);
        player.pause();
        // Held: the pictures before it are decoded into memory (a third of the budget).
        bool kept = false;
        QObject::connect(&player, &VideoEngine::picturesAheadKept, [&] { kept = true; });
        QElapsedTimer t;
        t.start();
        while (!kept && t.elapsed() < 60000)
            wait(100);
        for (int i = 0; i < 30; ++i) {
            player.seekFrame(player.position() - 1);
            player.waitUntilShown();
        }
        report(("held and stepped back, " + at).c_str(), player, settingMb);
        player.play();
        wait(10000);
        report(("played on 10 s, " + at).c_str(), player, settingMb);
        // Sought to 20 places, each held a moment: the pictures before each are kept.
        player.pause();
        for (int i = 1; i <= 20; ++i) {
            player.seekFrame(player.frameCount() * i / 22);
            player.waitUntilShown();
            wait(400);
        }
        report(("sought to 20 places, " + at).c_str(), player, settingMb);
        player.play();
        wait(10000);
        report(("played on 10 s, " + at).c_str(), player, settingMb);
    }
    return 0;
}
