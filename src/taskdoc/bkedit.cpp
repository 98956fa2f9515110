/*
 * Maps between list rows and event numbers, finds neighbouring breakpoints, predicts the next
 * start and shifts a record in time. The functions keep no state of their own, and only
 * ShiftRecord changes the document. A bad record index is harmless to each: it gives 0,
 * kNullEvent, -1, nullopt or no change.
 */
#include "taskdoc/bkedit.h"

#include "common/numtext.h"

#include <algorithm>

namespace zuka {

// The null event takes the row just after the last element: 4 elements fill rows 0 to 3, so this
// gives 4.
int NullRow(const TBKEvent& doc, int record) {
    return doc.IsRecord(record) ? doc.CountEventInfo(record) : 0;
}

int EventOfRow(const TBKEvent& doc, int record, int row) {
    return row >= 0 && row < NullRow(doc, record) ? row : kNullEvent;
}

// Inverse of EventOfRow: with 4 elements, kNullEvent gives row 4, which maps back to kNullEvent.
int RowOfEvent(const TBKEvent& doc, int record, int event) {
    return event >= 0 && event < NullRow(doc, record) ? event : NullRow(doc, record);
}

int FindPrevBK(const TBKEvent& doc, int record, int frame, bool matchEvent, int event) {
    if (!doc.IsRecord(record)) return -1;
    const int at = doc.GetBKIndex(record, frame);
    if (matchEvent) {
        // The time test passes over a breakpoint at the frame itself, so stepping on from a found
        // one does not return it again.
        for (int i = at; i >= 0; --i)
            if (doc.GetBK(record, i, bkTEvent) == event && doc.GetBK(record, i, bkTTime) != frame)
                return i;
        return -1;
    }
    // The breakpoint at the frame itself when it began before it, else the one before.
    const int i = at >= 0 && doc.GetBK(record, at, bkTTime) < frame ? at : at - 1;
    // When at is -1, i comes out as -2 and is raised to the one value for not found.
    return std::max(i, -1);
}

int FindNextBK(const TBKEvent& doc, int record, int frame, bool matchEvent, int event) {
    if (!doc.IsRecord(record)) return -1;
    const int at = doc.GetBKIndex(record, frame);
    const int count = static_cast<int>(doc.BKEvent(record)->Count());
    if (matchEvent) {
        for (int i = std::max(at, 0); i < count; ++i)
            if (doc.GetBK(record, i, bkTEvent) == event && doc.GetBK(record, i, bkTTime) != frame)
                return i;
        return -1;
    }
    // An at of -1 makes the first breakpoint the next one, if there is any.
    return at + 1 < count ? at + 1 : -1;
}

std::optional<int> PredictedNextStart(const TBKEvent& doc, int record, int event) {
    if (event == kNullEvent || !doc.IsRecord(record) || doc.BKEvent(record)->isEmpty())
        return std::nullopt;
    TBKStat stat;
    doc.BKStat(record, stat, 0, kFullRangeEnd);
    // An event outside the statistics counts as 0, which predicts the last breakpoint's own time;
    // a last start of 300 and a mean of 24 predict 324.
    const long double mean =
        event >= 0 && event < static_cast<int>(stat.size()) ? stat[static_cast<size_t>(event)].Avg : 0;
    const int last = doc.GetBK(record, static_cast<int>(doc.BKEvent(record)->Count()) - 1, bkTTime);
    return static_cast<int>(last + RoundHalfEven(mean));
}

void ShiftRecord(TBKEvent& doc, int record, long long offset) {
    TBKList* list = doc.BKEvent(record);
    if (!list) return;
    std::vector<BKEntry> shifted;
    shifted.reserve(static_cast<size_t>(list->Count()));
    // Every entry is read before the list changes, so a damaged string leaves the record as it was.
    list->forEach([&](const BKEntry& e) {
        const long long t = e.time() + offset;
        // Entries landing on frame 0 or below are dropped: an offset of -10 removes one at 10 and
        // moves one at 11 to 1.
        if (t > 0)
            shifted.push_back(BKEntry::make(t, e.event(), e.raw ? e.text.size() > 11 : e.blank,
                                            e.message()));
    });
    list->assign(std::move(shifted));
}

} // namespace zuka
