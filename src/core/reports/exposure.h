#pragma once
// Exposure measures of one record over a range of frames, for risk assessment: how often each
// element occurs, for how long, and its share of the time (duty cycle); and, from the elements
// the analyst names as exertions, the Hand Activity Level estimate
// HAL = 6.56 ln(D) F^1.31 / (1 + 3.18 F^1.31), held to 0..10, where F is the exertions per second
// and D their duty cycle in percent.
//
// Occurrences are those of the time study: consecutive breakpoints i, i + 1 with
// start <= frame(i) <= end and frame(i + 1) <= end; the record's last breakpoint only ends the
// occurrence before it. The Null event counts as an element ("NULL"), so the duty cycles of all
// rows sum to 100. Occurrences of no length (two breakpoints on one frame) are not counted.

#include "common/timebase.h"
#include "reports/reporttables.h"
#include "taskdoc/bkevent.h"

#include <cstdint>
#include <vector>

namespace zuka {

struct ExposureRow {
    int event = 0; // element index, kNullEvent for NULL
    QString element;
    int64_t count = 0;
    int64_t frames = 0; // total
    int64_t maxFrames = 0;
    double perMinute = 0;
    int64_t dutyThousandths = 0; // duty cycle in thousandths of a percent; the rows sum to 100000
    double meanSeconds = 0;
    double maxSeconds = 0;
};

struct ExposureResult {
    std::vector<ExposureRow> rows; // in element order, NULL last; only elements that occur
    int64_t frames = 0;            // all occurrences together
    int64_t exertions = 0;
    int64_t exertionFrames = 0;
    double F = 0;   // exertions per second, to 3 decimals as shown
    double D = 0;   // exertions' duty cycle in percent, to 3 decimals as shown
    double hal = 0; // from F and D as shown, held to 0..10
};

// The Hand Activity Level estimate from F (exertions per second) and D (duty cycle in percent),
// held to 0..10; 0 when F or D is not above 0.
double HandActivityLevel(double F, double D);

// `exertions`: element indices of the record; `tb` turns frames into seconds. Throws Error with
// a readable message when the record has no occurrence in the range, none of an exertion element,
// or a breakpoint of an element it does not have.
ExposureResult Exposure(const TBKEvent& doc, int record, const std::vector<int>& exertions,
                        int startTC, int endTC, TimeBase tb);

// The element indices of comma-separated element names of the record (blanks around a name are
// ignored; an exact name comes first, else the one name equal but for letter case). Throws Error
// naming an unknown or ambiguous name and the record's elements.
std::vector<int> ExertionElements(const TBKEvent& doc, int record, const QString& list);

// Columns element, count, per_minute, duty_percent, mean_seconds, max_seconds, one row per
// element, then the row HAL, F, D, value. Counts as integers, the rest with 3 decimals.
ReportTable ExposureTable(const TBKEvent& doc, int record, const ExposureResult& r,
                          const std::vector<int>& exertions, int startTC, int endTC, TimeBase tb,
                          QChar sep);

} // namespace zuka
