/*
 * Works on whole records of a task document: default element sets, hot key codes, adding,
 * deleting, moving and duplicating records and elements, and building new records from existing
 * breakpoints or random draws. The functions are free functions that go through the document's own
 * methods, and the state they change lives in the document they are given. Those that edit or
 * build records check their arguments first and throw before the first change, so a refused call
 * leaves the document as it was. A breakpoint refers to an element by index, which is why element
 * edits renumber breakpoints as well. The annotation functions report a misfit by their return
 * value instead of throwing.
 */
#include "taskdoc/bkrecords.h"

#include "taskdoc/bkedit.h"

#include "common/errors.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>

namespace zuka {

// Loads the file into a scratch document and hands back the elements of its first record; a file
// that yields no record gives an empty vector.
std::vector<TEventInfoRec> ReadDefaultEvents(const QString& fileName, QChar decimalSeparator) {
    TBKEvent defaults;
    defaults.OpenDefault(fileName, decimalSeparator);
    std::vector<TEventInfoRec> out;
    if (defaults.RecordCount() == 0) return out;
    for (int k = 0; k < defaults.CountEventInfo(0); ++k) {
        TEventInfoRec e;
        defaults.ReadEventInfo(0, k, e);
        out.push_back(e);
    }
    return out;
}

// Copies only the elements into a scratch document with one record; the breakpoints of the source
// record are not carried over.
void SaveDefaultEvents(const TBKEvent& doc, int record, const QString& fileName,
                       QChar decimalSeparator) {
    if (!doc.IsRecord(record))
        throw Error(QStringLiteral("There is no record to take the default events from."));
    TBKEvent defaults;
    const int r = defaults.Add(QStringLiteral("Default"));
    for (int k = 0; k < doc.CountEventInfo(record); ++k) {
        TEventInfoRec e;
        doc.ReadEventInfo(record, k, e);
        defaults.AddEventInfo(r, e);
    }
    defaults.SaveDefault(fileName, decimalSeparator);
}

// ---- hot keys

QString KeyCaption(int CodeIndex) {
    if (CodeIndex <= 0 || CodeIndex >= kKeyListCount) return QStringLiteral("NONE");
    // Codes 1 to 10 are the keypad digits, so code 1 reads N0 and code 10 reads N9. The prefix
    // tells them from the plain digits of codes 37 to 46.
    if (CodeIndex <= 10) return QStringLiteral("N%1").arg(CodeIndex - 1);
    // For letters and plain digits the key value equals the character code, so it can be shown
    // directly: code 11 gives 65, "A".
    return QString(QChar(CodeToKey(CodeIndex)));
}

uint16_t CodeToKey(int CodeIndex) {
    if (CodeIndex >= 1 && CodeIndex <= 10)
        return static_cast<uint16_t>(96 + CodeIndex - 1); // keypad 0..9
    if (CodeIndex >= 11 && CodeIndex <= 36)
        return static_cast<uint16_t>(65 + CodeIndex - 11); // A..Z
    if (CodeIndex >= 37 && CodeIndex <= 46)
        return static_cast<uint16_t>(48 + CodeIndex - 37); // 0..9
    return 0;
}

// Inverse of CodeToKey for codes 1 to 46; the ranges in both must change together. The two kinds
// of digit stay apart: keypad 5 (key 101) is code 6, plain 5 (key 53) is code 42. Other keys give
// 0, which KeyCaption shows as NONE.
int KeyToCode(uint16_t Key) {
    if (Key >= 96 && Key <= 105) return Key - 96 + 1;
    if (Key >= 65 && Key <= 90) return Key - 65 + 11;
    if (Key >= 48 && Key <= 57) return Key - 48 + 37;
    return 0;
}

// ---- records and elements

namespace {

void needRecord(const TBKEvent& doc, int record) {
    if (!doc.IsRecord(record))
        throw Error(QStringLiteral("There is no record %1; the document has %2.")
                        .arg(record)
                        .arg(doc.RecordCount()));
}

// The record is checked first because the element count and the label in the message are read from
// it.
void needElement(const TBKEvent& doc, int record, int element) {
    needRecord(doc, record);
    if (element < 0 || element >= doc.CountEventInfo(record))
        throw Error(QStringLiteral("Record %1 has no element %2.")
                        .arg(doc.RecordLabel(record))
                        .arg(element));
}

// n is the count the record would have after the change, not the count it has now.
QString tooManyElements(int n) {
    return QStringLiteral("A record holds at most %1 elements; this would make %2.")
        .arg(kMaxElements)
        .arg(n);
}

} // namespace

int AddRecordWithElements(TBKEvent& doc, const QString& name,
                          const std::vector<TEventInfoRec>& elements) {
    // Tested before the record is added, so a list that is too long leaves no empty record behind.
    if (elements.size() > static_cast<size_t>(kMaxElements))
        throw Error(tooManyElements(static_cast<int>(elements.size())));
    const int r = doc.Add(name, QStringLiteral("N"));
    for (const TEventInfoRec& e : elements)
        doc.AddEventInfo(r, e);
    return r;
}

void AddElement(TBKEvent& doc, int record, const TEventInfoRec& info) {
    needRecord(doc, record);
    const int n = doc.CountEventInfo(record);
    if (n >= kMaxElements) throw Error(tooManyElements(n + 1));
    doc.AddEventInfo(record, info);
}

void DeleteRecord(TBKEvent& doc, int record) {
    needRecord(doc, record);
    if (doc.RecordCount() == 1)
        throw Error(QStringLiteral(
            "The only record cannot be deleted: a task analysis needs at least one record."));
    doc.Delete(record);
}

void DeleteElement(TBKEvent& doc, int record, int element) {
    needElement(doc, record, element);
    // Read before the element goes, because count - 1 must be the last index of the old numbering.
    // Deleting element 1 of 4 drops its breakpoints, then turns 2 into 1 and 3 into 2.
    const int count = doc.CountEventInfo(record);
    doc.ChangeAllEvent(record, element, -1);        // its breakpoints go
    doc.ChangeAllEvent(record, element, count - 1); // those after it move down one index
    doc.DeleteEventInfo(record, element);
}

void MoveElement(TBKEvent& doc, int record, int from, int to) {
    needElement(doc, record, from);
    needElement(doc, record, to);
    // The element and the breakpoints must move by the same from and to, or breakpoints would end
    // up naming other elements.
    doc.MoveEventInfo(record, from, to);
    doc.ChangeAllEvent(record, from, to);
}

int DuplicateRecord(TBKEvent& doc, int record) {
    needRecord(doc, record);
    // Taken as a copy before the new record is added, so nothing read from the source list has to
    // outlive that change.
    const std::vector<BKEntry> lines = doc.BKEvent(record)->entries();
    const int r = doc.Add(doc.RecordLabel(record) + QStringLiteral(" New"), QStringLiteral("N"));
    for (int k = 0; k < doc.CountEventInfo(record); ++k) {
        TEventInfoRec e;
        doc.ReadEventInfo(record, k, e);
        doc.AddEventInfo(r, e);
    }
    // The entries arrive already sorted and unique, damaged strings included, and are carried over
    // with their annotations.
    doc.BKEvent(r)->assign(lines);
    return r;
}

// ---- interaction

namespace {

// True when some breakpoint of the record names one of its elements.
bool namesAnElement(const TBKEvent& doc, int record) {
    const int n = doc.CountEventInfo(record);
    bool found = false;
    doc.BKEvent(record)->forEach([&](const BKEntry& e) {
        // Throws ConvertError for a damaged string whose event index does not convert. The walk
        // visits the whole list, so this happens even after a match was found.
        const int ev = e.event();
        if (ev >= 0 && ev < n) found = true;
    });
    return found;
}

} // namespace

int Interaction(TBKEvent& doc, int recordA, int recordB) {
    needRecord(doc, recordA);
    needRecord(doc, recordB);
    if (recordA == recordB)
        throw Error(QStringLiteral("An interaction record needs two different records."));
    // The lower index becomes A, so the order of the arguments does not affect the result.
    const int A = std::min(recordA, recordB), B = std::max(recordA, recordB);
    for (int r : {A, B}) {
        if (!namesAnElement(doc, r))
            throw Error(QStringLiteral("Record %1 has no breakpoints of its elements to combine; "
                                       "no interaction record was made.")
                            .arg(doc.RecordLabel(r)));
    }
    const int n = doc.CountEventInfo(A), m = doc.CountEventInfo(B);
    // In 64 bits: two records of 46,341 elements would overflow an int here.
    const int64_t pairs = int64_t(n) * int64_t(m);
    if (pairs > kMaxElements)
        throw Error(
            QStringLiteral("%1 x %2 would have %3 elements (%4 x %5); a record holds at most %6.")
                .arg(doc.RecordLabel(A), doc.RecordLabel(B))
                .arg(pairs)
                .arg(n)
                .arg(m)
                .arg(kMaxElements));

    // The breakpoints as numbers, read before anything changes.
    struct Bk {
        int t, e;
    };
    const auto read = [&doc](int r) {
        std::vector<Bk> out;
        doc.BKEvent(r)->forEach([&](const BKEntry& e) { out.push_back({e.time(), e.event()}); });
        return out;
    };
    const std::vector<Bk> a = read(A), b = read(B);
    const int na = static_cast<int>(a.size()), nb = static_cast<int>(b.size());
    // Past the end reads the last breakpoint, so at the last one the next frame is the same.
    const auto at = [](const std::vector<Bk>& v, int i) {
        // Needs a non-empty list, or the upper bound of the clamp would fall below 0; the
        // namesAnElement test above guarantees at least one breakpoint.
        return v[static_cast<size_t>(std::clamp(i, 0, static_cast<int>(v.size()) - 1))];
    };

    // Sweeps both lists at once and emits each overlap at the later of the two starts. With A at
    // 0:0, 10:1, 20 and B at 5:0, 15:1, 30, and two elements in B, it emits 5:0, 10:2, 15:3 and
    // then Null at 20.
    std::vector<std::pair<int, int>> emitted;
    int x = 0, y = 0;
    // Declared outside the loop because the closing breakpoint uses the ends found in the last
    // pass.
    int ta1 = 0, tb1 = 0;
    do {
        const Bk ca = at(a, x), cb = at(b, y);
        const int ta = ca.t, tb = cb.t;
        ta1 = at(a, x + 1).t;
        tb1 = at(b, y + 1).t;
        // An event that names no element of its record counts as Null: there is no pair for it.
        const bool nullPair = ca.e < 0 || ca.e >= n || cb.e < 0 || cb.e >= m;
        // Pairs are numbered row by row: with m = 3, events 1 and 2 give 5. The loop that adds the
        // cells below must keep this order.
        const int c = nullPair ? kNullEvent : ca.e * m + cb.e;
        // Leaves the interval that ends first; when both end on the same frame, both move on.
        const auto advance = [&] {
            if (ta1 < tb1)
                ++x;
            else if (tb1 < ta1)
                ++y;
            else {
                ++x;
                ++y;
            }
        };
        if (tb == ta || (ta < tb && tb < ta1)) {
            emitted.emplace_back(tb, c);
            advance();
        } else if (tb >= ta1) {
            // A's interval is over before B's begins, so there is no overlap to emit.
            ++x;
        } else if (ta < tb1) { // tb < ta
            emitted.emplace_back(ta, c);
            advance();
        } else {
            // The reverse case: B's interval is over by the time A's begins.
            ++y;
        }
    } while (x <= na - 2 && y <= nb - 2);
    // The combined record ends where the first of the two ends.
    emitted.emplace_back(std::min(ta1, tb1), kNullEvent);

    const int r = doc.Add(doc.RecordLabel(A) + QStringLiteral(" x ") + doc.RecordLabel(B),
                          QStringLiteral("N"));
    for (const auto& [t, e] : emitted)
        doc.AddBK(r, t, e);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < m; ++j) {
            TEventInfoRec cell;
            cell.Name = doc.EventName(A, i) + QStringLiteral(" x ") + doc.EventName(B, j);
            cell.Color = ColorList(i * m + j);
            doc.AddEventInfo(r, cell);
        }
    }
    return r;
}

// ---- random intervals

RandomBelow ClockSeededRandom() {
    // Two runs in quick succession still differ: the clock in nanoseconds, and a count of the
    // generators made so far.
    static std::atomic<unsigned> made{0};
    const auto ns = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    // The seed sequence works in 32-bit values, so the clock goes in as a low and a high half.
    std::seed_seq seed{static_cast<unsigned>(ns),
                       static_cast<unsigned>(static_cast<unsigned long long>(ns) >> 32),
                       made.fetch_add(1)};
    // Held by shared pointer so that copies of the returned function draw from one sequence
    // instead of each repeating it.
    auto engine = std::make_shared<std::mt19937>(seed);
    return
        [engine](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(*engine); };
}

int RandomIntervalAssignment(TBKEvent& doc, int StartTime, int EndTime, int NumInterval,
                             const RandomBelow& random) {
    if (NumInterval < 1)
        throw Error(QStringLiteral("The number of intervals must be at least 1 (it was %1).")
                        .arg(NumInterval));
    if (StartTime < 0)
        throw Error(
            QStringLiteral("The start frame must be 0 or more (it was %1).").arg(StartTime));
    if (EndTime < StartTime)
        throw Error(QStringLiteral("The end frame (%1) lies before the start frame (%2).")
                        .arg(EndTime)
                        .arg(StartTime));
    const long long span = static_cast<long long>(EndTime) - StartTime;
    // Frames 0 to 100 with 3 intervals give a step of 33.
    const long long step = span / NumInterval; // whole frames, the fraction dropped
    if (step < 1)
        throw Error(QStringLiteral("%1 intervals do not fit in the %2 frames from %3 to %4: "
                                   "each interval must be at least one frame long.")
                        .arg(NumInterval)
                        .arg(span)
                        .arg(StartTime)
                        .arg(EndTime));
    // The last interval starts at the end frame at the latest and may reach step - 1 frames past
    // it.
    if (static_cast<long long>(EndTime) + step - 1 > kLastFrame)
        throw Error(QStringLiteral("The intervals would reach past frame %1.").arg(kLastFrame));

    std::vector<BKEntry> lines;
    // A first draw of 0 repeats this breakpoint exactly; assign then keeps just one of the two.
    lines.push_back(BKEntry::make(StartTime, 0));
    // Draws one breakpoint within each step, the end frame included as a start: a step of 33 over
    // 0 to 100 starts at 0, 33, 66 and 99, and the last draw may fall as late as 131.
    for (long long s = StartTime; s <= EndTime; s += step)
        lines.push_back(BKEntry::make(s + random(static_cast<int>(step)), 0));

    TEventInfoRec interval;
    interval.Name = QStringLiteral("Interval %1").arg(NumInterval);
    interval.Color = ColorList(1);
    const int r = doc.Add(QStringLiteral("Random Interval"), QStringLiteral("N"));
    doc.AddEventInfo(r, interval);
    doc.BKEvent(r)->assign(std::move(lines));
    return r;
}

// ---- annotations

bool BreakpointHolds(const TBKEvent& doc, int record, int bk, int frame) {
    if (!doc.IsRecord(record) || bk < 0 || bk >= doc.BKEvent(record)->Count()) return false;
    int a = 0, b = 0, e = 0;
    if (!doc.BKEvent(record)->at(bk).fields(a, e)) return false;
    // It lasts until the next breakpoint that can be read: a damaged line ends nothing. The last
    // lasts on.
    const int next = NextReadableBK(doc, record, bk);
    if (next < 0) return a <= frame;
    b = doc.GetBK(record, next, bkTTime);
    // The next breakpoint's frame is excluded: from 50 with the next at 80, it holds for 50 to 79.
    // When both share a time code, the first condition can never be true, and the second lets the
    // breakpoint hold from that frame on.
    return (a <= frame && frame < b) || (a == b && a <= frame);
}

// Applies the same test as StoreAnnotation, so text is shown just where it could also be stored.
QString AnnotationShown(const TBKEvent& doc, int record, int bk, int frame) {
    return BreakpointHolds(doc, record, bk, frame) ? doc.GetBKMessage(record, bk) : QString();
}

bool StoreAnnotation(TBKEvent& doc, int record, int bk, int frame, const QString& text) {
    if (!BreakpointHolds(doc, record, bk, frame)) return false;
    // The annotation is part of the list's sort order, so among breakpoints with equal time code
    // and event the entry may no longer be at index bk afterwards.
    doc.PutBKMessage(record, bk, text);
    return true;
}

} // namespace zuka
