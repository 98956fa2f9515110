#pragma once
// The statistics printed beneath each element's column in the time-study and frequency reports:
// 95 % confidence limits of the mean, the error of the mean as a fraction of it, and the number of
// observations that error would need to reach a chosen fraction.

#include <cstdint>

namespace zuka {

// Critical value of Student's t for min(N, 120) degrees of freedom (N below 1 reads row 1) and
// the upper-tail probability of Column: 1 .. 9 for 0.0005, 0.0025, 0.005, 0.025, 0.05, 0.10,
// 0.15, 0.20, 0.25. The reports read column 4 (two-sided 95 %).
double StudentT(int32_t N, int Column);

float CILow(int32_t N, float Mean, float SD);
float CIHigh(int32_t N, float Mean, float SD);
// A fraction; the reports print it times 100.
float PercentError(int32_t N, float Mean, float SD);
// Observations needed for the error fraction. 0 when Mean is 0, and 0 when ErrorFraction is 0
// (no error percentage chosen, so nothing is required); values past the 32-bit range read as its
// largest value.
int32_t RequiredN(int32_t N, float Mean, float SD, float ErrorFraction);

} // namespace zuka
