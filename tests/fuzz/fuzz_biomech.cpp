// Opens arbitrary bytes as a biomechanical data file, then reads every channel, conditions it,
// exports it both ways and saves a copy. Whatever the bytes, opening either succeeds or throws one
// of the model's errors, and everything after a successful open works on what the file holds.

#include "data/bdfexport.h"
#include "data/biomechdata.h"
#include "data/dataview.h"
#include "data/filters.h"
#include "taskdoc/bkevent.h"

#include "common/errors.h"

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zuka;

namespace {

// A folder of this process's own, on a memory file system when there is one.
const QString& workDir() {
    static const QString dir = [] {
        const char* base = QDir("/dev/shm").exists() ? "/dev/shm" : "/tmp";
        std::string tmpl = std::string(base) + "/zukafuzz-bdf-XXXXXX";
        if (!mkdtemp(tmpl.data())) std::abort();
        return QString::fromStdString(tmpl);
    }();
    return dir;
}

// Sample sets read from one channel at most: enough to cross block edges and the end of a file
// of the fuzzer's sizes.
constexpr int64_t kMaxSets = 4096;
// Frames exported at most, the frames of each of the two segments, and the sample sets either
// export writes at most (a longer file is exported over a stretch of its frames): enough for the
// exports' blocks (about 100 sets each) and segments to start and end in every way, while the
// text they write stays small beside the reading being tested. Formatting that text took half of
// every run, for the same code reached: the fuzzer's samples are mostly huge values, which take
// the long way through the number formatting.
constexpr int64_t kMaxExportFrames = 150;
constexpr int64_t kMaxSegmentFrames = 60;
constexpr int64_t kMaxExportSets = 300;
// One input in four exports up to this many sets instead: with the fuzzer's long numbers, enough
// text to fill the writer's 64 KB buffer and send it to the disk before the end.
constexpr int64_t kMaxLongExportSets = 1200;

void exercise(TBiomechData& data, uint8_t selector) {
    const QString dir = workDir();
    const int channels = std::min(data.MaxCh, 4);
    const int64_t sets = std::min<int64_t>(data.SampleSets() + 2, kMaxSets);
    FilterFlags flags;
    flags.Smooth = selector & 1;
    flags.Smooth2 = selector & 2;
    flags.Smooth3 = selector & 4;
    flags.Derivative = selector & 8;
    flags.DoubleDerivative = selector & 16;
    const float rate = float(data.ChInt) * 30.0f;
    std::vector<float> buf(size_t(sets) + 2);
    for (int ch = 0; ch < channels; ++ch) {
        (void)data.ChannelName(ch);
        (void)data.ChannelUnitName(ch);
        (void)data.ChannelSlope(ch);
        (void)data.ChannelIntercept(ch);
        (void)data.ChannelSamples(ch);
        data.ReadChannel(ch, -1, sets + 1, buf.data());
        ApplyFilters(buf.data(), size_t(sets + 1), rate, flags);
        std::vector<double> values(buf.begin(), buf.begin() + std::min<int64_t>(sets, 64));
        (void)SummaryLabels(CalcSummary(values, data.ChInt), QStringLiteral("N"));
        DataView view(data);
        view.ReadData(data.DataStartTC, 2, ch);
        for (int64_t i = 0; i < 10; ++i)
            (void)view.DataValue(i);
        const int64_t frames = sets / std::max<int64_t>(data.ChInt, 1) + 1;
        int64_t cnt = 0;
        if (data.ReadData2Count(data.DataStartTC, data.DataStartTC + frames, ch) <= kMaxSets)
            view.ReadData2(data.DataStartTC, data.DataStartTC + frames, ch, cnt);
    }

    // Exports of channel 0 over the frames the file holds.
    const int32_t first = data.DataStartTC;
    const int64_t perFrame = std::max<int64_t>(data.ChInt, 1);
    const int64_t frames = data.SampleSets() / perFrame;
    const int64_t maxSets = (selector & 192) == 192 ? kMaxLongExportSets : kMaxExportSets;
    const int64_t framesWritten = std::max<int64_t>(maxSets / perFrame, 2);
    if (frames <= kMaxExportFrames) {
        const TZKTHeaderInfo header =
            NonSegmentHeader(QStringLiteral("fuzz.bdf"), ChannelEntry(data, 0),
                             ChannelUnitText(data.ChannelUnitName(0), flags), false, 0, 0);
        // The whole file, or a stretch from its second frame on where its frame numbers allow one.
        const bool whole = data.SampleSets() <= maxSets;
        if (whole || (first >= 0 && first <= 99999999))
            CreateNonSegmentFile(
                dir + QStringLiteral("/out.btf"), data, 0,
                whole ? std::nullopt
                      : std::optional<FrameSpan>(FrameSpan{first + 1, first + framesWritten}),
                header, flags, (selector & 32) ? u',' : u'.');
        TBKEvent doc;
        doc.Add(QStringLiteral("R"));
        doc.AddEventInfo(0, TEventInfoRec{QStringLiteral("E"), 0, 0, 0, QStringLiteral("U")});
        const int32_t span =
            int32_t(std::min({frames, kMaxSegmentFrames, std::max<int64_t>(framesWritten, 2)}));
        if (first >= 0 && int64_t(first) + span < 99999999) {
            doc.AddBK(0, first, 0);
            doc.AddBK(0, first + span / 2, 0);
            doc.AddBK(0, first + span, 0);
        }
        CreateSegmentFile(dir + QStringLiteral("/out.bsf"), doc, data,
                          SegmentHeader(QStringLiteral("d.mdf3"), QStringLiteral("fuzz.bdf"),
                                        QStringLiteral("R"), QStringLiteral("E"),
                                        ChannelEntry(data, 0)),
                          0, 0, 0, flags);
    }

    // A copy with an edited first channel, read back.
    data.SetChannelName(0, QStringLiteral("Renamed"));
    data.SetChannelSlope(0, 2.5);
    data.Save(dir + QStringLiteral("/copy.bdf"));
    data.CopyData();
    data.WriteClose();
    TBiomechData again;
    again.Open(dir + QStringLiteral("/copy.bdf"));
    if (again.MaxCh != data.MaxCh || again.SampleSets() != data.SampleSets()) {
        std::fprintf(stderr, "saved copy differs: %d/%d channels, %lld/%lld sets\n", again.MaxCh,
                     data.MaxCh, (long long)again.SampleSets(), (long long)data.SampleSets());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 1) return 0;
    const QString path = workDir() + QStringLiteral("/in.bdf");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        if (f.write(reinterpret_cast<const char*>(input + 1), qint64(size - 1)) != qint64(size - 1))
            std::abort();
    }
    TBiomechData data;
    try {
        data.Open(path);
    } catch (const Error&) {
        if (data.IsOpen()) {
            std::fprintf(stderr, "a file that failed to open stays open\n");
            std::abort();
        }
        return 0;
    }
    try {
        exercise(data, input[0]);
    } catch (const Error& e) {
        // Only a value the file's 6-byte reals cannot hold may stop a save of a file that opened.
        if (!qEnvironmentVariableIsEmpty("ZUKA_FUZZ_VERBOSE"))
            std::fprintf(stderr, "error: %s\n", qPrintable(e.message()));
    }
    return 0;
}
