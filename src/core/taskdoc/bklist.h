#pragma once
// TBKList: one record's breakpoints, a sorted list of breakpoint strings without duplicates.
//
// A breakpoint string is "%8.8d %2d" (time code, blank, event index), optionally followed by a
// blank and an annotation. The list keeps the strings in ascending order compared
// case-insensitively and stores a string only once, letter case ignored. That order sorts by time
// code, then event index (a blank before a digit), then annotation.
//
// Hours of video coded frame by frame give records of hundreds of thousands of breakpoints, so a
// string in the usual layout is held as its numbers (and its annotation) rather than as text, and
// the list is cut into chunks so that inserting or deleting moves at most one chunk. A string that
// does not fit the layout (only a damaged file holds one) is kept verbatim and read the slow way.
//
// The chunks are shared between copies of a list and copied on the first write: a copy costs a
// pointer per chunk, and a change to a copy copies only the chunks it touches. The undo history
// keeps a hundred earlier states of a large document this way at the price of what changed.

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace zuka {

struct BKEntry {
    int32_t tc = 0;     // frames; only meaningful when !raw
    int8_t ev = 0;      // event index -9..99; only meaningful when !raw
    bool blank = false; // a blank follows the event index (then `text` is the annotation)
    bool raw = false;   // `text` is the whole string, which does not fit the layout
    QString text;

    static BKEntry fromString(QStringView s);
    static BKEntry fromLatin1(QByteArrayView s);
    // Builds the entry for a time code and event index; values the layout cannot hold give a raw
    // entry with the text "%8.8d %2d" would give.
    static BKEntry make(long long tc, int ev, bool blank = false, const QString& annotation = {});
    QString toString() const;

    // The fields as the platform reads them from the string: characters 1-8 and 10-11 as integers
    // (throwing ConvertError for a damaged string), the annotation from character 13 on.
    int time() const;
    int event() const;
    QString message() const;
    // Both fields without throwing: false for a damaged string, whose time code or event index
    // does not convert (where time() or event() would throw).
    bool fields(int& t, int& e) const {
        if (raw) return rawFields(t, e);
        t = tc;
        e = ev;
        return true;
    }
    bool damaged() const {
        int t, e;
        return !fields(t, e);
    }

private:
    bool rawFields(int& t, int& e) const;
};

// Case-insensitive comparison of the two breakpoint strings: < 0, 0 or > 0.
int CompareBK(const BKEntry& a, const BKEntry& b);

class TBKList {
public:
    qsizetype Count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

    // The string at index i; throws ListIndexError outside 0..Count-1.
    QString Strings(qsizetype i) const { return at(i).toString(); }
    QString operator[](qsizetype i) const { return Strings(i); }
    const BKEntry& at(qsizetype i) const;

    // Adds at the sorted place; a string already present (letter case ignored) leaves the list
    // as it was. Returns the index of the string in the list.
    qsizetype Add(const QString& s) { return AddEntry(BKEntry::fromString(s)); }
    qsizetype AddEntry(BKEntry e);
    void Delete(qsizetype i);
    void Clear();
    // Index of the string, letter case ignored; -1 when absent.
    qsizetype IndexOf(const QString& s) const;
    // Replaces entry i and restores the order; returns the entry's new index.
    qsizetype Replace(qsizetype i, BKEntry e);

    // Index of the last breakpoint whose time code is at or before tc, -1 when there is none.
    // A damaged string is passed over: the answer is never one.
    qsizetype LastAtOrBefore(int tc) const;

    // Indexes of the damaged strings (BKEntry::damaged), ascending; empty for nearly every list.
    std::vector<qsizetype> DamagedIndexes() const;
    bool HasDamaged() const;

    // Whole-list access for the statistics and bulk edits.
    template <class F> void forEach(F&& f) const {
        for (const auto& chunk : m_chunks)
            for (const BKEntry& e : chunk)
                f(e);
    }
    std::vector<BKEntry> entries() const;
    // Takes entries in any order; sorts them and keeps the first of equal strings.
    void assign(std::vector<BKEntry> entries);

    // True when the two lists hold the same strings, letter case included; chunks the two share
    // are not read.
    bool sameAs(const TBKList& other) const;

private:
    using Chunk = QList<BKEntry>;
    static constexpr size_t kChunkMax = 1024;

    struct Pos {
        size_t chunk;
        size_t offset;
    };
    Pos locate(qsizetype i) const;
    // The first position whose entry is >= e; `found` tells whether it equals e.
    Pos lowerBound(const BKEntry& e, bool& found) const;
    qsizetype indexOf(Pos p) const { return m_starts[p.chunk] + static_cast<qsizetype>(p.offset); }
    void renumberFrom(size_t chunk);
    void assignSorted(std::vector<BKEntry>&& sorted);

    std::vector<Chunk> m_chunks;
    std::vector<qsizetype> m_starts; // index of each chunk's first entry
    qsizetype m_count = 0;
    qsizetype m_rawCount = 0;
    mutable size_t m_lastChunk = 0; // sequential reads hit the same chunk again
};

} // namespace zuka
