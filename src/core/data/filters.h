#pragma once
// Signal conditioning of sampled channels and the summary of a selected range. Every stage works
// in place on 32-bit floats, computing in 64-bit and storing each result back as a float.

#include "common/timebase.h"

#include <QChar>
#include <QString>
#include <array>
#include <cstddef>
#include <vector>

namespace zuka {

// Which conditioning stages run. The data-analysis window builds it from its panels; exports and
// zukatool pass it in.
struct FilterFlags {
    bool Smooth = false;
    bool Smooth2 = false;
    bool Smooth3 = false;
    bool Derivative = false;
    bool DoubleDerivative = false;

    bool any() const { return Smooth || Smooth2 || Smooth3 || Derivative || DoubleDerivative; }
    bool operator==(const FilterFlags&) const = default;
};

// Smooth, Derivative, DoubleDerivative, Smooth2, Smooth3: each switched-on stage runs over the
// output of the ones before, so Smooth acts before differentiation and Smooth2/Smooth3 after it.
// `rate` is in samples per second (ChInt * R, R the time base's pictures per second).
void ApplyFilters(float* data, std::size_t n, float rate, const FilterFlags& flags);

// Quadratic Savitzky-Golay smoothing over 7, 9 and 11 points; the ends are padded with copies of
// the first and the last sample.
void Smooth(float* data, std::size_t n);
void Smooth2(float* data, std::size_t n);
void Smooth3(float* data, std::size_t n);
// Five-point first derivative in units per second (the least-squares slope over each sample and
// two neighbours on each side). Samples 0 and 1 take the value of sample 2, and n-2 and n-1 that of
// n-3: the nearest whose five samples lie inside the channel. A channel of fewer than 5 samples
// takes the slope of the straight line fitted through all of them (0 for a single sample).
void Derivative(float* data, std::size_t n, float rate);
// The five-point derivative of the five-point derivative, in units per second squared. Samples 0 to
// 3 take the value of sample 4, and the last four that of n-5: the nearest whose nine samples lie
// inside the channel. A channel of fewer than 9 samples takes the second derivative of the
// parabola fitted through all of them (0 for fewer than 3 samples). So a constant channel gives 0
// and a straight line its slope at every sample.
void DoubleDerivative(float* data, std::size_t n, float rate);

// Root mean square; 0 for no values.
double RMS(const std::vector<double>& values);

// The summary of a selection. Duration in seconds: the number of samples over the rate.
struct SummaryStats {
    double Mean = 0;
    double SD = 0;
    double Max = 0;
    double Min = 0;
    double Duration = 0;
    double Rms = 0;
    std::size_t N = 0;
};
// Mean and sample standard deviation (for a single value both are that value), maximum, minimum,
// duration at ChInt * R samples per second, and root mean square.
SummaryStats CalcSummary(const std::vector<double>& values, int chInt, TimeBase tb = {});

// The six label texts in the order mean, standard deviation, maximum, minimum, duration, RMS,
// `unit` being the unit as the window shows it.
std::array<QString, 6> SummaryLabels(const SummaryStats& s, const QString& unit,
                                     QChar decimalSeparator = u'.');

} // namespace zuka
