#pragma once
// A record's element occurrences: each breakpoint starts one that lasts until the next breakpoint
// on a later frame (the record's last breakpoint only ends the one before it).

#include <cstdint>
#include <vector>

namespace zuka {

class TBKEvent;

struct ElementOccurrence {
    int from = 0, to = 0; // frames, `to` excluded
    int element = 0;      // the element index, kNullEvent for Null
};

struct RecordOccurrences {
    std::vector<ElementOccurrence> spans; // in frame order
    int firstFrame = 0, lastFrame = 0;    // of the record's breakpoints (0 when it has none)
    bool any = false;                     // the record has a readable breakpoint
};

// Throws Error when `record` is no record of `doc`.
RecordOccurrences ElementOccurrences(const TBKEvent& doc, int record);
// Throws Error naming the record, frame and element when `o` is of an element the record does
// not have.
void CheckOccurrenceElement(const TBKEvent& doc, int record, const ElementOccurrence& o);

} // namespace zuka
