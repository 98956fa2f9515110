#pragma once
// FFmpeg's text for one of its error codes, for messages a user reads.

#include <QString>

extern "C" {
#include <libavutil/error.h>
}

namespace zuka {

inline QString avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace zuka
