#include "data/filters.h"

#include "common/numtext.h"

#include <algorithm>
#include <cmath>

namespace zuka {

namespace {

// Quadratic Savitzky-Golay smoothing weights, centre last; the window is symmetric.
constexpr double kW7[] = {-2, 3, 6, 7};
constexpr double kW9[] = {-21, 14, 39, 54, 59};
constexpr double kW11[] = {-36, 9, 44, 69, 84, 89};

// K is the half-width, so half holds K + 1 weights. norm must equal the sum of the mirrored
// window, or a constant signal would change level: for kW7, 2 * (-2 + 3 + 6) + 7 = 21.
template <std::size_t K>
void smoothWith(float* data, std::size_t n, const double (&half)[K + 1], double norm) {
    if (n == 0) return;
    // k copies of the first sample, the samples, k copies of the last.
    std::vector<float> padded(n + 2 * K);
    std::fill(padded.begin(), padded.begin() + K, data[0]);
    std::copy(data, data + n, padded.begin() + K);
    std::fill(padded.begin() + K + n, padded.end(), data[n - 1]);
    double w[2 * K + 1];
    for (std::size_t j = 0; j <= K; ++j)
        w[j] = w[2 * K - j] = half[j];
    // Sample i sits at padded[i + K], so the window starting at padded[i] is centred on it.
    // Reading the copy keeps smoothed results out of later sums.
    for (std::size_t i = 0; i < n; ++i) {
        const float* p = padded.data() + i;
        double sum = 0;
        for (std::size_t j = 0; j < 2 * K + 1; ++j)
            sum += w[j] * double(p[j]);
        data[i] = float(sum / norm);
    }
}

} // namespace

void Smooth(float* data, std::size_t n) {
    smoothWith<3>(data, n, kW7, 21);
}

void Smooth2(float* data, std::size_t n) {
    smoothWith<4>(data, n, kW9, 231);
}

void Smooth3(float* data, std::size_t n) {
    smoothWith<5>(data, n, kW11, 429);
}

namespace {

// The five-point derivative of samples 2 .. n - 3 (n >= 5), each from its four neighbours in the
// input; samples 0, 1, n - 2 and n - 1 are left as they are.
void differentiateInside(float* data, std::size_t n, double rate) {
    const std::vector<float> y(data, data + n);
    for (std::size_t i = 2; i + 2 < n; ++i)
        data[i] =
            float(((2.0 * y[i + 2] + double(y[i + 1]) - double(y[i - 1]) - 2.0 * y[i - 2]) / 10.0) *
                  rate);
}

// Samples [0, k) take the value of sample k and samples (n - 1 - k, n) that of sample n - 1 - k:
// the nearest values whose window lies whole inside the channel.
void holdEnds(float* data, std::size_t n, std::size_t k) {
    std::fill(data, data + k, data[k]);
    std::fill(data + n - k, data + n, data[n - 1 - k]);
}

// For a channel too short for any whole window, every sample takes the derivative of the
// least-squares polynomial of degree `degree` (1 or 2) through all of it, in units per sample
// (the five-point derivative is the slope of such a line over its five samples); 0 when the
// samples are too few to fit it.
void fitAll(float* data, std::size_t n, int degree, double rate) {
    double value = 0;
    if (n > std::size_t(degree)) {
        const double mid = double(n - 1) / 2; // the fit about the middle: odd sums vanish
        double s2 = 0, s4 = 0, sy = 0, suy = 0, su2y = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double u = double(i) - mid, y = data[i];
            s2 += u * u;
            s4 += u * u * u * u;
            sy += y;
            suy += u * y;
            su2y += u * u * y;
        }
        if (degree == 1)
            value = suy / s2 * rate;
        else
            value = 2 * (double(n) * su2y - s2 * sy) / (double(n) * s4 - s2 * s2) * rate * rate;
    }
    std::fill(data, data + n, float(value));
}

} // namespace

void Derivative(float* data, std::size_t n, float rate) {
    if (n < 5) {
        fitAll(data, n, 1, rate);
        return;
    }
    differentiateInside(data, n, rate);
    holdEnds(data, n, 2);
}

void DoubleDerivative(float* data, std::size_t n, float rate) {
    if (n < 9) {
        fitAll(data, n, 2, rate);
        return;
    }
    // Samples 4 .. n - 5 come from first derivatives whose windows are whole; the four at each
    // end, whose second window would reach over the channel's end, take the nearest of those.
    differentiateInside(data, n, rate);
    differentiateInside(data, n, rate);
    holdEnds(data, n, 4);
}

void ApplyFilters(float* data, std::size_t n, float rate, const FilterFlags& flags) {
    if (flags.Smooth) Smooth(data, n);
    if (flags.Derivative) Derivative(data, n, rate);
    if (flags.DoubleDerivative) DoubleDerivative(data, n, rate);
    if (flags.Smooth2) Smooth2(data, n);
    if (flags.Smooth3) Smooth3(data, n);
}

double RMS(const std::vector<double>& values) {
    if (values.empty()) return 0;
    double sum = 0;
    for (double x : values)
        sum += x * x;
    return std::sqrt(sum / double(values.size()));
}

SummaryStats CalcSummary(const std::vector<double>& values, int chInt, TimeBase tb) {
    SummaryStats s;
    s.N = values.size();
    if (values.empty()) return s;
    const double n = double(values.size());
    double sum = 0;
    for (double x : values)
        sum += x;
    s.Mean = sum / n;
    // With one value the divisor n - 1 would be zero. For 2 and 4, sq is 2 and SD is sqrt(2 / 1),
    // about 1.414.
    if (values.size() == 1) {
        s.SD = values[0];
    } else {
        double sq = 0;
        for (double x : values)
            sq += (x - s.Mean) * (x - s.Mean);
        s.SD = std::sqrt(sq / (n - 1));
    }
    const auto [mn, mx] = std::minmax_element(values.begin(), values.end());
    s.Min = *mn;
    s.Max = *mx;
    s.Rms = RMS(values);
    s.Duration = chInt > 0 ? n / tb.sampleRate(chInt) : 0.0;
    return s;
}

std::array<QString, 6> SummaryLabels(const SummaryStats& s, const QString& unit,
                                     QChar decimalSeparator) {
    auto f = [&](double v) { return FormatFixedWidth(v, 8, 3, decimalSeparator); };
    // Passing both texts to one arg call fills them in a single pass, so a percent sign in the
    // unit is not taken for a place marker.
    return {QStringLiteral("Mean      = %1 %2").arg(f(s.Mean), unit),
            QStringLiteral("Std. Dev. = %1 %2").arg(f(s.SD), unit),
            QStringLiteral("Max = %1 %2").arg(f(s.Max), unit),
            QStringLiteral("Min = %1 %2").arg(f(s.Min), unit),
            QStringLiteral("Duration = %1 Sec").arg(f(s.Duration)),
            QStringLiteral("RMS = %1 %2").arg(f(s.Rms), unit)};
}

} // namespace zuka
