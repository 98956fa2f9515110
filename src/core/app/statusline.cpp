/*
 * Passes texts and progress on to the setters held in one shared StatusLineTargets. Each setter is
 * checked before its call, so reports made before attaching or after detaching are dropped.
 */
#include "app/statusline.h"

#include "common/numtext.h"

namespace zuka {

namespace {
StatusLineTargets& targets() {
    static StatusLineTargets t;
    return t;
}
} // namespace

void AttachStatusLine(StatusLineTargets t) {
    targets() = std::move(t);
}

void DetachStatusLine() {
    targets() = StatusLineTargets{};
}

void SetStatusText(int index, const QString& text) {
    auto& t = targets();
    if (index == 1 && t.setText1) t.setText1(text);
    if (index == 2 && t.setText2) t.setText2(text);
}

void ClearStatus() {
    SetStatusText(1, QString());
    SetStatusText(2, QString());
    if (targets().setProgress) targets().setProgress(0);
}

void SetProgress(int value) {
    if (targets().setProgress) targets().setProgress(value);
    SetStatusText(1, QStringLiteral("%1 %").arg(value));
}

void ProgressReporter::step(long long done) {
    // One of 3 items gives 33.33 and shows 33. Since m_last starts at -1, a first result of 0 is
    // shown too.
    const int pct = m_total <= 0 ? 100 : static_cast<int>(RoundHalfEven(100.0L * done / m_total));
    if (pct != m_last) {
        m_last = pct;
        SetProgress(pct);
    }
}

} // namespace zuka
