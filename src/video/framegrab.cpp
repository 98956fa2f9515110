/*
 * Gets one picture of a video as an image, using a player that lives only for the call: open,
 * check the number, seek, wait, copy out.
 */
#include "video/framegrab.h"

#include "common/errors.h"
#include "video/mpvplayer.h"

namespace zuka {

QImage GrabVideoFrame(const QString& path, int64_t frame) {
    MpvPlayer player({QStringLiteral("null"), false});
    if (!player.open(path)) throw FileError(player.lastError());
    const int64_t count = player.frameCount();
    // Frames count from 1, so a count of 0 refuses every number.
    if (frame < 1 || frame > count)
        throw Error(QStringLiteral("Frame %1 is outside \"%2\", which has frames 1 to %3.")
                        .arg(frame)
                        .arg(path)
                        .arg(count));
    player.seekFrame(frame);
    // Both tests are needed: without the second, a different picture could be returned as the one
    // asked for.
    if (!player.waitUntilShown(30000) || player.shownFrame() != frame)
        throw FileError(
            player.lastError().isEmpty()
                ? QStringLiteral("Cannot decode frame %1 of \"%2\".").arg(frame).arg(path)
                : player.lastError());
    return player.picture();
}

} // namespace zuka
