// Reads a task-analysis document or template from arbitrary bytes, then runs every writer and
// every report builder over what was read. Whatever the bytes, reading either succeeds or throws
// one of the model's errors; what was read is consistent, writes and reads back, and every report
// builds.

#include "reports/reporttables.h"
#include "taskdoc/bkevent.h"

#include "common/errors.h"

#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace zuka;

namespace {

[[noreturn]] void failWith(const char* what, const QString& detail) {
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(detail));
    std::abort();
}

// The magnitude text has one line per frame between a record's first and last breakpoint: its
// size follows the frames the breakpoints name, not the input's size. Spans above this are left
// out so that a run measures the reader rather than the disk-sized output.
constexpr long long kMaxMagnitudeFrames = 2000;

long long frameSpan(const TBKList& list) {
    long long lo = 0, hi = 0;
    bool any = false;
    list.forEach([&](const BKEntry& e) {
        int t = 0, ev = 0;
        if (!e.fields(t, ev)) return;
        if (!any || t < lo) lo = t;
        if (!any || t > hi) hi = t;
        any = true;
    });
    return hi - lo;
}

void exerciseReports(const TBKEvent& doc, QChar sep, uint8_t selector) {
    // One set of report settings per input, chosen by the selector byte, keeps a run short.
    ReportSettings s;
    const bool detailed = selector & 2;
    s.detail = detailed;
    s.annotations = detailed;
    s.eventLabels = !detailed;
    s.labelWidth = detailed ? 0 : 12;
    s.fullRange = !(selector & 4);
    s.startTC = 10;
    s.endTC = 500;
    s.unitIndex = (selector >> 3) % 3;
    const int records = std::min(doc.RecordCount(), 4);
    for (int r = 0; r < records; ++r) {
        for (auto build : {TimeStudyTable, FrequencyTable, RawTimeTable, DurationTable}) {
            // A report may refuse a record with a message (the listing names each breakpoint's
            // element, and an index the record lacks has no name).
            try {
                (void)build(doc, r, s, sep).savedText();
            } catch (const Error&) {
            }
        }
        TBKStat st;
        doc.BKStat(r, st, 0, kFullRangeEnd);
        doc.BKFreqStat(r, st, 0, kFullRangeEnd);
        (void)doc.BKMaxEvent(r);
        if (frameSpan(*doc.BKEvent(r)) <= kMaxMagnitudeFrames) {
            try {
                (void)MagnitudeFileBytes(doc, r); // also names each breakpoint's element
            } catch (const Error&) {
            }
        }
    }
}

void readBack(const QByteArray& bytes, bool document, QChar sep) {
    if (bytes.isEmpty()) return;
    TBKEvent again;
    const bool ok = document ? again.ReadDocument(bytes, sep) : again.ReadTemplate(bytes, sep);
    if (!ok) failWith("written file not recognised", QString::fromLatin1(bytes.left(80)));
    const QString problem = again.checkConsistency();
    if (!problem.isEmpty()) failWith("written file reads back inconsistent", problem);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the decimal separator of magnitudes, as the user's locale would.
    if (size < 1) return 0;
    const QChar sep = (data[0] & 1) ? u',' : u'.';
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    TBKEvent doc;
    bool document = true;
    try {
        if (!doc.ReadDocument(bytes, sep)) {
            document = false;
            if (!doc.ReadTemplate(bytes, sep)) return 0;
        }
    } catch (const Error&) {
        return 0; // a clear message for the user; nothing was opened
    }
    const QString problem = doc.checkConsistency();
    if (!problem.isEmpty()) failWith("read document inconsistent", problem);
    (void)FormatReadWarnings(doc.ReadWarnings);
    (void)FormatCodePageLosses(doc.NamesLostInCodePage(document, false));
    (void)FormatCodePageLosses(doc.NamesLostInCodePage(document, true));

    for (bool oldVersion : {false, true}) {
        readBack(doc.DocumentBytes(oldVersion, sep), true, sep);
        readBack(doc.TemplateBytes(oldVersion, sep), false, sep);
    }
    exerciseReports(doc, sep, data[0]);

    TBKEvent copy;
    doc.Clone(copy);
    copy.RemoveDupEvts();
    copy.ShiftFrame(-5);
    (void)copy.checkConsistency();
    return 0;
}
