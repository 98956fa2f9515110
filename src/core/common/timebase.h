#pragma once
// The one rate at which frame numbers become time: pictures per second of the video the analyst
// works with. Every conversion between frames (or samples) and seconds goes through a TimeBase,
// so that a 25, 29.97 or 60 pictures-a-second video gives true durations and rates.

#include <QString>
#include <optional>

namespace zuka {

class TimeBase {
public:
    static constexpr double kDefaultFps = 30.0;
    static constexpr double kMaxFps = 1000.0; // exclusive

    constexpr TimeBase() = default;
    // fps must lie in (0, kMaxFps); anything else gives the default of 30.
    explicit constexpr TimeBase(double fps) : m_fps(valid(fps) ? fps : kDefaultFps) {}

    static constexpr bool valid(double fps) { return fps > 0 && fps < kMaxFps; }

    constexpr double fps() const { return m_fps; }
    constexpr bool isDefault() const { return m_fps == kDefaultFps; }

    // Frames to seconds and back.
    constexpr double seconds(double frames) const { return frames / m_fps; }
    constexpr double frames(double seconds) const { return seconds * m_fps; }
    // Samples per second of a data file with `chInt` sample sets per frame.
    constexpr double sampleRate(int chInt) const { return chInt * m_fps; }

    // Frames to the time-report units by index: milliseconds 1000/R, seconds 1/R, minutes
    // 1/(60 R), frames 1. Events per frame to events per millisecond R/1000, per second R, per
    // minute 60 R. At 30 these are exactly the constants 1000/30, 1/30, 1/1800, 1 and 0.03, 30,
    // 1800 (each is one correctly rounded division or an exact product).
    constexpr double timeFactor(int unitIndex) const {
        switch (unitIndex) {
        case 0:
            return 1000.0 / m_fps;
        case 1:
            return 1.0 / m_fps;
        case 2:
            return 1.0 / (60.0 * m_fps);
        default:
            return 1.0;
        }
    }
    constexpr double rateFactor(int unitIndex) const {
        switch (unitIndex) {
        case 0:
            return m_fps / 1000.0;
        case 1:
            return m_fps;
        default:
            return 60.0 * m_fps;
        }
    }

    // The rate as people write it: "30", "25", "29.97", "59.94" (shortest exact form, a point).
    QString text() const;
    // The rate as people write it, with at most three decimals: "59.94", "29.97", "25". For
    // showing only; text() is the exact rate.
    QString shownText() const;
    // The rate a field showing `shown` (shownText(), any decimal separator) now holds: this
    // exact rate while the text is unchanged, none when it changed.
    bool shows(const QString& text) const;
    // A decimal number with a point (digits, at most one point, digits), 0 < R < 1000. Returns
    // nothing and sets `problem` to a sentence for anything else.
    static std::optional<TimeBase> parse(const QString& text, QString* problem = nullptr);

    constexpr bool operator==(const TimeBase&) const = default;

private:
    double m_fps = kDefaultFps;
};

} // namespace zuka
