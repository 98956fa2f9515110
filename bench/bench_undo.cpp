// Undo and redo on a document of 1,000,000 breakpoints (one record, 10 % annotated): the heap a
// hundred levels hold beyond the document, and the time of one undo and one redo.
//
// The hundred commands are those of a coding session: hot keys at random frames, deletes,
// changes, re-aligns, annotations, now and then a new element or record. A bulk edit that moves
// every breakpoint of a record (a time shift) is measured apart: its level holds the whole record
// as it was.

#include "taskdoc/bkedit.h"
#include "taskdoc/bkevent.h"
#include "taskdoc/bkrecords.h"
#include "taskdoc/undohistory.h"

#include <QRandomGenerator>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>

using namespace zuka;

namespace {

constexpr int kElements = 12;
constexpr int kBreakpoints = 1'000'000;

void fill(TBKEvent& doc) {
    QRandomGenerator rng(7);
    doc.Add(QStringLiteral("Right Hand"));
    for (int e = 0; e < kElements; ++e) {
        TEventInfoRec info;
        info.Name = QStringLiteral("Element %1").arg(e);
        info.Color = DefaultEventColor(e);
        info.Key = static_cast<uint16_t>('A' + e);
        info.Unitlabel = QStringLiteral("kg");
        doc.AddEventInfo(0, info);
    }
    int tc = 0;
    for (int i = 0; i < kBreakpoints; ++i) {
        tc += rng.bounded(1, 60);
        doc.AddBK(0, tc, rng.bounded(kElements));
    }
    for (int i = 0; i < kBreakpoints; i += 10)
        doc.PutBKMessage(0, i, QStringLiteral("re-grasp"));
}

size_t heapBytes() {
    return mallinfo2().uordblks;
}

// One command of a coding session, chosen by its number.
void command(TBKEvent& doc, int n, QRandomGenerator& rng) {
    const int count = static_cast<int>(doc.BKEvent(0)->Count());
    const int last = doc.GetBK(0, count - 1, bkTTime);
    const int i = rng.bounded(count - 1);
    switch (n % 10) {
    case 0:
    case 1:
    case 2:
        doc.AddBK(0, rng.bounded(last), rng.bounded(kElements)); // a hot key
        break;
    case 3:
        doc.BKEvent(0)->Delete(i);
        break;
    case 4:
        doc.PutBK(0, i, bkTEvent, (doc.GetBK(0, i, bkTEvent) + 1) % kElements);
        break;
    case 5: // forward re-align: to a frame before the next breakpoint
        doc.PutBK(0, i, bkTTime,
                  doc.GetBK(0, i + 1, bkTTime) - 1 > doc.GetBK(0, i, bkTTime)
                      ? doc.GetBK(0, i + 1, bkTTime) - 1
                      : doc.GetBK(0, i, bkTTime));
        doc.AddBK(0, doc.GetBK(0, i, bkTTime) + 1, 0);
        break;
    case 6:
        doc.PutBKMessage(0, i, QStringLiteral("note %1").arg(n));
        break;
    case 7:
        if (doc.CountEventInfo(0) < kMaxElements) {
            TEventInfoRec e;
            e.Name = QStringLiteral("Extra %1").arg(n);
            AddElement(doc, 0, e);
        } else {
            doc.AddBK(0, rng.bounded(last), 0);
        }
        break;
    case 8: {
        TEventInfoRec e;
        doc.ReadEventInfo(0, n % kElements, e);
        e.Magnitude += 1;
        doc.WriteEventInfo(0, n % kElements, e);
        break;
    }
    default:
        AddRecordWithElements(doc, QStringLiteral("Record %1").arg(n), {});
        break;
    }
}

struct Session {
    TBKEvent doc;
    UndoHistory history;
    size_t heldBytes = 0; // beyond the document, after the hundred commands
};

// The document, then a hundred commands each after its checkpoint.
Session& session() {
    static Session* s = [] {
        auto* s = new Session;
        fill(s->doc);
        QRandomGenerator rng(11);
        const size_t before = heapBytes();
        for (int n = 0; n < 100; ++n) {
            s->history.checkpoint(s->doc);
            command(s->doc, n, rng);
        }
        // An upper bound: it includes what the commands added to the document itself.
        s->heldBytes = heapBytes() - before;
        return s;
    }();
    return *s;
}

void BM_HundredLevels_HeapBeyondTheDocument(benchmark::State& state) {
    Session& s = session();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.history.undoDepth());
    state.counters["levels"] = s.history.undoDepth();
    state.counters["held_MB"] = double(s.heldBytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_HundredLevels_HeapBeyondTheDocument)->Iterations(1);

// One undo then one redo, alternately, at the top of the hundred levels.
void BM_Undo(benchmark::State& state) {
    Session& s = session();
    for (auto _ : state) {
        if (!s.history.undo(s.doc)) state.SkipWithError("nothing to undo");
        state.PauseTiming();
        s.history.redo(s.doc);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond);

void BM_Redo(benchmark::State& state) {
    Session& s = session();
    for (auto _ : state) {
        state.PauseTiming();
        s.history.undo(s.doc);
        state.ResumeTiming();
        if (!s.history.redo(s.doc)) state.SkipWithError("nothing to redo");
    }
}
BENCHMARK(BM_Redo)->Unit(benchmark::kMillisecond);

// All hundred levels back, then all forward: the slowest single step.
void BM_UndoAllThenRedoAll(benchmark::State& state) {
    Session& s = session();
    double worst = 0;
    for (auto _ : state) {
        for (int dir = 0; dir < 2; ++dir)
            for (;;) {
                const auto t0 = std::chrono::steady_clock::now();
                const bool moved = dir == 0 ? s.history.undo(s.doc) : s.history.redo(s.doc);
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count();
                if (!moved) break;
                worst = std::max(worst, ms);
            }
    }
    state.counters["worst_step_ms"] = worst;
}
BENCHMARK(BM_UndoAllThenRedoAll)->Iterations(1)->Unit(benchmark::kMillisecond);

// The checkpoint a command takes before it runs.
void BM_Checkpoint(benchmark::State& state) {
    TBKEvent doc;
    fill(doc);
    UndoHistory history;
    int frame = 1;
    for (auto _ : state) {
        history.checkpoint(doc);
        doc.AddBK(0, frame++, 1);
    }
}
BENCHMARK(BM_Checkpoint)->Unit(benchmark::kMicrosecond);

// Ten whole-record time shifts: each level holds the record as it was.
void BM_TimeShiftLevels_Heap(benchmark::State& state) {
    TBKEvent doc;
    fill(doc);
    UndoHistory history;
    const size_t before = heapBytes();
    for (int n = 0; n < 10; ++n) {
        history.checkpoint(doc);
        ShiftRecord(doc, 0, 1);
    }
    const size_t held = heapBytes() - before;
    for (auto _ : state)
        benchmark::DoNotOptimize(history.undoDepth());
    state.counters["MB_per_shift_level"] = double(held) / 10 / (1024.0 * 1024.0);
}
BENCHMARK(BM_TimeShiftLevels_Heap)->Iterations(1);

// The document's own heap, for scale.
void BM_DocumentHeap(benchmark::State& state) {
    const size_t before = heapBytes();
    auto* doc = new TBKEvent;
    fill(*doc);
    const size_t held = heapBytes() - before;
    for (auto _ : state)
        benchmark::DoNotOptimize(doc->RecordCount());
    state.counters["document_MB"] = double(held) / (1024.0 * 1024.0);
    delete doc;
}
BENCHMARK(BM_DocumentHeap)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
