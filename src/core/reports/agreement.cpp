#include "reports/agreement.h"

#include "common/errors.h"
#include "common/numtext.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <map>
#include <queue>
#include <tuple>

namespace zuka {

namespace {

// Elements are compared by name; the Null event is a category of its own, whatever the names.
using ElementKey = std::pair<bool, QString>; // (is Null, name)

class Categories {
public:
    int id(const ElementKey& k) {
        const auto it = m_ids.find(k);
        if (it != m_ids.end()) return it->second;
        const int id = static_cast<int>(m_ids.size());
        m_ids.emplace(k, id);
        return id;
    }
    int count() const { return static_cast<int>(m_ids.size()); }

private:
    std::map<ElementKey, int> m_ids;
};

struct Coded {
    int tc;
    int cat;
};

// The readable breakpoints of a record with their element's category, in list order.
std::vector<Coded> coding(const TBKEvent& doc, int record, Categories& cats, const char* which) {
    std::vector<Coded> out;
    const int elements = doc.CountEventInfo(record);
    doc.BKEvent(record)->forEach([&](const BKEntry& e) {
        int tc = 0, ev = 0;
        if (!e.fields(tc, ev)) return;
        ElementKey key;
        if (ev == kNullEvent) {
            key = {true, QString()};
        } else if (ev >= 0 && ev < elements) {
            key = {false, doc.EventName(record, ev)};
        } else {
            throw Error(QStringLiteral("Record %1 of coding %2 has a breakpoint at frame %3 of "
                                       "element %4, which the record does not have")
                            .arg(record)
                            .arg(QString::fromLatin1(which))
                            .arg(tc)
                            .arg(ev));
        }
        out.push_back({tc, cats.id(key)});
    });
    return out;
}

struct Offsets {
    std::vector<int64_t> d; // frame_B - frame_A of every pair
    int64_t onlyA = 0, onlyB = 0;
};

// As many pairs as the tolerance allows, keeping the order: each A breakpoint, earliest first,
// takes the earliest free B breakpoint in reach. On a line this pairs the most breakpoints there
// can be, so a coding shifted by s frames pairs every breakpoint at offset s however close two
// breakpoints of the element lie.
std::vector<int64_t> pairInOrder(const std::vector<int>& a, const std::vector<int>& b,
                                 int tolerance) {
    std::vector<int64_t> d;
    size_t j = 0;
    for (int x : a) {
        while (j < b.size() && int64_t(b[j]) < int64_t(x) - tolerance)
            ++j;
        if (j < b.size() && int64_t(b[j]) <= int64_t(x) + tolerance)
            d.push_back(int64_t(b[j++]) - x);
    }
    return d;
}

// Pairs the breakpoints of one element, nearest first. The nearest remaining pair of an A and a B
// breakpoint always lies side by side in frame order (any breakpoint between them would make a
// nearer pair), so a queue of neighbouring pairs finds them in n log n, whatever the tolerance.
// Where nearest first leaves breakpoints unpaired that the pairing in order can pair (breakpoints
// of the element closer together than the offsets), the pairing in order is taken.
void pairElement(const std::vector<int>& a, const std::vector<int>& b, int tolerance,
                 Offsets& out) {
    std::vector<int64_t> nearest;
    struct Node {
        int64_t frame;
        bool isA;
        int prev, next;
        bool alive = true;
    };
    std::vector<Node> nodes;
    nodes.reserve(a.size() + b.size());
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        const bool takeA = j >= b.size() || (i < a.size() && a[i] <= b[j]);
        nodes.push_back({takeA ? a[i++] : b[j++], takeA, 0, 0});
    }
    const int n = static_cast<int>(nodes.size());
    for (int k = 0; k < n; ++k) {
        nodes[size_t(k)].prev = k - 1;
        nodes[size_t(k)].next = k + 1 < n ? k + 1 : -1;
    }
    // (distance, A frame, B frame, left node, right node), smallest first.
    using Cand = std::tuple<int64_t, int64_t, int64_t, int, int>;
    std::priority_queue<Cand, std::vector<Cand>, std::greater<>> queue;
    const auto consider = [&](int l, int r) {
        if (l < 0 || r < 0) return;
        const Node& x = nodes[size_t(l)];
        const Node& y = nodes[size_t(r)];
        if (x.isA == y.isA) return;
        const int64_t dist = y.frame - x.frame;
        if (dist > tolerance) return;
        const int64_t fa = x.isA ? x.frame : y.frame;
        const int64_t fb = x.isA ? y.frame : x.frame;
        queue.emplace(dist, fa, fb, l, r);
    };
    for (int k = 0; k + 1 < n; ++k)
        consider(k, k + 1);
    int64_t matched = 0;
    while (!queue.empty()) {
        const auto [dist, fa, fb, l, r] = queue.top();
        queue.pop();
        Node& x = nodes[size_t(l)];
        Node& y = nodes[size_t(r)];
        if (!x.alive || !y.alive) continue;
        x.alive = y.alive = false;
        nearest.push_back(fb - fa);
        ++matched;
        const int p = x.prev, q = y.next;
        if (p >= 0) nodes[size_t(p)].next = q;
        if (q >= 0) nodes[size_t(q)].prev = p;
        consider(p, q);
    }
    std::vector<int64_t> inOrder = pairInOrder(a, b, tolerance);
    if (static_cast<int64_t>(inOrder.size()) > matched) {
        matched = static_cast<int64_t>(inOrder.size());
        nearest = std::move(inOrder);
    }
    out.d.insert(out.d.end(), nearest.begin(), nearest.end());
    out.onlyA += static_cast<int64_t>(a.size()) - matched;
    out.onlyB += static_cast<int64_t>(b.size()) - matched;
}

// The element of every frame as steps: (first frame, category), one per frame at which the
// element can change; of breakpoints at the same frame the last in list order holds.
std::vector<Coded> steps(const std::vector<Coded>& c) {
    std::vector<Coded> s;
    for (const Coded& x : c) {
        if (!s.empty() && s.back().tc == x.tc)
            s.back() = x;
        else
            s.push_back(x);
    }
    return s;
}

} // namespace

AgreementRow RecordAgreement(const TBKEvent& A, const TBKEvent& B, int record, int tolerance) {
    if (!A.IsRecord(record) || !B.IsRecord(record))
        throw Error(QStringLiteral("Record %1 is not a record of both codings").arg(record));
    Categories cats;
    const std::vector<Coded> ca = coding(A, record, cats, "A");
    const std::vector<Coded> cb = coding(B, record, cats, "B");
    AgreementRow row;
    row.record = record;

    // Breakpoints paired element by element.
    std::vector<std::vector<int>> fa(size_t(cats.count())), fb(size_t(cats.count()));
    for (const Coded& x : ca)
        fa[size_t(x.cat)].push_back(x.tc);
    for (const Coded& x : cb)
        fb[size_t(x.cat)].push_back(x.tc);
    Offsets off;
    for (size_t k = 0; k < fa.size(); ++k)
        pairElement(fa[k], fb[k], tolerance, off);
    row.matched = static_cast<int64_t>(off.d.size());
    row.onlyA = off.onlyA;
    row.onlyB = off.onlyB;
    if (!off.d.empty()) {
        long double sum = 0, sumAbs = 0;
        for (int64_t d : off.d) {
            sum += d;
            sumAbs += std::llabs(d);
        }
        const long double n = static_cast<long double>(off.d.size());
        const long double mean = sum / n;
        long double sq = 0;
        for (int64_t d : off.d)
            sq += (d - mean) * (d - mean);
        const long double sd = off.d.size() < 2 ? 0 : std::sqrt(sq / (n - 1));
        row.meanOffset = static_cast<double>(mean);
        row.sdOffset = static_cast<double>(sd);
        row.meanAbsOffset = static_cast<double>(sumAbs / n);
        row.loaLow = static_cast<double>(mean - 1.96L * sd);
        row.loaHigh = static_cast<double>(mean + 1.96L * sd);
    }

    // Frame by frame over the common span.
    const std::vector<Coded> sa = steps(ca), sb = steps(cb);
    if (sa.empty() || sb.empty())
        throw Error(QStringLiteral("Record %1 has no breakpoints in coding %2, so the codings "
                                   "have no common span")
                        .arg(record)
                        .arg(sa.empty() ? QStringLiteral("A") : QStringLiteral("B")));
    const int64_t start = std::max(sa.front().tc, sb.front().tc);
    const int64_t end = std::min(sa.back().tc, sb.back().tc);
    if (end <= start)
        throw Error(QStringLiteral("Record %1: the codings have no common span (A runs from "
                                   "frame %2 to %3, B from %4 to %5)")
                        .arg(record)
                        .arg(sa.front().tc)
                        .arg(sa.back().tc)
                        .arg(sb.front().tc)
                        .arg(sb.back().tc));
    const size_t K = size_t(cats.count());
    std::vector<int64_t> rowA(K, 0), colB(K, 0);
    int64_t same = 0;
    // The step in force at `start`, then every change up to `end`.
    size_t ia = 0, ib = 0;
    while (ia + 1 < sa.size() && sa[ia + 1].tc <= start)
        ++ia;
    while (ib + 1 < sb.size() && sb[ib + 1].tc <= start)
        ++ib;
    int64_t f = start;
    while (f < end) {
        const int64_t nextA = ia + 1 < sa.size() ? sa[ia + 1].tc : end;
        const int64_t nextB = ib + 1 < sb.size() ? sb[ib + 1].tc : end;
        const int64_t to = std::min({nextA, nextB, end});
        const int64_t len = to - f;
        const int x = sa[ia].cat, y = sb[ib].cat;
        rowA[size_t(x)] += len;
        colB[size_t(y)] += len;
        if (x == y) same += len;
        f = to;
        if (nextA == to && ia + 1 < sa.size()) ++ia;
        if (nextB == to && ib + 1 < sb.size()) ++ib;
    }
    row.frames = end - start;
    const long double N = static_cast<long double>(row.frames);
    const long double po = same / N;
    row.agreementPercent = static_cast<double>(100.0L * same / N);
    if (same == row.frames) {
        row.kappa = 1;
    } else {
        long double pe = 0;
        for (size_t k = 0; k < K; ++k)
            pe += (rowA[k] / N) * (colB[k] / N);
        row.kappa = static_cast<double>((po - pe) / (1 - pe));
    }
    return row;
}

std::vector<AgreementRow> Agreement(const TBKEvent& A, const TBKEvent& B, std::optional<int> record,
                                    int tolerance) {
    if (A.RecordCount() != B.RecordCount())
        throw Error(QStringLiteral("The codings hold different numbers of records (A %1, B %2); "
                                   "records are paired by their place")
                        .arg(A.RecordCount())
                        .arg(B.RecordCount()));
    if (A.RecordCount() == 0) throw Error(QStringLiteral("The codings hold no records"));
    if (tolerance < 0) throw Error(QStringLiteral("The tolerance cannot be below 0 frames"));
    std::vector<AgreementRow> rows;
    if (record) {
        if (!A.IsRecord(*record))
            throw Error(QStringLiteral("There is no record %1 (the codings have %2, counted "
                                       "from 0)")
                            .arg(*record)
                            .arg(A.RecordCount()));
        rows.push_back(RecordAgreement(A, B, *record, tolerance));
    } else {
        for (int r = 0; r < A.RecordCount(); ++r)
            rows.push_back(RecordAgreement(A, B, r, tolerance));
    }
    return rows;
}

QStringList AgreementColumns() {
    return {QStringLiteral("record"),
            QStringLiteral("matched"),
            QStringLiteral("only_a"),
            QStringLiteral("only_b"),
            QStringLiteral("mean_offset"),
            QStringLiteral("sd_offset"),
            QStringLiteral("mean_abs_offset"),
            QStringLiteral("loa_low"),
            QStringLiteral("loa_high"),
            QStringLiteral("frames"),
            QStringLiteral("agreement_percent"),
            QStringLiteral("kappa")};
}

ReportTable AgreementTable(const std::vector<AgreementRow>& rows, const QString& nameA,
                           const QString& nameB, int tolerance, QChar sep) {
    ReportTable t;
    t.caption = QStringLiteral("Agreement");
    t.header << QStringLiteral("Agreement between two codings")
             << QStringLiteral("A : ") + QFileInfo(nameA).fileName()
             << QStringLiteral("B : ") + QFileInfo(nameB).fileName()
             << QStringLiteral("Tolerance : %1 frames").arg(tolerance)
             << QStringLiteral("Offsets in frames (B - A)");
    const QStringList cols = AgreementColumns();
    t.columns = static_cast<int>(cols.size());
    t.defaultColumnWidth = 7 * 12;
    for (int c = 0; c < t.columns; ++c)
        t.cell(c, 0) = cols[c];
    const auto num = [sep](double v) { return FormatFixed(v, 3, sep); };
    int r = 1;
    for (const AgreementRow& x : rows) {
        const QStringList cells = {QString::number(x.record),
                                   QString::number(x.matched),
                                   QString::number(x.onlyA),
                                   QString::number(x.onlyB),
                                   num(x.meanOffset),
                                   num(x.sdOffset),
                                   num(x.meanAbsOffset),
                                   num(x.loaLow),
                                   num(x.loaHigh),
                                   QString::number(x.frames),
                                   num(x.agreementPercent),
                                   num(x.kappa)};
        for (int c = 0; c < t.columns; ++c)
            t.number(c, r) = cells[c];
        ++r;
    }
    t.rows = r;
    return t;
}

} // namespace zuka
