#include "testvideos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstring>

namespace zuka::test {

const TestVideo kVideos[] = {
    // DV is always 720x480 at 29.97 pictures per second.
    {"dv.avi", 60, 0, false, "-c:v dvvideo -pix_fmt yuv411p", "30000/1001", "720x480"},
    {"mjpeg.avi", 90, 0, false, "-c:v mjpeg -q:v 3 -pix_fmt yuvj420p"},
    // FFmpeg 5.1.9's VOB muxer, fed by the encoder at once in 2048-byte packs, stamps two
    // pictures of this file with the times of the two before them: the file itself would be
    // wrong. In 4096-byte packs every picture keeps its own time.
    {"mpeg2.mpg", 90, 15, false, "-c:v mpeg2video -q:v 3 -g 15 -bf 2 -packetsize 4096 -f vob",
     "25"},
    {"wmv.wmv", 90, 15, false, "-c:v wmv2 -b:v 1500k -g 15"},
    {"longgop.mp4", 120, 250, false,
     "-c:v libx264 -preset veryfast -g 250 -sc_threshold 0 -bf 3 -pix_fmt yuv420p"},
    {"ntsc.mov", 90, 15, false, "-c:v libx264 -preset veryfast -g 15 -bf 2 -pix_fmt yuv420p",
     "30000/1001"},
    // 7 of every 10 pictures of a 30-per-second source: gaps of 1/30 s and 4/30 s.
    {"vfr.mp4", 84, 30, false,
     "-c:v libx264 -preset veryfast -g 30 -bf 2 -pix_fmt yuv420p -fps_mode vfr", "30", "320x240",
     "not(between(mod(n\\,10)\\,3\\,5))"},
    // The picture index (moov) in front of the pictures, as for streaming.
    {"faststart.mp4", 90, 30, false,
     "-c:v libx264 -preset veryfast -g 30 -bf 2 -pix_fmt yuv420p -movflags +faststart"},
    {"audio.mp4", 90, 30, true,
     "-c:v libx264 -preset veryfast -g 30 -bf 2 -pix_fmt yuv420p -c:a aac -b:a 64k -shortest"},
};
const int kVideoCount = int(std::size(kVideos));

void PrintTo(const TestVideo& video, std::ostream* os) {
    *os << video.name;
}

const TestVideo& Video(const char* name) {
    for (const TestVideo& v : kVideos)
        if (std::strcmp(v.name, name) == 0) return v;
    throw std::logic_error(name);
}

QString VideoPath(const TestVideo& video) {
    const QString dir = QStringLiteral(ZUKA_TEST_VIDEO_DIR);
    const QString path = dir + u'/' + QString::fromLatin1(video.name);
    if (QFile::exists(path)) return path;
    QDir().mkpath(dir);

    // Picture n spells n: 4x4 cells on `geq`'s own picture counter (after `select`, so the
    // kept pictures are numbered 0, 1, 2 ...), blown up without smoothing; the number in
    // figures in a corner, for people looking at the files.
    const QString rate = QString::fromLatin1(video.rate);
    const double perSecond =
        rate.contains(u'/') ? rate.section(u'/', 0, 0).toDouble() / rate.section(u'/', 1).toDouble()
                            : rate.toDouble();
    // The source runs a little longer than needed; -frames:v cuts it.
    const double seconds = double(video.count) / (video.select ? 0.7 : 1.0) / perSecond + 0.5;
    QString filter = QStringLiteral("color=c=black:s=4x4:r=%1:d=%2,format=yuv444p")
                         .arg(rate)
                         .arg(seconds, 0, 'f', 3);
    if (video.select) filter += QStringLiteral(",select='%1'").arg(QLatin1StringView(video.select));
    filter +=
        QStringLiteral(",geq=lum='if(mod(floor(N/pow(2\\,X+4*Y))\\,2)\\,235\\,16)':cb=128:cr=128"
                       ",scale=%1:flags=neighbor,setsar=1"
                       ",drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
                       ":text='%{n}':x=3:y=3:fontsize=12:fontcolor=red")
            .arg(QString::fromLatin1(video.size).replace(u'x', u':'));
    QStringList args{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", filter};
    if (video.audio)
        args << "-f"
             << "lavfi"
             << "-i"
             << "sine=frequency=440:sample_rate=48000";
    args << QString::fromLatin1(video.encode).split(u' ');
    args << "-frames:v" << QString::number(video.count);
    const QString temp = path + QStringLiteral(".part.") +
                         QString::number(QCoreApplication::applicationPid()) + u'.' +
                         QFileInfo(path).suffix();
    args << temp;

    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    const bool ok = ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
                    ffmpeg.exitCode() == 0;
    // Another test process may be making the same file: the rename makes it appear whole.
    if (!ok || !QFile::rename(temp, path)) {
        QFile::remove(temp);
        if (!QFile::exists(path))
            ADD_FAILURE() << "ffmpeg could not make " << video.name << ": "
                          << ffmpeg.readAllStandardError().toStdString();
    }
    return path;
}

int64_t PictureIndex(const QImage& picture) {
    if (picture.isNull()) return -1;
    int64_t index = 0;
    for (int k = 0; k < 16; ++k) {
        const int x = (2 * (k % 4) + 1) * picture.width() / 8;
        const int y = (2 * (k / 4) + 1) * picture.height() / 8;
        const int grey = qGray(picture.pixel(x, y));
        if (grey > 70 && grey < 185) return -1;
        if (grey >= 185) index |= int64_t(1) << k;
    }
    return index;
}

} // namespace zuka::test
