// The picture index: read from the container's own table where it has one, the same as a scan of
// every packet; kept in a cache that never hands out an entry for another state of the file; and
// a file without a table opens at once while its scan runs.

#include "app/statusline.h"
#include "testvideos.h"
#include "videograbber.h"
#include "videoindex.h"

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace zuka;
using namespace zuka::test;

namespace {

class IndexOf : public ::testing::TestWithParam<TestVideo> {};

// Files whose container lists every picture with times that give the display order. The VFR MP4
// has B-frames and uneven gaps: its table's decoding times do not give the display times.
bool hasTable(const TestVideo& video) {
    const char* const with[] = {"dv.avi",   "mjpeg.avi",     "longgop.mp4",
                                "ntsc.mov", "faststart.mp4", "audio.mp4"};
    for (const char* name : with)
        if (std::strcmp(name, video.name) == 0) return true;
    return false;
}

} // namespace

TEST_P(IndexOf, ContainerTableGivesTheScansIndexWhereThereIsOne) {
    const QString path = VideoPath(GetParam());
    const VideoIndex scan = ScanVideo(path);
    ASSERT_EQ(scan.count(), GetParam().count);
    const std::optional<VideoIndex> table = ReadIndexTable(path);
    ASSERT_EQ(table.has_value(), hasTable(GetParam()));
    if (table) {
        EXPECT_EQ(table->times, scan.times);
        EXPECT_EQ(*table, scan);
    }
    // Opening quickly gives the exact index where there is a table, else an estimate of it.
    const VideoIndex quick = QuickIndex(path, {});
    EXPECT_EQ(quick.exact, hasTable(GetParam()));
    if (quick.exact) {
        EXPECT_EQ(quick, scan);
    }
}

INSTANTIATE_TEST_SUITE_P(Video, IndexOf, ::testing::ValuesIn(kVideos, kVideos + kVideoCount),
                         VideoTestName);

TEST(IndexCache, DamagedStaleOrForeignEntriesAreNotTrusted) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString video = dir.filePath(QStringLiteral("take.mpg"));
    ASSERT_TRUE(QFile::copy(VideoPath(Video("mpeg2.mpg")), video));
    const VideoIndex scan = ScanVideo(video);
    const VideoIndexCache cache(dir.filePath(QStringLiteral("cache")));
    const QString entry = cache.entryPath(video);

    auto rewrite = [&](const std::function<void(QByteArray&)>& change) {
        QFile f(entry);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        change(bytes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
        f.close();
    };
    auto setVideoTime = [&](qint64 secondsFromNow) {
        QFile f(video);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(secondsFromNow),
                                  QFileDevice::FileModificationTime));
    };
    struct Case {
        const char* name;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"a byte of a picture time changed",
         [&] { rewrite([](QByteArray& b) { b[b.size() - 30] ^= 1; }); }},
        {"a byte of the header changed", [&] { rewrite([](QByteArray& b) { b[2] ^= 0x40; }); }},
        {"the end cut off", [&] { rewrite([](QByteArray& b) { b.chop(9); }); }},
        {"empty", [&] { rewrite([](QByteArray& b) { b.clear(); }); }},
        {"the checksum changed", [&] { rewrite([](QByteArray& b) { b[b.size() - 1] ^= 0x80; }); }},
        {"the video modified since", [&] { setVideoTime(-3600); }},
        {"the video grown since",
         [&] {
             QFile f(video);
             ASSERT_TRUE(f.open(QIODevice::Append));
             ASSERT_EQ(f.write("x", 1), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(cache.store(video, scan));
        const std::optional<VideoIndex> kept = cache.load(video);
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(*kept, scan);
        c.spoil();
        EXPECT_FALSE(cache.load(video).has_value());
        // Opening rebuilds rather than trusts: an estimate until the scan has run again.
        EXPECT_FALSE(QuickIndex(video, dir.filePath(QStringLiteral("cache"))).exact);
    }
    // Another file at the same place is another video.
    ASSERT_TRUE(cache.store(video, scan));
    ASSERT_TRUE(QFile::remove(video));
    ASSERT_TRUE(QFile::copy(VideoPath(Video("wmv.wmv")), video));
    EXPECT_FALSE(cache.load(video).has_value());
}

TEST(IndexCache, AnEstimateIsNeverStored) {
    QTemporaryDir dir;
    const QString video = VideoPath(Video("mpeg2.mpg"));
    const VideoIndexCache cache(dir.path());
    VideoIndex estimate = QuickIndex(video, {});
    ASSERT_FALSE(estimate.exact);
    EXPECT_FALSE(cache.store(video, estimate));
    EXPECT_FALSE(cache.load(video).has_value());
}

// A file without a table of its pictures plays at once on an estimate, with the scan's progress
// on the status line, and takes the scan's exact index when it ends; the next opening finds the
// index in the cache.
TEST(OpenWhileIndexing, PlaysOnAnEstimateThenTheScansIndexThenTheCachedOne) {
    QTemporaryDir dir;
    QStringList statusTexts;
    std::vector<int> progress;
    AttachStatusLine({[](const QString&) {}, [&](const QString& t) { statusTexts << t; },
                      [&](int v) { progress.push_back(v); }});
    for (const char* name : {"mpeg2.mpg", "wmv.wmv", "vfr.mp4"}) {
        SCOPED_TRACE(name);
        statusTexts.clear();
        progress.clear();
        const TestVideo& video = Video(name);
        TVideoGrabber grabber{nullptr, {QStringLiteral("null"), false}};
        grabber.engine().setIndexCacheDir(dir.path());
        QSignalSpy ready(&grabber.engine(), &VideoEngine::indexReady);
        grabber.setPlayerFileName(VideoPath(video));
        ASSERT_TRUE(grabber.OpenPlayer()) << grabber.LastError().toStdString();
        EXPECT_FALSE(grabber.engine().indexExact());
        ASSERT_TRUE(ready.wait(20000) || ready.count() == 1);
        EXPECT_TRUE(grabber.engine().indexExact());
        EXPECT_EQ(grabber.PlayerFrameCount(), video.count);
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 0) << "the status line is cleared at the end";
        EXPECT_TRUE(std::find(progress.begin(), progress.end(), 100) != progress.end());
        ASSERT_FALSE(statusTexts.isEmpty());
        EXPECT_TRUE(statusTexts.front().contains(QStringLiteral("provisional")));
        // Exact seeks on the scan's index.
        ASSERT_TRUE(grabber.engine().waitUntilShown(20000));
        for (int64_t frame : {video.count, int64_t(2), video.count / 2}) {
            grabber.setPlayerFramePosition(frame);
            ASSERT_TRUE(grabber.engine().waitUntilShown(20000));
            EXPECT_EQ(PictureIndex(grabber.GetLastFrameAsTBitmap()) + 1, frame);
        }
        grabber.ClosePlayer();
        progress.clear();
        ASSERT_TRUE(grabber.OpenPlayer());
        EXPECT_TRUE(grabber.engine().indexExact()) << "found in the cache";
        EXPECT_EQ(grabber.PlayerFrameCount(), video.count);
        EXPECT_TRUE(progress.empty());
        grabber.ClosePlayer();
    }
    DetachStatusLine();
}
