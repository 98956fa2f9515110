// Our own decoder on generated videos: every picture it hands out spells the number it was handed
// out under, at the size and in the colours mpv shows it.

#include "common/errors.h"
#include "picturedecoder.h"
#include "picturememory.h"
#include "testvideos.h"
#include "videoindex.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <mpv/client.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace zuka;
using namespace zuka::test;

namespace {

// Pictures stretched by their sample aspect ratio, taller (DV's 4:3 on 720x480: 8/9) and wider
// (16:9 on 320x240: 4/3).
const TestVideo kStretched[] = {
    {"dv43.avi", 30, 0, false, "-c:v dvvideo -pix_fmt yuv411p -aspect 4:3", "30000/1001",
     "720x480"},
    {"wide.mp4", 45, 15, false,
     "-c:v libx264 -preset veryfast -g 15 -bf 2 -pix_fmt yuv420p -aspect 16:9"},
};

std::vector<TestVideo> allVideos() {
    std::vector<TestVideo> all(kVideos, kVideos + kVideoCount);
    all.insert(all.end(), std::begin(kStretched), std::end(kStretched));
    return all;
}

class DecoderOn : public ::testing::TestWithParam<TestVideo> {};

// The picture is the one its number says, whole, at the decoder's display size, and so is its
// raw picture converted later.
void expectPicture(const Picture& p, int64_t index, const PictureDecoder& d) {
    EXPECT_EQ(p.index, index);
    EXPECT_EQ(PictureIndex(p.image), index) << "asked for " << index;
    EXPECT_EQ(p.image.size(), d.displaySize());
    EXPECT_EQ(p.image.format(), QImage::Format_RGB32);
    EXPECT_TRUE(IsPictureImage(p.image)) << "converted into memory without the room";
    EXPECT_EQ(d.position(), index);
    ASSERT_TRUE(p.raw);
    EXPECT_GT(RawPictureBytes(*p.raw), 0);
    EXPECT_EQ(ConvertPicture(*p.raw, d.displaySize()), p.image);
}

// Levels (0..255) by which two pictures of the same size differ on average, in the channel where
// they differ most.
double meanDifference(const QImage& a, const QImage& b) {
    double sum[3] = {};
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            sum[0] += std::abs(qRed(p[x]) - qRed(q[x]));
            sum[1] += std::abs(qGreen(p[x]) - qGreen(q[x]));
            sum[2] += std::abs(qBlue(p[x]) - qBlue(q[x]));
        }
    }
    return std::max({sum[0], sum[1], sum[2]}) / (double(a.width()) * a.height());
}

// A colourful video for the colour conversion, made on first use from one of lavfi's test
// patterns (`source`: "testsrc2", "smptebars").
QString colourVideo(const char* name, const char* source, const char* size, const char* encode) {
    const QString path = QStringLiteral(ZUKA_TEST_VIDEO_DIR "/") + QString::fromLatin1(name);
    if (QFile::exists(path)) return path;
    QDir().mkpath(QStringLiteral(ZUKA_TEST_VIDEO_DIR));
    const QString temp = path + QStringLiteral(".part.") +
                         QString::number(QCoreApplication::applicationPid()) + u'.' +
                         QFileInfo(path).suffix();
    QStringList args{
        "-hide_banner", "-loglevel",
        "error",        "-y",
        "-f",           "lavfi",
        "-i",           QStringLiteral("%1=s=%2:r=30,format=yuv420p").arg(source, size)};
    args << QString::fromLatin1(encode).split(u' ') << "-frames:v"
         << "5" << temp;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    const bool ok = ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
    if (!ok || !QFile::rename(temp, path)) {
        QFile::remove(temp);
        if (!QFile::exists(path))
            ADD_FAILURE() << "ffmpeg could not make " << name << ": "
                          << ffmpeg.readAllStandardError().toStdString();
    }
    return path;
}

// mpv's first picture of a file, at the size mpv shows it, converted to RGB the way the program
// did when mpv drew its pictures (libswscale's fast path, no zimg).
QImage mpvFirstPicture(const QString& path) {
    mpv_handle* mpv = mpv_create();
    for (const auto& [name, value] : {std::pair{"config", "no"},
                                      {"vo", "null"},
                                      {"ao", "null"},
                                      {"aid", "no"},
                                      {"hwdec", "no"},
                                      {"pause", "yes"},
                                      {"sws-allow-zimg", "no"},
                                      {"sws-fast", "yes"}})
        mpv_set_option_string(mpv, name, value);
    mpv_initialize(mpv);
    const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
    const char* load[] = {"loadfile", file.constData(), nullptr};
    mpv_command(mpv, load);
    QImage picture;
    for (QDeadlineTimer deadline(20000); !deadline.hasExpired();) {
        const mpv_event* e = mpv_wait_event(mpv, 1);
        if (e->event_id == MPV_EVENT_END_FILE) break;
        if (e->event_id != MPV_EVENT_PLAYBACK_RESTART) continue;
        const char* shot[] = {"screenshot-raw", "video", nullptr};
        mpv_node result{};
        if (mpv_command_ret(mpv, shot, &result) < 0) break;
        int64_t w = 0, h = 0, stride = 0;
        const mpv_byte_array* data = nullptr;
        for (int i = 0; result.format == MPV_FORMAT_NODE_MAP && i < result.u.list->num; ++i) {
            const std::string key = result.u.list->keys[i];
            const mpv_node& v = result.u.list->values[i];
            if (key == "w") w = v.u.int64;
            if (key == "h") h = v.u.int64;
            if (key == "stride") stride = v.u.int64;
            if (key == "data") data = v.u.ba;
        }
        if (data && w > 0 && h > 0 && size_t(stride * h) <= data->size) {
            picture = QImage(int(w), int(h), QImage::Format_RGB32);
            for (int y = 0; y < h; ++y)
                std::memcpy(picture.scanLine(y), static_cast<const char*>(data->data) + y * stride,
                            size_t(w) * 4);
        }
        mpv_free_node_contents(&result);
        break;
    }
    mpv_terminate_destroy(mpv);
    return picture;
}

} // namespace

TEST_P(DecoderOn, HandsOutEveryPictureAskedForAcrossKeyframesAndJumps) {
    const TestVideo& video = GetParam();
    const QString path = VideoPath(video);
    const VideoIndex index = ScanVideo(path);
    ASSERT_EQ(index.count(), video.count);
    // Without the head start an MPEG program stream's seeks land after their target: the decoder
    // must find that out and seek again from further back.
    VideoIndex noHeadStart = index;
    noHeadStart.demuxerOffset = 0;
    const int64_t last = video.count - 1, gop = video.gop > 0 ? video.gop : 10;
    // First and last, either side of keyframes, back and forth by long and short ways, one
    // twice in a row.
    const int64_t asked[] = {
        0,        last,    gop,          gop + 1,      2 * gop + 1,  2 * gop + 1, last / 2, 1,
        last - 1, gop - 1, last / 2 + 3, last / 2 + 4, last / 2 + 2, 0,           last};
    for (const VideoIndex& ix : {index, noHeadStart}) {
        SCOPED_TRACE(ix.demuxerOffset);
        PictureDecoder d(path, ix);
        for (int64_t i : asked) {
            const int64_t target = std::min(i, last);
            // The pictures decoded on the way come in order, each the one its number says, up
            // to the one asked for.
            std::vector<int64_t> passed;
            const Picture p = d.decode(target, [&](Picture&& q) {
                EXPECT_TRUE(q.image.isNull());
                EXPECT_EQ(PictureIndex(ConvertPicture(*q.raw, d.displaySize())), q.index);
                passed.push_back(q.index);
            });
            expectPicture(p, target, d);
            for (size_t k = 0; k < passed.size(); ++k)
                EXPECT_EQ(passed[k], target - int64_t(passed.size() - k))
                    << "on the way to " << target;
        }
    }
}

TEST_P(DecoderOn, NextGivesEveryPictureOnceInOrderThenNone) {
    const TestVideo& video = GetParam();
    const QString path = VideoPath(video);
    const VideoIndex index = ScanVideo(path);
    PictureDecoder d(path, index);
    EXPECT_EQ(d.position(), -1);
    for (int64_t i = 0; i < video.count; ++i) {
        // Every third picture is passed over unconverted, as while catching up.
        const bool convert = i % 3 != 1;
        const Picture p = d.next(convert);
        ASSERT_EQ(p.index, i);
        if (convert)
            ASSERT_EQ(PictureIndex(p.image), i);
        else
            ASSERT_TRUE(p.image.isNull() && p.raw);
    }
    EXPECT_EQ(d.next().index, -1);
    EXPECT_EQ(d.next().index, -1);
    // The last picture again, after the decoder has been emptied and after a seek to it.
    expectPicture(d.decode(video.count - 1), video.count - 1, d);
    PictureDecoder fresh(path, index);
    expectPicture(fresh.decode(video.count - 1), video.count - 1, fresh);
    EXPECT_EQ(fresh.next().index, -1);
    expectPicture(fresh.decode(video.count / 2), video.count / 2, fresh);
    expectPicture(fresh.next(), video.count / 2 + 1, fresh);
}

TEST_P(DecoderOn, ShowsPicturesAtTheSizeMpvDoes) {
    const QString path = VideoPath(GetParam());
    const PictureDecoder d(path, ScanVideo(path));
    // Save DV, whose pictures say 4:3 where mpv takes the AVI container's square pixels: it is
    // shown as its .dv file shows it (ADvStreamIsShownAtOneSizeFromEveryContainer).
    if (QString::fromLatin1(GetParam().encode).contains(u"dvvideo")) {
        EXPECT_EQ(d.displaySize(), QSize(720, 540));
        return;
    }
    EXPECT_EQ(d.displaySize(), mpvFirstPicture(path).size());
}

INSTANTIATE_TEST_SUITE_P(Video, DecoderOn, ::testing::ValuesIn(allVideos()), VideoTestName);

// The conversion to RGB honours the colour matrix (HD pictures untagged are BT.709, as mpv takes
// them) and the range (JPEG's full range), and so matches mpv's pictures.
TEST(Decoder, ColoursAreMpvs) {
    const QString paths[] = {
        colourVideo("colour-hd.mp4", "testsrc2", "1280x720", "-c:v libx264 -preset veryfast"),
        colourVideo("colour-709.mp4", "testsrc2", "320x240",
                    "-c:v libx264 -preset veryfast -colorspace bt709"),
        colourVideo("colour-jpeg.avi", "smptebars", "320x240",
                    "-c:v mjpeg -q:v 2 -pix_fmt yuvj420p"),
        VideoPath(kStretched[0]),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        PictureDecoder d(path, ScanVideo(path));
        const QImage ours = d.decode(0).image;
        const QImage theirs = mpvFirstPicture(path);
        ASSERT_EQ(ours.size(), theirs.size());
        EXPECT_LT(meanDifference(ours, theirs), 2.0);
    }
}

// `picture` half as wide and high, each pixel the mean of the four it covers.
QImage halved(const QImage& picture) {
    QImage out(picture.size() / 2, QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            int sum[3] = {};
            for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
                const QRgb c = picture.pixel(2 * x + d.x(), 2 * y + d.y());
                sum[0] += qRed(c);
                sum[1] += qGreen(c);
                sum[2] += qBlue(c);
            }
            out.setPixel(x, y, qRgb((sum[0] + 2) / 4, (sum[1] + 2) / 4, (sum[2] + 2) / 4));
        }
    return out;
}

// Pictures made smaller for the screen look as the whole picture made smaller does: at sizes
// halved exactly, halved and then scaled, and not halved; for 4:2:0 (halved as YUV first), 4:2:2
// (MJPEG) and a height that cannot be halved whole (both scaled without halving). Halved exactly,
// a 4:2:0 picture is the mean of each four pixels of the whole; otherwise the filters differ
// (libswscale's against Qt's), most at the smallest sizes, by far less than a misplaced line,
// plane or colour would make.
TEST(Decoder, PicturesMadeSmallerLookAsTheWholeMadeSmaller) {
    const struct {
        const char* name;
        const char* size;
        const char* encode;
    } videos[] = {
        {"shrink-420.mp4", "1280x720", "-c:v libx264 -preset veryfast"},
        {"shrink-422.avi", "640x480", "-c:v mjpeg -q:v 2 -pix_fmt yuvj422p"},
        {"shrink-odd.mp4", "640x362", "-c:v libx264 -preset veryfast"},
    };
    for (const auto& v : videos) {
        const QString path = colourVideo(v.name, "testsrc2", v.size, v.encode);
        PictureDecoder d(path, ScanVideo(path));
        const Picture p = d.decode(0);
        ASSERT_TRUE(p.raw);
        const QSize whole = d.displaySize();
        for (const QSize to : {whole / 2, whole / 4, whole / 3, whole * 3 / 4, whole / 8}) {
            SCOPED_TRACE(std::string(v.name) + " at " + std::to_string(to.width()) + "x" +
                         std::to_string(to.height()));
            const QImage small = ConvertPicture(*p.raw, to);
            ASSERT_EQ(small.size(), to);
            const QImage expected =
                p.image.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            EXPECT_LT(meanDifference(small, expected), 16.0);
        }
    }
    const QString path = colourVideo("shrink-420.mp4", "testsrc2", "1280x720", "");
    PictureDecoder d(path, ScanVideo(path));
    const Picture p = d.decode(0);
    ASSERT_TRUE(p.raw);
    EXPECT_LT(meanDifference(ConvertPicture(*p.raw, d.displaySize() / 2), halved(p.image)), 3.0);
}

TEST(Decoder, UnreadableFilesThrowAndCutOnesGiveThePicturesTheyHold) {
    QTemporaryDir dir;
    const VideoIndex whole = ScanVideo(VideoPath(Video("faststart.mp4")));
    QFile text(dir.filePath(QStringLiteral("notes.avi")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("these are no pictures\n");
    text.close();
    for (const QString& path : {dir.filePath(QStringLiteral("missing.avi")), text.fileName()}) {
        try {
            PictureDecoder d(path, whole);
            ADD_FAILURE() << "opened " << path.toStdString();
        } catch (const FileError& e) {
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        }
    }

    // Copies broken off half-way.
    auto cutCopy = [&](const char* name) {
        const QString cut = dir.filePath(QStringLiteral("cut-") + QString::fromLatin1(name));
        QFile source(VideoPath(Video(name)));
        QFile copy(cut);
        EXPECT_TRUE(source.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly));
        copy.write(source.read(source.size() / 2));
        return cut;
    };
    // Against the whole file's index: the pictures it still holds come out, the lost ones are
    // never stood in for by a neighbour.
    const QString cut = cutCopy("faststart.mp4");
    PictureDecoder d(cut, whole);
    expectPicture(d.decode(0), 0, d);
    try {
        const Picture p = d.decode(whole.count() - 1);
        ADD_FAILURE() << "handed out picture " << PictureIndex(p.image) << " as the last";
    } catch (const FileError& e) {
        EXPECT_TRUE(e.message().contains(cut)) << e.message().toStdString();
    }
    EXPECT_THROW(d.decode(whole.count()), ListIndexError);

    // Against its own index, every picture before the break comes out, the last one too.
    const QString cutAvi = cutCopy("mjpeg.avi");
    const VideoIndex kept = ScanVideo(cutAvi);
    ASSERT_TRUE(kept.cutShort);
    PictureDecoder own(cutAvi, kept);
    for (int64_t i = 0; i < kept.count(); ++i)
        ASSERT_EQ(own.next(false).index, i);
    EXPECT_EQ(own.next().index, -1);
    expectPicture(own.decode(kept.count() - 1), kept.count() - 1, own);
}

namespace {

// Runs ffmpeg with `args`; fails the test with its message when it fails.
bool ffmpeg(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    const bool ok = p.waitForFinished(120000) && p.exitCode() == 0;
    if (!ok) ADD_FAILURE() << p.readAllStandardError().toStdString();
    return ok;
}

} // namespace

// A phone's video carries how it was held (its display matrix): the decoder shows it upright, as
// ffmpeg itself turns it, at the turned size, and so do its kept pictures converted later.
TEST(Decoder, PhoneVideosStandUpright) {
    QTemporaryDir dir;
    // A white square in the top left corner of a black 320x240 picture.
    const QString upright = dir.filePath("upright.mp4");
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i",
                        "color=c=black:s=320x240:r=30:d=0.2,drawbox=x=0:y=0:w=64:h=64:"
                        "color=white:t=fill",
                        "-c:v", "libx264", "-pix_fmt", "yuv420p", upright}));
    for (const int rotate : {0, 90, 180, 270}) {
        SCOPED_TRACE("rotate=" + std::to_string(rotate));
        const QString turned = dir.filePath(QStringLiteral("turned%1.mp4").arg(rotate));
        const QString shown = dir.filePath(QStringLiteral("shown%1.png").arg(rotate));
        ASSERT_TRUE(ffmpeg({"-i", upright, "-c", "copy", "-metadata:s:v:0",
                            QStringLiteral("rotate=%1").arg(rotate), turned}));
        ASSERT_TRUE(ffmpeg({"-i", turned, "-frames:v", "1", shown})); // ffmpeg turns it itself
        const QImage expected = QImage(shown).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(expected.isNull());
        PictureDecoder d(turned, ScanVideo(turned));
        EXPECT_EQ(d.displaySize(), expected.size());
        const Picture p = d.decode(0);
        ASSERT_EQ(p.image.size(), expected.size());
        EXPECT_LT(meanDifference(p.image, expected), 8.0);
        EXPECT_EQ(ConvertPicture(*p.raw, d.displaySize()), p.image);
        // Smaller, as while playing.
        const QImage small = ConvertPicture(*p.raw, d.displaySize() / 2);
        EXPECT_LT(meanDifference(small, expected.scaled(small.size(), Qt::IgnoreAspectRatio,
                                                        Qt::SmoothTransformation)),
                  16.0);
    }
}

// One DV stream is one picture size from every container: the AVI file does not repeat the
// aspect the DV pictures carry.
TEST(Decoder, ADvStreamIsShownAtOneSizeFromEveryContainer) {
    QTemporaryDir dir;
    const QString dv = dir.filePath("take.dv"), avi = dir.filePath("take.avi");
    // The AVI container says square pixels (setsar=1), the DV pictures themselves 4:3.
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=720x480:r=30000/1001:d=0.3,setsar=1",
                        "-c:v", "dvvideo", "-pix_fmt", "yuv411p", avi}));
    ASSERT_TRUE(ffmpeg({"-i", avi, "-c", "copy", "-f", "dv", dv}));
    PictureDecoder fromDv(dv, ScanVideo(dv)), fromAvi(avi, ScanVideo(avi));
    EXPECT_EQ(fromDv.displaySize(), QSize(720, 540));
    EXPECT_EQ(fromAvi.displaySize(), fromDv.displaySize());
    EXPECT_EQ(fromAvi.decode(3).image, fromDv.decode(3).image);
}
