/*
 * Keeps the records of a document in four parallel lists (labels, parent marks, elements,
 * breakpoints) that share one index. Adding, inserting, moving, deleting and clearing records
 * change all four, and a bad index is rejected before the first change so that the lists stay in
 * step. The single-value element getters go through ReadEventInfo, which answers the null event
 * without a stored element. Breakpoint edits build a new entry and hand it to the record's
 * TBKList, which holds the order. checkConsistency tests the lengths and that order.
 */
#include "taskdoc/bkevent.h"

#include "common/errors.h"

#include <algorithm>

namespace zuka {

namespace {

// The size is made signed for the comparison; otherwise a negative index would turn into a huge
// unsigned number.
template <class List> void checkIndex(const List& l, qsizetype i) {
    if (i < 0 || i >= static_cast<qsizetype>(l.size())) throw ListIndexError(i);
}

template <class Vec> void moveItem(Vec& v, int from, int to) {
    checkIndex(v, from);
    checkIndex(v, to);
    // `to` is the position after the removal: moving 0 to 2 in A B C D gives B C A D. QList::move
    // means the same, which is what lets TBKEvent::Move use both on its parallel lists.
    auto item = std::move(v[static_cast<size_t>(from)]);
    v.erase(v.begin() + from);
    v.insert(v.begin() + to, std::move(item));
}

} // namespace

// Looks at BKLookUp alone and relies on the other three lists having the same length.
void TBKEvent::checkRecord(int RecordIndex) const {
    checkIndex(BKLookUp, RecordIndex);
}

TBKList& TBKEvent::list(int RecordIndex) {
    checkRecord(RecordIndex);
    return BKLookUp[static_cast<size_t>(RecordIndex)];
}

const TBKList& TBKEvent::list(int RecordIndex) const {
    checkRecord(RecordIndex);
    return BKLookUp[static_cast<size_t>(RecordIndex)];
}

// ---- records

void TBKEvent::Clear() {
    m_recordLabels.clear();
    m_parentList.clear();
    EventInfoLookUp.clear();
    BKLookUp.clear();
}

int TBKEvent::Add(const QString& ListLabel, const QString& ParentMark) {
    m_recordLabels.append(ListLabel);
    m_parentList.append(ParentMark);
    EventInfoLookUp.emplace_back();
    BKLookUp.emplace_back();
    return RecordCount() - 1;
}

void TBKEvent::Insert(int Index, const QString& s, const QString& ParentMark) {
    // An Index equal to RecordCount() is allowed and appends.
    if (Index < 0 || Index > RecordCount()) throw ListIndexError(Index);
    m_recordLabels.insert(Index, s);
    m_parentList.insert(Index, ParentMark);
    EventInfoLookUp.insert(EventInfoLookUp.begin() + Index, std::vector<TEventInfoRec>{});
    BKLookUp.insert(BKLookUp.begin() + Index, TBKList{});
}

void TBKEvent::SetRecordLabel(int RecordIndex, const QString& Label) {
    checkRecord(RecordIndex);
    m_recordLabels[RecordIndex] = Label;
}

void TBKEvent::SetParentMark(int RecordIndex, const QString& Mark) {
    checkRecord(RecordIndex);
    m_parentList[RecordIndex] = Mark;
}

void TBKEvent::Move(int OldIndex, int NewIndex) {
    // Both indices are tested before the first of the four moves, since a throw halfway would
    // leave labels, elements and breakpoints belonging to different records.
    checkRecord(OldIndex);
    checkRecord(NewIndex);
    m_recordLabels.move(OldIndex, NewIndex);
    m_parentList.move(OldIndex, NewIndex);
    moveItem(EventInfoLookUp, OldIndex, NewIndex);
    moveItem(BKLookUp, OldIndex, NewIndex);
}

void TBKEvent::Delete(int Index) {
    checkRecord(Index);
    m_recordLabels.removeAt(Index);
    m_parentList.removeAt(Index);
    EventInfoLookUp.erase(EventInfoLookUp.begin() + Index);
    BKLookUp.erase(BKLookUp.begin() + Index);
}

// Answers a bad index with null where list() throws, so callers can test the result. The pointer
// must not be kept across adding, inserting, moving or deleting records, because the lists are
// stored by value in a vector.
TBKList* TBKEvent::BKEvent(int RecordIndex) {
    if (RecordIndex < 0 || RecordIndex >= static_cast<int>(BKLookUp.size())) return nullptr;
    return &BKLookUp[static_cast<size_t>(RecordIndex)];
}

const TBKList* TBKEvent::BKEvent(int RecordIndex) const {
    // The cast only shares the range test with the other overload, which changes nothing itself.
    return const_cast<TBKEvent*>(this)->BKEvent(RecordIndex);
}

// ---- event elements

int TBKEvent::CountEventInfo(int RecordIndex) const {
    checkIndex(EventInfoLookUp, RecordIndex);
    return static_cast<int>(EventInfoLookUp[static_cast<size_t>(RecordIndex)].size());
}

void TBKEvent::ReadEventInfo(int RecordIndex, int EventIndex, TEventInfoRec& EventInfo) const {
    checkIndex(EventInfoLookUp, RecordIndex);
    // Tested before the element range, so every index from 99 up reads as Null and real elements
    // use 0 to 98. Only name and colour are set; key, magnitude and unit keep what the caller's
    // record held.
    if (EventIndex >= kNullEvent) {
        EventInfo.Name = QStringLiteral("NULL");
        EventInfo.Color = kWhite;
        return;
    }
    const auto& elements = EventInfoLookUp[static_cast<size_t>(RecordIndex)];
    checkIndex(elements, EventIndex);
    EventInfo = elements[static_cast<size_t>(EventIndex)];
}

void TBKEvent::WriteEventInfo(int RecordIndex, int EventIndex, const TEventInfoRec& EventInfo) {
    checkIndex(EventInfoLookUp, RecordIndex);
    auto& elements = EventInfoLookUp[static_cast<size_t>(RecordIndex)];
    // There is no Null case on writing: an index that names no stored element throws.
    checkIndex(elements, EventIndex);
    elements[static_cast<size_t>(EventIndex)] = EventInfo;
}

void TBKEvent::AddEventInfo(int RecordIndex, const TEventInfoRec& EventInfo) {
    checkIndex(EventInfoLookUp, RecordIndex);
    EventInfoLookUp[static_cast<size_t>(RecordIndex)].push_back(EventInfo);
}

void TBKEvent::InsertEventInfo(int RecordIndex, int Index, const TEventInfoRec& EventInfo) {
    checkIndex(EventInfoLookUp, RecordIndex);
    auto& elements = EventInfoLookUp[static_cast<size_t>(RecordIndex)];
    // An Index equal to the number of elements appends.
    if (Index < 0 || Index > static_cast<int>(elements.size())) throw ListIndexError(Index);
    elements.insert(elements.begin() + Index, EventInfo);
}

// Only the elements change places. Breakpoints refer to elements by index and are not renumbered
// here.
void TBKEvent::MoveEventInfo(int RecordIndex, int OldIndex, int NewIndex) {
    checkIndex(EventInfoLookUp, RecordIndex);
    moveItem(EventInfoLookUp[static_cast<size_t>(RecordIndex)], OldIndex, NewIndex);
}

void TBKEvent::DeleteEventInfo(int RecordIndex, int Index) {
    checkIndex(EventInfoLookUp, RecordIndex);
    auto& elements = EventInfoLookUp[static_cast<size_t>(RecordIndex)];
    checkIndex(elements, Index);
    // Later elements move down by one index, while the event numbers stored in the breakpoints
    // stay as they are.
    elements.erase(elements.begin() + Index);
}

void TBKEvent::ClearEventInfo(int RecordIndex) {
    checkIndex(EventInfoLookUp, RecordIndex);
    EventInfoLookUp[static_cast<size_t>(RecordIndex)].clear();
}

QString TBKEvent::EventName(int RecordIndex, int EventIndex) const {
    TEventInfoRec r;
    ReadEventInfo(RecordIndex, EventIndex, r);
    return r.Name;
}

TColor TBKEvent::EventColor(int RecordIndex, int EventIndex) const {
    TEventInfoRec r;
    ReadEventInfo(RecordIndex, EventIndex, r);
    return r.Color;
}

// For Null this gives 0, because ReadEventInfo leaves the key of the fresh record untouched; unit
// label and magnitude likewise come back empty and 0.
uint16_t TBKEvent::EventKey(int RecordIndex, int EventIndex) const {
    TEventInfoRec r;
    ReadEventInfo(RecordIndex, EventIndex, r);
    return r.Key;
}

QString TBKEvent::UnitLabel(int RecordIndex, int EventIndex) const {
    TEventInfoRec r;
    ReadEventInfo(RecordIndex, EventIndex, r);
    return r.Unitlabel;
}

double TBKEvent::Magnitude(int RecordIndex, int EventIndex) const {
    TEventInfoRec r;
    ReadEventInfo(RecordIndex, EventIndex, r);
    return r.Magnitude;
}

// ---- breakpoints

void TBKEvent::AddBK(int BKList, int TC, int Event) {
    list(BKList).AddEntry(BKEntry::make(TC, Event));
}

int TBKEvent::GetBKIndex(int BKList, int TC) const {
    // Has to precede the clamp: without records the upper bound would be -1, below the lower one,
    // which std::clamp does not permit.
    if (BKLookUp.empty()) return -1;
    // A record number out of range is moved to the nearest record instead of throwing: -1 reads
    // record 0.
    BKList = std::clamp(BKList, 0, RecordCount() - 1);
    return static_cast<int>(list(BKList).LastAtOrBefore(TC));
}

int TBKEvent::GetBK(int BKList, int i, BKType j) const {
    const TBKList& l = list(BKList);
    if (l.isEmpty()) return -1;
    // The entry index is clamped although the record index is not: in a list of 5, i = 9 reads
    // entry 4 and i = -1 reads entry 0. The -1 for an empty list was returned before this.
    const BKEntry& e = l.at(std::clamp<qsizetype>(i, 0, l.Count() - 1));
    return j == bkTTime ? e.time() : e.event();
}

void TBKEvent::PutBK(int BKList, int i, BKType j, int Value) {
    TBKList& l = list(BKList);
    // e refers into the list, so all that is needed from it is taken before Replace changes that
    // list. Unlike in GetBK, i is not clamped.
    const BKEntry& e = l.at(i);
    const QString msg = e.message();
    const int tc = j == bkTTime ? Value : e.time();
    const int ev = j == bkTEvent ? Value : e.event();
    // The new string always ends in a blank and the annotation, as PutBKMessage writes it.
    l.Replace(i, BKEntry::make(tc, ev, true, msg));
}

QString TBKEvent::GetBKMessage(int BKList, int i) const {
    const TBKList& l = list(BKList);
    return l.at(std::clamp<qsizetype>(i, 0, l.Count() - 1)).message();
}

void TBKEvent::PutBKMessage(int BKList, int i, const QString& Msg) {
    TBKList& l = list(BKList);
    const BKEntry& e = l.at(i);
    BKEntry changed;
    // A raw string keeps its first 11 characters exactly as they are, readable or not, and only
    // what follows them is replaced; the result is then parsed anew.
    if (e.raw) {
        changed = BKEntry::fromString(QString(e.text.left(11) + u' ' + Msg));
    } else {
        changed = e;
        // Has to be set along with the text: when the file is written, the text of an entry that
        // is not raw is left out unless blank is set.
        changed.blank = true;
        changed.text = Msg;
    }
    l.Replace(i, std::move(changed));
}

QString TBKEvent::checkConsistency() const {
    const auto n = m_recordLabels.size();
    // The lengths are compared first, because a record index means the same record in every list
    // only if they agree.
    if (m_parentList.size() != n || static_cast<qsizetype>(EventInfoLookUp.size()) != n ||
        static_cast<qsizetype>(BKLookUp.size()) != n)
        return QStringLiteral(
                   "record lists differ in length: %1 labels, %2 parent marks, %3 element "
                   "lists, %4 breakpoint lists")
            .arg(n)
            .arg(m_parentList.size())
            .arg(EventInfoLookUp.size())
            .arg(BKLookUp.size());
    for (size_t r = 0; r < BKLookUp.size(); ++r) {
        const BKEntry* prev = nullptr;
        qsizetype i = 0;
        QString fault;
        // A result of 0 is a duplicate and as much a fault as a wrong order. forEach runs to the
        // end of the list, so the test for an empty fault keeps the first one found.
        BKLookUp[r].forEach([&](const BKEntry& e) {
            if (fault.isEmpty() && prev && CompareBK(*prev, e) >= 0)
                fault = QStringLiteral("record %1: breakpoint %2 \"%3\" does not follow \"%4\"")
                            .arg(r)
                            .arg(i)
                            .arg(e.toString(), prev->toString());
            // The pointer outlives this call, so forEach has to hand out references to stored
            // entries and not to temporaries.
            prev = &e;
            ++i;
        });
        if (!fault.isEmpty()) return fault;
    }
    return {};
}

} // namespace zuka
