#pragma once
// The frames a non-segmented export asks for, checked against the data before anything is read or
// written: a backward range is refused, a range reaching outside the data's frames is cut to them
// (with a warning naming the frames that will be written; a range inside them, negative frames
// included, is taken as it is), and an export that would write no sample line is refused.
// zukatool and the data window both ask here.

#include <QString>
#include <cstdint>
#include <optional>

namespace zuka {

class TBiomechData;

// Frames first to last, both included.
struct FrameSpan {
    int64_t first = 0, last = -1;
};

struct ExportRange {
    bool ranged = false;
    int64_t start = -1, end = -1;               // what to hand the export (cut to the data)
    int64_t firstWritten = 0, lastWritten = -1; // the frames whose samples the export writes
    QString warning;                            // the range was cut to the data
    QString error;                              // nothing to export; nothing may be written

    bool ok() const { return error.isEmpty(); }
    // What to hand CreateNonSegmentFile: the frames cut to the data, or none for all data.
    std::optional<FrameSpan> span() const {
        if (!ranged) return std::nullopt;
        return FrameSpan{start, end};
    }
};

// The refusal of an export of a data file that holds no samples (bdf info: "Frames: none"),
// "The data file holds no samples to export."; empty when it holds some. Every export, segmented
// or not, asks here before anything is written.
QString NoSamplesToExport(const TBiomechData& data);

// `ranged` false: all data. The data's first frame is DataStartTC, its last the frame of the last
// whole sample set.
ExportRange CheckNonSegmentRange(const TBiomechData& data, bool ranged, int64_t start, int64_t end);

// The message for a range whose start comes after its end; empty when it runs forwards. Every
// range of frames the program takes (exports, reports, exposure) is refused with it.
QString BackwardRangeProblem(int64_t start, int64_t end);

// One end of the data window's selection as the user typed it, checked against the data by the
// same rules: an empty entry or one that is no whole number is refused, an end before the start is
// refused, and a frame outside the data's frames is moved to the nearest one of them, with a
// warning naming the frame typed, the data's frames and the frame taken.
struct TypedFrame {
    int64_t frame = 0; // what to take
    QString warning;   // the frame was moved into the data
    QString error;     // refused; the selection stays as it was

    bool ok() const { return error.isEmpty(); }
};

// `start`: the selection's start when `text` is its end; empty when `text` is the start.
TypedFrame CheckTypedFrame(const TBiomechData& data, const QString& text,
                           std::optional<int64_t> start = std::nullopt);

} // namespace zuka
