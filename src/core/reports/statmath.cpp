/*
 * Computes critical values of Student's t and, from them, confidence limits, relative error and
 * required sample size. The quantiles are worked out once, on first use, into a table that
 * StudentT reads with both indices clamped into range. The confidence limits take their half width
 * from column 4, the percent error is derived from those limits, and the required count reads the
 * same column directly.
 */
#include "reports/statmath.h"

#include "common/numtext.h"

#include <array>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <limits>

namespace zuka {

namespace {

constexpr int kRows = 120;
constexpr std::array<double, 9> kUpperTail = {0.0005, 0.0025, 0.005, 0.025, 0.05,
                                              0.10,   0.15,   0.20,  0.25};

// Rows of the 95 % column as the program's table has always held them; every other value is the
// exact quantile (these lie within five parts in a million of it).
constexpr std::pair<int, double> kHeld95[] = {
    {1, 12.7061503},   {2, 4.302655725},  {3, 3.182449291},  {5, 2.570577635},
    {10, 2.228139238}, {30, 2.042270353}, {60, 2.000297172}, {120, 1.979929038},
};

using Table = std::array<std::array<double, kRows + 1>, 9>;

// Row 0 stays zero and is not read, because StudentT clamps its row to 1 or more.
Table makeTable() {
    Table t{};
    for (size_t c = 0; c < kUpperTail.size(); ++c)
        for (int r = 1; r <= kRows; ++r)
            t[c][static_cast<size_t>(r)] =
                boost::math::quantile(boost::math::students_t(r), 1.0 - kUpperTail[c]);
    // Runs after the fill so that the held values replace the computed ones; index 3 is column 4,
    // the upper tail of 0.025.
    for (const auto& [row, value] : kHeld95)
        t[3][static_cast<size_t>(row)] = value;
    return t;
}

const Table& table() {
    // Built by the first call; C++ initialises a local static once even when several threads
    // arrive together.
    static const Table t = makeTable();
    return t;
}

long double halfWidth(int32_t N, float SD) {
    return static_cast<long double>(StudentT(N, 4)) * SD / std::sqrt(static_cast<long double>(N));
}

} // namespace

double StudentT(int32_t N, int Column) {
    const int row = N < 1 ? 1 : (N > kRows ? kRows : N);
    const int col = Column < 1 ? 1 : (Column > 9 ? 9 : Column);
    return table()[static_cast<size_t>(col - 1)][static_cast<size_t>(row)];
}

float CILow(int32_t N, float Mean, float SD) {
    // halfWidth divides by the square root of N, so N = 0 has to be answered before it.
    if (N == 0) return 0;
    return static_cast<float>(Mean - halfWidth(N, SD));
}

float CIHigh(int32_t N, float Mean, float SD) {
    if (N == 0) return 0;
    return static_cast<float>(Mean + halfWidth(N, SD));
}

float PercentError(int32_t N, float Mean, float SD) {
    if (N == 0 || Mean == 0) return 0;
    const long double high = CIHigh(N, Mean, SD);
    const long double low = CILow(N, Mean, SD);
    // Half the interval over the mean: limits 8 and 12 around a mean of 10 give 0.2. A negative
    // mean gives a negative fraction.
    return static_cast<float>((high - low) / 2 / Mean);
}

int32_t RequiredN(int32_t N, float Mean, float SD, float ErrorFraction) {
    if (Mean == 0 || ErrorFraction == 0) return 0;
    const long double x = static_cast<long double>(StudentT(N, 4)) * SD /
                          (static_cast<long double>(ErrorFraction) * Mean);
    // Squaring drops the sign of the mean. With t * SD = 4, a fraction of 0.1 and a mean of 10, x
    // is 4 and the result 16.
    const long double x2 = x * x;
    // Written as a negated comparison so that NaN also leaves here; converting NaN or too large a
    // value to int32_t would be undefined.
    if (!(x2 < 2147483647.0L)) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(RoundHalfEven(x2));
}

} // namespace zuka
