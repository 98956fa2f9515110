#pragma once
// zukatool agree and exposure: study results of task-analysis documents as tab-separated tables
// (a heading row naming the columns, CR LF, numbers with a point).

#include <QStringList>

#define ZUKA_TOOL_STUDY_USAGE                                                                      \
    "  zukatool agree A B [--record N] [--tolerance F]\n"                                          \
    "      Agreement between two codings of one video: per record (paired by place, counted\n"     \
    "      from 0; all records without --record) the breakpoints paired element by element\n"      \
    "      (by name) within F frames (default 5), their offsets B - A, and the frame-by-frame\n"   \
    "      agreement and Cohen's kappa over the common span.\n"

namespace zuka::tool {

// Each returns the exit code: 0 done; 1 a file could not be read, or the documents do not fit
// the result (different record counts, no common span, ...), with the reason; 2 wrong usage.
int agree(const QStringList& args);

} // namespace zuka::tool
