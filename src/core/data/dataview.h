#pragma once
// DataView: what the data-analysis window shows of a data file, without any widget. It holds the
// shown channel, the screen's span in frames, the conditioning switches of the window's panels,
// the screen's samples (five screens of raw values read ahead, and the shown screen conditioned
// from the samples beyond its edges, as the whole channel would be), the summary of a selected
// range and the value under a cursor. The window draws it and hands it the user's commands;
// TBiomechData only reads and writes the file.

#include "common/timebase.h"
#include "data/biomechdata.h"
#include "data/filters.h"

#include <cstdint>
#include <vector>

namespace zuka {

// The switches of the Smoothing and Filters panels. A panel's switches act only while it shows.
struct ConditioningSwitches {
    bool smoothingShown = false;
    bool filteringShown = false;
    bool smooth = false;
    bool smooth2 = false;
    bool smooth3 = false;
    bool originalWave = false;     // the raw wave drawn in green under the smoothed one
    bool derivative = true;        // the Filters panel's choice: derivative ...
    bool doubleDerivative = false; // ... or double derivative

    // A panel shows: the screen shows conditioned values.
    bool conditioned() const { return smoothingShown || filteringShown; }
    // The stages that act.
    FilterFlags flags() const;
    // The derivatives that act: the unit shown follows them.
    FilterFlags unitFlags() const;
    bool showsOriginal() const { return smoothingShown && originalWave; }
    bool operator==(const ConditioningSwitches&) const = default;
};

class DataView {
public:
    static constexpr int32_t kNotLoaded = 9999999;
    // Seconds per screen of the nine time scales.
    static constexpr float ZoomSeconds[9] = {0.1f, 1, 5, 15, 30, 60, 120, 180, 300};

    explicit DataView(TBiomechData& data);
    DataView(const DataView&) = delete;
    DataView& operator=(const DataView&) = delete;

    TBiomechData& data() { return *m_data; }
    const TBiomechData& data() const { return *m_data; }

    // Progress of loading screens; the window sets it while it is active.
    TBDCallBack BDCallBack;

    // ---- the display buffer: five screens of one channel read ahead
    int32_t BDFReadStart = kNotLoaded;
    int32_t BDFReadEnd = 0;
    int64_t BDFReadCnt = 0;
    int64_t BDFReadStartIndex = 0;
    std::vector<float> BDFData;
    std::vector<float> AltData; // the shown screen, conditioned

    // Marks the buffer as not loaded.
    void ReadDataReset();
    // Loads five screens (5 * FCnt samples of channel DCh from the first sample of StartFrame)
    // unless the request lies inside the loaded ones; DataValue(i) is then the i-th sample from
    // StartFrame's first. Samples outside the sample area read as 0. Reports the share loaded
    // through BDCallBack, then -1.
    void ReadData(int32_t StartFrame, int32_t FCnt, int DCh);
    // Channel DCh from the first sample of StartFrame to the first sample of EndFrame (at least
    // the first sample when it exists); fewer at the end of the data, none when StartFrame lies
    // before the data or past their end. DataValue(0 .. cnt - 1) then holds them, and the next
    // ReadData loads again. True when the data go on after them.
    bool ReadData2(int64_t StartFrame, int64_t EndFrame, int DCh, int64_t& cnt);
    float DataValue(int64_t Index) const;
    // AltData[Index]; ListIndexError outside it.
    float AltDataValue(int64_t Index) const;
    void SetAltArrayValue(int64_t Index, float Val);

    // ---- the view
    // A file was opened (or failed to open) in the data: drops the buffer, keeps the channel when
    // the new file has it and channel 0 otherwise, and takes the file's sample sets per frame.
    void Opened();
    // Sample sets per frame: the file's, 2 without channels.
    int chInt() const { return m_chInt; }

    int channel() const { return m_channel; }
    // Shows channel `ch`: the buffer loads again at the next screen.
    void setChannel(int ch);

    const ConditioningSwitches& switches() const { return m_switches; }
    void setSwitches(const ConditioningSwitches& s) { m_switches = s; }
    bool conditioned() const { return m_switches.conditioned(); }
    // The stages the shown screen was conditioned with; the exports use them.
    const FilterFlags& filters() const { return m_filters; }

    // Samples on a screen of time scale `zoomIndex` (0 to 8, clamped) at rate tb.
    int samplesPerScreen(int zoomIndex, TimeBase tb) const;
    // The frames of the screen: from start() to end(); none before the first place().
    int32_t start() const { return m_start; }
    int32_t end() const { return m_end; }
    bool shows(int32_t frame) const { return frame >= m_start && frame <= m_end; }
    // Some frame of the screen holds data.
    bool showsData() const;
    // Puts a screen of `count` samples around `frame`.
    void placeAround(int32_t frame, int count);
    // No screen: every frame lies outside.
    void unplace();
    // The screen index of sub-frame `sub` of `frame`.
    int64_t indexOf(int64_t frame, int sub) const { return m_chInt * (frame - m_start) + sub; }

    // Reads the screen (`count` samples from start()) of the shown channel and, while a panel
    // shows, conditions it with the switches at ChInt * R samples a second.
    void load(int count, TimeBase tb);
    // Sample i of the screen as shown: conditioned while a panel shows, raw otherwise.
    float value(int64_t i) const;
    // The raw sample i of the screen.
    float rawValue(int64_t i) const { return DataValue(i); }
    // The read-out under a cursor on sub-frame `sub` of `frame`.
    float valueAt(int64_t frame, int sub) const { return value(indexOf(frame, sub)); }
    // The automatic amplitude: the next multiple of ten above the largest magnitude of the first
    // `count` samples shown.
    int ampScale(int count) const;

    // The summary of the range from (startFrame, startSub) to (endFrame, endSub), both included,
    // in either order, as shown: from the screen of `count` samples when the range lies on it,
    // otherwise read from the file and conditioned as the screen is. Error when the range holds
    // more than 100,000,000 samples.
    SummaryStats summary(int64_t startFrame, int startSub, int64_t endFrame, int endSub, int count,
                         TimeBase tb);

private:
    TBiomechData* m_data;
    int m_chInt = 2;
    int m_channel = 0;
    ConditioningSwitches m_switches;
    FilterFlags m_filters;
    int32_t m_start = kNotLoaded;
    int32_t m_end = -kNotLoaded;
};

} // namespace zuka
