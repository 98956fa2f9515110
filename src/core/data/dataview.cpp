/*
 * Supplies one screen of one channel as raw or conditioned values. A screen is placed in frames
 * first, then load fills BDFData through ReadData and, while a panel shows, AltData through
 * ReadConditioned; value picks between the two buffers, and ampScale and summary read through it.
 * Indexes count samples from the first sample of m_start, so a new placement, channel or set of
 * switches needs another load before the values match it.
 */
#include "data/dataview.h"

#include "common/errors.h"
#include "common/numtext.h"
#include "data/conditioning.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace zuka {

// A hidden panel's switches keep their settings but add no stage. With the defaults, derivative is
// set, yet it acts only once filteringShown is true.
FilterFlags ConditioningSwitches::flags() const {
    FilterFlags f;
    if (smoothingShown) {
        f.Smooth = smooth;
        f.Smooth2 = smooth2;
        f.Smooth3 = smooth3;
    }
    if (filteringShown) {
        f.Derivative = derivative;
        f.DoubleDerivative = doubleDerivative;
    }
    return f;
}

FilterFlags ConditioningSwitches::unitFlags() const {
    FilterFlags f;
    if (filteringShown) {
        f.Derivative = derivative;
        f.DoubleDerivative = doubleDerivative;
    }
    return f;
}

DataView::DataView(TBiomechData& data) : m_data(&data) {}

// ---- the display buffer

void DataView::ReadDataReset() {
    BDFReadStart = kNotLoaded;
    BDFReadEnd = 0;
    BDFReadCnt = 0;
}

// The buffer is described in frames, the samples in indexes. With FCnt 100 and ChInt 2, a load at
// frame 1000 reads 500 samples and covers frames 1000 to 1250; a later request at 1050 needs
// frames up to 1100, so it reads nothing and only moves BDFReadStartIndex to 100.
void DataView::ReadData(int32_t StartFrame, int32_t FCnt, int DCh) {
    TBiomechData& d = *m_data;
    const int64_t count = 5 * int64_t(std::max(FCnt, 0));
    // AltData gets its size here, which load relies on when it stores the conditioned values.
    BDFData.resize(count);
    AltData.resize(count);
    if (!d.IsOpen()) {
        ReadDataReset();
    } else {
        // The test compares frames only, not the channel, so a change of channel has to reset the
        // buffer first, as setChannel does.
        const bool covered = StartFrame >= BDFReadStart &&
                             int64_t(StartFrame) + FCnt / d.ChInt <= int64_t(BDFReadEnd);
        if (!covered) {
            const int64_t firstSet = (int64_t(StartFrame) - d.DataStartTC) * d.ChInt;
            if (DCh >= 0 && DCh < d.MaxCh)
                d.ReadChannel(DCh, firstSet, count, BDFData.data());
            else
                std::fill(BDFData.begin(), BDFData.end(), 0.0f);
            if (BDCallBack && count > 0) {
                // The share of samples loaded, reported each time the rounded figure changes.
                const QString text = QStringLiteral("Loading File ") + d.BDFFileName;
                int last = -1;
                for (int64_t i = 0; i < count; ++i) {
                    const int pct = int(RoundHalfEven(100.0L * i / count));
                    if (pct != last) BDCallBack(last = pct, text);
                }
            }
            BDFReadStart = StartFrame;
            BDFReadCnt = count;
            // Computed in 64 bits and clamped, because a start frame near the limits of int32_t
            // would otherwise overflow when the read-ahead is added.
            BDFReadEnd = int32_t(std::clamp<int64_t>(int64_t(StartFrame) + count / d.ChInt,
                                                     std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
        }
        if (BDFReadCnt != 0) BDFReadStartIndex = (int64_t(StartFrame) - BDFReadStart) * d.ChInt;
    }
    if (BDCallBack) BDCallBack(-1, QString());
}

// Borrows the display buffer for an arbitrary range, so whatever screen it held is gone
// afterwards.
bool DataView::ReadData2(int64_t StartFrame, int64_t EndFrame, int DCh, int64_t& cnt) {
    TBiomechData& d = *m_data;
    cnt = d.ReadData2Count(StartFrame, EndFrame, DCh);
    const int64_t k0 = (StartFrame - d.DataStartTC) * d.ChInt;
    // The buffer only grows here; BDFReadCnt, not its size, marks where the valid samples end.
    if (int64_t(BDFData.size()) < cnt) BDFData.resize(cnt);
    d.ReadChannel(DCh, k0, cnt, BDFData.data());
    BDFReadStartIndex = 0;
    BDFReadCnt = cnt;
    // Makes the next ReadData miss its covered test, since the buffer no longer starts on a screen
    // it knows.
    BDFReadStart = kNotLoaded;
    BDFReadEnd = 0;
    return cnt > 0 && k0 + cnt < d.ChannelSamples(DCh);
}

// Tolerant by design of the callers' indexes: outside the loaded samples it gives 0, whereas
// AltDataValue throws.
float DataView::DataValue(int64_t Index) const {
    if (BDFReadCnt == 0 || Index < 0) return 0.0f;
    const int64_t i = BDFReadStartIndex + Index;
    if (i < 0 || i >= BDFReadCnt || i >= int64_t(BDFData.size())) return 0.0f;
    return BDFData[i];
}

float DataView::AltDataValue(int64_t Index) const {
    if (Index < 0 || Index >= int64_t(AltData.size())) throw ListIndexError(Index);
    return AltData[Index];
}

void DataView::SetAltArrayValue(int64_t Index, float Val) {
    if (Index < 0 || Index >= int64_t(AltData.size())) throw ListIndexError(Index);
    AltData[Index] = Val;
}

// ---- the view

void DataView::Opened() {
    BDFData = {};
    AltData = {};
    ReadDataReset();
    // Without channels ChInt is not taken from the file, which keeps m_chInt usable as a divisor.
    m_chInt = m_data->MaxCh > 0 ? m_data->ChInt : 2;
    if (m_channel >= m_data->MaxCh) m_channel = 0;
    unplace();
}

void DataView::setChannel(int ch) {
    m_channel = ch;
    ReadDataReset();
}

// At 25 frames a second and 2 sets per frame, index 2 (5 seconds) gives 250 samples.
int DataView::samplesPerScreen(int zoomIndex, TimeBase tb) const {
    return int(
        std::nearbyint(double(ZoomSeconds[std::clamp(zoomIndex, 0, 8)]) * tb.fps() * m_chInt));
}

// Half the screen's frames go on each side: 300 samples at 2 per frame around frame 1000 give 925
// to 1075. Sample 300, the first one past the screen, is the first of frame 1075.
void DataView::placeAround(int32_t frame, int count) {
    m_start = frame - count / (2 * m_chInt);
    m_end = frame + count / (2 * m_chInt);
}

// A start above the end makes shows false for every frame and lets showsData return early.
void DataView::unplace() {
    m_start = kNotLoaded;
    m_end = -kNotLoaded;
}

void DataView::load(int count, TimeBase tb) {
    ReadData(m_start, count, m_channel);
    // Kept apart from m_switches so that summary and the users of filters() get the stages this
    // screen was made with, even if the switches change before the next load.
    m_filters = m_switches.flags();
    if (!conditioned()) return;
    // Conditioned from the samples beyond the screen too, as the whole channel would be, so the
    // curve's ends and every export agree with it.
    std::vector<float> values(static_cast<std::size_t>(std::max(count, 0)));
    // Without channels the values stay 0 and the screen is still filled.
    if (m_data->MaxCh > 0)
        ReadConditioned(*m_data, m_channel, SampleIndexOf(*m_data, m_start), count, m_filters, tb,
                        values.data());
    for (int i = 0; i < count; ++i)
        SetAltArrayValue(i, values[std::size_t(i)]);
}

float DataView::value(int64_t i) const {
    return conditioned() ? AltDataValue(i) : DataValue(i);
}

// Only whole frames count: 101 sets at 2 per frame are 50 frames, so the last is DataStartTC + 49.
// The two spans overlap when each starts no later than the other ends.
bool DataView::showsData() const {
    if (m_start > m_end || m_data->MaxCh <= 0) return false;
    const int64_t first = m_data->DataStartTC;
    const int64_t last = first + m_data->SampleSets() / std::max(1, m_chInt) - 1;
    return last >= first && m_start <= last && m_end >= first;
}

int DataView::ampScale(int count) const {
    double m = 0;
    for (int i = 0; i < count; ++i)
        m = std::max(m, double(std::fabs(value(i))));
    // A peak of 37 gives 40, a peak of exactly 40 gives 50, and a flat zero screen gives 10. The
    // cap keeps the conversion to int in range even for an infinite value.
    const double scale = std::trunc(m / 10) * 10 + 10;
    return int(std::min(scale, 2.0e9));
}

SummaryStats DataView::summary(int64_t startFrame, int startSub, int64_t endFrame, int endSub,
                               int count, TimeBase tb) {
    // Pairs compare by frame first and by sub-frame on a tie, so both ends swap together.
    if (std::make_pair(endFrame, endSub) < std::make_pair(startFrame, startSub)) {
        std::swap(startFrame, endFrame);
        std::swap(startSub, endSub);
    }
    const int64_t a = indexOf(startFrame, startSub);
    const int64_t e = indexOf(endFrame, endSub);
    std::vector<double> values;
    if (a >= 0 && e < count) {
        for (int64_t i = a; i <= e; ++i)
            values.push_back(value(i));
    } else if (m_data->MaxCh > 0) {
        // A typed range beyond the screen: its samples are read from the file and conditioned
        // as the screen is.
        if (e - a > 100'000'000)
            throw Error(QStringLiteral("The selection is too long for a summary."));
        std::vector<float> raw(std::size_t(e - a + 1));
        // Adding the screen's own position turns the screen index a into a channel index; m_start
        // cancels out, so the range may lie anywhere, before the screen included.
        ReadConditioned(*m_data, m_channel, SampleIndexOf(*m_data, m_start) + a,
                        int64_t(raw.size()), conditioned() ? m_filters : FilterFlags{}, tb,
                        raw.data());
        values.assign(raw.begin(), raw.end());
    }
    return CalcSummary(values, m_chInt, tb);
}

} // namespace zuka
