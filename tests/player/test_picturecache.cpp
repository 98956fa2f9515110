// Pictures kept in memory: stepping back over pictures already shown takes them from memory, and
// each is the very picture an exact seek to its frame shows, on every format.

#include "picturecache.h"
#include "picturememory.h"
#include "testvideos.h"
#include "videograbber.h"

#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

class KeptPictures : public ::testing::TestWithParam<TestVideo> {};

struct Opened {
    TVideoGrabber grabber{nullptr, {QStringLiteral("null"), false}};
    std::vector<int64_t> reports;
    explicit Opened(const TestVideo& v, int64_t memory = PictureCache::defaultBudget()) {
        grabber.engine().setIndexCacheDir({});
        grabber.engine().setPictureMemory(memory);
        QObject::connect(&grabber, &IVideoPlayer::OnFrameProgress2,
                         [this](const TFrameInfo& f) { reports.push_back(f.FrameNumber); });
        grabber.setPlayerFileName(VideoPath(v));
        EXPECT_TRUE(grabber.OpenPlayer()) << grabber.LastError().toStdString();
        EXPECT_TRUE(grabber.engine().waitForIndex(20000));
        EXPECT_TRUE(grabber.engine().waitUntilShown(20000));
    }
    QImage seek(int64_t frame) {
        grabber.setPlayerFramePosition(frame);
        EXPECT_TRUE(grabber.engine().waitUntilShown(20000)) << "frame " << frame;
        return grabber.GetLastFrameAsTBitmap();
    }
};

} // namespace

TEST_P(KeptPictures, StepsBackComeFromMemoryAndEqualAnExactSeek) {
    const TestVideo& v = GetParam();
    Opened player(v);
    Opened exact(v, 0); // keeps nothing: every picture is mpv's own seek
    const int64_t from = v.count / 3, to = from + 12;
    player.seek(from);
    for (int64_t f = from + 1; f <= to; ++f)
        ASSERT_EQ(PictureIndex(player.seek(f)) + 1, f);
    player.reports.clear();
    for (int64_t f = to - 1; f >= from; --f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        ASSERT_TRUE(player.grabber.engine().pictures().contains(f - 1));
        // Served without waiting for mpv: on screen as soon as asked for.
        player.grabber.setPlayerFramePosition(f);
        EXPECT_FALSE(player.grabber.engine().isSeeking());
        const QImage shown = player.grabber.GetLastFrameAsTBitmap();
        EXPECT_EQ(PictureIndex(shown) + 1, f);
        EXPECT_EQ(player.grabber.PlayerFramePosition(), f);
        const QImage sought = exact.seek(f);
        ASSERT_EQ(shown.size(), sought.size());
        EXPECT_TRUE(shown == sought) << "the kept picture differs from the exact seek's";
    }
    // One report per step, each the frame asked for.
    std::vector<int64_t> want;
    for (int64_t f = to - 1; f >= from; --f)
        want.push_back(f);
    EXPECT_EQ(player.reports, want);
    // Playing on from a picture shown from memory starts there.
    player.reports.clear();
    player.grabber.RunPlayer();
    ASSERT_TRUE(WaitFor([&] { return player.reports.size() >= 3; }));
    player.grabber.PausePlayer();
    EXPECT_EQ(player.reports.front(), from + 1);
    for (size_t i = 1; i < player.reports.size(); ++i)
        EXPECT_EQ(player.reports[i], player.reports[i - 1] + 1);
    // A step forward after that is mpv's again, and exact.
    ASSERT_TRUE(player.grabber.engine().waitUntilShown(20000));
    const int64_t at = player.grabber.PlayerFramePosition();
    if (at < v.count) {
        EXPECT_EQ(PictureIndex(player.seek(at + 1)) + 1, at + 1);
    }
}

// Held after a seek, the pictures before it are decoded ahead; stepping back takes them from
// memory, each the very picture an exact seek shows.
TEST_P(KeptPictures, PicturesBeforeAHeldOneAreDecodedAhead) {
    const TestVideo& v = GetParam();
    Opened player(v);
    Opened exact(v, 0);
    const int64_t from = v.count - 5, back = 20;
    player.seek(from);
    const VideoEngine& engine = player.grabber.engine();
    ASSERT_TRUE(WaitFor(
        [&] {
            for (int64_t f = from - back; f < from; ++f)
                if (!engine.pictures().contains(f - 1)) return false;
            return true;
        },
        60000))
        << "the pictures before frame " << from << " were not decoded ahead";
    player.reports.clear();
    for (int64_t f = from - 1; f >= from - back; --f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        player.grabber.setPlayerFramePosition(f);
        EXPECT_FALSE(engine.isSeeking()) << "not served from memory";
        const QImage shown = player.grabber.GetLastFrameAsTBitmap();
        EXPECT_EQ(PictureIndex(shown) + 1, f);
        EXPECT_TRUE(shown == exact.seek(f)) << "the kept picture differs from the exact seek's";
        EXPECT_EQ(player.reports.back(), f);
    }
}

// Paused while playing, the pictures before the held one are decoded ahead, back past the
// pictures played, and the player says when they are in memory; steps back over them all take
// no decoder time and show the pictures an exact seek shows.
TEST_P(KeptPictures, PausedWhilePlayingThePicturesBeforeAreDecodedAhead) {
    const TestVideo& v = GetParam();
    Opened player(v);
    Opened exact(v, 0);
    VideoEngine& engine = player.grabber.engine();
    bool kept = false;
    QObject::connect(&engine, &VideoEngine::picturesAheadKept, [&] { kept = true; });
    const int64_t start = v.count / 2, before = 10;
    player.seek(start);
    player.grabber.RunPlayer();
    ASSERT_TRUE(WaitFor([&] { return player.grabber.PlayerFramePosition() >= start + 5; }));
    player.grabber.PausePlayer();
    kept = false;
    ASSERT_TRUE(engine.waitUntilShown(20000));
    const int64_t at = player.grabber.PlayerFramePosition();
    ASSERT_TRUE(WaitFor([&] { return kept; }, 60000))
        << "the span before " << at << " never filled";
    const int64_t first = start - before;
    EXPECT_GE(engine.keptBefore(), at - first);
    player.reports.clear();
    for (int64_t f = at - 1; f >= first; --f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        player.grabber.setPlayerFramePosition(f);
        EXPECT_FALSE(engine.isSeeking()) << "not served from memory";
        EXPECT_EQ(PictureIndex(player.grabber.GetLastFrameAsTBitmap()) + 1, f);
        EXPECT_EQ(player.reports.back(), f);
    }
    EXPECT_TRUE(player.grabber.GetLastFrameAsTBitmap() == exact.seek(first))
        << "the kept picture differs from the exact seek's";
}

INSTANTIATE_TEST_SUITE_P(Video, KeptPictures, ::testing::ValuesIn(kVideos, kVideos + kVideoCount),
                         VideoTestName);

TEST(PictureCache, KeepsWithinItsBudgetDroppingTheFarthestFirst) {
    const QImage picture(10, 10, QImage::Format_RGB32); // 400 bytes
    struct Case {
        const char* name;
        std::vector<int64_t> put;
        int64_t budget;
        std::vector<int64_t> kept;
    };
    const Case cases[] = {
        {"all fit", {1, 2, 3}, 1200, {1, 2, 3}},
        {"the far end goes", {1, 2, 3, 4}, 1200, {2, 3, 4}},
        {"going back drops the front", {10, 9, 8, 7}, 1200, {7, 8, 9}},
        {"a picture put again counts once", {1, 1, 1, 2}, 800, {1, 2}},
        {"no budget keeps nothing", {1, 2}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureCache cache(c.budget);
        for (int64_t i : c.put)
            cache.put(i, picture);
        std::vector<int64_t> kept;
        for (int64_t i = 0; i < 20; ++i)
            if (cache.contains(i)) kept.push_back(i);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(cache.bytes(), int64_t(c.kept.size()) * 400);
        EXPECT_LE(cache.bytes(), c.budget);
    }
    EXPECT_GE(PictureCache::defaultBudget(), 64 << 20);
    EXPECT_LE(PictureCache::defaultBudget(), int64_t(1) << 30);
}

// A picture dropped from the cache is drawn into again, unless it is still in use elsewhere (on
// screen, or in a listener's hands): its pixels must not change under them.
TEST(PictureCache, DroppedPicturesAreReusedOnlyWhenUnused) {
    QImage shown(10, 10, QImage::Format_RGB32);
    shown.fill(Qt::red);
    PictureCache cache(800); // two pictures of 400 bytes
    cache.put(1, shown);
    {
        QImage other(10, 10, QImage::Format_RGB32);
        other.fill(Qt::blue);
        cache.put(2, other);
    }
    cache.put(3, QImage(10, 10, QImage::Format_RGB32)); // drops 1, still shown
    EXPECT_TRUE(cache.spare(10, 10).isNull());
    cache.put(4, QImage(10, 10, QImage::Format_RGB32)); // drops 2, used nowhere
    const QImage spare = cache.spare(10, 10);
    ASSERT_FALSE(spare.isNull());
    EXPECT_EQ(spare.pixel(0, 0), QColor(Qt::blue).rgb());
    EXPECT_TRUE(cache.spare(10, 10).isNull()) << "handed out twice";
    EXPECT_TRUE(cache.spare(20, 10).isNull()) << "another size";
    EXPECT_EQ(shown.pixel(0, 0), QColor(Qt::red).rgb());
    EXPECT_EQ(cache.bytes(), 800);
}

// Every picture the player holds counts against its picture memory: those kept, the ones on
// their way to the screen, their RGB conversions and the decoders' own frames. Played, held and
// sought around, the whole of it stays within the setting, and the pictures before a held one
// still fill what is left.
TEST(PictureCache, ThePlayersPicturesStayWithinTheSetting) {
    const TestVideo& v = Video("longgop.mp4");
    const QString path = VideoPath(v);
    const int64_t before = PictureMemoryBytes();
    const int64_t budget = 16 << 20; // about 140 pictures of 320x240
    {
        Opened player(v, budget);
        VideoEngine& engine = player.grabber.engine();
        auto within = [&](const char* when) {
            EXPECT_LE(PictureMemoryBytes() - before, budget) << when;
        };
        player.grabber.RunPlayer();
        ASSERT_TRUE(WaitFor([&] { return player.grabber.PlayerFramePosition() >= 60; }));
        within("playing");
        player.grabber.PausePlayer();
        for (int64_t f : {100, 30, 110, 60}) {
            player.seek(f);
            within("sought");
        }
        bool kept = false;
        QObject::connect(&engine, &VideoEngine::picturesAheadKept, [&] { kept = true; });
        ASSERT_TRUE(WaitFor([&] { return kept; }, 60000));
        within("held");
        EXPECT_GE(engine.keptBefore(), 20) << "nothing left for the pictures before";
    }
    EXPECT_LE(PictureMemoryBytes(), before + (1 << 20)) << "picture memory left behind";
}
