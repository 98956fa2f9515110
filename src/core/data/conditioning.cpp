#include "data/conditioning.h"

#include "data/biomechdata.h"

#include <algorithm>

namespace zuka {

int ConditioningReach(const FilterFlags& flags) {
    int reach = 0;
    if (flags.Smooth) reach += 3;
    if (flags.Derivative) reach += 2;
    if (flags.DoubleDerivative) reach += 4;
    if (flags.Smooth2) reach += 4;
    if (flags.Smooth3) reach += 5;
    return reach;
}

int64_t SampleIndexOf(const TBiomechData& data, int64_t frame, int sub) {
    return (frame - data.DataStartTC) * data.ChInt + sub;
}

void ReadConditioned(TBiomechData& data, int ch, int64_t first, int64_t count,
                     const FilterFlags& flags, TimeBase tb, float* out) {
    if (count <= 0) return;
    if (!flags.any()) {
        data.ReadChannel(ch, first, count, out);
        return;
    }
    const int64_t total = data.ChannelSamples(ch);
    // The window read: the range and twice the stages' reach on each side, inside the data. Where
    // the window stops at the data's own end, the stages apply their edge rule there, as they
    // would over the whole channel; a derivative's values at the very end take those of samples
    // up to its reach further in, so a value there may rest on samples up to twice the reach
    // away. Elsewhere the values the window's edges spoil lie within the reach and are not handed
    // out.
    const int64_t reach = 2 * int64_t(ConditioningReach(flags));
    const int64_t lo = std::max<int64_t>(0, first - reach);
    const int64_t hi = std::min<int64_t>(total, first + count + reach);
    std::fill(out, out + count, 0.0f);
    if (hi <= lo || hi <= first || lo >= first + count) return;
    std::vector<float> window(std::size_t(hi - lo));
    data.ReadChannel(ch, lo, hi - lo, window.data());
    ApplyFilters(window.data(), window.size(), float(tb.sampleRate(data.ChInt)), flags);
    const int64_t from = std::max(first, lo), to = std::min(first + count, hi);
    std::copy(window.begin() + (from - lo), window.begin() + (to - lo), out + (from - first));
}

} // namespace zuka
