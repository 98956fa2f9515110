#pragma once
// zukatool agree and exposure: study results of task-analysis documents as tab-separated tables
// (a heading row naming the columns, CR LF, numbers with a point).

#include "common/timebase.h"
#include "data/filters.h"

#include <QStringList>
#include <cstdint>

#define ZUKA_TOOL_STUDY_USAGE                                                                      \
    "  zukatool agree A B [--record N] [--tolerance F]\n"                                          \
    "      Agreement between two codings of one video: per record (paired by place, counted\n"     \
    "      from 0; all records without --record) the breakpoints paired element by element\n"      \
    "      (by name) within F frames (default 5), their offsets B - A, and the frame-by-frame\n"   \
    "      agreement and Cohen's kappa over the common span.\n"                                    \
    "  zukatool exposure DOC --record N --exertions LIST [--range START END] [--fps R]\n"          \
    "      Exposure measures of record N (from 0): per element (NULL included) its count,\n"       \
    "      occurrences per minute, duty cycle in percent, mean and longest duration in\n"          \
    "      seconds; then the row HAL F D value: the exertions per second, their duty cycle\n"      \
    "      and the Hand Activity Level estimate. LIST names the exertion elements by name,\n"      \
    "      comma-separated (e.g. \"Grasp,Pinch\"). --range: occurrences within these frames;\n"    \
    "      --fps: pictures per second of the video, a number with a point (default 30).\n"         \
    "  zukatool bdf element-stats FILE DOC --record R --channel C [--smooth LIST]\n"               \
    "                             [--derivative | --double-derivative] [--fps R]\n"                \
    "      Statistics of channel C of data file FILE per element of record R (from 0) of\n"        \
    "      DOC, over the samples from each breakpoint of the element to the next breakpoint\n"     \
    "      inside the data: occurrences, samples, seconds, mean, sd, rms, min, max and the\n"      \
    "      10th, 50th and 90th percentiles; conditioned as bdf export does.\n"                     \
    "  The study results are written in the Windows-1252 code page, as every report.\n"

namespace zuka::tool {

// Each returns the exit code: 0 done; 1 a file could not be read, or the documents do not fit
// the result (different record counts, no common span, ...), with the reason; 2 wrong usage.
int agree(const QStringList& args);
int exposure(const QStringList& args);
// bdf element-stats, its options read by the bdf commands' own rules.
int elementStats(const QString& dataFile, const QString& docFile, int record, int64_t channel,
                 const FilterFlags& flags, TimeBase tb);

} // namespace zuka::tool
