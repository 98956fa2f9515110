// A long 1080p H.264 video for the benchmarks: one minute encoded (250-picture GOPs with
// B-frames, 30 pictures a second), repeated without re-encoding, made in the folder
// "bench-videos" of the current folder on first use and kept.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

namespace zukabench {

// Builds the clip in two stages, so the costly encoding happens once: asking for 10 minutes and
// later for 30 encodes a single minute and copies its stream twice.
inline QString LongVideo1080p(int minutes) {
    const QString name = QStringLiteral("h264-1080p-%1min.mp4").arg(minutes);
    const QString path = QDir::current().filePath(QStringLiteral("bench-videos/") + name);
    // Only the length is in the name, so a clip already on disk is reused whatever options made
    // it. After a change to the options below, delete the old files.
    if (QFile::exists(path)) return path;
    QDir().mkpath(QFileInfo(path).path());
    const QString minute =
        QDir::current().filePath(QStringLiteral("bench-videos/h264-1080p-1min.mp4"));
    QProcess ffmpeg;
    if (!QFile::exists(minute)) {
        // 1800 pictures at 30 a second make the minute. The ultrafast preset turns B-frames off,
        // so they are asked for explicitly.
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-hide_banner",
                                                "-loglevel",
                                                "error",
                                                "-y",
                                                "-f",
                                                "lavfi",
                                                "-i",
                                                "testsrc2=s=1920x1080:r=30,format=yuv420p",
                                                "-c:v",
                                                "libx264",
                                                "-preset",
                                                "ultrafast",
                                                "-b:v",
                                                "4M",
                                                "-g",
                                                "250",
                                                "-sc_threshold",
                                                "0",
                                                "-bf",
                                                "3",
                                                "-frames:v",
                                                "1800",
                                                minute});
        // -1 lifts the default limit of 30 seconds. The process must have ended before the same
        // object is started again below.
        ffmpeg.waitForFinished(-1);
    }
    // Here path and minute name the same file, which cannot be both input and output.
    if (minutes == 1) return minute;
    // The loop count is of extra passes: 10 minutes gives 9 repeats after the first.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-y", "-stream_loop",
                  QString::number(minutes - 1), "-i", minute, "-c", "copy", path});
    ffmpeg.waitForFinished(-1);
    return path;
}

} // namespace zukabench
