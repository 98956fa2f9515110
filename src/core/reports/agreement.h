#pragma once
// Agreement between two codings of the same video: document A (the one open) and document B
// (a second analyst, or the same analyst again). Records are paired by index, elements by name.
//
// Per record:
// - Breakpoints of the same element (the Null event counting as an element of its own) are
//   paired one to one when |frame_B - frame_A| <= tolerance, the nearest pairs first (equal
//   distances: the earlier A breakpoint, then the earlier B breakpoint); where that leaves
//   breakpoints unpaired that pairing them in frame order would pair (breakpoints of one element
//   closer together than the offsets), they are paired in frame order instead. Offsets are
//   frame_B - frame_A; their mean, sample standard deviation (n - 1; 0 below two pairs), mean of
//   the absolute offsets, and the limits of agreement mean -/+ 1.96 sd. Without pairs all five
//   are 0.
// - Frame by frame over the common span, from the later of the two first breakpoints up to (not
//   including) the earlier of the two last breakpoints: each frame's element is the element of
//   the last breakpoint at or before it. The share of frames with the same element in percent,
//   and Cohen's unweighted kappa over those frames (1 when every frame agrees).

#include "reports/reporttables.h"
#include "taskdoc/bkevent.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zuka {

constexpr int kDefaultAgreementTolerance = 5; // frames

struct AgreementRow {
    int record = 0;
    int64_t matched = 0;
    int64_t onlyA = 0;
    int64_t onlyB = 0;
    double meanOffset = 0;    // frames
    double sdOffset = 0;      // frames
    double meanAbsOffset = 0; // frames
    double loaLow = 0;        // frames
    double loaHigh = 0;       // frames
    int64_t frames = 0;       // the common span
    double agreementPercent = 0;
    double kappa = 0;
};

// One record. Throws Error with a message naming the record when the two codings have no common
// span (a record without breakpoints in either, or spans that do not overlap) and when a
// breakpoint names an element its record does not have.
AgreementRow RecordAgreement(const TBKEvent& A, const TBKEvent& B, int record, int tolerance);

// Every record (or only `record`). Throws Error when the documents hold different numbers of
// records, when `record` is not a record of both, or as RecordAgreement.
std::vector<AgreementRow> Agreement(const TBKEvent& A, const TBKEvent& B, std::optional<int> record,
                                    int tolerance);

// The column names, in order: record, matched, only_a, only_b, mean_offset, sd_offset,
// mean_abs_offset, loa_low, loa_high, frames, agreement_percent, kappa.
QStringList AgreementColumns();

// The rows as a table: the heading row, then one row per record; counts and frames as integers,
// the rest with 3 decimals and `sep` as decimal separator. Header lines name both documents and
// the tolerance.
ReportTable AgreementTable(const std::vector<AgreementRow>& rows, const QString& nameA,
                           const QString& nameB, int tolerance, QChar sep);

} // namespace zuka
