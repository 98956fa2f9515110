#include "playerclock.h"

#include <algorithm>

namespace zuka {

void PlayerClock::load(bool stepForward) {
    close();
    m_open = true;
    m_stepForward = stepForward;
    m_expectNext = 0;
    m_reportNext = true;
    m_inFlight = true;
}

void PlayerClock::close() {
    *this = PlayerClock{};
}

int64_t PlayerClock::position() const {
    return m_want >= 0 ? m_want : std::max<int64_t>(m_shown, 0);
}

PlayerClock::Actions PlayerClock::request(int64_t index) {
    m_want = index;
    m_wantSent = false;
    return pump({});
}

// Sends the newest request when nothing is on its way: mpv drops an exact seek that arrives
// while another runs.
PlayerClock::Actions PlayerClock::pump(Actions actions) {
    if (!m_loaded || m_inFlight || m_want < 0 || m_wantSent) return actions;
    m_inFlight = true;
    m_wantSent = true;
    m_inFlightTarget = m_want;
    actions.target = m_want;
    m_inFlightStep = m_stepForward && !m_detached && !m_playing && !m_atEnd && m_shown >= 0 &&
                     m_want == m_shown + 1;
    if (m_inFlightStep) {
        actions.send = Send::FrameStep;
    } else {
        m_expectNext = m_want;
        // mpv catching up with a picture already on screen from memory shows nothing new.
        m_reportNext = !(m_detached && m_want == m_shown);
        actions.send = Send::Seek;
    }
    m_detached = false;
    return actions;
}

PlayerClock::Actions PlayerClock::served(int64_t index) {
    Actions actions;
    if (!m_open || !m_loaded || busy() || m_playing) return actions;
    m_detached = true;
    m_shown = index;
    m_expectNext = index + 1;
    m_reportNext = false;
    actions.shown.push_back(index);
    return actions;
}

void PlayerClock::rendered(bool redraw, int64_t passedOver) {
    m_rendered.push_back({redraw, std::max<int64_t>(passedOver, 0)});
}

void PlayerClock::restarted() {
    // A frame step restarts playback before its picture is shown: it ends with that picture.
    if (!m_inFlightStep) m_inFlight = false;
}

PlayerClock::Actions PlayerClock::restartClock(std::optional<int64_t> at) {
    Actions actions;
    if (!at || !m_open) return actions;
    m_loaded = true;
    if (!m_inFlight && m_wantSent) m_want = -1;
    // A seek that ended without a new picture: held still, the clock names the one on screen.
    // Not while a picture from memory is on screen: mpv holds another by design.
    if (!m_playing && *at != m_shown && !m_detached) report(*at, actions);
    return pump(std::move(actions));
}

PlayerClock::Actions PlayerClock::renderClock(std::optional<int64_t> at) {
    Actions actions;
    bool redraw = false;
    int64_t passedOver = 0;
    if (!m_rendered.empty()) {
        // Late pictures of mpv's must not cover a picture shown from memory.
        (m_detached ? actions.dropPicture : actions.takePicture) = true;
        redraw = m_rendered.front().redraw;
        passedOver = m_rendered.front().passedOver;
        m_rendered.pop_front();
    }
    if (!at || !m_open) return actions;
    if (m_detached) return pump(std::move(actions));
    if (!redraw) {
        // mpv's clock is already at the picture it has handed to the video output to show next,
        // or still at the one just rendered (while playing, and for a moment after a pause).
        // Pictures come in order, so the one after the last shown (or the target of the last
        // seek), past those the video output dropped, is taken when the clock allows it. The
        // clock alone cannot tell a dropped picture from its own lag: every later picture would
        // be named one too early.
        const int64_t shown =
            std::clamp(m_expectNext + passedOver, std::max<int64_t>(*at - 1, 0), *at);
        if (shown != m_shown || m_reportNext) report(shown, actions);
    } else if (!m_playing && *at != m_shown) {
        report(*at, actions);
    }
    return pump(std::move(actions));
}

PlayerClock::Actions PlayerClock::timedOut() {
    m_inFlight = false;
    // Nothing newer waits: the request is given up and the picture on screen stays, so nobody
    // waits for a picture mpv cannot show (one past the end of a cut file).
    if (m_wantSent) m_want = -1;
    return pump({});
}

void PlayerClock::report(int64_t index, Actions& actions) {
    // Pictures shown between two renders on the player's thread are still reported, in order, so
    // a listener counting frames misses none.
    if (m_playing && m_shown >= 0 && index > m_shown + 1 && index - m_shown <= kLongestGap) {
        for (int64_t i = m_shown + 1; i < index; ++i)
            actions.shown.push_back(i);
    }
    m_shown = index;
    m_expectNext = index + 1;
    m_reportNext = false;
    if (m_inFlight && m_inFlightStep && index >= m_inFlightTarget) m_inFlight = false;
    if (m_want == index && m_wantSent && !m_inFlight) m_want = -1;
    actions.shown.push_back(index);
}

} // namespace zuka
