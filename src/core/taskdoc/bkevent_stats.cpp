// Statistics over one record's breakpoints and the bulk edits over whole breakpoint lists.

#include "taskdoc/bkevent.h"

#include "app/statusline.h"
#include "common/errors.h"
#include "common/numtext.h"

#include <algorithm>
#include <cmath>

namespace zuka {

namespace {

using Samples = std::vector<std::vector<long double>>;

void fillStats(const Samples& samples, TBKStat& B) {
    for (size_t e = 0; e < samples.size(); ++e) {
        const auto& x = samples[e];
        TBKStatRec s;
        if (!x.empty()) {
            long double sum = 0;
            s.Max = s.Min = x[0];
            for (long double v : x) {
                sum += v;
                s.Max = std::max(s.Max, v);
                s.Min = std::min(s.Min, v);
            }
            s.N = static_cast<int32_t>(x.size());
            s.Avg = sum / s.N;
            if (s.N == 1) {
                // One sample: its deviation is reported as the sample itself.
                s.SD = x[0];
            } else {
                long double sq = 0;
                for (long double v : x)
                    sq += (s.Avg - v) * (s.Avg - v);
                s.SD = std::sqrt(sq / (s.N - 1));
            }
        }
        B[e] = s;
    }
}

// Visits the breakpoints as (time code, event index, is last). A damaged string (only a damaged
// file holds one) is passed over as if it were not there, so the statistics describe the
// breakpoints that can be read; "last" is the last of those.
template <class F> void walk(const TBKList& l, F&& f) {
    bool have = false;
    int prevT = 0, prevE = 0;
    l.forEach([&](const BKEntry& e) {
        int t = 0, ev = 0;
        if (!e.fields(t, ev)) return;
        if (have) f(prevT, prevE, false);
        have = true;
        prevT = t;
        prevE = ev;
    });
    if (have) f(prevT, 0, true);
}

} // namespace

void TBKEvent::BKStat(int CL, TBKStat& B, int StartTC, int EndTC) const {
    const int E = CountEventInfo(CL);
    B.assign(static_cast<size_t>(E), TBKStatRec{});
    Samples samples(static_cast<size_t>(E));
    const TBKList& l = list(CL);
    if (l.Count() >= 2) {
        bool havePrev = false;
        int prevT = 0, prevE = 0;
        walk(l, [&](int t, int e, bool last) {
            // The previous breakpoint begins an occurrence that this one ends.
            if (havePrev && prevT >= StartTC && prevT <= EndTC && t <= EndTC &&
                prevE != kNullEvent && prevE >= 0 && prevE < E)
                samples[static_cast<size_t>(prevE)].push_back(static_cast<long double>(t) - prevT);
            havePrev = true;
            prevT = t;
            prevE = last ? 0 : e;
        });
    }
    fillStats(samples, B);
}

void TBKEvent::BKFreqStat(int CL, TBKStat& B, int StartTC, int EndTC) const {
    const int E = CountEventInfo(CL);
    B.assign(static_cast<size_t>(E), TBKStatRec{});
    Samples samples(static_cast<size_t>(E));
    std::vector<int> previous(static_cast<size_t>(E), -1);
    // The rate of a gap of d frames, rounded as the reports have always rounded it; gaps repeat,
    // and the decimal rounding is the dear part.
    std::vector<long double> rateOfGap;
    const auto rate = [&rateOfGap](long long d) {
        constexpr long long kCached = 1 << 16;
        if (d >= kCached || d <= 0) return RoundSignificant(1.0L / static_cast<long double>(d), 15);
        // Grown to the largest gap met: a short record costs a short table.
        if (static_cast<size_t>(d) >= rateOfGap.size())
            rateOfGap.resize(
                std::min<size_t>(kCached, std::max<size_t>(size_t(d) + 1, 2 * rateOfGap.size())),
                -1.0L);
        long double& r = rateOfGap[static_cast<size_t>(d)];
        if (r < 0) r = RoundSignificant(1.0L / static_cast<long double>(d), 15);
        return r;
    };
    walk(list(CL), [&](int t, int e, bool last) {
        if (last) return; // the last breakpoint takes no part
        if (t < StartTC || t > EndTC) return;
        if (e == kNullEvent) {
            std::fill(previous.begin(), previous.end(), -1);
            return;
        }
        if (e < 0 || e >= E) return;
        int& prev = previous[static_cast<size_t>(e)];
        // A repeat at the very same frame has no rate; it gives no sample.
        if (prev > 0 && t != prev)
            samples[static_cast<size_t>(e)].push_back(rate(static_cast<long long>(t) - prev));
        prev = t;
    });
    fillStats(samples, B);
}

int TBKEvent::BKMaxEvent(int CurList) const {
    int maxEvent = 0;
    list(CurList).forEach([&](const BKEntry& e) {
        int t = 0, ev = 0;
        if (e.fields(t, ev)) maxEvent = std::max(maxEvent, ev);
    });
    return maxEvent;
}

void TBKEvent::ChangeAllEvent(int BKList, int OldEvt, int NewEvt) {
    TBKList& l = list(BKList);
    ClearStatus();
    SetStatusText(2, QStringLiteral("Resorting Event Labels Please Wait..."));
    // The new list is built aside and swapped in, so an error leaves the record as it was.
    std::vector<BKEntry> out;
    out.reserve(static_cast<size_t>(l.Count()));
    ProgressReporter progress(l.Count() - 1);
    qsizetype i = 0;
    l.forEach([&](const BKEntry& entry) {
        int t = 0, e = 0;
        if (!entry.fields(t, e)) {
            // A damaged string names no event to renumber; it stays as the file gave it.
            out.push_back(entry);
            progress.step(i++);
            return;
        }
        int to = e;
        bool drop = false;
        if (NewEvt < 0) {
            drop = e == OldEvt;
        } else if (OldEvt < NewEvt) {
            if (e == OldEvt)
                to = NewEvt;
            else if (e > OldEvt && e <= NewEvt)
                to = e - 1;
        } else {
            if (e == OldEvt)
                to = NewEvt;
            else if (e >= NewEvt && e < OldEvt)
                to = e + 1;
        }
        if (!drop) {
            // A renumbered breakpoint is rewritten as PutBK writes it.
            out.push_back(to == e ? entry : BKEntry::make(t, to, true, entry.message()));
        }
        progress.step(i++);
    });
    if (l.Count() == 0) SetProgress(100);
    l.assign(std::move(out));
    ClearStatus();
}

void TBKEvent::RemoveDupEvts() {
    for (TBKList& l : BKLookUp) {
        if (l.Count() < 2) continue;
        std::vector<BKEntry> all = l.entries();
        std::vector<BKEntry> kept;
        kept.reserve(all.size());
        if (!l.HasDamaged()) {
            for (size_t i = 0; i < all.size(); ++i)
                if (i + 1 == all.size() || all[i].time() != all[i + 1].time())
                    kept.push_back(std::move(all[i]));
            if (kept.size() != all.size()) l.assign(std::move(kept));
            continue;
        }
        // A breakpoint gives way to the next readable one at its frame; damaged strings stay.
        for (size_t i = 0; i < all.size(); ++i) {
            int t = 0, e = 0;
            bool superseded = false;
            if (all[i].fields(t, e)) {
                size_t k = i + 1;
                int tk = 0, ek = 0;
                while (k < all.size() && !all[k].fields(tk, ek))
                    ++k;
                superseded = k < all.size() && tk == t;
            }
            if (!superseded) kept.push_back(std::move(all[i]));
        }
        if (kept.size() != all.size()) l.assign(std::move(kept));
    }
}

void TBKEvent::Clone(TBKEvent& A) const {
    if (&A == this) return;
    A.Clear();
    A.m_recordLabels = m_recordLabels;
    A.m_parentList = m_parentList;
    A.EventInfoLookUp = EventInfoLookUp;
    A.BKLookUp = BKLookUp;
}

bool TBKEvent::SameContent(const TBKEvent& other) const {
    if (m_recordLabels != other.m_recordLabels || m_parentList != other.m_parentList ||
        EventInfoLookUp != other.EventInfoLookUp || BKLookUp.size() != other.BKLookUp.size())
        return false;
    for (size_t r = 0; r < BKLookUp.size(); ++r)
        if (!BKLookUp[r].sameAs(other.BKLookUp[r])) return false;
    return true;
}

int TBKEvent::ProcessEventKey(int RecordIndex, uint16_t Key) const {
    // 0 is an element's "no hot key", never a key that was pressed: a key without a code (a
    // modifier alone, say) must not reach the elements that have none.
    if (Key == 0) return -1;
    const int n = CountEventInfo(RecordIndex);
    const auto& elements = EventInfoLookUp[static_cast<size_t>(RecordIndex)];
    for (int i = 0; i < n; ++i)
        if (elements[static_cast<size_t>(i)].Key == Key) return i;
    return -1;
}

void TBKEvent::ShiftFrame(int FrameShift) {
    ClearStatus();
    SetStatusText(2, QStringLiteral("Shifting Frames. Please Wait..."));
    // Each record is shifted aside and swapped in. A breakpoint pushed out of 0..99,999,999 frames
    // is dropped: the breakpoint text cannot hold it, and no video frame lies there.
    ProgressReporter progress(RecordCount() - 1);
    for (int r = 0; r < RecordCount(); ++r) {
        TBKList& l = BKLookUp[static_cast<size_t>(r)];
        std::vector<BKEntry> out;
        out.reserve(static_cast<size_t>(l.Count()));
        l.forEach([&](const BKEntry& e) {
            int tc = 0, ev = 0;
            if (!e.fields(tc, ev)) {
                out.push_back(e); // a damaged string has no frame to shift; it stays as it is
                return;
            }
            const long long t = static_cast<long long>(tc) + FrameShift;
            if (t < 0 || t > 99999999) return;
            if (e.raw) {
                const QString msg = e.message();
                out.push_back(BKEntry::make(t, ev, e.text.size() > 11, msg));
            } else {
                BKEntry moved = e;
                moved.tc = static_cast<int32_t>(t);
                out.push_back(std::move(moved));
            }
        });
        l.assign(std::move(out));
        progress.step(r);
    }
    ClearStatus();
}

} // namespace zuka
