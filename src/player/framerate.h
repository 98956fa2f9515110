#pragma once
// The rate a video's pictures are meant to be shown at, for turning frame numbers into time.

#include "videoindex.h"

namespace zuka {

// Pictures per second of the video `index` describes: its nominal rate, or for a file whose
// pictures come at varying intervals (a phone's recording) the average rate, pictures over
// duration. 0 when the index says nothing usable.
double NominalFrameRate(const VideoIndex& index);

} // namespace zuka
