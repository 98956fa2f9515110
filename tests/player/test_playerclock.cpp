// The player's clock on made-up sequences of mpv's events: what it reports as shown, which
// commands it sends, and where it says the player is. No mpv, no event loop.
//
// A sequence is written as words:
//   load, load-step   a file starts loading (load-step: a step forward is sent as a frame step)
//   ask N             the user asks for picture N (0-based)
//   serve N           picture N is put on screen from memory
//   render, redraw    mpv rendered a new picture / drew the held one again
//   render-after N    mpv rendered a new picture after dropping N while playing late
//   restart           mpv finished a seek or step
//   rclock N          mpv's clock read after a restart names picture N
//   clock N           mpv's clock read after a render names picture N; "clock -" failed
//   play, pause       playing forward starts / stops
//   end, noend        mpv holds at the end of the file or loop / plays on
//   timeout           the watchdog gave up waiting for mpv
// and what the clock answers as words too:
//   pic               the oldest rendered picture goes on screen
//   drop              the oldest rendered picture is thrown away
//   show N            picture N is reported as shown
//   seek N, step N    the command sent

#include "playerclock.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace zuka;

namespace {

std::string run(PlayerClock& clock, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out;
    const auto put = [&](const PlayerClock::Actions& a) {
        if (a.takePicture) out << " pic";
        if (a.dropPicture) out << " drop";
        for (int64_t i : a.shown)
            out << " show " << i;
        if (a.send == PlayerClock::Send::Seek) out << " seek " << a.target;
        if (a.send == PlayerClock::Send::FrameStep) out << " step " << a.target;
    };
    const auto number = [&]() -> std::optional<int64_t> {
        std::string n;
        in >> n;
        if (n == "-") return std::nullopt;
        return std::stoll(n);
    };
    std::string word;
    while (in >> word) {
        if (word == "load")
            clock.load(false);
        else if (word == "load-step")
            clock.load(true);
        else if (word == "ask")
            put(clock.request(*number()));
        else if (word == "serve")
            put(clock.served(*number()));
        else if (word == "render")
            clock.rendered(false);
        else if (word == "redraw")
            clock.rendered(true);
        else if (word == "render-after")
            clock.rendered(false, *number());
        else if (word == "restart")
            clock.restarted();
        else if (word == "rclock")
            put(clock.restartClock(number()));
        else if (word == "clock")
            put(clock.renderClock(number()));
        else if (word == "play")
            clock.setPlaying(true);
        else if (word == "pause")
            clock.setPlaying(false);
        else if (word == "end")
            clock.setAtEnd(true);
        else if (word == "noend")
            clock.setAtEnd(false);
        else if (word == "timeout")
            put(clock.timedOut());
        else if (word == "close")
            clock.close();
        else
            ADD_FAILURE() << "unknown word " << word;
    }
    const std::string s = out.str();
    return s.empty() ? s : s.substr(1);
}

struct Case {
    const char* name;
    const char* events;
    const char* answers;
    int64_t position; // where the player says it is afterwards
    bool busy;        // a request has not reached the screen
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// A file loaded and its first picture on screen, as mpv usually tells it.
#define OPENED "load render clock 0 restart rclock 0 "
#define OPENED_STEP "load-step render clock 0 restart rclock 0 "

const Case kCases[] = {
    // The clock reading cannot tell a dropped picture from its own lag; the count of dropped
    // pictures can, whichever of the two pictures it allows the clock names.
    {"PlayingPastADroppedPicture",
     OPENED "play render clock 1 render-after 1 clock 3 render clock 4 render-after 2 clock 8",
     "pic show 0 pic show 1 pic show 2 show 3 pic show 4 pic show 5 show 6 show 7", 7, false},
    {"PlayingPastADroppedPictureWithTheClockAhead",
     OPENED "play render clock 2 render-after 1 clock 4 render clock 5",
     "pic show 0 pic show 1 pic show 2 show 3 pic show 4", 4, false},
    {"LoadShowsTheFirstPicture", "load render clock 0 restart rclock 0", "pic show 0", 0, false},
    {"LoadWithTheRestartFirst", "load render restart rclock 0 clock 0", "show 0 pic", 0, false},
    {"RequestsWaitForTheLoad", "load ask 30 render clock 0 restart rclock 0", "pic show 0 seek 30",
     30, true},
    {"Seek", OPENED "ask 41 render clock 41 restart rclock 41", "pic show 0 seek 41 pic show 41",
     41, false},
    {"SeekWithTheRestartBeforeTheRender", OPENED "ask 41 render restart rclock 41 clock 41",
     "pic show 0 seek 41 show 41 pic", 41, false},
    {"SeekOntoThePictureShownReportsIt", OPENED "ask 0 render clock 0 restart rclock 0",
     "pic show 0 seek 0 pic show 0", 0, false},
    {"SeekWithoutANewPictureReportsTheClock", OPENED "ask 41 restart rclock 41",
     "pic show 0 seek 41 show 41", 41, false},
    // Only the newest of the requests made while a seek runs is sent.
    {"SeekDuringSeek",
     OPENED "ask 41 ask 50 ask 60 render clock 41 restart rclock 41 render clock 60 restart "
            "rclock 60",
     "pic show 0 seek 41 pic show 41 seek 60 pic show 60", 60, false},
    {"SeekDuringSeekIsStillOnItsWay", OPENED "ask 41 ask 50 render clock 41 restart rclock 41",
     "pic show 0 seek 41 pic show 41 seek 50", 50, true},
    // Steps backwards asked faster than mpv seeks: the last one counts.
    {"BackStepsQueued",
     OPENED "ask 9 ask 8 ask 7 ask 6 ask 5 render clock 9 restart rclock 9 render clock 5 restart "
            "rclock 5",
     "pic show 0 seek 9 pic show 9 seek 5 pic show 5", 5, false},
    // On a long GOP one picture forward is a frame step; the restart comes before its picture.
    {"StepsForwardQueued",
     OPENED_STEP "ask 1 ask 2 restart rclock 0 render clock 1 restart rclock 1 render clock 2",
     "pic show 0 step 1 pic show 1 step 2 pic show 2", 2, false},
    {"StepForwardSeeksWhenNotLongGop", OPENED "ask 1 render clock 1 restart rclock 1",
     "pic show 0 seek 1 pic show 1", 1, false},
    {"StepForwardAtTheEndSeeks", OPENED_STEP "ask 5 render clock 5 restart rclock 5 end ask 6",
     "pic show 0 seek 5 pic show 5 seek 6", 6, true},
    {"StepForwardWhilePlayingSeeks", OPENED_STEP "play ask 1", "pic show 0 seek 1", 1, true},
    // mpv's clock may already name the picture after the one rendered, never the one before.
    {"PlayingClockAhead", OPENED "play render clock 2 render clock 3 render clock 3",
     "pic show 0 pic show 1 pic show 2 pic show 3", 3, false},
    {"PlayingRendersBeforeTheirClocks", OPENED "play render render clock 1 clock 2",
     "pic show 0 pic show 1 pic show 2", 2, false},
    {"DroppedPicturesAreFilledIn", OPENED "play render clock 1 render clock 5",
     "pic show 0 pic show 1 pic show 2 show 3 show 4", 4, false},
    {"AJumpWhilePlayingIsNoGap", OPENED "play render clock 1 render clock 30",
     "pic show 0 pic show 1 pic show 29", 29, false},
    {"NoFillingWhileHeld", OPENED "redraw clock 5", "pic show 0 pic show 5", 5, false},
    // mpv draws the held picture again when playing starts: no new picture.
    {"RedrawWhenPlayingStarts", OPENED "play redraw clock 0 render clock 1",
     "pic show 0 pic pic show 1", 1, false},
    {"RedrawWhilePlayingIsNotReported", OPENED "play render clock 1 redraw clock 2",
     "pic show 0 pic show 1 pic", 1, false},
    // Playing runs into the end: the player pauses and asks for the last picture.
    {"EndOfFile",
     OPENED "play render clock 1 render clock 2 end pause ask 3 render clock 3 restart rclock 3",
     "pic show 0 pic show 1 pic show 2 seek 3 pic show 3", 3, false},
    // Run again at the end of a loop: back to its start, then on.
    {"LoopRestart",
     OPENED "ask 30 render clock 30 restart rclock 30 end ask 20 play noend render clock 20 "
            "restart rclock 20 render clock 21",
     "pic show 0 seek 30 pic show 30 seek 20 pic show 20 pic show 21", 21, false},
    {"WatchdogSendsTheNext", OPENED "ask 41 ask 50 timeout", "pic show 0 seek 41 seek 50", 50,
     true},
    {"WatchdogWithNothingWaiting", OPENED "timeout", "pic show 0", 0, false},
    // A picture mpv never shows (past the end of a cut file) is given up, not waited for.
    {"WatchdogGivesUpTheLastRequest", OPENED "ask 41 timeout", "pic show 0 seek 41", 0, false},
    {"AGivenUpSeekThatArrivesLateIsReported", OPENED "ask 41 timeout restart rclock 41",
     "pic show 0 seek 41 show 41", 41, false},
    {"FailedClockReadStillShowsThePicture", OPENED "ask 7 render clock -", "pic show 0 seek 7 pic",
     7, true},
    // Pictures kept in memory go on screen at once; mpv follows only when asked for more.
    {"ServedFromMemory", OPENED "serve 5 serve 4", "pic show 0 show 5 show 4", 4, false},
    {"AfterServingAStepForwardSeeks", OPENED_STEP "serve 5 ask 6 render clock 6 restart rclock 6",
     "pic show 0 show 5 seek 6 pic show 6", 6, false},
    {"CatchingUpWithTheServedPictureReportsNothing",
     OPENED "serve 5 ask 5 render clock 5 restart rclock 5", "pic show 0 show 5 seek 5 pic", 5,
     false},
    {"CatchingUpWithTheRestartFirst", OPENED "serve 5 ask 5 restart rclock 5 render clock 5",
     "pic show 0 show 5 seek 5 pic", 5, false},
    // mpv's last seek ends after a picture from memory went on screen: nothing of it shows.
    {"LateEventsWhileServedAreDropped",
     OPENED "ask 5 render restart rclock 5 serve 3 clock 5 redraw clock 5 restart rclock 5",
     "pic show 0 seek 5 show 5 show 3 drop drop", 3, false},
    {"NotServedWhileARequestIsOnItsWay", OPENED "ask 9 serve 5", "pic show 0 seek 9", 9, true},
    {"NotServedWhilePlaying", OPENED "play serve 5", "pic show 0", 0, false},
    {"CloseForgetsEverything", OPENED "ask 7 render close clock 7", "pic show 0 seek 7", 0, true},
};

class Clock : public ::testing::TestWithParam<Case> {};

TEST_P(Clock, AnswersTheEventsInOrder) {
    const Case& c = GetParam();
    PlayerClock clock;
    EXPECT_EQ(run(clock, c.events), c.answers) << c.events;
    EXPECT_EQ(clock.position(), c.position);
    EXPECT_EQ(clock.busy(), c.busy);
}

INSTANTIATE_TEST_SUITE_P(Player, Clock, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every picture rendered while playing is put on screen exactly once, in order, and the reports
// end on the picture on screen, whatever the clock readings say within their one-picture lag.
TEST(Clock, PlayingReportsEachPictureOnceInOrder) {
    for (int lagEvery : {0, 2, 3, 7}) {
        SCOPED_TRACE("clock ahead every " + std::to_string(lagEvery));
        PlayerClock clock;
        run(clock, OPENED "play");
        std::vector<int64_t> shown{0};
        for (int64_t picture = 1; picture <= 60; ++picture) {
            clock.rendered(false);
            const bool ahead = lagEvery > 0 && picture % lagEvery == 0;
            const auto a = clock.renderClock(picture + (ahead ? 1 : 0));
            EXPECT_TRUE(a.takePicture);
            shown.insert(shown.end(), a.shown.begin(), a.shown.end());
        }
        ASSERT_EQ(shown.size(), 61u);
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i], int64_t(i));
        EXPECT_EQ(clock.shown(), 60);
    }
}

} // namespace
