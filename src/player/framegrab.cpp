#include "framegrab.h"

#include "common/errors.h"
#include "mpvplayer.h"

namespace zuka {

QImage GrabVideoFrame(const QString& path, int64_t frame) {
    MpvPlayer player({QStringLiteral("null"), false});
    if (!player.open(path) || !player.waitForIndex()) throw FileError(player.lastError());
    const int64_t count = player.frameCount();
    const VideoIndex& index = player.index();
    if (index.cutShort && frame > count && (index.listed == 0 || frame <= index.listed))
        throw FileError((
            index.listed > count
                ? QStringLiteral("\"%1\" is cut short: it holds frames 1 to %2 of the %3 it lists.")
                      .arg(path)
                      .arg(count)
                      .arg(index.listed)
                : QStringLiteral("\"%1\" is cut short: it holds frames 1 to %2.")
                      .arg(path)
                      .arg(count)));
    if (frame < 1 || frame > count)
        throw Error(QStringLiteral("Frame %1 is outside \"%2\", which has frames 1 to %3.")
                        .arg(frame)
                        .arg(path)
                        .arg(count));
    player.seekFrame(frame);
    if (!player.waitUntilShown(30000) || player.shownFrame() != frame)
        throw FileError(
            player.lastError().isEmpty()
                ? QStringLiteral("Cannot decode frame %1 of \"%2\".").arg(frame).arg(path)
                : player.lastError());
    return player.picture();
}

} // namespace zuka
