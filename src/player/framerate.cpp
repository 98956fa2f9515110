#include "framerate.h"

#include <cmath>

namespace zuka {

double NominalFrameRate(const VideoIndex& index) {
    const double guessed = index.fps;
    const int64_t n = index.count();
    const double span = n > 1 ? index.times.back() - index.times.front() : 0;
    const double average = span > 0 ? double(n - 1) / span : 0;
    // A constant-rate file has its average within rounding of its nominal rate (29.97 stays
    // 30000/1001). Far from it, the pictures come at varying intervals, and only the average turns
    // a picture count into the time it took.
    if (average > 0 && (guessed <= 0 || std::fabs(average / guessed - 1.0) > 0.01)) return average;
    return guessed > 0 ? guessed : average;
}

} // namespace zuka
