// Processor time while a video plays at normal speed: our player drawing into its view (an
// offscreen window of 960x540 pixels, which the player converts its pictures for) against mpv
// playing the same file in a process of its own, over the same seconds. Both decode with mpv's
// default decoder threads and no sound. mpv shows its pictures either nowhere (`--vo=null`) or
// through the same software renderer into memory, which converts every picture to RGB as our player
// does: with mpv's own conversion settings
// (`sw`) or with the player's (`swfast`, see video/mpvconversion.h).
//
//   bench_playcpu [seconds] [video...]        default: 8 s on bench_video's files (measured
//                                             after 3 s of playing, ending before the file)
//
// Prints one line per file and mpv output: percentages of one core (100 = one core busy).

#include "framerate.h"
#include "mpvconversion.h"
#include "video/videoview.h"
#include "videograbber.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <unistd.h>

using namespace zuka;

namespace {

// utime + stime of a process, seconds.
double cpuSeconds(qint64 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The command name may hold blanks: the fields after it follow the last ')'.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The child: plays `path` with plain libmpv until killed. `vo`: "null", or "sw" / "swfast" for
// mpv's software renderer drawing each picture into memory on this thread.
int playPlain(const char* path, const char* vo) {
    prctl(PR_SET_NAME, "plain-mpv"); // told apart from ours in a profile
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* mpv = mpv_create();
    const bool fast = std::strcmp(vo, "swfast") == 0;
    const bool sw = fast || std::strcmp(vo, "sw") == 0;
    for (const auto& [name, value] : {std::pair{"config", "no"},
                                      {"vo", sw ? "libmpv" : "null"},
                                      {"ao", "null"},
                                      {"aid", "no"},
                                      {"hwdec", "no"},
                                      {"keep-open", "always"},
                                      {"video-timing-offset", "0"},
                                      {"load-scripts", "no"},
                                      {"osd-level", "0"}})
        mpv_set_option_string(mpv, name, value);
    if (fast)
        for (const auto& [name, value] : kMpvPictureConversion)
            mpv_set_option_string(mpv, name, value);
    if (mpv_initialize(mpv) < 0) return 1;
    mpv_render_context* render = nullptr;
    if (sw) {
        const char* api = MPV_RENDER_API_TYPE_SW;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(api)},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_create(&render, mpv, params) < 0) return 1;
    }
    const char* load[] = {"loadfile", path, nullptr};
    mpv_command(mpv, load);
    std::vector<unsigned char> buffer;
    while (true) {
        if (render && (mpv_render_context_update(render) & MPV_RENDER_UPDATE_FRAME)) {
            int64_t w = 0, h = 0;
            mpv_get_property(mpv, "dwidth", MPV_FORMAT_INT64, &w);
            mpv_get_property(mpv, "dheight", MPV_FORMAT_INT64, &h);
            if (w > 0 && h > 0) {
                buffer.resize(size_t(w * h * 4));
                int size[2] = {int(w), int(h)};
                const char* format = "bgr0";
                size_t stride = size_t(w * 4);
                mpv_render_param params[] = {
                    {MPV_RENDER_PARAM_SW_SIZE, size},
                    {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>(format)},
                    {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                    {MPV_RENDER_PARAM_SW_POINTER, buffer.data()},
                    {MPV_RENDER_PARAM_INVALID, nullptr}};
                mpv_render_context_render(render, params);
            }
        }
        mpv_wait_event(mpv, render ? 0.002 : 1.0);
    }
}

struct Row {
    QString file;
    QString vo;
    double ours = 0, mpv = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--plain") == 0) return playPlain(argv[2], argv[3]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    double seconds = 8;
    QStringList files;
    const QStringList args = app.arguments().mid(1);
    for (const QString& a : args) {
        bool number = false;
        const double v = a.toDouble(&number);
        if (number)
            seconds = v;
        else
            files << a;
    }
    if (files.isEmpty())
        for (const char* name :
             {"dv.avi", "h264-720p-gop250.mp4", "h264-1080p-heavy.mp4", "h264-1080p-1min.mp4"})
            files << QDir::current().filePath(QStringLiteral("bench-videos/") + name);

    std::printf("%-24s %-6s %10s %10s %10s\n", "file", "mpv", "ours_%", "mpv_%", "diff_pp");
    for (const QString& file : files) {
        if (!QFile::exists(file)) {
            std::printf("%-24s missing (run bench_video once to make it)\n",
                        qPrintable(QFileInfo(file).fileName()));
            continue;
        }
        for (const char* vo : {"null", "sw", "swfast"}) {
            TVideoGrabber player(nullptr, {QStringLiteral("null"), false});
            player.engine().setIndexCacheDir({});
            TVideoView view(&player);
            view.resize(960, 540);
            view.show();
            player.setPlayerFileName(file);
            // The scan of the file's pictures runs once per file (its result is kept on disk):
            // not while measuring.
            if (!player.OpenPlayer() || !player.engine().waitUntilShown(30000) ||
                !player.engine().waitForIndex(60000)) {
                std::printf("%-24s cannot be opened\n", qPrintable(QFileInfo(file).fileName()));
                break;
            }
            QProcess plain;
            plain.start(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("--plain"), QFileInfo(file).absoluteFilePath(), QLatin1String(vo)});
            plain.waitForStarted();
            player.RunPlayer();
            // Three seconds for both to settle into playing (their decoders' memory pools grow
            // over the first seconds), then the same seconds for both, ending before the file
            // does: after its end the player fills its memory with the pictures before, which is
            // no longer playing. The event loop sleeps between events, as the program's does.
            const auto run = [](int ms) {
                QEventLoop loop;
                QTimer::singleShot(ms, &loop, &QEventLoop::quit);
                loop.exec();
            };
            constexpr double kSettle = 3;
            const double length = double(player.PlayerFrameCount()) / player.NominalFrameRate();
            const double window = std::min(seconds, length - kSettle - 0.5);
            if (window < 1) {
                std::printf("%-24s too short: %.1f s\n", qPrintable(QFileInfo(file).fileName()),
                            length);
                break;
            }
            if (window < seconds)
                std::fprintf(stderr, "%s: measured over %.1f s, the rest of the file\n",
                             qPrintable(QFileInfo(file).fileName()), window);
            run(int(kSettle * 1000));
            const qint64 self = QCoreApplication::applicationPid();
            const double ours0 = cpuSeconds(self), mpv0 = cpuSeconds(plain.processId());
            QElapsedTimer clock;
            clock.start();
            run(int(window * 1000));
            const double wall = clock.nsecsElapsed() / 1e9;
            const double ours = (cpuSeconds(self) - ours0) / wall * 100;
            const double theirs = (cpuSeconds(plain.processId()) - mpv0) / wall * 100;
            player.PausePlayer();
            plain.kill();
            plain.waitForFinished();
            std::printf("%-24s %-6s %10.1f %10.1f %+10.1f\n",
                        qPrintable(QFileInfo(file).fileName()), vo, ours, theirs, ours - theirs);
            std::fflush(stdout);
        }
    }
    return 0;
}
