// What the windows rely on from a player, checked on the real player (a generated video) and on
// the fake one the window tests drive: a rule the fake keeps and the real player breaks (or the
// other way round) would let window tests pass on behaviour users never see.

#include "fakevideograbber.h"
#include "testvideos.h"
#include "videograbber.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace zuka;
using namespace zuka::test;

namespace {

// Keeps only the last picture handed over, so a test can tell whether the player has since
// replaced it with an empty one.
struct View : IVideoView {
    void showPicture(const QImage& p) override {
        picture = p;
        ++shown;
    }
    QImage picture;
    int shown = 0;
};

constexpr const char* kFile = "mjpeg.avi";

struct RealPlayer {
    TVideoGrabber grabber{nullptr, {QStringLiteral("null"), true}};
    // An empty cache directory keeps an index stored by an earlier run from deciding the outcome.
    RealPlayer() { grabber.engine().setIndexCacheDir({}); }
    bool open() {
        grabber.setPlayerFileName(VideoPath(Video(kFile)));
        // The && chain stops at the first failure, so a failed open does not go on to the waits of
        // up to 20 seconds each. The index comes before the picture because frame numbers are only
        // final once it is complete.
        return grabber.OpenPlayer() && grabber.engine().waitForIndex(20000) && settle();
    }
    // Until what was asked for is on screen.
    bool settle() { return grabber.engine().waitUntilShown(20000); }
};

struct FakePlayer {
    FakeVideoGrabber grabber;
    bool open() {
        // The fake is told its length before it opens, from the same table entry that count()
        // reads, so both players are held to one number.
        grabber.setFrameCount(Video(kFile).count);
        grabber.setPlayerFileName(QString::fromLatin1(kFile));
        return grabber.OpenPlayer();
    }
    bool settle() { return true; } // its seeks arrive at once
};

// Each test below is built once per player type and reaches the player through IVideoPlayer; only
// opening and settling differ between the two.
template <class P> class PlayerContract : public ::testing::Test {
protected:
    // The view and both connections are in place before any test opens the file, so the change out
    // of ps_Closed and the first picture's report are recorded too.
    PlayerContract() {
        player().setView(&view);
        QObject::connect(&player(), &IVideoPlayer::OnFrameProgress2,
                         [this](const TFrameInfo& f) { reports.push_back(f.FrameNumber); });
        QObject::connect(&player(), &IVideoPlayer::OnPlayerStateChanged,
                         [this](TPlayerState o, TPlayerState n) { states.emplace_back(o, n); });
    }
    // Members are destroyed in reverse order, view before subject, so the player must let go of
    // the view here or it would hold a dangling pointer.
    ~PlayerContract() override { player().setView(nullptr); }
    IVideoPlayer& player() { return subject.grabber; }
    int64_t count() const { return Video(kFile).count; }
    // Seeks to `frame` and gives the frame then on screen as the player reports it.
    int64_t seek(int64_t frame) {
        player().setPlayerFramePosition(frame);
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(subject.settle()) << "seek to " << frame;
        return player().PlayerFramePosition();
    }

    P subject;
    View view;
    std::vector<int64_t> reports;
    std::vector<std::pair<TPlayerState, TPlayerState>> states;
};

using Players = ::testing::Types<RealPlayer, FakePlayer>;
class PlayerName {
public:
    // Every type other than RealPlayer is named "Fake", so a third player needs its own branch
    // here.
    template <class T> static std::string GetName(int) {
        return std::is_same_v<T, RealPlayer> ? "Real" : "Fake";
    }
};
TYPED_TEST_SUITE(PlayerContract, Players, PlayerName);

TYPED_TEST(PlayerContract, ClosedItHasNothingOpenedItHoldsTheFirstPictureStopped) {
    IVideoPlayer& p = this->player();
    EXPECT_EQ(p.PlayerState(), ps_Closed);
    EXPECT_EQ(p.PlayerFrameCount(), 0);
    EXPECT_TRUE(p.GetLastFrameAsTBitmap().isNull());
    EXPECT_EQ(p.IsPlayerAudioStreamAvailable(), ts_Undefined);

    ASSERT_TRUE(this->subject.open());
    EXPECT_EQ(p.PlayerState(), ps_Stopped);
    EXPECT_EQ(p.PlayerFrameCount(), this->count());
    EXPECT_EQ(p.PlayerFramePosition(), 1);
    ASSERT_FALSE(this->reports.empty());
    EXPECT_EQ(this->reports.back(), 1);
    EXPECT_FALSE(p.GetLastFrameAsTBitmap().isNull());
    EXPECT_FALSE(this->view.picture.isNull());
    EXPECT_EQ(p.IsPlayerAudioStreamAvailable(), ts_False);
    ASSERT_FALSE(this->states.empty());
    // Only the start of the first change is fixed; a player may pass through other states on its
    // way to ps_Stopped.
    EXPECT_EQ(this->states.front().first, ps_Closed);

    p.ClosePlayer();
    EXPECT_EQ(p.PlayerState(), ps_Closed);
    EXPECT_EQ(p.PlayerFrameCount(), 0);
    EXPECT_TRUE(p.GetLastFrameAsTBitmap().isNull());
    // The view held a picture above, so closing has to hand it an empty one.
    EXPECT_TRUE(this->view.picture.isNull());
}

TYPED_TEST(PlayerContract, SeeksAreClampedToTheFileAndEachArrivalIsReported) {
    ASSERT_TRUE(this->subject.open());
    const int64_t n = this->count();
    // {-5, 1} and {n, n} ask for the picture the case before left on screen. As reports are not
    // cleared in between, a player may report it again or stay silent.
    const std::pair<int64_t, int64_t> cases[] = {{40, 40},   {0, 1}, {-5, 1},
                                                 {n + 1, n}, {n, n}, {12, 12}};
    for (auto [asked, shown] : cases) {
        SCOPED_TRACE("seek to " + std::to_string(asked));
        EXPECT_EQ(this->seek(asked), shown);
        ASSERT_FALSE(this->reports.empty());
        EXPECT_EQ(this->reports.back(), shown);
    }
}

TYPED_TEST(PlayerContract, ALoopConfinesSeeksAndStopUntilItIsLifted) {
    IVideoPlayer& p = this->player();
    ASSERT_TRUE(this->subject.open());
    p.OpenPlayerAtFramePositions(10, 20);
    ASSERT_TRUE(this->subject.settle());
    EXPECT_EQ(p.PlayerFramePosition(), 10);
    EXPECT_EQ(this->seek(50), 20);
    EXPECT_EQ(this->seek(5), 10);
    EXPECT_EQ(this->seek(15), 15);
    // Stopping inside a loop returns to the loop's start, 10; once 0 and 0 have lifted it, the
    // same call returns to 1.
    p.StopPlayer();
    ASSERT_TRUE(this->subject.settle());
    EXPECT_EQ(p.PlayerFramePosition(), 10);
    EXPECT_EQ(p.PlayerState(), ps_Stopped);
    p.OpenPlayerAtFramePositions(0, 0);
    EXPECT_EQ(this->seek(50), 50);
    p.StopPlayer();
    ASSERT_TRUE(this->subject.settle());
    EXPECT_EQ(p.PlayerFramePosition(), 1);
}

TYPED_TEST(PlayerContract, EveryStateChangeIsReportedOnceWithTheStateBefore) {
    IVideoPlayer& p = this->player();
    ASSERT_TRUE(this->subject.open());
    // Moves off the first picture, so that the final check for frame 1 proves StopPlayer went
    // back.
    this->seek(30);
    // The order matters: each call starts from the state the previous one left, so pausing is
    // tried from both playing and fast forwarding.
    const std::pair<void (IVideoPlayer::*)(), TPlayerState> calls[] = {
        {&IVideoPlayer::RunPlayer, ps_Playing},
        {&IVideoPlayer::PausePlayer, ps_Paused},
        {&IVideoPlayer::FastForwardPlayer, ps_FastForwarding},
        {&IVideoPlayer::PausePlayer, ps_Paused},
        {&IVideoPlayer::StopPlayer, ps_Stopped},
    };
    TPlayerState before = p.PlayerState();
    for (auto [call, state] : calls) {
        this->states.clear();
        (p.*call)();
        EXPECT_EQ(p.PlayerState(), state);
        // Checked straight after the call without waiting, so the change must be reported before
        // the call returns.
        ASSERT_EQ(this->states.size(), 1u);
        EXPECT_EQ(this->states[0], std::make_pair(before, state));
        before = state;
    }
    ASSERT_TRUE(this->subject.settle());
    EXPECT_EQ(p.PlayerFramePosition(), 1);
    EXPECT_EQ(p.PlayerFrameCount(), this->count()) << "stop keeps the file open";
}

TYPED_TEST(PlayerContract, SpeedAndVolumeAreHeldToTheirRanges) {
    IVideoPlayer& p = this->player();
    ASSERT_TRUE(this->subject.open());
    // The speed is held to 0.1 to 5.0: 0.05 rises to 0.1 and 7.0 drops to 5.0. 4.95 must come back
    // as the same double, which storing it as a float would break.
    for (auto [asked, kept] :
         {std::pair{1.0, 1.0}, {0.05, 0.1}, {0.1, 0.1}, {4.95, 4.95}, {7.0, 5.0}}) {
        p.setPlayerSpeedRatio(asked);
        EXPECT_DOUBLE_EQ(p.PlayerSpeedRatio(), kept);
    }
    // The volume is held to 0 to 65535, so -3 becomes 0 and 70000 becomes 65535 rather than
    // wrapping round.
    for (auto [asked, kept] : {std::pair{200, 200}, {-3, 0}, {70000, 65535}}) {
        p.setSpeakerVolume(asked);
        EXPECT_EQ(p.SpeakerVolume(), kept);
    }
}

} // namespace
