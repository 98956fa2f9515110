#include "taskdoc/bklist.h"

#include "common/errors.h"
#include "common/numtext.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zuka {

namespace {

// Sort key of the two characters "%2d" writes for an event index: the characters themselves.
int eventKey(int ev) {
    if (ev >= 0 && ev <= 9) return (' ' << 8) | ('0' + ev);
    if (ev < 0) return ('-' << 8) | ('0' - ev);
    return (('0' + ev / 10) << 8) | ('0' + ev % 10);
}

int sign(int v) {
    return (v > 0) - (v < 0);
}

// Characters [from, from + n) of s, as much of them as s has (the platform's Copy).
QStringView copyOf(QStringView s, qsizetype from, qsizetype n) {
    if (from >= s.size()) return {};
    return s.sliced(from, std::min(n, s.size() - from));
}

} // namespace

namespace {

QString toQString(QStringView s) {
    return s.toString();
}
QString toQString(QByteArrayView s) {
    return QString::fromLatin1(s);
}
char16_t unit(QChar c) {
    return c.unicode();
}
char16_t unit(char c) {
    return static_cast<unsigned char>(c);
}

// Reads a breakpoint string of either kind of characters.
template <class View> BKEntry parseBK(View s) {
    const auto at = [&s](qsizetype i) { return unit(s[i]); };
    const auto digit = [&](qsizetype i) { return at(i) >= u'0' && at(i) <= u'9'; };
    BKEntry e;
    bool fits = s.size() >= 11 && at(8) == u' ' && (s.size() == 11 || at(11) == u' ');
    for (int i = 0; fits && i < 8; ++i)
        fits = digit(i);
    int ev = 0;
    if (fits) {
        const char16_t a = at(9), b = at(10);
        if (a == u' ' && digit(10))
            ev = b - u'0';
        else if (a == u'-' && b >= u'1' && b <= u'9')
            ev = -(b - u'0');
        else if (a >= u'1' && a <= u'9' && digit(10))
            ev = (a - u'0') * 10 + (b - u'0');
        else
            fits = false;
    }
    if (!fits) {
        e.raw = true;
        e.text = toQString(s);
        return e;
    }
    int tc = 0;
    for (int i = 0; i < 8; ++i)
        tc = tc * 10 + (at(i) - u'0');
    e.tc = tc;
    e.ev = static_cast<int8_t>(ev);
    e.blank = s.size() > 11;
    if (e.blank && s.size() > 12) e.text = toQString(s.sliced(12));
    return e;
}

} // namespace

BKEntry BKEntry::fromString(QStringView s) {
    return parseBK(s);
}

BKEntry BKEntry::fromLatin1(QByteArrayView s) {
    return parseBK(s);
}

BKEntry BKEntry::make(long long tc, int ev, bool blank, const QString& annotation) {
    BKEntry e;
    if (tc >= 0 && tc <= 99999999 && ev >= -9 && ev <= 99) {
        e.tc = static_cast<int32_t>(tc);
        e.ev = static_cast<int8_t>(ev);
        e.blank = blank;
        e.text = annotation;
        return e;
    }
    e.raw = true;
    e.text = QString::asprintf("%8.8lld %2d", tc, ev);
    if (blank) e.text += u' ' + annotation;
    return e;
}

QString BKEntry::toString() const {
    if (raw) return text;
    QString s(blank ? 12 + text.size() : 11, Qt::Uninitialized);
    QChar* d = s.data();
    int v = tc;
    for (int i = 7; i >= 0; --i, v /= 10)
        d[i] = QChar(u'0' + v % 10);
    d[8] = u' ';
    const int k = eventKey(ev);
    d[9] = QChar(k >> 8);
    d[10] = QChar(k & 0xff);
    if (blank) {
        d[11] = u' ';
        std::copy(text.cbegin(), text.cend(), d + 12);
    }
    return s;
}

int BKEntry::time() const {
    return raw ? StrToInt(copyOf(text, 0, 8)) : tc;
}

int BKEntry::event() const {
    return raw ? StrToInt(copyOf(text, 9, 2)) : ev;
}

QString BKEntry::message() const {
    if (raw) return copyOf(text, 12, text.size()).toString();
    return blank ? text : QString();
}

bool BKEntry::rawFields(int& t, int& e) const {
    return TryStrToInt(copyOf(text, 0, 8), t) && TryStrToInt(copyOf(text, 9, 2), e);
}

int CompareBK(const BKEntry& a, const BKEntry& b) {
    if (!a.raw && !b.raw) {
        if (a.tc != b.tc) return a.tc < b.tc ? -1 : 1;
        if (a.ev != b.ev) return eventKey(a.ev) < eventKey(b.ev) ? -1 : 1;
        if (a.blank != b.blank) return a.blank ? 1 : -1;
        if (!a.blank) return 0;
        return sign(QString::compare(a.text, b.text, Qt::CaseInsensitive));
    }
    return sign(QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive));
}

const BKEntry& TBKList::at(qsizetype i) const {
    const Pos p = locate(i);
    return m_chunks[p.chunk][p.offset];
}

TBKList::Pos TBKList::locate(qsizetype i) const {
    if (i < 0 || i >= m_count) throw ListIndexError(i);
    size_t c = m_lastChunk;
    if (c >= m_chunks.size() || i < m_starts[c] || i >= m_starts[c] + m_chunks[c].size()) {
        const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), i);
        c = static_cast<size_t>(it - m_starts.begin()) - 1;
        m_lastChunk = c;
    }
    return {c, static_cast<size_t>(i - m_starts[c])};
}

TBKList::Pos TBKList::lowerBound(const BKEntry& e, bool& found) const {
    found = false;
    // The first chunk whose last entry is not below e holds the place; past all of them, the end.
    size_t lo = 0, hi = m_chunks.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (CompareBK(m_chunks[mid].back(), e) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == m_chunks.size()) return {lo - 1, static_cast<size_t>(m_chunks[lo - 1].size())};
    const auto& chunk = m_chunks[lo];
    const auto it =
        std::lower_bound(chunk.begin(), chunk.end(), e,
                         [](const BKEntry& x, const BKEntry& y) { return CompareBK(x, y) < 0; });
    found = it != chunk.end() && CompareBK(*it, e) == 0;
    return {lo, static_cast<size_t>(it - chunk.begin())};
}

void TBKList::renumberFrom(size_t chunk) {
    for (size_t c = chunk; c < m_chunks.size(); ++c)
        m_starts[c] = c == 0 ? 0 : m_starts[c - 1] + m_chunks[c - 1].size();
}

qsizetype TBKList::AddEntry(BKEntry e) {
    const bool raw = e.raw;
    if (m_count == 0) {
        m_chunks.assign(1, {});
        m_chunks[0].reserve(64);
        m_chunks[0].push_back(std::move(e));
        m_starts.assign(1, 0);
        m_count = 1;
        m_rawCount = raw ? 1 : 0;
        return 0;
    }
    // Coding runs forward through the video and files come sorted: the end is the usual place.
    // Read through a const view: a write to a shared chunk copies it, and only the chunk that
    // changes is to be copied.
    const int toLast = CompareBK(std::as_const(m_chunks).back().back(), e);
    if (toLast == 0) return m_count - 1;
    if (toLast < 0) {
        if (static_cast<size_t>(m_chunks.back().size()) >= kChunkMax) {
            m_chunks.emplace_back().reserve(qsizetype(kChunkMax));
            m_starts.push_back(m_count);
        }
        m_chunks.back().push_back(std::move(e));
        m_rawCount += raw;
        return m_count++;
    }
    bool found = false;
    const Pos p = lowerBound(e, found);
    if (found) return indexOf(p);
    auto& chunk = m_chunks[p.chunk];
    chunk.insert(chunk.begin() + static_cast<ptrdiff_t>(p.offset), std::move(e));
    const qsizetype index = indexOf(p);
    ++m_count;
    m_rawCount += raw;
    if (static_cast<size_t>(chunk.size()) > kChunkMax) {
        Chunk tail;
        tail.reserve(qsizetype(kChunkMax));
        const auto half = chunk.begin() + static_cast<ptrdiff_t>(chunk.size() / 2);
        std::move(half, chunk.end(), std::back_inserter(tail));
        chunk.erase(half, chunk.end());
        m_chunks.insert(m_chunks.begin() + static_cast<ptrdiff_t>(p.chunk) + 1, std::move(tail));
        m_starts.insert(m_starts.begin() + static_cast<ptrdiff_t>(p.chunk) + 1, 0);
    }
    renumberFrom(p.chunk + 1);
    return index;
}

void TBKList::Delete(qsizetype i) {
    const Pos p = locate(i);
    auto& chunk = m_chunks[p.chunk];
    m_rawCount -= chunk[p.offset].raw;
    chunk.erase(chunk.begin() + static_cast<ptrdiff_t>(p.offset));
    --m_count;
    if (chunk.empty()) {
        m_chunks.erase(m_chunks.begin() + static_cast<ptrdiff_t>(p.chunk));
        m_starts.erase(m_starts.begin() + static_cast<ptrdiff_t>(p.chunk));
        renumberFrom(p.chunk);
    } else {
        renumberFrom(p.chunk + 1);
    }
}

void TBKList::Clear() {
    m_chunks.clear();
    m_starts.clear();
    m_count = 0;
    m_rawCount = 0;
    m_lastChunk = 0;
}

qsizetype TBKList::IndexOf(const QString& s) const {
    if (m_count == 0) return -1;
    bool found = false;
    const Pos p = lowerBound(BKEntry::fromString(s), found);
    return found ? indexOf(p) : -1;
}

qsizetype TBKList::Replace(qsizetype i, BKEntry e) {
    Delete(i);
    return AddEntry(std::move(e));
}

qsizetype TBKList::LastAtOrBefore(int tc) const {
    if (m_rawCount > 0) {
        // A damaged string (only a damaged file holds one) has no time to compare: the walk
        // passes over it and never answers with it.
        qsizetype last = -1;
        for (qsizetype i = 0; i < m_count; ++i) {
            int t = 0, e = 0;
            if (!at(i).fields(t, e)) continue;
            if (t > tc) break;
            last = i;
        }
        return last;
    }
    // Without damaged strings the list is sorted by time code.
    const auto c = std::partition_point(m_chunks.begin(), m_chunks.end(),
                                        [tc](const auto& chunk) { return chunk.back().tc <= tc; });
    if (c == m_chunks.end()) return m_count - 1;
    const auto it =
        std::partition_point(c->begin(), c->end(), [tc](const BKEntry& e) { return e.tc <= tc; });
    return m_starts[static_cast<size_t>(c - m_chunks.begin())] + (it - c->begin()) - 1;
}

std::vector<qsizetype> TBKList::DamagedIndexes() const {
    std::vector<qsizetype> out;
    if (m_rawCount == 0) return out;
    qsizetype i = 0;
    forEach([&](const BKEntry& e) {
        if (e.raw && e.damaged()) out.push_back(i);
        ++i;
    });
    return out;
}

bool TBKList::HasDamaged() const {
    if (m_rawCount == 0) return false;
    bool any = false;
    forEach([&](const BKEntry& e) { any = any || (e.raw && e.damaged()); });
    return any;
}

bool TBKList::sameAs(const TBKList& other) const {
    if (m_count != other.m_count) return false;
    const auto same = [](const BKEntry& a, const BKEntry& b) {
        return a.raw == b.raw && a.blank == b.blank && a.tc == b.tc && a.ev == b.ev &&
               a.text == b.text;
    };
    if (m_starts == other.m_starts) {
        // Cut alike (a copy and its changes usually are): chunk by chunk, shared ones skipped.
        for (size_t c = 0; c < m_chunks.size(); ++c) {
            const Chunk& a = m_chunks[c];
            const Chunk& b = other.m_chunks[c];
            if (a.isSharedWith(b)) continue;
            if (!std::equal(a.begin(), a.end(), b.begin(), b.end(), same)) return false;
        }
        return true;
    }
    for (qsizetype i = 0; i < m_count; ++i)
        if (!same(at(i), other.at(i))) return false;
    return true;
}

std::vector<BKEntry> TBKList::entries() const {
    std::vector<BKEntry> all;
    all.reserve(static_cast<size_t>(m_count));
    forEach([&](const BKEntry& e) { all.push_back(e); });
    return all;
}

namespace {

// Rank of an event index -9..99 in the order of its two characters.
const std::array<uint8_t, 109>& eventRanks() {
    static const std::array<uint8_t, 109> ranks = [] {
        std::array<int, 109> evs{};
        for (int i = 0; i < 109; ++i)
            evs[size_t(i)] = i - 9;
        std::sort(evs.begin(), evs.end(), [](int a, int b) { return eventKey(a) < eventKey(b); });
        std::array<uint8_t, 109> r{};
        for (int i = 0; i < 109; ++i)
            r[size_t(evs[size_t(i)] + 9)] = uint8_t(i);
        return r;
    }();
    return ranks;
}

// Sorts entries in the usual layout (none raw) as a stable sort by CompareBK would, in linear
// time: the time code, event rank and blank flag pack into the top 35 bits of a 64-bit word and
// the entry's index into the low 29, and the top bits go through a least-significant-digit radix
// sort (two or three passes over the words). Only entries of equal numbers that both carry an
// annotation need a text comparison. Returns the entries' indexes in sorted order.
std::vector<size_t> sortUsualLayout(const std::vector<BKEntry>& entries) {
    constexpr int kIndexBits = 29;
    const size_t n = entries.size();
    std::vector<uint64_t> keys(n), tmp(n);
    const auto& ranks = eventRanks();
    for (size_t i = 0; i < n; ++i) {
        const BKEntry& e = entries[i];
        const uint64_t k = (uint64_t(uint32_t(e.tc)) << 8) |
                           (uint64_t(ranks[size_t(e.ev + 9)]) << 1) | uint64_t(e.blank);
        keys[i] = (k << kIndexBits) | i;
    }
    // Only the top 35 bits are sorted on: a stable sort keeps file order among equal numbers.
    for (int shift = kIndexBits; shift < 64; shift += 16) {
        std::array<size_t, 65537> count{};
        for (uint64_t k : keys)
            ++count[((k >> shift) & 0xffff) + 1];
        if (count[((keys[0] >> shift) & 0xffff) + 1] == n) continue; // one digit value: no move
        for (size_t d = 1; d < count.size(); ++d)
            count[d] += count[d - 1];
        for (uint64_t k : keys)
            tmp[count[(k >> shift) & 0xffff]++] = k;
        keys.swap(tmp);
    }
    const auto index = [](uint64_t k) { return size_t(k & ((uint64_t(1) << kIndexBits) - 1)); };
    // Runs of equal numbers with annotations: ordered by their text, file order among equals.
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && (keys[j] >> kIndexBits) == (keys[i] >> kIndexBits))
            ++j;
        if (j - i > 1 && entries[index(keys[i])].blank)
            std::stable_sort(keys.begin() + ptrdiff_t(i), keys.begin() + ptrdiff_t(j),
                             [&](uint64_t a, uint64_t b) {
                                 return CompareBK(entries[index(a)], entries[index(b)]) < 0;
                             });
        i = j;
    }
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = index(keys[i]);
    return order;
}

} // namespace

void TBKList::assign(std::vector<BKEntry> entries) {
    const auto less = [](const BKEntry& a, const BKEntry& b) { return CompareBK(a, b) < 0; };
    if (!std::is_sorted(entries.begin(), entries.end(), less)) {
        const bool usual =
            entries.size() < (size_t(1) << 29) &&
            std::none_of(entries.begin(), entries.end(), [](const BKEntry& e) { return e.raw; });
        if (usual) {
            // Moved once, straight from their places into the chunks.
            const std::vector<size_t> order = sortUsualLayout(entries);
            Clear();
            const BKEntry* last = nullptr;
            for (size_t i : order) {
                BKEntry& e = entries[i];
                if (last && CompareBK(*last, e) == 0) continue;
                if (m_chunks.empty() ||
                    static_cast<size_t>(m_chunks.back().size()) >= kChunkMax / 2) {
                    m_chunks.emplace_back().reserve(qsizetype(kChunkMax / 2));
                    m_starts.push_back(m_count);
                }
                m_chunks.back().push_back(std::move(e));
                last = &m_chunks.back().back();
                ++m_count;
            }
            return;
        }
        std::stable_sort(entries.begin(), entries.end(), less);
    }
    const auto last =
        std::unique(entries.begin(), entries.end(),
                    [](const BKEntry& a, const BKEntry& b) { return CompareBK(a, b) == 0; });
    entries.erase(last, entries.end());
    assignSorted(std::move(entries));
}

void TBKList::assignSorted(std::vector<BKEntry>&& sorted) {
    Clear();
    // Half-full chunks leave room for insertions before the first split.
    const size_t per = kChunkMax / 2;
    for (size_t i = 0; i < sorted.size(); i += per) {
        const size_t end = std::min(sorted.size(), i + per);
        auto& chunk = m_chunks.emplace_back();
        chunk.reserve(static_cast<qsizetype>(end - i));
        m_starts.push_back(static_cast<qsizetype>(i));
        for (size_t k = i; k < end; ++k) {
            m_rawCount += sorted[k].raw;
            chunk.push_back(std::move(sorted[k]));
        }
    }
    m_count = static_cast<qsizetype>(sorted.size());
}

} // namespace zuka
