#pragma once
// Statistics of one data channel per element of a task-analysis record: for every element, over
// all samples of the frames from each of its breakpoints up to (not including) the record's next
// breakpoint, inside the data file, the number of occurrences and samples, their duration, mean,
// sample standard deviation, root mean square, extremes and the 10th, 50th and 90th percentiles
// (linear interpolation between order statistics, as R's default type 7: the amplitude
// probability distribution that muscle-load studies report).
//
// The samples are read through a SampleReader, which gives them conditioned as the data window
// shows them; the statistics do not know how.

#include "common/timebase.h"
#include "reports/reporttables.h"
#include "taskdoc/bkevent.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace zuka {

// `count` consecutive samples of the channel from sample `first` (0 is the file's first sample
// set) into `out`. Every asked-for sample lies inside the data.
using SampleReader = std::function<void(int64_t first, int64_t count, float* out)>;

// Where the channel's samples lie: sample k belongs to frame dataStartTC + k div chInt.
struct ChannelSpan {
    int64_t dataStartTC = 0;
    int chInt = 2;
    int64_t samples = 0; // of the channel, whole ones
};

struct ElementStatsRow {
    int event = 0; // element index, kNullEvent for NULL
    QString element;
    int64_t occurrences = 0; // those with at least one sample inside the data
    int64_t samples = 0;
    double seconds = 0;
    double mean = 0, sd = 0, rms = 0, min = 0, max = 0, p10 = 0, p50 = 0, p90 = 0;
};

struct ElementStatsResult {
    std::vector<ElementStatsRow> rows;    // element order, NULL last; elements with samples only
    int64_t firstFrame = 0, endFrame = 0; // the record's span, end excluded
    int64_t framesOutside = 0;            // frames of occurrences that lie outside the data
};

// Type 7 percentile of ascending values, p in 0..1; 0 for none.
double Percentile7(const std::vector<float>& sorted, double p);

// Throws Error when the record has no breakpoints to span, a breakpoint of an element it does
// not have, or no sample inside the data (the data file does not cover the record).
ElementStatsResult ElementStats(const TBKEvent& doc, int record, const ChannelSpan& span,
                                const SampleReader& read, TimeBase tb);

// Columns element, occurrences, samples, seconds, mean, sd, rms, min, max, p10, p50, p90.
// `headerLines`: what the report window shows above the table (file, record, channel, ...).
ReportTable ElementStatsTable(const ElementStatsResult& r, const QStringList& headerLines,
                              QChar sep);

} // namespace zuka
