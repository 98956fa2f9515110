/*
 * Turns numbers into text and back through std::to_chars and std::from_chars, with the decimal
 * separator put in or taken out by the code here. FormatFixed does its own decimal rounding on a
 * digit string, and FormatFixedWidth pads its result. TryStrToInt holds the integer rules, and
 * StrToInt only turns its refusal into an exception. StrToFloat checks the whole grammar itself
 * and hands the library a rebuilt ASCII copy.
 */
#include "common/numtext.h"

#include "common/errors.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace zuka {

QChar UserDecimalSeparator() {
    const QString dp = QLocale::system().decimalPoint();
    return dp.isEmpty() ? QChar(u'.') : dp.at(0);
}

QString FormatFixed(long double value, int decimals, QChar decimalSeparator) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (decimals < 0) decimals = 0;

    // 18 significant digits, correctly rounded: "d.ddddddddddddddddde+XX".
    char buf[64];
    // One byte of the buffer is held back for the terminator, which atoi needs after the exponent.
    const auto w =
        std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::scientific, 17);
    *w.ptr = '\0';
    const bool negative = buf[0] == '-';
    const char* p = buf + (negative ? 1 : 0);
    std::string digits;
    digits.reserve(18);
    digits.push_back(p[0]);
    const char* q = p + 2;
    while (*q != 'e')
        digits.push_back(*q++);
    const int exponent = std::atoi(q + 1);

    // digits[0] stands for 10^exponent; keep the digits down to 10^-decimals.
    int intDigits = exponent + 1;
    // The number of digits that survive: 12.345 has exponent 1, so intDigits is 2, and two
    // decimals keep 1234; the 5 behind them then rounds it to 12.35.
    const int keep = intDigits + decimals;
    // Here even the first digit lies beyond the place that decides the rounding: 0.004 at one
    // decimal has intDigits -2 and keep -1, and becomes zero.
    if (keep < 0) {
        digits.assign(1, '0');
        intDigits = 1;
    } else if (keep < static_cast<int>(digits.size())) {
        // With keep 0 the first digit alone decides, and no digit is left to carry into: 0.0625 at
        // one decimal gets its 1 from the insert below and gives 0.1.
        const bool roundUp = digits[keep] >= '5';
        digits.resize(keep);
        if (roundUp) {
            int i = keep - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                // The carry ran through every kept digit: 9.99 at one decimal goes from 99 to 00,
                // then 100 with intDigits 2, which reads 10.0.
                digits.insert(digits.begin(), '1');
                ++intDigits;
            }
        }
        if (digits.empty()) {
            digits.assign(1, '0');
            intDigits = 1;
        }
    }
    // Lay the digits out around the decimal point.
    std::string intPart, fracPart;
    for (int i = 0; i < intDigits; ++i)
        intPart.push_back(i < static_cast<int>(digits.size()) ? digits[i] : '0');
    if (intPart.empty()) intPart.push_back('0');
    // A negative k stands for a zero between the point and the first digit: 0.0625 at three
    // decimals has digits 63 and intDigits -1, so k runs -1, 0, 1 and gives 063.
    for (int i = 0; i < decimals; ++i) {
        const int k = intDigits + i;
        fracPart.push_back(k >= 0 && k < static_cast<int>(digits.size()) ? digits[k] : '0');
    }
    // Leading zeros of the integer part go, but one digit always stays.
    const auto nz = intPart.find_first_not_of('0');
    intPart.erase(0, nz == std::string::npos ? intPart.size() - 1 : nz);

    // Judged on the finished digits, so -0.004 at two decimals loses its sign and gives 0.00.
    const bool allZero = intPart == "0" && fracPart.find_first_not_of('0') == std::string::npos;
    QString out;
    out.reserve(static_cast<qsizetype>(intPart.size() + fracPart.size() + 2));
    if (negative && !allZero) out += u'-';
    out += QLatin1StringView(intPart.data(), static_cast<qsizetype>(intPart.size()));
    if (decimals > 0) {
        out += decimalSeparator;
        out += QLatin1StringView(fracPart.data(), static_cast<qsizetype>(fracPart.size()));
    }
    return out;
}

QString FormatFixedWidth(long double value, int width, int decimals, QChar decimalSeparator) {
    // Text longer than the width is kept whole, not cut.
    return FormatFixed(value, decimals, decimalSeparator).rightJustified(width, u' ');
}

bool TryStrToInt(QStringView text, int& value) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    if (i >= n) return false;
    long long v = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c - u'0');
        // Tested after each digit, so v cannot overflow however long the text is. 2147483648
        // passes here because it is valid after a minus; the test below refuses it without one.
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > 2147483647LL) return false;
    value = static_cast<int>(v);
    return true;
}

int StrToInt(QStringView text) {
    int v = 0;
    if (!TryStrToInt(text, v)) throw ConvertError::notInteger(text);
    return v;
}

QString FormatExact(double value, QChar decimalSeparator) {
    if (value == 0) return QStringLiteral("0"); // no "-0"
    // Without a precision, to_chars gives the shortest text that reads back as the same double.
    char buf[400]; // the longest fixed double: 309 integer digits or 17 significant after 307 zeros
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    QString t = QString::fromLatin1(buf, int(r.ptr - buf));
    t.replace(u'.', decimalSeparator);
    return t;
}

double StrToFloat(QStringView text, QChar decimalSeparator) {
    QStringView t = text.trimmed();
    std::string s;
    s.reserve(static_cast<size_t>(t.size()));
    qsizetype i = 0;
    const qsizetype n = t.size();
    // from_chars takes no leading plus, so a plus is skipped and only a minus is copied.
    if (i < n && (t[i] == u'+' || t[i] == u'-')) {
        if (t[i] == u'-') s.push_back('-');
        ++i;
    }
    int mantissaDigits = 0;
    bool seenSeparator = false;
    for (; i < n; ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9') {
            s.push_back(static_cast<char>(c.unicode()));
            ++mantissaDigits;
        } else if (c == decimalSeparator && !seenSeparator) {
            s.push_back('.');
            seenSeparator = true;
        } else {
            break;
        }
    }
    // At least one digit is needed on either side of the separator: "5." and ".5" pass, while "-",
    // "." and "e5" do not.
    if (mantissaDigits == 0) throw ConvertError::notFloat(text);
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        s.push_back('e');
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            s.push_back(static_cast<char>(t[i++].unicode()));
        int expDigits = 0;
        for (; i < n && t[i] >= u'0' && t[i] <= u'9'; ++i, ++expDigits)
            s.push_back(static_cast<char>(t[i].unicode()));
        if (expDigits == 0) throw ConvertError::notFloat(text);
    }
    if (i != n) throw ConvertError::notFloat(text);
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // A text of the right form can still be out of range, such as 1e999, and is refused like a
    // malformed one.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
        throw ConvertError::notFloat(text);
    return v;
}

long long RoundHalfEven(long double value) {
    // The default floating-point rounding mode is to nearest, ties to even.
    return std::llrint(value);
}

long double RoundSignificant(long double value, int digits) {
    if (value == 0 || !std::isfinite(value)) return value;
    // to_chars/from_chars never look at the C library's locale.
    char buf[64];
    // One digit stands before the point, hence digits - 1 after it: 1234.5 at three digits becomes
    // 1.23e+03 and reads back as 1230.
    const auto w =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, digits - 1);
    long double rounded = value;
    std::from_chars(buf, w.ptr, rounded);
    return rounded;
}

QString FrameText(long long frame) {
    return QString::asprintf("%8.8lld", frame);
}

} // namespace zuka
