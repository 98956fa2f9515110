/*
 * Walks a record's breakpoints once to cut it into half-open frame spans, and lets a caller test a
 * span's element against the record before using it.
 */
#include "taskdoc/occurrences.h"

#include "common/errors.h"
#include "taskdoc/bkevent.h"

namespace zuka {

RecordOccurrences ElementOccurrences(const TBKEvent& doc, int record) {
    if (!doc.IsRecord(record))
        throw Error(QStringLiteral("There is no record %1 (the document has %2, counted from 0)")
                        .arg(record)
                        .arg(doc.RecordCount()));
    RecordOccurrences r;
    int prevT = 0, prevE = 0;
    doc.BKEvent(record)->forEach([&](const BKEntry& b) {
        int t = 0, ev = 0;
        // An entry whose fields cannot be read leaves prevT and prevE alone, so the span before it
        // runs on.
        if (!b.fields(t, ev)) return;
        if (!r.any) r.firstFrame = t;
        // Frames 10, 10, 25 with elements 1, 2, 3 give one span {10, 25, 2}: on an equal frame the
        // later entry replaces the element.
        if (r.any && t > prevT) r.spans.push_back({prevT, t, prevE});
        r.any = true;
        prevT = t;
        prevE = ev;
    });
    r.lastFrame = prevT;
    return r;
}

void CheckOccurrenceElement(const TBKEvent& doc, int record, const ElementOccurrence& o) {
    if (o.element != kNullEvent && (o.element < 0 || o.element >= doc.CountEventInfo(record)))
        throw Error(QStringLiteral("Record %1 has a breakpoint at frame %2 of element %3, "
                                   "which the record does not have")
                        .arg(record)
                        .arg(o.from)
                        .arg(o.element));
}

} // namespace zuka
