#include "data/bdfexport.h"

#include "common/errors.h"
#include "common/filenames.h"
#include "common/numtext.h"
#include "common/textfile.h"
#include "data/conditioning.h"
#include "data/exportrange.h"
#include "taskdoc/bkevent.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace zuka {

namespace {

QString upperName(const QString& path) {
    return QFileInfo(path).fileName().toUpper();
}

// Decimal digits of v, at least `width` of them (leading zeros), with a minus when negative.
char* putInt(char* p, int64_t v, int width) {
    uint64_t u = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    if (v < 0) *p++ = '-';
    char tmp[24];
    int n = 0;
    do {
        tmp[n++] = char('0' + u % 10);
        u /= 10;
    } while (u != 0);
    for (int i = n; i < width; ++i)
        *p++ = '0';
    while (n > 0)
        *p++ = tmp[--n];
    return p;
}

// A float with four decimals the way FormatFixed writes it (a half-way value rounds away from
// zero, no minus on a value that rounds to zero). |value| * 10000 is exact in a double (24 + 14
// bits), so the rounding decision is exact; values too large for 64 bits take the general path.
char* putFixed4(char* p, float value, const QByteArray& sep) {
    const double y = std::fabs(double(value)) * 10000.0;
    if (!(y < 9.0e18)) {
        const QByteArray t = EncodeAnsi(FormatFixed(value, 4, QChar(u'.')))
                                 .replace('.', sep.isEmpty() ? QByteArray(".") : sep);
        std::memcpy(p, t.constData(), std::size_t(t.size()));
        return p + t.size();
    }
    auto q = uint64_t(y);
    if (y - double(q) >= 0.5) ++q;
    if (value < 0 && q != 0) *p++ = '-';
    p = putInt(p, int64_t(q / 10000), 1);
    std::memcpy(p, sep.constData(), std::size_t(sep.size()));
    p += sep.size();
    const auto frac = unsigned(q % 10000);
    p[0] = char('0' + frac / 1000);
    p[1] = char('0' + frac / 100 % 10);
    p[2] = char('0' + frac / 10 % 10);
    p[3] = char('0' + frac % 10);
    return p + 4;
}

// A conditioned value that is no finite number (a derivative of values near the largest a float
// holds) stops the export: written, "INF" or "NAN" is no number any program reads back, and left
// out, every later line of the segment would shift. The file is then not written at all.
// values[i] for i in [from, to) is sample offset + i counted from the first sample of `frame`.
void checkFinite(const TBiomechData& Data, int Ch, const FilterFlags& flags, const float* values,
                 int64_t from, int64_t to, int64_t frame, int64_t offset) {
    for (int64_t i = from; i < to; ++i) {
        const float v = values[std::size_t(i)];
        if (std::isfinite(v)) continue;
        const int64_t chInt = std::max<int64_t>(1, Data.ChInt);
        const int64_t k = offset + i;
        throw Error(
            QStringLiteral("%1: the value of frame %2, sample %3 comes out as %4%5, which no "
                           "file can hold as a number; nothing was written")
                .arg(ChannelEntry(Data, Ch))
                .arg(frame + k / chInt)
                .arg(k % chInt)
                .arg(std::isnan(v) ? QStringLiteral("NaN")
                                   : (v > 0 ? QStringLiteral("+INF") : QStringLiteral("-INF")))
                .arg(flags.DoubleDerivative ? QStringLiteral(" after the second derivative")
                     : flags.Derivative     ? QStringLiteral(" after the derivative")
                     : flags.any()          ? QStringLiteral(" after smoothing")
                                            : QString()));
    }
}

// The longest export line but its decimal separator: sign and 19 digits of a frame, a point, 5
// digits of a sub-frame, a tab, a value of up to 50 characters, CR LF.
constexpr std::size_t kMaxExportLine = 20 + 1 + 5 + 1 + 50 + 2;

} // namespace

TTextFile::TTextFile() = default;

TTextFile::~TTextFile() = default; // an unclosed writer drops its temporary file

void TTextFile::create(const QString& path) {
    m_file.reset();
    m_path = path;
    m_file = std::make_unique<AtomicFileWriter>(path); // throws FileError
}

void TTextFile::failed(const QString& reason) {
    m_file.reset();
    throw FileError(QStringLiteral("Cannot write file \"%1\". %2").arg(m_path, reason));
}

char* TTextFile::space(std::size_t n) {
    if (!m_file) failed(QStringLiteral("The file is not open."));
    try {
        return m_file->space(qsizetype(n));
    } catch (const FileError&) {
        m_file.reset(); // the writer has dropped its temporary file
        throw;
    }
}

void TTextFile::write(const char* bytes, std::size_t n) {
    std::memcpy(space(n), bytes, n);
    advance(n);
}

void TTextFile::writeLine(QStringView text) {
    QByteArray b = EncodeAnsi(text);
    b.append("\r\n", 2);
    write(b.constData(), std::size_t(b.size()));
}

void TTextFile::close() {
    if (!m_file) failed(QStringLiteral("The file is not open."));
    std::unique_ptr<AtomicFileWriter> file = std::move(m_file);
    file->commit(); // throws FileError; the target is then untouched
}

void CreateTextFile(const QString& FileName, TTextFile& F, const TZKTHeaderInfo& Header) {
    F.create(FileName);
    WriteTextHeader(F, Header);
}

void WriteTextHeader(TTextFile& F, const TZKTHeaderInfo& Header) {
    for (const QString& line : Header.Line)
        F.writeLine(line);
}

void WriteSegmentData(TTextFile& F, const double* Times, const float* Values, std::size_t n) {
    F.writeLine(QString::number(qulonglong(n)));
    for (std::size_t i = 0; i < n; ++i)
        F.writeLine(FormatFixed(Times[i], 3) + u'\t' + FormatFixed(Values[i], 4));
}

void CloseTextFile(TTextFile& F) {
    F.close();
}

namespace {

// Samples [first, end) of the channel, conditioned, as export lines, a block at a time so that
// memory stays bounded however long the stretch is.
void writeSampleLines(TTextFile& F, TBiomechData& Data, int Ch, int64_t first, int64_t end,
                      const FilterFlags& flags, TimeBase tb, const QByteArray& sep,
                      const std::function<void(int64_t)>& done) {
    const int64_t chInt = std::max<int64_t>(1, Data.ChInt);
    const int64_t frame0 = Data.DataStartTC;
    constexpr int64_t kBlock = 1 << 16; // samples
    const std::size_t maxLine = kMaxExportLine + std::size_t(sep.size());
    std::vector<float> values;
    for (int64_t k = first; k < end;) {
        const int64_t m = std::min(kBlock, end - k);
        values.resize(std::size_t(m));
        ReadConditioned(Data, Ch, k, m, flags, tb, values.data());
        checkFinite(Data, Ch, flags, values.data(), 0, m, frame0, k);
        for (int64_t j = 0; j < m; ++j) {
            const int64_t i = k + j;
            char* const line = F.space(maxLine);
            char* p = putInt(line, frame0 + i / chInt, 8);
            *p++ = '.';
            p = putInt(p, i % chInt, 3);
            *p++ = '\t';
            p = putFixed4(p, values[std::size_t(j)], sep);
            *p++ = '\r';
            *p++ = '\n';
            F.advance(std::size_t(p - line));
        }
        k += m;
        if (done) done(k);
    }
}

} // namespace

void CreateNonSegmentFile(const QString& FileName, TBiomechData& Data, int Ch,
                          std::optional<FrameSpan> Range, const TZKTHeaderInfo& Header,
                          const FilterFlags& flags, QChar decimalSeparator,
                          const TBDCallBack& progress, TimeBase tb) {
    auto report = [&](int pct, const QString& text) {
        if (progress) progress(pct, text);
    };
    report(-1, QString());
    TTextFile F;
    CreateTextFile(FileName, F, Header);

    const int chInt = Data.ChInt;
    const QByteArray sep = EncodeAnsi(QString(decimalSeparator));
    const QString text = QStringLiteral("Creating Text Analysis File: ") + upperName(FileName);

    if (Range) {
        // Every sample of the range's frames that the data hold, nothing before or after.
        const int64_t sets = Data.SampleSets();
        const int64_t first = std::clamp<int64_t>(SampleIndexOf(Data, Range->first), 0, sets);
        const int64_t end = std::clamp<int64_t>(
            Range->last < Range->first ? first : SampleIndexOf(Data, Range->last + 1), first, sets);
        writeSampleLines(F, Data, Ch, first, end, flags, tb, sep, [&](int64_t k) {
            if (progress && end > first)
                report(int(RoundHalfEven((long double)(k - first) * 100 / (end - first))), text);
        });
        CloseTextFile(F);
        report(-1, QString());
        return;
    }

    int64_t c = Data.DataStartTC;
    // A block spans 100 div ChInt frames and is written from its second frame on; above 50
    // sample sets per frame that would be a single frame and nothing would be written, so a
    // block then spans two frames and writes the second.
    const int64_t blockFrames = std::max(2, 100 / chInt);
    const std::size_t maxLine = kMaxExportLine + std::size_t(sep.size());
    std::vector<float> values;

    for (;;) {
        // The samples ReadData2 would take, read into the export's own buffer: the display's
        // window into the file stays as it was. Conditioned values come from the whole channel's
        // neighbours, so a block's edges carry no edge values.
        const int64_t cnt = Data.ReadData2Count(c, c + blockFrames, Ch);
        values.resize(std::size_t(cnt));
        ReadConditioned(Data, Ch, SampleIndexOf(Data, c), cnt, flags, tb, values.data());
        checkFinite(Data, Ch, flags, values.data(), chInt, cnt - 1, c, 0);
        // Frame c gives the smoothers and derivatives their context; its samples and the block's
        // last one are written by the neighbouring blocks.
        for (int64_t d = chInt; d <= cnt - 2; ++d) {
            char* const line = F.space(maxLine);
            char* p = putInt(line, c + d / chInt, 8);
            *p++ = '.';
            p = putInt(p, d % chInt, 3);
            *p++ = '\t';
            p = putFixed4(p, values[std::size_t(d)], sep);
            *p++ = '\r';
            *p++ = '\n';
            F.advance(std::size_t(p - line));
        }
        report(Data.PercentFileRead(), text);
        const int64_t advance = (cnt - 2) / chInt;
        if (advance <= 0) break;
        c += advance;
    }
    CloseTextFile(F);
    report(-1, QString());
}

void CreateSegmentFile(const QString& FileName, const TBKEvent& Doc, TBiomechData& Data,
                       const TZKTHeaderInfo& Header, int EventIndex, int RecordIndex, int Ch,
                       const FilterFlags& flags, const TBDCallBack& progress, TimeBase tb) {
    auto report = [&](int pct, const QString& text) {
        if (progress) progress(pct, text);
    };
    const TBKList* list = Doc.BKEvent(RecordIndex);
    if (!list) throw ListIndexError(RecordIndex);
    // Without samples every segment would be empty: nothing is written.
    if (const QString none = NoSamplesToExport(Data); !none.isEmpty()) throw Error(none);
    report(-1, QString());
    TTextFile F;
    CreateTextFile(FileName, F, Header);

    const int chInt = Data.ChInt;
    const QString text = QStringLiteral("Creating Text Analysis File: ") + upperName(FileName);
    const int count = int(list->Count());
    // A segment is read and written a block at a time, however long it is: the conditioning
    // reader gives every block the values of the continuous rule, so memory stays bounded.
    constexpr int64_t kBlock = 1 << 16; // samples
    std::vector<float> values;
    std::vector<double> times;
    for (int p = 0; p <= count - 2; ++p) {
        if (Doc.GetBK(RecordIndex, p, bkTEvent) == EventIndex) {
            const int64_t c = Doc.GetBK(RecordIndex, p, bkTTime);
            const int64_t d = Doc.GetBK(RecordIndex, p + 1, bkTTime);
            // Every sample of frames c to d that the data hold.
            const int64_t sets = Data.SampleSets();
            const int64_t lo = std::clamp<int64_t>(SampleIndexOf(Data, c), 0, sets);
            const int64_t hi = std::clamp<int64_t>(SampleIndexOf(Data, d + 1), lo, sets);
            const int64_t n = hi - lo;
            F.writeLine(QString::number(qulonglong(n)));
            const int64_t first = lo;
            for (int64_t done = 0; done < n;) {
                const int64_t m = std::min(kBlock, n - done);
                values.resize(std::size_t(m));
                times.resize(std::size_t(m));
                ReadConditioned(Data, Ch, first + done, m, flags, tb, values.data());
                checkFinite(Data, Ch, flags, values.data(), 0, m, Data.DataStartTC, lo + done);
                for (int64_t j = 0; j < m; ++j) {
                    const int64_t i = lo + done + j;
                    times[std::size_t(j)] =
                        double(Data.DataStartTC + i / chInt) + double(i % chInt) / chInt;
                }
                for (int64_t j = 0; j < m; ++j)
                    F.writeLine(FormatFixed(times[std::size_t(j)], 3) + u'\t' +
                                FormatFixed(values[std::size_t(j)], 4));
                done += m;
            }
        }
        report(int(int64_t(p) * 100 / count), text);
    }
    CloseTextFile(F);
    report(-1, QString());
}

QString ChannelEntry(const TBiomechData& Data, int Ch) {
    const QString name = Data.ChannelName(Ch);
    return name.isEmpty() ? QStringLiteral("Channel %1").arg(Ch) : name;
}

QString ChannelUnitText(const QString& unit, const FilterFlags& flags) {
    if (flags.Derivative) return unit + QStringLiteral("/sec");
    if (flags.DoubleDerivative) return unit + QStringLiteral("/sec2");
    return unit;
}

TZKTHeaderInfo NonSegmentHeader(const QString& dataFileName, const QString& channelEntry,
                                const QString& unitText, bool selected, int64_t startFrame,
                                int64_t endFrame) {
    TZKTHeaderInfo h;
    h.Line[0] = kZKTTitle;
    h.Line[1] = QFileInfo(dataFileName).fileName();
    h.Line[2] = channelEntry;
    h.Line[3] = QStringLiteral("Unit = ") + unitText;
    if (selected) {
        h.Line[4] = QStringLiteral("Selected Range");
        h.Line[5] = QStringLiteral("Range %1 to %2").arg(startFrame).arg(endFrame);
    } else {
        h.Line[4] = QStringLiteral("All Data");
    }
    return h;
}

TZKTHeaderInfo SegmentHeader(const QString& docFileName, const QString& dataFileName,
                             const QString& recordLabel, const QString& eventName,
                             const QString& channelEntry) {
    TZKTHeaderInfo h;
    h.Line[0] = kZKTTitle;
    h.Line[1] = QFileInfo(docFileName).fileName();
    h.Line[2] = QFileInfo(dataFileName).fileName();
    h.Line[3] = recordLabel;
    h.Line[4] = eventName;
    h.Line[5] = channelEntry;
    return h;
}

QString BatchNonSegmentFileName(const QString& channelEntry) {
    // The extension starts at the last point after the last folder or drive separator.
    for (qsizetype i = channelEntry.size() - 1; i >= 0; --i) {
        const QChar ch = channelEntry[i];
        if (ch == u'.') return channelEntry.left(i) + QStringLiteral(".BTF");
        if (ch == u'\\' || ch == u'/' || ch == u':') break;
    }
    return channelEntry + QStringLiteral(".BTF");
}

QString BatchSegmentFileName(const QString& prefix, const QString& recordLabel,
                             const QString& eventName, const QString& channelEntry) {
    return CleanFileName(
        QStringLiteral("%1-%2-%3-%4.BSF").arg(prefix, recordLabel, eventName, channelEntry));
}

} // namespace zuka
