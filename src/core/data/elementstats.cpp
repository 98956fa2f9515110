/*
 * Collects a channel's samples by element, reduces each collection to a row of figures and lays
 * the rows out as a report table. ElementStats clips every occurrence to the data, pulls its
 * samples through the caller's reader and appends them to the element's vector; Percentile7 then
 * works on that vector once it is sorted. An element's samples stay in memory until its row is
 * finished, because percentiles need them all. Problems surface as exceptions, so a caller never
 * gets a partial result.
 */
#include "data/elementstats.h"

#include "common/errors.h"
#include "common/numtext.h"
#include "taskdoc/occurrences.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace zuka {

// The input must already be sorted. For 1, 2, 3, 4 and p = 0.1 the position h is 0.3, between the
// first two values, which gives 1.3.
double Percentile7(const std::vector<float>& sorted, double p) {
    if (sorted.empty()) return 0;
    const double h = (static_cast<double>(sorted.size()) - 1) * p;
    const auto lo = static_cast<size_t>(std::floor(h));
    // At p = 1, or with a single value, lo is already the last index; the limit keeps hi inside
    // the vector.
    const size_t hi = std::min(lo + 1, sorted.size() - 1);
    const double xl = sorted[lo], xh = sorted[hi];
    return xl + (h - static_cast<double>(lo)) * (xh - xl);
}

// Works in two phases: all occurrences are read and grouped first, then each group becomes a row.
// Occurrences of the same element are pooled, so its figures weigh samples, not occurrences.
ElementStatsResult ElementStats(const TBKEvent& doc, int record, const ChannelSpan& span,
                                const SampleReader& read, TimeBase tb) {
    const RecordOccurrences all = ElementOccurrences(doc, record); // throws for no such record
    // chInt divides sample counts below, so zero must be refused before any of that arithmetic.
    if (span.chInt <= 0) throw Error(QStringLiteral("The data file has no samples per frame"));
    const std::vector<ElementOccurrence>& occ = all.spans;
    // Every occurrence is checked before the first sample is read, so a bad breakpoint costs no
    // file access.
    for (const ElementOccurrence& o : occ)
        CheckOccurrenceElement(doc, record, o);
    ElementStatsResult r;
    r.firstFrame = all.firstFrame;
    r.endFrame = all.lastFrame;
    if (occ.empty())
        throw Error(QStringLiteral("Record %1 has no element occurrences (it needs at least two "
                                   "breakpoints on different frames)")
                        .arg(record));
    // Said as bdf info and the exports say it, not as a span of frames it does not have.
    if (span.samples <= 0)
        throw Error(QStringLiteral("The data file holds no samples to give statistics of."));

    std::map<int, std::vector<float>> values; // per element; Null (99) sorts last
    std::map<int, int64_t> occurrences;
    std::vector<float> buf;
    constexpr int64_t kBlock = 1 << 16;
    for (const ElementOccurrence& o : occ) {
        // Frames become sample indexes, clipped at both ends. With data from frame 100, 2 samples
        // per frame and 51 samples, an occurrence from 90 to 120 becomes samples 0 to 39.
        const int64_t first =
            std::max<int64_t>(0, (int64_t(o.from) - span.dataStartTC) * span.chInt);
        const int64_t end = std::min(span.samples, (int64_t(o.to) - span.dataStartTC) * span.chInt);
        const int64_t inside = std::max<int64_t>(0, end - first);
        // In that example 40 samples are 20 frames, so 10 of the 30 frames lie outside. The
        // division drops a partly filled last frame: its sample enters the statistics, but the
        // frame counts as outside.
        r.framesOutside += (int64_t(o.to) - o.from) - inside / span.chInt;
        // Leaving before the maps are touched means that every element in values has at least one
        // sample, which the divisions by n and v.front() below depend on.
        if (inside == 0) continue;
        ++occurrences[o.element];
        std::vector<float>& v = values[o.element];
        // Long occurrences are read in blocks, which bounds buf; it is resized to n each time, so
        // a shorter last block appends no leftovers.
        for (int64_t k = first; k < end; k += kBlock) {
            const int64_t n = std::min(kBlock, end - k);
            buf.resize(static_cast<size_t>(n));
            read(k, n, buf.data());
            // A value that smoothing or a derivative made infinite would turn every figure of its
            // element into INF or NaN: the statistics are refused instead.
            for (int64_t j = 0; j < n; ++j) {
                const float x = buf[static_cast<size_t>(j)];
                if (std::isfinite(x)) continue;
                throw Error(QStringLiteral("the value of frame %1, sample %2 comes out as %3, "
                                           "which no statistic can take as a number")
                                .arg(span.dataStartTC + (k + j) / span.chInt)
                                .arg((k + j) % span.chInt)
                                .arg(std::isnan(x) ? QStringLiteral("NaN")
                                     : x > 0       ? QStringLiteral("+INF")
                                                   : QStringLiteral("-INF")));
            }
            v.insert(v.end(), buf.begin(), buf.end());
        }
    }
    // Reached when the data and the record both exist but do not overlap, so the message gives
    // both spans.
    if (values.empty())
        throw Error(
            QStringLiteral("The data file does not cover record %1: the record runs from frame %2 "
                           "to %3, the data from frame %4 to %5")
                .arg(record)
                .arg(r.firstFrame)
                .arg(r.endFrame)
                .arg(span.dataStartTC)
                .arg(span.dataStartTC + std::max<int64_t>(0, span.samples - 1) / span.chInt));

    for (auto& [ev, v] : values) {
        ElementStatsRow row;
        row.event = ev;
        // NULL has a fixed label and is not looked up among the record's elements.
        row.element = ev == kNullEvent ? QStringLiteral("NULL") : doc.EventName(record, ev);
        row.occurrences = occurrences[ev];
        row.samples = static_cast<int64_t>(v.size());
        // Time follows from the samples actually used, so parts of an occurrence outside the data
        // add nothing to it.
        row.seconds = static_cast<double>(row.samples) / tb.sampleRate(span.chInt);
        long double sum = 0, sq = 0;
        for (float x : v) {
            sum += x;
            // The cast comes before the multiplication, so the square is formed in long double and
            // not rounded or overflowed as a float.
            sq += static_cast<long double>(x) * x;
        }
        const long double n = static_cast<long double>(v.size());
        const long double mean = sum / n;
        // The deviations need the finished mean, hence a second pass. For 3 and 4 the mean is 3.5,
        // dev is 0.5 and sd is about 0.707, while rms, taken about zero, is about 3.536.
        long double dev = 0;
        for (float x : v)
            dev += (x - mean) * (x - mean);
        row.mean = static_cast<double>(mean);
        // One sample has no spread to estimate, and n - 1 would be a division by zero.
        row.sd = v.size() < 2 ? 0 : static_cast<double>(std::sqrt(dev / (n - 1)));
        row.rms = static_cast<double>(std::sqrt(sq / n));
        // The extremes and all three percentiles read from the sorted order, so this must come
        // before them.
        std::sort(v.begin(), v.end());
        row.min = v.front();
        row.max = v.back();
        row.p10 = Percentile7(v, 0.10);
        row.p50 = Percentile7(v, 0.50);
        row.p90 = Percentile7(v, 0.90);
        r.rows.push_back(row);
        // Swapping with an empty temporary gives the storage back; clear() would keep the
        // capacity.
        std::vector<float>().swap(v); // the next element's values take its place
    }
    return r;
}

// Cells are addressed column first. Row 0 holds the headings and the elements start at row 1; the
// order of cells below must match cols, since only the position ties a figure to its heading.
ReportTable ElementStatsTable(const ElementStatsResult& r, const QStringList& headerLines,
                              QChar sep) {
    ReportTable t;
    t.caption = QStringLiteral("Statistics by Element");
    t.header = headerLines;
    const QStringList cols = {"element", "occurrences", "samples", "seconds", "mean", "sd",
                              "rms",     "min",         "max",     "p10",     "p50",  "p90"};
    t.defaultColumnWidth = 7 * 12;
    for (int c = 0; c < cols.size(); ++c)
        t.cell(c, 0) = cols[c];
    // Every measured figure gets three decimals and the caller's separator; the two counts are
    // written as plain integers.
    const auto num = [sep](double v) { return FormatFixed(v, 3, sep); };
    int row = 1;
    for (const ElementStatsRow& x : r.rows) {
        const QStringList cells = {x.element,
                                   QString::number(x.occurrences),
                                   QString::number(x.samples),
                                   num(x.seconds),
                                   num(x.mean),
                                   num(x.sd),
                                   num(x.rms),
                                   num(x.min),
                                   num(x.max),
                                   num(x.p10),
                                   num(x.p50),
                                   num(x.p90)};
        // The element's name is text; every other cell is a number.
        t.cell(0, row) = cells[0];
        for (int c = 1; c < cells.size(); ++c)
            t.number(c, row) = cells[c];
        ++row;
    }
    return t;
}

} // namespace zuka
