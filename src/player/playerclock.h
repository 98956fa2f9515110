#pragma once
// Which picture of a file is on screen, and which seek or step to send next. mpv takes one exact
// seek at a time, hands over rendered pictures before its clock names them, and sometimes draws
// the held picture again; this class turns those events into one report per shown picture, in
// order. It knows neither mpv nor Qt: the player feeds it what mpv said and does what it answers,
// so every sequence of events can be replayed in a test.
//
//   PlayerClock clock;
//   clock.load(false);                      // loadfile sent: the load is the first request
//   clock.rendered(false);                  // a picture was rendered
//   clock.restarted();                      // mpv's PLAYBACK_RESTART
//   auto a = clock.restartClock(0);         // time-pos after the restart names picture 0
//   a = clock.renderClock(0);               // time-pos after the render: a.takePicture,
//                                           // a.shown == {0}
//   a = clock.request(41);                  // a.send == Send::Seek, a.target == 41
//
// Pictures are 0-based indices here.

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace zuka {

class PlayerClock {
public:
    enum class Send { None, Seek, FrameStep };

    // What the player does after an event, in this order: put the oldest rendered picture on
    // screen, report the pictures in `shown`, then send the command.
    struct Actions {
        bool takePicture = false;
        bool dropPicture = false; // the oldest rendered picture is not shown (see served)
        std::vector<int64_t> shown;
        Send send = Send::None;
        int64_t target = -1; // the picture a seek goes to, or a step ends on

        bool operator==(const Actions&) const = default;
    };

    // Gaps longer than this while playing are not filled: that was a jump, not a lost report.
    static constexpr int64_t kLongestGap = 8; // pictures

    // A file is being loaded: its first picture counts as the answer to a seek to picture 0.
    // `stepForward`: one picture forward from a held one goes by mpv's frame step instead of an
    // exact seek (quicker on long GOPs).
    void load(bool stepForward);
    void close();
    // Changes how one picture forward is sent (see load), once the file's keyframe spacing is
    // known.
    void setStepForward(bool stepForward) { m_stepForward = stepForward; }

    // Playing forward (normal speed or fast forward), as opposed to held or rewinding by seeks.
    void setPlaying(bool playing) { m_playing = playing; }
    // mpv holds at the end of the file or of the loop.
    void setAtEnd(bool atEnd) { m_atEnd = atEnd; }

    // The user asks for picture `index`; only the newest request waits while another runs.
    Actions request(int64_t index);
    // Picture `index` is put on screen from pictures kept in memory, while mpv holds another: it
    // is reported at once, and the next request is sent as an exact seek (mpv's frame step would
    // start from where mpv is). Only while held and nothing is on its way (!busy()).
    Actions served(int64_t index);
    // mpv holds another picture than the one on screen (see served).
    bool detached() const { return m_detached; }
    // mpv rendered a picture; `redraw` when it is the held picture drawn again. `passedOver`:
    // pictures mpv's video output dropped, while playing late, since the last picture rendered
    // (they were never handed over, and this one is that many further on).
    void rendered(bool redraw, int64_t passedOver = 0);
    // mpv finished a seek or step (PLAYBACK_RESTART); the player then reads mpv's clock.
    void restarted();
    // mpv's clock read after a restart, or after a render; nullopt when the read failed.
    Actions restartClock(std::optional<int64_t> at);
    Actions renderClock(std::optional<int64_t> at);
    // mpv never confirmed the command on its way: send the newest request, or give up.
    Actions timedOut();

    bool loaded() const { return m_loaded; }
    // The picture on screen, -1 before the first.
    int64_t shown() const { return m_shown; }
    // The picture asked for while it is on its way, else the one on screen (0 before any).
    int64_t position() const;
    // A request waits or is on its way.
    bool requested() const { return m_want >= 0; }
    // A request has not reached the screen yet.
    bool busy() const { return m_want >= 0 || m_inFlight || !m_loaded; }
    // A command was sent and is not confirmed yet (the player runs a watchdog meanwhile).
    bool inFlight() const { return m_inFlight; }
    // Rendered pictures waiting for the clock reading that puts them on screen.
    size_t waiting() const { return m_rendered.size(); }

private:
    Actions pump(Actions actions);
    void report(int64_t index, Actions& actions);

    bool m_open = false; // between load and close; readings of mpv's clock count only then
    bool m_stepForward = false;
    bool m_playing = false;
    bool m_atEnd = false;
    bool m_loaded = false;     // the first picture after loading is on screen
    int64_t m_shown = -1;      // picture on screen, -1 none
    int64_t m_expectNext = 0;  // the picture playback shows next
    bool m_reportNext = false; // report the next picture even if it is the one on screen
    bool m_detached = false;   // the picture on screen came from memory, not from mpv
    int64_t m_want = -1;       // picture asked for and not yet confirmed on screen
    bool m_wantSent = false;
    bool m_inFlight = false; // a seek or step is on its way; later requests wait for it
    bool m_inFlightStep = false;
    int64_t m_inFlightTarget = -1;
    struct Rendered {
        bool redraw;
        int64_t passedOver;
    };
    std::deque<Rendered> m_rendered; // rendered pictures, oldest first
};

} // namespace zuka
