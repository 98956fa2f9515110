#pragma once
// Decodes the pictures of one video file with FFmpeg's libraries and names each by its own
// timestamp through the picture index: a picture handed out is the picture its number says,
// whatever the machine's load. Not thread-safe: one thread uses one decoder (the player runs it
// on a worker thread of its own).
//
//   PictureDecoder d(path, index);
//   Picture p = d.decode(41);   // p.index == 41, p.image its picture at the display size
//   p = d.next();               // picture 42, decoded on from where the decoder stands

#include "videoindex.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

struct AVFrame;

namespace zuka {

// A decoded picture as the decoder produced it (a reference to FFmpeg's frame, YUV at its coded
// size): a 1080p picture keeps 3 MB where its RGB conversion takes 8 MB, so pictures kept in
// memory are kept raw and converted when shown. Shared, never changed once made.
class RawPicture;
using RawPictureRef = std::shared_ptr<const RawPicture>;
// Bytes the raw picture holds (its planes).
int64_t RawPictureBytes(const RawPicture& raw);
// A new reference to a decoded frame (its planes shared, not copied).
RawPictureRef MakeRawPicture(const AVFrame* decoded);
// `raw` converted to Format_RGB32 at `size` (the decoder's displaySize()), with the picture's own
// colour matrix and range, into memory from NewPictureImage (picturememory.h). Safe to call on
// several threads at once. A null image when libswscale cannot convert the picture's pixel format.
QImage ConvertPicture(const RawPicture& raw, QSize size);
// The same into `into` (made by NewPictureImage, detached, any size: the picture is scaled to fill
// it), so that a caller can reuse its memory. False when `into` is not such an image or libswscale
// cannot convert the picture.
bool ConvertPictureInto(const RawPicture& raw, QImage& into);
// The picture is shown turned (a phone's video): ConvertPictureInto refuses it, ConvertPicture
// gives it upright.
bool IsTurned(const RawPicture& raw);
// The YUV planes this thread's conversions halve and shrink into were written within their own
// memory only (for tests; picturememory.h says why).
bool ConversionGuardsIntact();

struct Picture {
    int64_t index = -1; // 0-based picture of the file; -1: none (past the end)
    QImage image;       // Format_RGB32 at the display size; null when not converted
    RawPictureRef raw;  // the decoded picture itself, always set for a picture handed out
};

class PictureDecoder {
public:
    // Opens the video stream of `path`. `index` is the file's picture index (its times are
    // seconds from the container's start, as ScanVideo gives them). Throws FileError with a
    // message a user can read when the file cannot be opened or decoded.
    PictureDecoder(const QString& path, const VideoIndex& index);
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // The size pictures are shown at: the coded size stretched by the sample aspect ratio, the
    // way mpv's dwidth and dheight give it, turned upright as the video's display matrix asks.
    QSize displaySize() const;

    // Picture `index` (0-based, inside the file). Decodes on from the current position when the
    // picture lies a short way ahead, else seeks to the keyframe at or before it. Throws
    // FileError when the picture cannot be decoded or its decoded timestamp names another one
    // (it never hands out a neighbour under the asked-for number). `passed`, when given, gets
    // every picture decoded on the way to `index` (raw only, image null), in display order:
    // after a seek those are the pictures just before the one asked for, which a step back wants.
    // Throws ListIndexError when `index` lies outside the file.
    Picture decode(int64_t index, const std::function<void(Picture&&)>& passed = {});
    // The picture after the one handed out last, in display order; index -1 past the last
    // picture. `convert` false skips the conversion (image stays null), for a picture that is
    // passed over. Throws FileError as decode does.
    Picture next(bool convert = true);
    // The picture handed out last, -1 before any.
    int64_t position() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zuka
