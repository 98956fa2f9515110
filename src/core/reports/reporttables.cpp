/*
 * Builds the time study, frequency, breakpoint and duration reports of a record as tables of
 * padded text, and writes its magnitude for every frame to a file. The report functions take
 * range, unit factor and column format from ReportSettings, start from a shared heading layout,
 * fill cells from the readable breakpoints and set the final size last, so that empty columns
 * still count. Numeric cells are marked as they are written, which the export relies on. The
 * magnitude text comes from one generator that feeds either a byte array or a file, piece by
 * piece.
 */
#include "reports/reporttables.h"

#include "app/statusline.h"
#include "common/numtext.h"
#include "common/textfile.h"
#include "reports/statmath.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <charconv>

namespace zuka {

namespace {

// In the order of ErrorPercentages; errorFraction picks from it by errorIndex.
constexpr std::array<double, 4> kErrorFractions = {0.01, 0.05, 0.1, 0.2};

// The format specifiers the reports use, with the label width as the field width.
struct Fmt {
    int w;
    QChar sep;
    QString fixed3(long double v) const { return FormatFixedWidth(v, w, 3, sep); }     // "%*.3f"
    QString right(long long v) const { return QString::number(v).rightJustified(w); }  // "%*d"
    QString left(long long v) const { return QString::number(v).leftJustified(w); }    // "%-*d"
    QString right(const QString& s) const { return s.rightJustified(w); }              // "%*s"
    QString left(const QString& s) const { return s.leftJustified(w); }                // "%-*s"
    // Only this one shortens: with w = 4, "Cycle" becomes "Cycl", while left and right let a
    // longer text run past the width.
    QString leftCut(const QString& s) const { return s.leftJustified(w, u' ', true); } // "%-*.*s"
};

// A breakpoint that can be read: its fields and its place in the list. The reports pass over
// damaged strings (only a damaged file holds them) as if they were not there.
struct Breakpoint {
    int tc;
    int ev;
    // Counts damaged entries too, so that at(index) on the original list finds this breakpoint's
    // annotation.
    qsizetype index;
};

std::vector<Breakpoint> readableBreakpoints(const TBKList& l) {
    std::vector<Breakpoint> out;
    out.reserve(static_cast<size_t>(l.Count()));
    qsizetype i = 0;
    l.forEach([&](const BKEntry& e) {
        int tc = 0, ev = 0;
        if (e.fields(tc, ev)) out.push_back({tc, ev, i});
        // Also counted when the entry could not be read; otherwise later annotations would come
        // from the wrong entry.
        ++i;
    });
    return out;
}

// An index outside the list gives an empty unit, not a failure.
QString unitText(const QStringList& units, int index) {
    return units.value(index);
}

QStringList headerLines(const QString& title, const TBKEvent& MA, int CurList, const QString& unit,
                        const TimeBase& tb) {
    QStringList h;
    h << title;
    h << QStringLiteral("File Name : ") + QFileInfo(MA.MAFFileName).fileName();
    h << QStringLiteral("Record Elements : ") + MA.RecordLabel(CurList);
    h << QStringLiteral("Event#\tEvent Elements :");
    for (int k = 0; k < MA.CountEventInfo(CurList); ++k)
        h << QStringLiteral("%1\t%2").arg(k + 1).arg(MA.EventName(CurList, k));
    // ReportColumnUnits searches the header for this exact prefix to find the unit, so the two
    // texts must change together.
    h << QStringLiteral("Time Units in ") + unit;
    if (!tb.isDefault()) h << FrameRateLine(tb);
    return h;
}

// The table shared by the time-study and frequency reports: E + 2 columns, the heading row.
ReportTable statisticsTable(const TBKEvent& MA, int CurList, const ReportSettings& s,
                            const QString& title, const QStringList& units) {
    ReportTable t;
    t.caption = title;
    t.header = headerLines(title, MA, CurList, unitText(units, s.unitIndex), s.timeBase);
    const int E = MA.CountEventInfo(CurList);
    // Set ahead of the cells: column 0 for row labels, E elements and one for annotations, which
    // is counted even when annotations are off.
    t.columns = E + 2;
    t.defaultColumnWidth = 7 * s.labelWidth;
    for (int k = 0; k < E; ++k)
        t.cell(k + 1, 0) = s.eventLabels ? MA.EventName(CurList, k) : QString::number(k + 1);
    if (s.annotations) t.cell(E + 1, 0) = QStringLiteral("Annotations");
    return t;
}

// The fraction is shown as a whole percentage: 0.05 gives "N(5%Err)".
QString requiredNLabel(double e) {
    return QStringLiteral("N(%1%Err)").arg(FormatFixed(e * 100, 0));
}

struct ElementStat {
    int32_t N;
    long double M, S;
    // M and S keep the full precision for the rows shown directly. The error, confidence limits
    // and required N are worked out from these single-precision copies, so widening them could
    // change the digits shown.
    float Mf, Sf; // as the statistics functions take them
};

ElementStat element(const TBKStatRec& r) {
    return {r.N, r.Avg, r.SD, static_cast<float>(r.Avg), static_cast<float>(r.SD)};
}

// Rows r .. r + 6 shared by both reports; `factor` converts the mean's unit.
void writeStatisticsRows(ReportTable& t, const TBKStat& B, int r, long double factor, double e,
                         const Fmt& f) {
    const QString labels[] = {
        QStringLiteral("Mean"),   QStringLiteral("SD"),        QStringLiteral("N"),
        QStringLiteral("%Error"), QStringLiteral("95%CI Low"), QStringLiteral("95%CI Hi"),
        requiredNLabel(e)};
    for (int i = 0; i < 7; ++i)
        t.cell(0, r + i) = f.leftCut(labels[i]);
    // Statistics record k belongs to element k and goes to column k + 1, since column 0 holds the
    // labels.
    for (size_t k = 0; k < B.size(); ++k) {
        const ElementStat x = element(B[k]);
        const int c = static_cast<int>(k) + 1;
        t.number(c, r) = f.fixed3(x.M * factor);
        t.number(c, r + 1) = f.fixed3(x.S * factor);
        t.number(c, r + 2) = f.right(x.N);
        // The percentage error is a fraction times 100 and, like N and the required N, has no time
        // unit, so `factor` is left out here. The confidence limits are worked out in the unit of
        // the mean and converted afterwards.
        t.number(c, r + 3) =
            f.fixed3(static_cast<long double>(PercentError(x.N, x.Mf, x.Sf)) * 100);
        t.number(c, r + 4) = f.fixed3(CILow(x.N, x.Mf, x.Sf) * factor);
        t.number(c, r + 5) = f.fixed3(CIHigh(x.N, x.Mf, x.Sf) * factor);
        t.number(c, r + 6) = f.right(RequiredN(x.N, x.Mf, x.Sf, static_cast<float>(e)));
    }
}

// The breakpoint and duration reports: their header, and headings padded to the width.
ReportTable listingTable(const TBKEvent& MA, int CurList, const ReportSettings& s, const Fmt& fmt,
                         const QString& caption, const QString& title,
                         std::initializer_list<const char*> headings) {
    ReportTable t;
    t.caption = caption;
    t.header = headerLines(title, MA, CurList, unitText(ListingUnits(), s.unitIndex), s.timeBase);
    t.defaultColumnWidth = 7 * s.labelWidth;
    int c = 0;
    for (const char* h : headings)
        t.cell(c++, 0) = fmt.left(QString::fromLatin1(h));
    return t;
}

} // namespace

// An index outside the four choices gives 0 and never reads past the array.
double ReportSettings::errorFraction() const {
    return errorIndex >= 0 && errorIndex < 4 ? kErrorFractions[static_cast<size_t>(errorIndex)]
                                             : 0.0;
}

// Grows the table to hold the cell, each row only as wide as its own cells need, while rows and
// columns keep the outer size. Use the reference before the next write, since growing the table
// can move the cells.
ReportTable::Cell& ReportTable::at(int col, int row) {
    if (row >= static_cast<int>(m_cells.size())) m_cells.resize(static_cast<size_t>(row) + 1);
    auto& r = m_cells[static_cast<size_t>(row)];
    if (col >= static_cast<int>(r.size())) r.resize(static_cast<size_t>(col) + 1);
    rows = std::max(rows, row + 1);
    columns = std::max(columns, col + 1);
    return r[static_cast<size_t>(col)];
}

QString& ReportTable::cell(int col, int row) {
    return at(col, row).text;
}

// The mark is set here and not cleared by cell(), so a cell once written as a number stays one
// even if its text is later replaced.
QString& ReportTable::number(int col, int row) {
    Cell& c = at(col, row);
    c.number = true;
    return c.text;
}

// Unlike the overload that returns a reference, this one never grows the table. Cells beyond a
// short row read as empty, which lets savedText walk the full rectangle.
QString ReportTable::cell(int col, int row) const {
    if (row < 0 || row >= static_cast<int>(m_cells.size())) return {};
    const auto& r = m_cells[static_cast<size_t>(row)];
    return col >= 0 && col < static_cast<int>(r.size()) ? r[static_cast<size_t>(col)].text
                                                        : QString();
}

bool ReportTable::isNumber(int col, int row) const {
    if (row < 0 || row >= static_cast<int>(m_cells.size())) return false;
    const auto& r = m_cells[static_cast<size_t>(row)];
    return col >= 0 && col < static_cast<int>(r.size()) && r[static_cast<size_t>(col)].number;
}

// A tab follows the last cell as well, so a row of "A" and "B" is saved as A, tab, B, tab, line
// end. The walk goes by rows and columns, not by the cells stored, so blank rows and columns are
// saved too.
QByteArray ReportTable::savedText() const {
    QByteArray out;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            AppendAnsi(out, cell(c, r));
            out += '\t';
        }
        out += "\r\n";
    }
    return out;
}

// The position in this list is the unitIndex that timeFactor receives, so the order must stay in
// step with it.
QStringList TimeStudyUnits() {
    return {QStringLiteral("milliseconds"), QStringLiteral("seconds"), QStringLiteral("minutes"),
            QStringLiteral("Frames")};
}
QStringList FrequencyUnits() {
    return {QStringLiteral("events/milliseconds"), QStringLiteral("events/seconds"),
            QStringLiteral("events/minutes")};
}
QStringList ListingUnits() {
    return TimeStudyUnits();
}
// Index 1 is seconds in TimeStudyUnits and in ListingUnits, which shares that list.
int DefaultTimeUnit() {
    return 1;
}
// Index 1 is events/seconds in FrequencyUnits.
int DefaultFrequencyUnit() {
    return 1;
}
QString FrameRateLine(const TimeBase& tb) {
    return QStringLiteral("Frame Rate : %1 frames per second").arg(tb.shownText());
}

QStringList ErrorPercentages() {
    return {QStringLiteral("1%"), QStringLiteral("5%"), QStringLiteral("10%"),
            QStringLiteral("20%")};
}

ReportTable TimeStudyTable(const TBKEvent& MA, int CurList, const ReportSettings& s, QChar sep) {
    const int E = MA.CountEventInfo(CurList);
    const int start = s.rangeStart(), end = s.rangeEnd();
    const double e = s.errorFraction();
    // Kept in single precision, so the converted values carry its rounding; a wider type could
    // change the last digit shown.
    const float f = static_cast<float>(s.timeBase.timeFactor(s.unitIndex));
    const Fmt fmt{s.labelWidth, sep};
    TBKStat B;
    MA.BKStat(CurList, B, start, end);

    ReportTable t =
        statisticsTable(MA, CurList, s, QStringLiteral("Time Study Report"), TimeStudyUnits());

    int r = 1;
    if (s.detail) {
        t.cell(0, 0) = fmt.left(QStringLiteral("Cycle"));
        // p starts above the Null event's 99, so the first occurrence in the range opens cycle 1
        // whatever its number.
        int cycles = 0, row = 0, p = 100;
        const TBKList& l = *MA.BKEvent(CurList);
        const std::vector<Breakpoint> b = readableBreakpoints(l);
        for (size_t i = 0; i + 1 < b.size(); ++i) {
            const int t0 = b[i].tc, t1 = b[i + 1].tc;
            // Only occurrences that lie wholly in the range are listed; one that crosses an end is
            // left out, not shortened.
            if (t0 < start || t1 > end) continue;
            const int ev = b[i].ev;
            const long double d = static_cast<long double>(t1) - t0;
            // A cycle ends where the event number stops increasing.
            if (ev <= p) {
                // Events 0, 1, 2, 0, 1 make two cycles, the second opening at the second 0. An
                // event that repeats at once also opens a new one, since equal numbers count as
                // not increasing.
                ++cycles;
                ++row;
                t.number(0, row) = fmt.left(cycles);
            } else if (s.annotations) {
                t.cell(E + 1, row) = u'\t' + l.at(b[i].index).message();
            }
            // The Null event and numbers that name no element have no column.
            if (ev >= 0 && ev < E) t.number(ev + 1, row) = fmt.fixed3(d * f);
            // The Null event is remembered too. Its number is above those of the elements, so it
            // stays on the current row and makes the next element open a new one: 0, NULL, 1 fills
            // two rows.
            p = ev;
        }
        t.number(0, row) = fmt.left(cycles);
        // Leaves one blank row between the cycles and the statistics.
        r = row + 2;
    }

    writeStatisticsRows(t, B, r, f, e, fmt);
    t.cell(0, r + 7) = fmt.leftCut(QStringLiteral("Total Time"));
    t.cell(0, r + 8) = fmt.leftCut(QStringLiteral("%Total Cycle Time"));
    float total = 0; // frames, summed in single precision
    for (const TBKStatRec& x : B)
        total += static_cast<float>(x.N * x.Avg);
    for (int k = 0; k < E; ++k) {
        const TBKStatRec& x = B[static_cast<size_t>(k)];
        // N times the mean is the element's total in frames, which f converts. The share below
        // divides frames by frames and needs no factor.
        t.number(k + 1, r + 7) = fmt.fixed3(x.N * x.Avg * f);
        // With nothing in the range there is no cycle time to share out: every element has 0 %.
        t.number(k + 1, r + 8) = fmt.fixed3(total == 0 ? 0.0L : x.N * x.Avg / total * 100);
    }
    // Seven statistics rows and the two totals, from r to r + 8.
    t.rows = r + 9;
    t.columns = E + 2;
    return t;
}

ReportTable FrequencyTable(const TBKEvent& MA, int CurList, const ReportSettings& s, QChar sep) {
    const int E = MA.CountEventInfo(CurList);
    const int start = s.rangeStart(), end = s.rangeEnd();
    const double e = s.errorFraction();
    const double u = s.timeBase.rateFactor(s.unitIndex);
    const Fmt fmt{s.labelWidth, sep};
    TBKStat B;
    MA.BKFreqStat(CurList, B, start, end);

    ReportTable t =
        statisticsTable(MA, CurList, s, QStringLiteral("Frequency Report"), FrequencyUnits());

    int r = 1;
    if (s.detail) {
        t.cell(0, 0) = fmt.leftCut(QStringLiteral("Interval"));
        std::array<int, kNullEvent> previous; // frames; -1 for none
        // Holds the frame at which each element last started, so a rate always spans two
        // successive starts of the same element.
        previous.fill(-1);
        int intervals = 0, row = 0, p = kNullEvent;
        const std::vector<Breakpoint> b = readableBreakpoints(*MA.BKEvent(CurList));
        // Stops before the last breakpoint, which only ends the occurrence before it and starts
        // none.
        for (size_t i = 0; i + 1 < b.size(); ++i) {
            const int v = b[i].tc;
            if (v < start || v > end) continue;
            const int k = b[i].ev;
            if (k == kNullEvent) {
                // Forgets the starts of all elements, so no rate is measured across a Null event.
                previous.fill(-1);
                continue;
            }
            // k indexes `previous`, which has one place for each number below kNullEvent.
            if (k < 0 || k >= kNullEvent) continue;
            const int d = previous[static_cast<size_t>(k)];
            // A rate needs an earlier start after frame 0, and a distinct frame.
            if (d > 0 && v != d) {
                // A row opens where the event number stops increasing, and for the first rate
                // whatever its number, so that no rate lands in the heading row.
                if (k <= p || row == 0) {
                    // With 0 at frame 30, 1 at 40, 0 at 60 and 1 at 70, the first two starts give
                    // no rate. The 0 at 60 opens interval 1, and the 1 at 70 joins it because 1 is
                    // above 0.
                    ++intervals;
                    ++row;
                }
                if (k < E)
                    t.number(k + 1, row) = fmt.fixed3(1.0L / (static_cast<long double>(v) - d) * u);
                t.number(0, row) = fmt.left(intervals);
            }
            // Stored even when no rate came out, so that the next start has something to measure
            // from.
            previous[static_cast<size_t>(k)] = v;
            p = k;
        }
        // A blank cell makes the separating row exist before the statistics begin at row + 2.
        t.cell(0, row + 1) = QStringLiteral(" ");
        r = row + 2;
    }

    writeStatisticsRows(t, B, r, u, e, fmt);
    t.rows = r + 7;
    t.columns = E + 2;
    return t;
}

ReportTable RawTimeTable(const TBKEvent& MA, int CurList, const ReportSettings& s, QChar sep) {
    const int start = s.rangeStart(), end = s.rangeEnd();
    const double f = s.timeBase.timeFactor(s.unitIndex);
    const Fmt fmt{s.labelWidth, sep};
    ReportTable t = listingTable(
        MA, CurList, s, fmt, QStringLiteral("Breakpoint Report"), QStringLiteral("Raw Time Report"),
        {"Breakpoint", "Breakpoint Time", "Breakpoint Number", "Breakpoint Name", "Annotation"});
    const TBKList& l = *MA.BKEvent(CurList);
    int row = 0;
    for (const Breakpoint& bk : readableBreakpoints(l)) {
        const int tc = bk.tc;
        // Both ends of the range are included. Unlike the duration report, this one also lists the
        // last breakpoint, since no following one is needed.
        if (tc < start || tc > end) continue;
        const int ev = bk.ev;
        ++row;
        // Numbers the rows shown, so the first breakpoint in the range is 1 even when earlier ones
        // were skipped.
        t.number(0, row) = fmt.left(row);
        t.number(1, row) = fmt.fixed3(static_cast<long double>(tc) * f);
        // Counts from 1, to match the Event# list in the header lines.
        t.number(2, row) = fmt.right(ev + 1);
        t.cell(3, row) = fmt.right(MA.EventName(CurList, ev));
        t.cell(4, row) = fmt.right(l.at(bk.index).message());
    }
    // With no breakpoint in the range only the heading row remains.
    t.rows = row + 1;
    t.columns = 5;
    return t;
}

ReportTable DurationTable(const TBKEvent& MA, int CurList, const ReportSettings& s, QChar sep) {
    const int start = s.rangeStart(), end = s.rangeEnd();
    const double f = s.timeBase.timeFactor(s.unitIndex);
    const Fmt fmt{s.labelWidth, sep};
    ReportTable t = listingTable(
        MA, CurList, s, fmt, QStringLiteral("Duration Report"), QStringLiteral("Duration Report"),
        {"Breakpoint", "Breakpoint Name", "Breakpoint Number", "Breakpoint Duration", "Annotation",
         "Video/CD Data FileName", "Frame#"});
    const QString fileName = QFileInfo(MA.MAFFileName).fileName();
    const qsizetype dot = fileName.indexOf(u'.');
    // The name up to its first dot, so "lift.day1.x" gives "lift"; a name without a dot gives an
    // empty text.
    const QString stem = dot < 0 ? QString() : fileName.left(dot);
    const TBKList& l = *MA.BKEvent(CurList);
    const std::vector<Breakpoint> b = readableBreakpoints(l);
    int row = 0;
    for (size_t i = 0; i + 1 < b.size(); ++i) {
        const int tc = b[i].tc, next = b[i + 1].tc;
        // The next breakpoint must lie in the range as well, since it ends the duration.
        if (tc < start || tc > end || next > end) continue;
        const int ev = b[i].ev;
        // Null stretches get no row and do not use up a row number.
        if (ev == kNullEvent) continue;
        ++row;
        t.number(0, row) = fmt.left(row);
        t.cell(1, row) = fmt.right(MA.EventName(CurList, ev));
        t.number(2, row) = fmt.right(ev + 1);
        // Frames 30 to 90 are 60 frames, shown as 2.000 when the unit is seconds at 30 frames per
        // second.
        t.number(3, row) = fmt.fixed3((static_cast<long double>(next) - tc) * f);
        t.cell(4, row) = fmt.right(l.at(b[i].index).message());
        t.cell(5, row) = fmt.right(stem);
        t.number(6, row) = fmt.left(tc);
    }
    t.rows = row + 1;
    t.columns = 7;
    return t;
}

namespace {

// Hands the magnitude file to `sink` in pieces of about 64 KiB, so that a record spanning
// hours of frames never needs the whole text in memory. `progress` gets the frames done.
template <class Sink, class Progress>
void magnitudeText(const TBKEvent& MA, int record, Sink&& sink, Progress&& progress) {
    constexpr qsizetype kPiece = 64 * 1024; // bytes
    const std::vector<Breakpoint> b = readableBreakpoints(*MA.BKEvent(record));
    QByteArray piece;
    // The extra room takes the line that crosses the 64 KiB limit, because the size is tested only
    // after a whole line is added.
    piece.reserve(kPiece + 256);
    AppendLine(piece, u"Zukascope Text Analysis File (ZKT)");
    AppendLine(piece, MA.RecordLabel(record));
    for (int i = 0; i < 4; ++i)
        piece += "\r\n";
    // Subtracted in 64 bits, so two distant frame numbers cannot overflow; 0 without breakpoints.
    const long long span = b.empty() ? 0 : static_cast<long long>(b.back().tc) - b.front().tc;
    piece += QByteArray::number(span) + "\r\n";
    long long done = 0;
    for (size_t i = 0; i + 1 < b.size(); ++i) {
        const int from = b[i].tc, to = b[i + 1].tc;
        // Formatted once per occurrence, since it is the same for all its frames, and always with
        // a point, whatever separator the reports use.
        const QByteArray magnitude = FormatFixed(MA.Magnitude(record, b[i].ev), 3, u'.').toLatin1();
        // The end frame belongs to the next occurrence, so no frame is written twice. Breakpoints
        // at 10, 13 and 15 give five lines, frames 10 to 14, which matches the span written above.
        for (int frame = from; frame < to; ++frame) {
            char number[16];
            // to_chars adds no terminating zero, so the length comes from r.ptr; 16 characters
            // hold any 32-bit number with its sign.
            const auto r = std::to_chars(number, number + sizeof number, frame);
            piece.append(number, r.ptr - number);
            piece += '\t';
            piece += magnitude;
            piece += "\r\n";
            if (piece.size() >= kPiece) {
                sink(piece);
                piece.clear();
                progress(done + (frame - from));
            }
        }
        // A breakpoint earlier than the one before it writes no lines, and must not turn the
        // progress back either.
        done += std::max(0LL, static_cast<long long>(to) - from);
    }
    // Sends what is left; for a record without occurrences this is the only piece and holds just
    // the heading lines.
    sink(piece);
    progress(done);
}

} // namespace

QByteArray MagnitudeFileBytes(const TBKEvent& MA, int record) {
    QByteArray out;
    magnitudeText(
        MA, record, [&](const QByteArray& piece) { out += piece; }, [](long long) {});
    return out;
}

void WriteMagnitudeFile(const TBKEvent& MA, int record, const QString& path) {
    const std::vector<Breakpoint> b = readableBreakpoints(*MA.BKEvent(record));
    // The total for the progress display, the same span that magnitudeText counts up to when the
    // breakpoints are in order.
    const long long frames = b.size() < 2 ? 0 : static_cast<long long>(b.back().tc) - b.front().tc;
    SetStatusText(2, QStringLiteral("Writing %1").arg(QFileInfo(path).fileName()));
    ProgressReporter progress(frames);
    AtomicFileWriter file(path);
    magnitudeText(
        MA, record, [&](const QByteArray& piece) { file.append(piece); },
        [&](long long done) { progress.step(done); });
    // Reached only when the whole text was appended. An exception before this also skips
    // ClearStatus, so a caller that catches it has to clear the status, as WriteMagnitudeFiles
    // does.
    file.commit();
    ClearStatus();
}

QString MagnitudeFileName(const TBKEvent& MA, int record, const QString& prefix) {
    // The prefix and label are joined first and cleaned together, so characters from either are
    // covered.
    return CleanFileName(prefix + u'-' + MA.RecordLabel(record) + QStringLiteral(".bsf"));
}

QStringList WriteMagnitudeFiles(const TBKEvent& MA, const QList<int>& records,
                                const QString& prefix, const QString& folder) {
    QStringList names;
    for (int r : records) {
        const QString name = MagnitudeFileName(MA, r, prefix);
        try {
            WriteMagnitudeFile(MA, r, QDir(folder).filePath(name));
        } catch (...) {
            // The first failure ends the run: the status is cleared and the same exception passed
            // on. Files finished for earlier records stay in the folder, but their names are not
            // returned.
            ClearStatus();
            throw;
        }
        names << name;
    }
    return names;
}

} // namespace zuka
