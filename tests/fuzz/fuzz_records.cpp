// The record and element commands on a document read from arbitrary bytes: interaction records,
// random-interval records, adding, moving, duplicating and deleting elements and records,
// annotations, shifts.
//
// Input: one byte N (the number of operations, at most 32), N operations of 13 bytes each (a kind
// byte and three little-endian 32-bit values), then the document's bytes.
//
// Every command either makes its change, after which the document is consistent and writes and
// reads back, or throws the model's error and leaves the document exactly as it was.

#include "taskdoc/bkevent.h"
#include "taskdoc/bkrecords.h"

#include "common/errors.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace zuka;

namespace {

constexpr int kMaxOps = 32;
constexpr size_t kOpBytes = 13;
// Intervals of a random record; the count is the user's and could be in the millions, but a run
// of the fuzzer should stay short.
constexpr int kMaxIntervals = 5000;

[[noreturn]] void failWith(const char* what, const QString& detail) {
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(detail));
    std::abort();
}

struct Op {
    uint8_t kind = 0;
    int32_t a = 0, b = 0, c = 0;
};

Op readOp(const uint8_t* p) {
    Op op;
    op.kind = p[0];
    std::memcpy(&op.a, p + 1, 4);
    std::memcpy(&op.b, p + 5, 4);
    std::memcpy(&op.c, p + 9, 4);
    return op;
}

// An index from a fuzzed value: mostly valid ones, sometimes one below or one past the end.
int indexIn(int32_t v, int count) {
    const int64_t span = int64_t(count) + 2;
    return int(((int64_t(v) % span) + span) % span) - 1;
}

// A deterministic draw from the operation's own values, in place of the clock.
RandomBelow drawFrom(uint32_t seed) {
    return [state = seed | 1u](int bound) mutable {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return bound <= 1 ? 0 : int(state % uint32_t(bound));
    };
}

void apply(TBKEvent& doc, const Op& op) {
    const int records = doc.RecordCount();
    const int r = indexIn(op.a, records);
    const int elements = doc.IsRecord(r) ? doc.CountEventInfo(r) : 0;
    switch (op.kind % 10) {
    case 0:
        (void)Interaction(doc, r, indexIn(op.b, records));
        break;
    case 1:
        DeleteElement(doc, r, indexIn(op.b, elements));
        break;
    case 2:
        DeleteRecord(doc, r);
        break;
    case 3:
        (void)DuplicateRecord(doc, r);
        break;
    case 4:
        MoveElement(doc, r, indexIn(op.b, elements), indexIn(op.c, elements));
        break;
    case 5: {
        TEventInfoRec info;
        info.Name = QStringLiteral("E%1").arg(op.b);
        info.Magnitude = op.c;
        AddElement(doc, r, info);
        break;
    }
    case 6: {
        const int n = op.kind >= 128 ? int(op.c % (kMaxIntervals + 2)) : (op.c & 0xFF);
        (void)RandomIntervalAssignment(doc, op.a, op.b, n, drawFrom(uint32_t(op.a ^ op.b)));
        break;
    }
    case 7: {
        std::vector<TEventInfoRec> infos;
        for (int i = 0; i < (op.c & 0x7F); ++i)
            infos.push_back({QStringLiteral("N%1").arg(i), TColor(i), 0, double(i), {}});
        (void)AddRecordWithElements(doc, QStringLiteral("R%1").arg(op.b), infos);
        break;
    }
    case 8: {
        const TBKList* list = doc.BKEvent(r);
        if (!list) return;
        (void)StoreAnnotation(doc, r,
                              indexIn(op.b, int(std::min<qsizetype>(list->Count(), 1 << 30))), op.c,
                              QStringLiteral("a"));
        break;
    }
    case 9:
        if (op.kind & 0x10)
            doc.RemoveDupEvts();
        else
            doc.ShiftFrame(op.b % 1000);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int ops = std::min<int>(data[0], kMaxOps);
    const size_t docAt = 1 + size_t(ops) * kOpBytes;
    if (size < docAt) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + docAt), qsizetype(size - docAt));

    TBKEvent doc;
    try {
        if (!doc.ReadDocument(bytes)) return 0;
    } catch (const Error&) {
        return 0;
    }
    if (!doc.checkConsistency().isEmpty()) return 0; // the reader's own target checks this

    for (int i = 0; i < ops; ++i) {
        const Op op = readOp(data + 1 + size_t(i) * kOpBytes);
        TBKEvent before;
        doc.Clone(before);
        try {
            apply(doc, op);
        } catch (const Error& e) {
            if (!doc.SameContent(before))
                failWith("a refused command changed the document", e.message());
            continue;
        }
        const QString problem = doc.checkConsistency();
        if (!problem.isEmpty()) failWith("inconsistent after a command", problem);
    }

    const QByteArray written = doc.DocumentBytes(false);
    if (written.isEmpty()) return 0;
    TBKEvent again;
    if (!again.ReadDocument(written)) failWith("written document not recognised", {});
    if (!again.checkConsistency().isEmpty())
        failWith("written document reads back inconsistent", {});
    return 0;
}
