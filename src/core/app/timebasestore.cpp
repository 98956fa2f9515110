/*
 * Keeps the current rate and its from-a-video flag in two process-wide variables, and one rate per
 * document path in the settings. AdoptDocumentTimeBase joins the two: while the flag is set it
 * writes the current rate under the document's path, otherwise it makes the remembered rate, or
 * failing that the default, current.
 */
#include "app/timebasestore.h"

#include "app/settings.h"

namespace zuka {

namespace {

TimeBase g_current;
bool g_fromVideo = false;

const QString kGroup = QStringLiteral("FrameRates");

} // namespace

TimeBase CurrentTimeBase() {
    return g_current;
}

void SetCurrentTimeBase(TimeBase tb) {
    g_current = tb;
}

bool TimeBaseFromVideo() {
    return g_fromVideo;
}

void SetTimeBaseFromVideo(bool fromVideo) {
    g_fromVideo = fromVideo;
}

std::optional<TimeBase> RememberedRate(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    const auto s = OpenSettings();
    s->beginGroup(kGroup);
    const QVariant v = s->value(PathKey(path));
    // A missing key ends here; stored text that does not parse gives no rate either, so
    // AdoptDocumentTimeBase falls back to the default.
    if (!v.isValid()) return std::nullopt;
    return TimeBase::parse(v.toString());
}

void RememberRate(const QString& path, TimeBase tb) {
    if (path.isEmpty()) return;
    const auto s = OpenSettings();
    s->beginGroup(kGroup);
    // Stored at 30 too: the default rate for documents without one may be another.
    s->setValue(PathKey(path), tb.text());
}

TimeBase DefaultTimeBase() {
    const auto s = OpenSettings();
    return TimeBase::parse(s->value(kFrameRateKey).toString()).value_or(TimeBase());
}

void AdoptDocumentTimeBase(const QString& path) {
    if (TimeBaseFromVideo())
        RememberRate(path, CurrentTimeBase());
    else
        SetCurrentTimeBase(
            (path.isEmpty() ? std::nullopt : RememberedRate(path)).value_or(DefaultTimeBase()));
}

} // namespace zuka
