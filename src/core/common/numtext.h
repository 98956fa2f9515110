#pragma once
// Numbers to text and back, the way the program's files and reports have always shown them.
// The decimal separator is always passed in: the program hands over the user's, zukatool the one
// of LC_NUMERIC. Nothing here reads the C library's locale (libmpv needs LC_NUMERIC "C").

#include <QString>
#include <QStringView>

namespace zuka {

// The user's decimal separator (from LC_ALL, LC_NUMERIC or LANG, as the user's other programs
// read it), whatever the C library's own locale says.
QChar UserDecimalSeparator();

// Fixed-point text with `decimals` digits after the separator, like "%1.3f" or "%.*f":
// the value is taken to 18 significant digits and a half-way digit rounds away from zero, so
// 0.0625 gives "0.063" where printf gives "0.062"; a value that rounds to zero never shows a minus.
QString FormatFixed(long double value, int decimals, QChar decimalSeparator = u'.');

// A frame number as the windows show it: eight digits, zero-padded ("%8.8d": 00000042, and
// -0000042 before the video's start).
QString FrameText(long long frame);

// The same, right-aligned in a field of `width` characters ("%*.3f").
QString FormatFixedWidth(long double value, int width, int decimals, QChar decimalSeparator = u'.');

// The fewest decimal digits in fixed notation that read back (StrToFloat) as exactly `value`:
// 0.0078125, 2.5, 1234, 0.1. For values a user edits and that must survive unedited.
QString FormatExact(double value, QChar decimalSeparator = u'.');

// Integer text: optional leading blanks, an optional sign, decimal digits, nothing after them;
// the value must fit in 32 bits. Anything else throws ConvertError naming the text.
int StrToInt(QStringView text);
// The same without the exception: false (and `value` untouched) where StrToInt throws.
bool TryStrToInt(QStringView text, int& value);

// Floating-point text with the given separator: blanks around it, optional sign, digits with at
// most one separator, optional exponent. Anything else throws ConvertError naming the text.
double StrToFloat(QStringView text, QChar decimalSeparator);

// Rounds to the nearest integer, halves to the even neighbour.
long long RoundHalfEven(long double value);

// Keeps `digits` significant decimal digits.
long double RoundSignificant(long double value, int digits);

} // namespace zuka
