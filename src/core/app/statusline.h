#pragma once
// The status operations: long operations report progress through them, from code that knows
// nothing of windows. They do nothing until the main frame attaches its status line.

#include <QString>
#include <functional>

namespace zuka {

// What the frame hands over: setters for status text 1 (the percentage cell), status text 2 (the
// operation's name) and the progress bar (0..100). Each must repaint its control at once, because
// the operation does not return to the event loop until it is finished.
struct StatusLineTargets {
    std::function<void(const QString&)> setText1;
    std::function<void(const QString&)> setText2;
    std::function<void(int)> setProgress;
};

void AttachStatusLine(StatusLineTargets targets);
// Forgets the controls again (the frame calls it before they go away).
void DetachStatusLine();

// Index 1 writes status text 1, index 2 status text 2; any other index does nothing.
void SetStatusText(int index, const QString& text);
// Empties both texts and sets the bar to 0.
void ClearStatus();
// Sets the bar and writes "<value> %" as status text 1.
void SetProgress(int value);

// Reports a share done as a rounded percentage, and only when that percentage changes, so a loop
// over a million items repaints the status line at most a hundred times.
class ProgressReporter {
public:
    // `total` is the value of `done` that means 100 %; 0 or less reports 100 at once.
    explicit ProgressReporter(long long total) : m_total(total) {}
    void step(long long done);

private:
    long long m_total;
    int m_last = -1;
};

} // namespace zuka
