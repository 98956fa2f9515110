// The sound track: libmpv's reports are read on this thread, and a sound that cannot be played
// is said once per file while the pictures go on.

#include "soundtrack.h"
#include "testvideos.h"
#include "videograbber.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

TEST(SoundTrack, PlaysWithoutAWordWhenItCan) {
    SoundTrack track(QStringLiteral("null"));
    QSignalSpy failed(&track, &SoundTrack::failed);
    ASSERT_TRUE(track.load(VideoPath(Video("audio.mp4"))));
    track.play(0.5, 1.0);
    WaitFor([] { return false; }, 700); // libmpv plays and reports meanwhile
    track.pause();
    track.unload();
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(failed.count(), 0) << failed.value(0).value(0).toString().toStdString();
}

TEST(SoundTrack, AnAudioDeviceThatCannotOpenIsSaidOnceAndThePicturesGoOn) {
    TVideoGrabber player(nullptr, {QStringLiteral("no-such-audio-driver"), true});
    QSignalSpy failed(&player.engine(), &VideoEngine::soundFailed);
    std::vector<int64_t> frames;
    QObject::connect(&player, &IVideoPlayer::OnFrameProgress2,
                     [&](const TFrameInfo& f) { frames.push_back(f.FrameNumber); });
    player.setPlayerFileName(VideoPath(Video("audio.mp4")));
    ASSERT_TRUE(player.OpenPlayer());
    ASSERT_TRUE(player.engine().waitUntilShown());
    player.RunPlayer();
    ASSERT_TRUE(WaitFor([&] { return frames.size() >= 20; }, 20000)) << "the pictures stopped";
    player.PausePlayer();
    ASSERT_TRUE(WaitFor([&] { return failed.count() > 0; }, 10000));
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_FALSE(failed.value(0).value(0).toString().isEmpty());
    // Played again: nothing new to say for the same file.
    player.RunPlayer();
    WaitFor([] { return false; }, 500);
    player.PausePlayer();
    EXPECT_EQ(failed.count(), 1);
}
