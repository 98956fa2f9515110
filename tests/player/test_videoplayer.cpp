// The real player on generated videos: every picture on screen is decoded back to its number.

#include "testvideos.h"
#include "videograbber.h"
#include "videoindex.h"

#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

#include <string>

using namespace zuka;
using namespace zuka::test;

namespace {

// Where the player puts its pictures.
struct TestView : IVideoView {
    explicit TestView(IVideoPlayer* player) { player->setView(this); }
    void showPicture(const QImage& p) override { picture = p; }
    QSize drawnSize() const override { return drawn; }
    QImage picture;
    QSize drawn; // the size the view says it draws at; empty: none said
};

// A player with everything it reports written down.
struct Player {
    TVideoGrabber grabber{nullptr, {QStringLiteral("null"), true}};
    TestView view{&grabber};
    std::vector<int64_t> reports;
    std::vector<int64_t> onScreen; // the picture on screen at each report
    std::vector<QSize> viewSizes;  // the size of the view's picture at each report
    std::vector<std::pair<TPlayerState, TPlayerState>> states;

    Player() {
        grabber.engine().setIndexCacheDir({}); // every opening scans, and the user's cache stays
        QObject::connect(&grabber, &IVideoPlayer::OnFrameProgress2, [this](const TFrameInfo& f) {
            EXPECT_EQ(f.CurrentState, cs_Playback);
            reports.push_back(f.FrameNumber);
            onScreen.push_back(picture());
            viewSizes.push_back(view.picture.size());
        });
        QObject::connect(&grabber, &IVideoPlayer::OnPlayerStateChanged,
                         [this](TPlayerState o, TPlayerState n) { states.emplace_back(o, n); });
    }
    void open(const TestVideo& video) {
        grabber.setPlayerFileName(VideoPath(video));
        ASSERT_TRUE(grabber.OpenPlayer()) << grabber.LastError().toStdString();
        // A file without a table of its pictures plays on an estimate until its scan ends.
        ASSERT_TRUE(grabber.engine().waitForIndex(20000));
        ASSERT_TRUE(settle());
    }
    bool settle() { return grabber.engine().waitUntilShown(20000); }
    // The frame number drawn in the picture on screen (the first picture is frame 1).
    int64_t picture() const {
        const int64_t shown = PictureIndex(grabber.GetLastFrameAsTBitmap()) + 1;
        EXPECT_EQ(PictureIndex(view.picture) + 1, shown) << "the view shows another picture";
        return shown;
    }
    int64_t seek(int64_t frame) {
        grabber.setPlayerFramePosition(frame);
        EXPECT_TRUE(settle()) << "seek to " << frame;
        return picture();
    }
    void clear() {
        reports.clear();
        onScreen.clear();
        viewSizes.clear();
        states.clear();
    }
    bool waitForState(TPlayerState state, int ms = 10000) {
        return WaitFor([&] { return grabber.PlayerState() == state; }, ms);
    }
};

class EveryFormat : public ::testing::TestWithParam<TestVideo> {};

} // namespace

TEST_P(EveryFormat, IndexCountsEveryPicture) {
    const VideoIndex index = ScanVideo(VideoPath(GetParam()));
    EXPECT_EQ(index.count(), GetParam().count);
    EXPECT_TRUE(std::is_sorted(index.times.begin(), index.times.end()));
    EXPECT_EQ(index.hasAudio, GetParam().audio);
}

TEST_P(EveryFormat, SeekShowsExactlyThePictureAskedFor) {
    const TestVideo& v = GetParam();
    Player p;
    p.open(v);
    EXPECT_EQ(p.grabber.PlayerFrameCount(), v.count);
    EXPECT_EQ(p.picture(), 1);

    const int64_t n = v.count;
    const int64_t g = v.gop > 0 && v.gop < n ? v.gop : 10;
    // Around keyframes (frame g + 1 is the second keyframe), both ends, backwards and forwards,
    // and outside the file (clamped).
    const std::pair<int64_t, int64_t> cases[] = {
        {n, n}, {1, 1},         {g + 1, g + 1}, {g, g}, {g + 2, g + 2},
        {2, 2}, {n - 1, n - 1}, {n / 2, n / 2}, {3, 3}, {2 * g + 1, 2 * g + 1},
        {0, 1}, {n + 10, n},    {-5, 1},        {g, g},
    };
    for (const auto& [asked, shown] : cases) {
        SCOPED_TRACE("seek to " + std::to_string(asked));
        EXPECT_EQ(p.seek(asked), shown);
        EXPECT_EQ(p.grabber.PlayerFramePosition(), shown);
        ASSERT_FALSE(p.reports.empty());
        EXPECT_EQ(p.reports.back(), shown);
    }
}

TEST_P(EveryFormat, StepsMoveOnePictureEitherWay) {
    const TestVideo& v = GetParam();
    Player p;
    p.open(v);
    const int64_t start = v.count / 2;
    ASSERT_EQ(p.seek(start), start);
    for (int step : {+1, +1, +1, -1, -1, -1, -1, +1}) {
        const int64_t want = p.grabber.PlayerFramePosition() + step;
        EXPECT_EQ(p.seek(want), want);
    }
    // Steps asked for faster than mpv shows them queue up and all count.
    const int64_t from = p.grabber.PlayerFramePosition();
    p.clear();
    for (int i = 0; i < 5; ++i)
        p.grabber.setPlayerFramePosition(p.grabber.PlayerFramePosition() - 1);
    EXPECT_EQ(p.grabber.PlayerFramePosition(), from - 5);
    ASSERT_TRUE(p.settle());
    EXPECT_EQ(p.picture(), from - 5);
    EXPECT_EQ(p.reports.back(), from - 5);
    for (int i = 0; i < 3; ++i)
        p.grabber.setPlayerFramePosition(p.grabber.PlayerFramePosition() + 1);
    ASSERT_TRUE(p.settle());
    EXPECT_EQ(p.picture(), from - 2);
    EXPECT_EQ(p.reports.back(), from - 2);
}

INSTANTIATE_TEST_SUITE_P(Player, EveryFormat, ::testing::ValuesIn(kVideos, kVideos + kVideoCount),
                         VideoTestName);

class WhilePlaying : public ::testing::TestWithParam<const char*> {};

TEST_P(WhilePlaying, ReportedFrameIsThePictureOnScreen) {
    const TestVideo& v = Video(GetParam());
    Player p;
    p.open(v);
    // The view draws pictures at half their size: played ones come at that size, and the picture
    // the player holds (a still frame, a measurement) stays whole.
    const QSize display = p.grabber.GetLastFrameAsTBitmap().size();
    p.view.drawn = display / 2;
    p.clear();
    p.grabber.RunPlayer();
    ASSERT_TRUE(WaitFor([&] { return p.reports.size() >= 40; }));
    p.grabber.PausePlayer();
    ASSERT_TRUE(p.settle());
    WaitFor([] { return false; }, 200); // anything still on its way arrives
    EXPECT_NE(std::count(p.viewSizes.begin(), p.viewSizes.end(), display / 2), 0);
    EXPECT_EQ(p.view.picture.size(), display) << "held after playing, the view gets it whole";
    EXPECT_EQ(p.grabber.GetLastFrameAsTBitmap().size(), display);

    // Pictures are reported in order, each once (the first may be picture 1 again: mpv draws it
    // anew when it starts playing), never ahead of the screen, and each new picture on screen is
    // reported by its own number. A picture mpv drops under load may be reported late, just
    // before the next (filling such gaps is the clock's, tested on its own).
    ASSERT_GE(p.reports.size(), 40u);
    EXPECT_LE(p.reports[0], 2);
    for (size_t i = 0; i < p.reports.size(); ++i) {
        SCOPED_TRACE("report " + std::to_string(i) + " of frame " + std::to_string(p.reports[i]));
        if (i > 0) {
            EXPECT_GT(p.reports[i], p.reports[i - 1]);
        }
        EXPECT_LE(p.reports[i], p.onScreen[i]);
        const bool lastOfItsPicture =
            i + 1 == p.reports.size() || p.onScreen[i + 1] != p.onScreen[i];
        if (lastOfItsPicture) {
            EXPECT_EQ(p.reports[i], p.onScreen[i]);
        }
    }
    EXPECT_EQ(p.picture(), p.reports.back());
    EXPECT_EQ(p.grabber.PlayerFramePosition(), p.reports.back());
}

INSTANTIATE_TEST_SUITE_P(
    Player, WhilePlaying, ::testing::Values("mjpeg.avi", "longgop.mp4", "vfr.mp4", "audio.mp4"),
    [](const auto& info) {
        return std::string(info.param).substr(0, std::string(info.param).find('.'));
    });

class Loop : public ::testing::TestWithParam<const char*> {};

TEST_P(Loop, PlaysInsideItsBoundsStopsOnTheLastAndRestarts) {
    Player p;
    p.open(Video(GetParam()));
    p.grabber.OpenPlayerAtFramePositions(20, 30, true, false);
    ASSERT_TRUE(p.settle());
    EXPECT_EQ(p.picture(), 20);

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        p.clear();
        p.grabber.RunPlayer();
        EXPECT_EQ(p.grabber.PlayerState(), ps_Playing);
        ASSERT_TRUE(p.waitForState(ps_Paused));
        ASSERT_TRUE(p.settle());
        EXPECT_EQ(p.picture(), 30);
        EXPECT_EQ(p.grabber.PlayerFramePosition(), 30);
        ASSERT_FALSE(p.reports.empty());
        EXPECT_EQ(p.reports.back(), 30);
        for (int64_t f : p.reports) {
            EXPECT_GE(f, 20);
            EXPECT_LE(f, 30);
        }
        // A seek under KeepBounds stays inside.
        if (pass == 0) {
            EXPECT_EQ(p.seek(50), 30);
        }
    }

    // 0 and 0 lift the limit: playing goes on past the old end.
    p.grabber.OpenPlayerAtFramePositions(0, 0, true, false);
    p.clear();
    p.grabber.RunPlayer();
    EXPECT_TRUE(WaitFor([&] { return !p.reports.empty() && p.reports.back() > 35; }));
    p.grabber.PausePlayer();
}

INSTANTIATE_TEST_SUITE_P(
    Player, Loop, ::testing::Values("mjpeg.avi", "audio.mp4"), [](const auto& info) {
        return std::string(info.param).substr(0, std::string(info.param).find('.'));
    });

TEST(Player, EveryStateChangeIsReportedAndStopKeepsTheFileOpen) {
    const TestVideo& v = Video("mjpeg.avi");
    Player p;
    EXPECT_EQ(p.grabber.PlayerState(), ps_Closed);
    p.open(v);
    EXPECT_EQ(p.seek(40), 40);

    struct Case {
        void (TVideoGrabber::*call)();
        TPlayerState state;
    };
    const Case cases[] = {
        {&TVideoGrabber::RunPlayer, ps_Playing},
        {&TVideoGrabber::PausePlayer, ps_Paused},
        {&TVideoGrabber::FastForwardPlayer, ps_FastForwarding},
        {&TVideoGrabber::RunPlayer, ps_Playing},
        {&TVideoGrabber::RewindPlayer, ps_FastRewinding},
        {&TVideoGrabber::StopPlayer, ps_Stopped},
    };
    TPlayerState before = ps_Stopped;
    for (const Case& c : cases) {
        p.states.clear();
        (p.grabber.*c.call)();
        EXPECT_EQ(p.grabber.PlayerState(), c.state);
        ASSERT_EQ(p.states.size(), 1u);
        EXPECT_EQ(p.states[0], std::make_pair(before, c.state));
        before = c.state;
        WaitFor([] { return false; }, 150);
    }
    // Stopped: at the first picture, the file still open and seekable.
    ASSERT_TRUE(p.settle());
    EXPECT_EQ(p.picture(), 1);
    EXPECT_EQ(p.grabber.PlayerFrameCount(), v.count);
    EXPECT_EQ(p.seek(33), 33);

    p.grabber.ClosePlayer();
    EXPECT_EQ(p.grabber.PlayerState(), ps_Closed);
    EXPECT_TRUE(p.grabber.GetLastFrameAsTBitmap().isNull());
    EXPECT_TRUE(p.view.picture.isNull());
    EXPECT_EQ(p.grabber.PlayerFrameCount(), 0);
}

TEST(Player, RewindRunsBackToTheFirstPictureAndPauses) {
    Player p;
    p.open(Video("mpeg2.mpg"));
    EXPECT_EQ(p.seek(80), 80);
    p.clear();
    p.grabber.RewindPlayer();
    ASSERT_TRUE(p.waitForState(ps_Paused));
    ASSERT_TRUE(p.settle());
    EXPECT_EQ(p.picture(), 1);
    ASSERT_GE(p.reports.size(), 2u);
    EXPECT_TRUE(std::is_sorted(p.reports.rbegin(), p.reports.rend()));
    EXPECT_EQ(p.reports.back(), 1);
}

TEST(Player, PlayingToTheEndHoldsTheLastPicture) {
    const TestVideo& v = Video("wmv.wmv");
    Player p;
    p.open(v);
    EXPECT_EQ(p.seek(v.count - 6), v.count - 6);
    p.clear();
    p.grabber.FastForwardPlayer();
    ASSERT_TRUE(p.waitForState(ps_Paused));
    ASSERT_TRUE(p.settle());
    EXPECT_EQ(p.picture(), v.count);
    EXPECT_EQ(p.reports.back(), v.count);
    // Run again from the end: playback starts over at the first picture.
    p.clear();
    p.grabber.RunPlayer();
    ASSERT_TRUE(WaitFor([&] { return p.reports.size() >= 3; }));
    p.grabber.PausePlayer();
    EXPECT_EQ(p.reports.front(), 1);
}

TEST(Player, TimeZeroSpeedAndSoundSettings) {
    Player p;
    EXPECT_EQ(p.grabber.IsPlayerAudioStreamAvailable(), ts_Undefined);
    p.open(Video("audio.mp4"));
    EXPECT_EQ(p.grabber.IsPlayerAudioStreamAvailable(), ts_True);
    EXPECT_EQ(p.seek(45), 45);
    p.grabber.setPlayerTimePosition(0);
    ASSERT_TRUE(p.settle());
    EXPECT_EQ(p.picture(), 1);

    for (auto [asked, kept] :
         {std::pair{1.0, 1.0}, {0.05, 0.1}, {0.1, 0.1}, {4.95, 4.95}, {7.0, 5.0}}) {
        p.grabber.setPlayerSpeedRatio(asked);
        EXPECT_DOUBLE_EQ(p.grabber.PlayerSpeedRatio(), kept);
    }
    for (auto [asked, kept] : {std::pair{200, 200}, {-3, 0}, {70000, 65535}}) {
        p.grabber.setSpeakerVolume(asked);
        EXPECT_EQ(p.grabber.SpeakerVolume(), kept);
    }

    p.grabber.setPlayerFileName(VideoPath(Video("dv.avi")));
    ASSERT_TRUE(p.grabber.OpenPlayer());
    EXPECT_EQ(p.grabber.IsPlayerAudioStreamAvailable(), ts_False);
}

TEST(Player, FilesThatAreNoVideoAreRefused) {
    QTemporaryDir dir;
    QFile text(dir.filePath("notes.avi"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("these are no pictures\n");
    text.close();
    for (const QString& path : {dir.filePath("missing.avi"), text.fileName()}) {
        Player p;
        p.grabber.setPlayerFileName(path);
        EXPECT_FALSE(p.grabber.OpenPlayer());
        EXPECT_EQ(p.grabber.PlayerState(), ps_Closed);
        EXPECT_TRUE(p.grabber.LastError().contains(path)) << p.grabber.LastError().toStdString();
        p.grabber.setPlayerFramePosition(5); // nothing to seek: nothing happens
        EXPECT_TRUE(p.grabber.GetLastFrameAsTBitmap().isNull());
    }
}
