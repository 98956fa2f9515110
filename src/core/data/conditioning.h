#pragma once
// Conditioned samples of a channel over any range, equal to conditioning the whole channel at
// once: every smoothed or differentiated value comes from its true neighbours in the file, and
// the stages' edge rule applies only at the channel's own first and last samples. The plot, the
// summary and every export read conditioned values through here, so they agree sample for sample
// however the data are cut into screens, blocks or segments.

#include "common/timebase.h"
#include "data/filters.h"

#include <cstdint>
#include <vector>

namespace zuka {

class TBiomechData;

// Samples on each side that the switched-on stages reach: 3, 4 and 5 for the smoothers, 2 for the
// derivative, 4 for the double derivative, summed over the chain (each stage widens the reach of
// the ones before). 0 when nothing is switched on.
int ConditioningReach(const FilterFlags& flags);

// Samples [first, first + count) of channel ch, counted from the channel's first sample, into
// out[0 .. count - 1]: engineering values conditioned by `flags` at ChInt * R samples a second.
// Samples before the data or past their end are 0. Reads the range and twice
// ConditioningReach(flags) samples on each side (fewer at the data's ends), so the memory it
// needs follows `count`.
// Throws FileError when the file cannot be read.
void ReadConditioned(TBiomechData& data, int ch, int64_t first, int64_t count,
                     const FilterFlags& flags, TimeBase tb, float* out);

// The sample index of sub-frame `sub` of frame `frame` of the data (negative before the data).
int64_t SampleIndexOf(const TBiomechData& data, int64_t frame, int sub = 0);

} // namespace zuka
