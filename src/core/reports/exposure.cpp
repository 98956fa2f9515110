/*
 * Turns the element occurrences of one record within a range of frames into counts, durations,
 * duty cycles and a Hand Activity Level, and lays them out as a table. ExertionElements resolves
 * typed names to a sorted list of element indices; Exposure needs that order for its lookups and
 * passes the rounded rate and duty cycle on to HandActivityLevel. ExposureTable only formats a
 * finished result, so it must be given the same record, exertions, range and time base the result
 * was computed with. Unusable names or an empty range end in an Error that names the record.
 */
#include "reports/exposure.h"

#include "common/errors.h"
#include "common/numtext.h"
#include "taskdoc/occurrences.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <map>

namespace zuka {

namespace {

QString elementList(const TBKEvent& doc, int record) {
    QStringList names;
    for (int e = 0; e < doc.CountEventInfo(record); ++e)
        names << doc.EventName(record, e);
    return names.isEmpty() ? QStringLiteral("it has none") : names.join(QStringLiteral(", "));
}

// The shown text of a value with 3 decimals, read back: what the table shows is what HAL uses.
double shown3(double v) {
    return StrToFloat(FormatFixed(v, 3, u'.'), u'.');
}

} // namespace

// F is raised to its power once and used above and below the fraction bar. A D below 1 has a
// negative logarithm, which the clamp lifts to 0. For F = 0.5 and D = 50, f is about 0.403 and the
// result about 6.56 * 3.912 * 0.403 / 2.282 = 4.53.
double HandActivityLevel(double F, double D) {
    // Written as !(x > 0) so that a NaN gives 0 too; it also keeps 0 away from the logarithm.
    if (!(F > 0) || !(D > 0)) return 0;
    const double f = std::pow(F, 1.31);
    const double hal = 6.56 * std::log(D) * f / (1 + 3.18 * f);
    return std::clamp(hal, 0.0, 10.0);
}

std::vector<int> ExertionElements(const TBKEvent& doc, int record, const QString& list) {
    std::vector<int> out;
    const int E = doc.CountEventInfo(record);
    for (const QString& part : list.split(u',')) {
        const QString name = part.trimmed();
        // Empty parts are passed over, so "a,,b" names two elements; a list of nothing but commas
        // reaches the error after the loop.
        if (name.isEmpty()) continue;
        std::vector<int> found;
        for (int e = 0; e < E; ++e)
            if (doc.EventName(record, e) == part || doc.EventName(record, e).trimmed() == name)
                found.push_back(e);
        // Letter case is ignored only when the exact pass found nothing.
        if (found.empty())
            for (int e = 0; e < E; ++e)
                if (doc.EventName(record, e).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                    found.push_back(e);
        // The name and the element list go into one arg call, so a percent sign and digit inside a
        // name are not taken for a placeholder.
        if (found.empty())
            throw Error(QStringLiteral("Record %1 has no element named \"%2\" (its elements: %3)")
                            .arg(record)
                            .arg(name, elementList(doc, record)));
        out.insert(out.end(), found.begin(), found.end());
    }
    if (out.empty())
        throw Error(QStringLiteral("No exertion elements are named (record %1's elements: %2)")
                        .arg(record)
                        .arg(elementList(doc, record)));
    // Exposure looks indices up by binary search, and a name given twice must not repeat its
    // index, so the result is sorted and free of duplicates.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

ExposureResult Exposure(const TBKEvent& doc, int record, const std::vector<int>& exertions,
                        int startTC, int endTC, TimeBase tb) {
    const RecordOccurrences all = ElementOccurrences(doc, record); // throws for no such record
    const double fps = tb.fps();
    std::map<int, ExposureRow> byEvent; // Null (99) sorts last
    for (const ElementOccurrence& o : all.spans) {
        // A span that crosses either end of the range is dropped whole, not cut: with 100 to 200,
        // spans 90 to 120 and 190 to 210 are both left out. The element check comes after this, so
        // it sees only spans inside the range.
        if (o.from < startTC || o.from > endTC || o.to > endTC) continue;
        CheckOccurrenceElement(doc, record, o);
        // The first use of an element makes its zeroed row, so count is at least 1 wherever the
        // mean is taken below.
        ExposureRow& row = byEvent[o.element];
        row.event = o.element;
        ++row.count;
        row.frames += o.to - o.from;
        row.maxFrames = std::max<int64_t>(row.maxFrames, o.to - o.from);
    }
    ExposureResult r;
    for (const auto& [ev, row] : byEvent)
        r.frames += row.frames;
    // r.frames is a divisor below, directly and through seconds, so a range with nothing in it has
    // to stop here.
    if (r.frames == 0)
        throw Error(QStringLiteral("Record %1 has no element occurrences in frames %2 to %3")
                        .arg(record)
                        .arg(startTC)
                        .arg(endTC));
    const double seconds = r.frames / fps;
    // Duty cycles in thousandths of a percent, each rounded down and the rest handed out to the
    // largest remainders, so that the rows as shown sum to exactly 100.000.
    int64_t given = 0;
    std::vector<std::pair<int64_t, size_t>> remainders; // (remainder, row), largest first
    for (const auto& [ev, row] : byEvent) {
        ExposureRow x = row;
        x.element = ev == kNullEvent ? QStringLiteral("NULL") : doc.EventName(record, ev);
        // The rate is taken over the time of the counted occurrences, not the length of the range:
        // 10 occurrences in 1800 frames at 30 frames per second are 10 per minute.
        x.perMinute = x.count / (seconds / 60);
        x.meanSeconds = x.frames / fps / x.count;
        x.maxSeconds = x.maxFrames / fps;
        const int64_t scaled = x.frames * 100000;
        x.dutyThousandths = scaled / r.frames;
        given += x.dutyThousandths;
        remainders.emplace_back(scaled % r.frames, r.rows.size());
        if (std::binary_search(exertions.begin(), exertions.end(), ev)) {
            r.exertions += x.count;
            r.exertionFrames += x.frames;
        }
        r.rows.push_back(x);
    }
    // Three elements of equal length get 33333 each, 99999 in all; the stable sort keeps element
    // order among equal remainders, so the first row gets the missing one and shows 33.334. The
    // shortfall is smaller than the number of rows, so one pass hands it out.
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t k = 0; given < 100000 && k < remainders.size(); ++k, ++given)
        ++r.rows[remainders[k].second].dutyThousandths;

    if (r.exertions == 0) {
        QStringList names;
        for (int e : exertions)
            names << doc.EventName(record, e);
        throw Error(QStringLiteral("Record %1 has no exertions (%2) in frames %3 to %4")
                        .arg(record)
                        .arg(names.join(QStringLiteral(", ")))
                        .arg(startTC)
                        .arg(endTC));
    }
    r.F = shown3(r.exertions / seconds);
    // Taken from the frame counts, not from the adjusted duty cycles of the rows, so it can differ
    // from their sum in the last decimal.
    r.D = shown3(100.0 * static_cast<double>(r.exertionFrames) / static_cast<double>(r.frames));
    r.hal = HandActivityLevel(r.F, r.D);
    return r;
}

ReportTable ExposureTable(const TBKEvent& doc, int record, const ExposureResult& r,
                          const std::vector<int>& exertions, int startTC, int endTC, TimeBase tb,
                          QChar sep) {
    ReportTable t;
    t.caption = QStringLiteral("Exposure");
    QStringList names;
    for (int e : exertions)
        names << doc.EventName(record, e);
    t.header << QStringLiteral("Exposure")
             << QStringLiteral("File Name : ") + QFileInfo(doc.MAFFileName).fileName()
             << QStringLiteral("Record : ") + doc.RecordLabel(record)
             << (endTC >= kFullRangeEnd && startTC <= 0
                     ? QStringLiteral("Range : Full")
                     : QStringLiteral("Range : %1 to %2").arg(startTC).arg(endTC))
             << QStringLiteral("Exertions : ") + names.join(QStringLiteral(", "))
             << QStringLiteral("Frame Rate : %1 frames per second")
                    .arg(tb.shownText().replace(u'.', sep));
    const QStringList cols = {QStringLiteral("element"),      QStringLiteral("count"),
                              QStringLiteral("per_minute"),   QStringLiteral("duty_percent"),
                              QStringLiteral("mean_seconds"), QStringLiteral("max_seconds")};
    t.defaultColumnWidth = 7 * 12;
    for (int c = 0; c < cols.size(); ++c)
        t.cell(c, 0) = cols[c];
    const auto num = [sep](double v) { return FormatFixed(v, 3, sep); };
    int row = 1;
    for (const ExposureRow& x : r.rows) {
        t.cell(0, row) = x.element;
        // number() marks the cell as numeric for the export, while an element name set through
        // cell() stays text.
        t.number(1, row) = QString::number(x.count);
        t.number(2, row) = num(x.perMinute);
        t.number(3, row) = num(static_cast<double>(x.dutyThousandths) / 1000);
        t.number(4, row) = num(x.meanSeconds);
        t.number(5, row) = num(x.maxSeconds);
        ++row;
    }
    // This row reuses the columns: F stands under count, D under per_minute and the estimate under
    // duty_percent.
    t.cell(0, row) = QStringLiteral("HAL");
    t.number(1, row) = num(r.F);
    t.number(2, row) = num(r.D);
    t.number(3, row) = num(r.hal);
    return t;
}

} // namespace zuka
