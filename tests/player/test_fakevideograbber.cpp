// The fake player other windows' tests drive: the clock set by hand, the rules windows rely on,
// and the record of calls.

#include "fakevideograbber.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace zuka;

// Drives the fake directly, with no video file, and checks what it emits, where it says it is and
// what it logs. Each test builds its own player, so no state carries over. Signal spies count from
// the moment they are attached, so their place relative to opening the player matters.
TEST(FakeVideoGrabber, SetFrameIsReportedAsAShownPicture) {
    FakeVideoGrabber player;
    player.setFrameCount(5000);
    player.OpenPlayer();
    QSignalSpy frames(&player, &IVideoPlayer::OnFrameProgress2);
    player.setFrame(3723 * 30 + 16); // 1 h 2 min 3 s and 15 pictures after frame 1
    ASSERT_EQ(frames.size(), 1);
    // Frames count from 1, so 111706 lies 111705 pictures in; at 30 a second that is 3723.5 s, or
    // 1:02:03 and 50 hundredths. The frame is past the count of 5000, yet setFrame reports it
    // unclamped.
    const auto info = frames[0][0].value<TFrameInfo>();
    EXPECT_EQ(info.CurrentState, cs_Playback);
    EXPECT_EQ(info.FrameNumber, 3723 * 30 + 16);
    EXPECT_EQ((std::array{info.FrameTime_Hour, info.FrameTime_Min, info.FrameTime_Sec,
                          info.FrameTime_Hs}),
              (std::array{1, 2, 3, 50}));
    EXPECT_EQ(player.PlayerFramePosition(), 3723 * 30 + 16);
}

TEST(FakeVideoGrabber, SeeksAreClampedToTheFileAndTheLoop) {
    FakeVideoGrabber player;
    player.setFrameCount(300);
    player.OpenPlayer();
    for (auto [asked, shown] :
         {std::pair<int64_t, int64_t>{0, 1}, {-5, 1}, {301, 300}, {120, 120}}) {
        player.setPlayerFramePosition(asked);
        EXPECT_EQ(player.PlayerFramePosition(), shown) << asked;
    }
    // Both loop ends are inclusive: opening lands on 100, and asking for 150 stops at 110.
    player.OpenPlayerAtFramePositions(100, 110);
    EXPECT_EQ(player.PlayerFramePosition(), 100);
    player.setPlayerFramePosition(150);
    EXPECT_EQ(player.PlayerFramePosition(), 110);
    player.RunPlayer(); // run again at the loop's end: back to its start
    EXPECT_EQ(player.PlayerFramePosition(), 100);
    // The pair 0, 0 lifts the loop, so 150 is reachable again.
    player.OpenPlayerAtFramePositions(0, 0);
    player.setPlayerFramePosition(150);
    EXPECT_EQ(player.PlayerFramePosition(), 150);
}

TEST(FakeVideoGrabber, RecordsCallsAndReportsStateChanges) {
    FakeVideoGrabber player;
    QSignalSpy states(&player, &IVideoPlayer::OnPlayerStateChanged);
    player.setPlayerFileName(QStringLiteral("a.mpg"));
    player.setPlayerForcedCodec(QStringLiteral("CyberLink"));
    player.OpenPlayer();
    player.RunPlayer();
    // Changes the state without entering the call record, though the spy still sees it.
    player.setState(ps_Paused); // as at the end of a loop
    player.StopPlayer();
    player.OpenPlayerAtFramePositions(10, 20, true, false);
    EXPECT_EQ(player.calls(),
              QStringList({"PlayerFileName=a.mpg", "PlayerForcedCodec=CyberLink", "OpenPlayer",
                           "RunPlayer", "StopPlayer", "OpenPlayerAtFramePositions(10,20,1,0)"}));
    std::vector<std::pair<int, int>> seen;
    for (const auto& s : states)
        seen.emplace_back(s[0].value<TPlayerState>(), s[1].value<TPlayerState>());
    // Reopening while already stopped adds no fifth change.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{ps_Closed, ps_Stopped},
                                                      {ps_Stopped, ps_Playing},
                                                      {ps_Playing, ps_Paused},
                                                      {ps_Paused, ps_Stopped}}));
    EXPECT_EQ(player.GetLastFrameAsTBitmap().isNull(), false);
    player.ClosePlayer();
    EXPECT_TRUE(player.GetLastFrameAsTBitmap().isNull());
}
