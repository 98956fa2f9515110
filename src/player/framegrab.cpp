#include "framegrab.h"

#include "common/errors.h"
#include "picturedecoder.h"
#include "videoindex.h"

namespace zuka {

QImage GrabVideoFrame(const QString& path, int64_t frame) {
    // The exact index: the cache's or the container's own table, else a scan (kept for the next
    // time). Frame numbers on an estimate would name the wrong picture.
    const QString cacheDir = VideoIndexCache::defaultDir();
    VideoIndex index = QuickIndex(path, cacheDir);
    if (!index.exact) {
        index = ScanVideo(path);
        VideoIndexCache(cacheDir).store(path, index);
    }
    const int64_t count = index.count();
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
    // The decoder names each picture by its own timestamp and throws rather than hand out a
    // neighbour.
    PictureDecoder decoder(path, index);
    Picture picture = decoder.decode(frame - 1);
    if (picture.index != frame - 1)
        throw FileError(QStringLiteral("Cannot decode frame %1 of \"%2\".").arg(frame).arg(path));
    if (picture.image.isNull()) picture.image = ConvertPicture(*picture.raw, decoder.displaySize());
    return picture.image;
}

} // namespace zuka
