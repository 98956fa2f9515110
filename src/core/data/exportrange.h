#pragma once
// The frames a non-segmented export asks for, checked against the data before anything is read or
// written: a backward range is refused, a range reaching outside the data's frames is cut to them
// (with a warning naming the frames that will be written), and an export that would write no
// sample line is refused. zukatool and the data window both ask here.

#include <QString>
#include <cstdint>

namespace zuka {

class TBiomechData;

struct ExportRange {
    bool ranged = false;
    int64_t start = -1, end = -1;               // what to hand the export (cut to the data)
    int64_t firstWritten = 0, lastWritten = -1; // the frames whose samples the export writes
    QString warning;                            // the range was cut to the data
    QString error;                              // nothing to export; nothing may be written

    bool ok() const { return error.isEmpty(); }
};

// `ranged` false: all data. The data's first frame is DataStartTC, its last the frame of the last
// whole sample set.
ExportRange CheckNonSegmentRange(const TBiomechData& data, bool ranged, int64_t start, int64_t end);

} // namespace zuka
