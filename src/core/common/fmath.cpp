/*
 * Computes distances by Pythagoras and triangle angles by the law of cosines.
 */
#include "common/fmath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zuka {

float PointDistance(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1, dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

float CosineAngle(float a, float b, float c) {
    if (a == 0 || b == 0) return std::numeric_limits<float>::quiet_NaN();
    // Sides 3, 4 and 5 give (9 + 16 - 25) / 24 = 0, hence 90 degrees.
    const double cosine =
        (static_cast<double>(a) * a + static_cast<double>(b) * b - static_cast<double>(c) * c) /
        (2.0 * a * b);
    return static_cast<float>(std::acos(std::clamp(cosine, -1.0, 1.0)) * 57.295779513082320877);
}

} // namespace zuka
