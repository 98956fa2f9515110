/*
 * Converts a picture rate to text, exact or rounded to three decimals, and typed text back to a
 * rate. A field filled from shownText() is checked with shows() first, since parsing the rounded
 * text would lose digits of the exact rate.
 */
#include "common/timebase.h"

#include <charconv>
#include <cmath>

namespace zuka {

QString TimeBase::text() const {
    // Shortest text that reads back as the same double: 29.97 stays 29.97.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, m_fps);
    // to_chars writes no terminating zero, so the length comes from r.ptr.
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

QString TimeBase::shownText() const {
    QString t = QString::number(m_fps, 'f', 3);
    // Three decimals guarantee a point, which stops the loop: 30.000 becomes "30." and then "30",
    // while 100 keeps its zeros.
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u'.')) t.chop(1);
    return t;
}

bool TimeBase::shows(const QString& text) const {
    QString t = text.trimmed();
    t.replace(u',', u'.');
    return t == shownText();
}

std::optional<TimeBase> TimeBase::parse(const QString& text, QString* problem) {
    auto refuse = [&](const QString& why) -> std::optional<TimeBase> {
        if (problem) *problem = why;
        return std::nullopt;
    };
    const QString t = text.trimmed();
    bool digits = false, point = false, other = false;
    // Bars signs, exponents and "inf", some of which from_chars would accept.
    for (QChar c : t) {
        if (c >= u'0' && c <= u'9')
            digits = true;
        else if (c == u'.' && !point)
            point = true;
        else
            other = true;
    }
    if (!digits || other)
        return refuse(QStringLiteral("'%1' is not a number of pictures per second (write it "
                                     "with a point, for example 25 or 29.97)")
                          .arg(text));
    const QByteArray latin = t.toLatin1();
    double v = 0;
    const auto r = std::from_chars(latin.constData(), latin.constData() + latin.size(), v);
    if (r.ec != std::errc() || r.ptr != latin.constData() + latin.size() || !std::isfinite(v))
        return refuse(QStringLiteral("'%1' is not a number of pictures per second").arg(text));
    // Tested before constructing, because the constructor would silently turn 0 or 1000 into 30.
    if (!valid(v))
        return refuse(QStringLiteral("%1 pictures per second is out of range (more than 0 and "
                                     "less than 1000)")
                          .arg(t));
    return TimeBase(v);
}

} // namespace zuka
