/*
 * Works out which frames a non-segmented export will write and which frame a typed selection entry
 * stands for, using the data's first frame, its sample count and ChInt, the samples per frame.
 * Refusals and cuts come back as text in the result, and a refused result can still hold
 * half-checked frame numbers, so look at the error first. Both checks derive the last frame with
 * the same formula, so a change to one belongs in the other too.
 */
#include "data/exportrange.h"

#include "common/errors.h"
#include "data/biomechdata.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace zuka {

QString BackwardRangeProblem(int64_t start, int64_t end) {
    // Equal ends pass: they make a range of one frame.
    if (start <= end) return {};
    return QStringLiteral("The range %1 to %2 runs backwards: its start must not come after its "
                          "end.")
        .arg(start)
        .arg(end);
}

QString NoSamplesToExport(const TBiomechData& data) {
    if (data.SampleSets() > 0) return {};
    return QStringLiteral("The data file holds no samples to export.");
}

ExportRange CheckNonSegmentRange(const TBiomechData& data, bool ranged, int64_t start,
                                 int64_t end) {
    ExportRange r;
    r.ranged = ranged;
    // Tested before the data are looked at, so a backward range gets its own message even when
    // there are no samples.
    if (ranged && start > end) {
        r.error = BackwardRangeProblem(start, end);
        return r;
    }
    const int64_t sets = data.SampleSets();
    // At least 1, because it divides below.
    const int64_t chInt = std::max<int64_t>(1, data.ChInt);
    const int64_t first = data.DataStartTC;
    if (sets <= 0) {
        r.error = NoSamplesToExport(data);
        return r;
    }
    // With first 0, ChInt 10 and 250 samples this is 249 / 10 = 24; a 251st sample would open
    // frame 25.
    const int64_t last = first + (sets - 1) / chInt;
    const QString frames = QStringLiteral("%1 to %2").arg(first).arg(last);
    if (ranged) {
        // A ranged export writes exactly the range's frames that the data hold.
        r.start = std::max(start, first);
        r.end = std::min(end, last);
        // A forward range turns backward here only if it misses the data: 30 to 40 against frames
        // 0 to 24 becomes 30 to 24.
        if (r.start > r.end) {
            r.error = QStringLiteral("The range %1 to %2 lies outside the data's frames (%3); "
                                     "there is nothing to export.")
                          .arg(start)
                          .arg(end)
                          .arg(frames);
            return r;
        }
        r.firstWritten = r.start;
        r.lastWritten = r.end;
        if (r.start != start || r.end != end)
            r.warning = QStringLiteral("The range %1 to %2 reaches outside the data's frames "
                                       "(%3); exporting frames %4 to %5.")
                            .arg(start)
                            .arg(end)
                            .arg(frames)
                            .arg(r.start)
                            .arg(r.end);
        return r;
    }
    const int64_t c0 = first;
    // All data: the export's blocks, as CreateNonSegmentFile runs them: a block at frame c reads N
    // frames and one sample more, writes frames c + 1 on (not its last sample) and moves on by the
    // frames it wrote. Whole blocks are counted at once; the last two or three are followed one by
    // one.
    const int64_t n = std::max<int64_t>(2, 100 / chInt);
    const auto available = [&](int64_t c) { return sets - (c - first) * chInt; };
    int64_t c = c0;
    r.firstWritten = 0;
    r.lastWritten = -1;
    // A block is full while n * chInt + 1 samples remain. With first 0, ChInt 10 and 250 samples,
    // n is 10 and 149 is left over, so the last full start is frame 14. Then k = 14 / 9 = 1,
    // frames 1 to 18 are counted and the loop goes on from 18.
    const int64_t fullFromStart = (sets - n * chInt - 1);
    if (fullFromStart >= 0) {
        const int64_t lastFull =
            first + fullFromStart / chInt; // the last frame a full block starts
        if (c <= lastFull) {
            int64_t k = (lastFull - c) / (n - 1);
            r.firstWritten = c + 1;
            r.lastWritten = c + k * (n - 1) + n - 1;
            c += k * (n - 1) + n - 1; // the block after the last one counted
        }
    }
    for (;;) {
        const int64_t cnt = std::clamp<int64_t>(available(c), 0, n * chInt + 1);
        if (cnt - 2 >= chInt) {
            // Last below first means nothing has been written yet, so only the first writing block
            // sets the start.
            if (r.lastWritten < r.firstWritten) r.firstWritten = c + 1;
            r.lastWritten = c + (cnt - 2) / chInt;
        }
        const int64_t advance = (cnt - 2) / chInt;
        // Ends the walk once the rest cannot fill a frame. In the example, frame 18 has 70 samples
        // left and advances 6; frame 24 has 10 and stops, leaving 24 as the last frame written.
        if (advance <= 0) break;
        c += advance;
    }
    // With ChInt 10, 11 samples end here, while 12 are enough to write one frame.
    if (r.lastWritten < r.firstWritten)
        r.error = QStringLiteral("The data (frames %1) are too short to export: the export "
                                 "writes from the second frame on.")
                      .arg(frames);
    return r;
}

TypedFrame CheckTypedFrame(const TBiomechData& data, const QString& text,
                           std::optional<int64_t> start) {
    TypedFrame r;
    const QString what = start ? QStringLiteral("end") : QStringLiteral("start");
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        r.error = QStringLiteral("No %1 frame was entered; the selection is as it was.").arg(what);
        return r;
    }
    {
        const QByteArray b = trimmed.toLatin1();
        const char* first = b.constData();
        const char* last = first + b.size();
        // from_chars takes a minus sign but no plus, so the plus is stepped over by hand.
        if (*first == '+') ++first;
        int64_t v = 0;
        const auto [end, ec] = std::from_chars(first, last, v);
        // Catches a lone plus, a number too large for 64 bits and trailing text such as the ".5"
        // of "1.5".
        if (first == last || ec != std::errc() || end != last) {
            r.error = ConvertError::notInteger(text).message();
            return r;
        }
        r.frame = v;
    }
    const int64_t sets = data.SampleSets();
    if (sets <= 0) {
        r.error = QStringLiteral("The data file holds no samples to select.");
        return r;
    }
    const int64_t first = data.DataStartTC;
    const int64_t last = first + (sets - 1) / std::max<int64_t>(1, data.ChInt);
    const int64_t typed = r.frame;
    r.frame = std::clamp(typed, first, last);
    // Compared after the clamp: with data 0 to 24 and start 10, a typed 500 becomes 24 and passes
    // with a warning, while 5 is refused.
    if (start && r.frame < *start) {
        r.error = QStringLiteral("The end frame %1 comes before the start frame %2: a selection "
                                 "must not run backwards. The selection is as it was.")
                      .arg(typed)
                      .arg(*start);
        return r;
    }
    if (r.frame != typed)
        r.warning = QStringLiteral("Frame %1 lies outside the data's frames (%2 to %3); the "
                                   "selection %4 at frame %5.")
                        .arg(typed)
                        .arg(first)
                        .arg(last)
                        .arg(start ? QStringLiteral("ends") : QStringLiteral("starts"))
                        .arg(r.frame);
    return r;
}

} // namespace zuka
