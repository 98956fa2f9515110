#include "playertypes.h"

#include <cmath>

namespace zuka {

TFrameInfo MakeFrameInfo(int64_t frameNumber, double seconds) {
    TFrameInfo info;
    info.FrameNumber = frameNumber;
    // Counted in whole hundredths so that 1.999999 s reads 01.99 and never 01.100.
    const int64_t hs = static_cast<int64_t>(std::floor(std::max(0.0, seconds) * 100.0 + 1e-6));
    info.FrameTime_Hs = static_cast<int>(hs % 100);
    info.FrameTime_Sec = static_cast<int>(hs / 100 % 60);
    info.FrameTime_Min = static_cast<int>(hs / 6000 % 60);
    info.FrameTime_Hour = static_cast<int>(hs / 360000);
    return info;
}

} // namespace zuka
