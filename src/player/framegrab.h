#pragma once
// One picture of a video file, exactly as the player shows it after seeking to it.

#include <QImage>
#include <QString>

#include <cstdint>

namespace zuka {

// Picture `frame` (the first is 1) of `path` at the video's display size. Needs a running
// Q(Core)Application on this thread, no display. Throws FileError when the file cannot be
// played, Error when `frame` lies outside the file.
QImage GrabVideoFrame(const QString& path, int64_t frame);

} // namespace zuka
