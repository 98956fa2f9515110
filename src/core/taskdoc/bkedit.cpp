/*
 * Maps element-list rows to event indices, finds breakpoints around a frame, predicts where the
 * next would begin and shifts a whole record. The searches pass over entries whose fields cannot
 * be read and give -1 or nullopt for an invalid record. Only ShiftRecord changes the document,
 * building the new list aside before assigning it.
 */
#include "taskdoc/bkedit.h"

#include "common/numtext.h"

#include <algorithm>

namespace zuka {

// The element count doubles as the Null row's index: with 3 elements, rows 0..2 are elements and
// row 3 is Null.
int NullRow(const TBKEvent& doc, int record) {
    return doc.IsRecord(record) ? doc.CountEventInfo(record) : 0;
}

int EventOfRow(const TBKEvent& doc, int record, int row) {
    return row >= 0 && row < NullRow(doc, record) ? row : kNullEvent;
}

int RowOfEvent(const TBKEvent& doc, int record, int event) {
    return event >= 0 && event < NullRow(doc, record) ? event : NullRow(doc, record);
}

namespace {

// The fields of breakpoint i; false for a damaged string, which navigation passes over.
bool readable(const TBKList& l, int i, int& t, int& e) {
    // The bounds test comes first, so a search may pass an index of -1 here.
    return i >= 0 && i < l.Count() && l.at(i).fields(t, e);
}

} // namespace

// Without matchEvent, breakpoints at 100 and 200 give the one at 200 from frame 250, but the one
// at 100 from frame 200.
int FindPrevBK(const TBKEvent& doc, int record, int frame, bool matchEvent, int event) {
    if (!doc.IsRecord(record)) return -1;
    const TBKList& l = *doc.BKEvent(record);
    const int at = doc.GetBKIndex(record, frame);
    int t = 0, e = 0;
    if (matchEvent) {
        for (int i = at; i >= 0; --i)
            if (readable(l, i, t, e) && e == event && t != frame) return i;
        return -1;
    }
    // The breakpoint at the frame itself when it began before it, else the one before.
    if (readable(l, at, t, e) && t < frame) return at;
    for (int i = at - 1; i >= 0; --i)
        if (readable(l, i, t, e)) return i;
    return -1;
}

int FindNextBK(const TBKEvent& doc, int record, int frame, bool matchEvent, int event) {
    if (!doc.IsRecord(record)) return -1;
    const TBKList& l = *doc.BKEvent(record);
    const int at = doc.GetBKIndex(record, frame);
    const int count = static_cast<int>(l.Count());
    int t = 0, e = 0;
    // When `at` is -1, both kinds of search start at entry 0.
    for (int i = matchEvent ? std::max(at, 0) : at + 1; i < count; ++i)
        if (readable(l, i, t, e) && (!matchEvent || (e == event && t != frame))) return i;
    return -1;
}

std::optional<int> FirstBKFrame(const TBKEvent& doc, int record) {
    if (!doc.IsRecord(record)) return std::nullopt;
    const TBKList& l = *doc.BKEvent(record);
    int t = 0, e = 0;
    for (int i = 0; i < l.Count(); ++i)
        if (readable(l, i, t, e)) return t;
    return std::nullopt;
}

std::optional<int> LastBKFrame(const TBKEvent& doc, int record) {
    if (!doc.IsRecord(record)) return std::nullopt;
    const TBKList& l = *doc.BKEvent(record);
    int t = 0, e = 0;
    for (int i = static_cast<int>(l.Count()) - 1; i >= 0; --i)
        if (readable(l, i, t, e)) return t;
    return std::nullopt;
}

int NextReadableBK(const TBKEvent& doc, int record, int index) {
    if (!doc.IsRecord(record)) return -1;
    const TBKList& l = *doc.BKEvent(record);
    int t = 0, e = 0;
    // Passing -1 finds the first readable breakpoint, and passing each result back in walks
    // through the rest until -1 returns.
    for (int i = std::max(index + 1, 0); i < l.Count(); ++i)
        if (readable(l, i, t, e)) return i;
    return -1;
}

std::optional<int> PredictedNextStart(const TBKEvent& doc, int record, int event) {
    if (event == kNullEvent || !doc.IsRecord(record)) return std::nullopt;
    const std::optional<int> last = LastBKFrame(doc, record);
    if (!last) return std::nullopt;
    TBKStat stat;
    doc.BKStat(record, stat, 0, kFullRangeEnd);
    // The last breakpoint has no end and adds no sample. Event 0 at 100, event 1 at 130 and event
    // 0 at 170 give event 0 a mean of 30, so 200 is predicted. An event without samples predicts
    // the last frame itself.
    const long double mean = event >= 0 && event < static_cast<int>(stat.size())
                                 ? stat[static_cast<size_t>(event)].Avg
                                 : 0;
    return static_cast<int>(*last + RoundHalfEven(mean));
}

void ShiftRecord(TBKEvent& doc, int record, long long offset) {
    TBKList* list = doc.BKEvent(record);
    if (!list) return;
    std::vector<BKEntry> shifted;
    shifted.reserve(static_cast<size_t>(list->Count()));
    // Every entry is read before the list changes, so a damaged string leaves the record as it was.
    list->forEach([&](const BKEntry& e) {
        const long long t = e.time() + offset;
        // With an offset of -50, a breakpoint at 50 would land on 0 and is dropped, while one at
        // 51 moves to 1.
        if (t > 0)
            shifted.push_back(
                BKEntry::make(t, e.event(), e.raw ? e.text.size() > 11 : e.blank, e.message()));
    });
    list->assign(std::move(shifted));
}

} // namespace zuka
