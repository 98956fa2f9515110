#pragma once
// Text exports of a data file's channels: the non-segmented file (.BTF), one channel sample by
// sample, and the segmented file (.BSF), one channel cut at the breakpoints of a task-analysis
// record. Both begin with six header lines and are written in the 8-bit code page with CR LF.
// A file is written under a temporary name and renamed over the target only when complete, so a
// failed export never leaves a half file under the target's name.

#include "common/textfile.h"
#include "data/biomechdata.h"
#include "data/exportrange.h"
#include "data/filters.h"

#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace zuka {

class TBKEvent;

struct TZKTHeaderInfo {
    std::array<QString, 6> Line;
};

inline const QString kZKTTitle = QStringLiteral("Zukascope Text Analysis File (ZKT)");

// An export file being written: through the one buffer of its AtomicFileWriter, every write
// checked, renamed into place by close(). Destroying it unclosed drops what was written and leaves
// the target as it was.
class TTextFile {
public:
    TTextFile();
    ~TTextFile();
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;

    // Throws FileError when the file cannot be created.
    void create(const QString& path);
    // The text in the 8-bit code page, then CR LF.
    void writeLine(QStringView text);
    void write(const char* bytes, std::size_t n);
    // Room for `n` bytes at the end of the writer's buffer; advance() then takes the ones used.
    char* space(std::size_t n);
    void advance(std::size_t n) { m_file->advance(qsizetype(n)); }
    // Flushes and renames into place; throws FileError on failure (the target is then untouched).
    void close();
    bool isOpen() const { return m_file != nullptr; }
    QString fileName() const { return m_path; }

private:
    [[noreturn]] void failed(const QString& reason);

    std::unique_ptr<AtomicFileWriter> m_file;
    QString m_path;
};

void CreateTextFile(const QString& FileName, TTextFile& F, const TZKTHeaderInfo& Header);
void WriteTextHeader(TTextFile& F, const TZKTHeaderInfo& Header);
// n, then n lines of time (3 decimals) and value (4 decimals), tab-separated, with a point.
void WriteSegmentData(TTextFile& F, const double* Times, const float* Values, std::size_t n);
void CloseTextFile(TTextFile& F);

// Channel Ch of Data, conditioned by `flags` at ChInt * R samples per second (R from `tb`) as the
// whole channel would be (ReadConditioned). With a Range: every sample of frames Range.first to
// Range.last, both included, cut to the data's frames (negative frames are frames like any
// other). Without one, all data as it has always been written: from the first sample of the
// data's second frame on, in blocks of max(2, 100 div ChInt) frames, each written from its second
// frame to the sample before its last. Lines are "%8.8d.%3.3d<tab>%1.4f" with
// `decimalSeparator`. `progress` gets percentages and the text
// "Creating Text Analysis File: <NAME>", then -1.
void CreateNonSegmentFile(const QString& FileName, TBiomechData& Data, int Ch,
                          std::optional<FrameSpan> Range, const TZKTHeaderInfo& Header,
                          const FilterFlags& flags, QChar decimalSeparator,
                          const TBDCallBack& progress = {}, TimeBase tb = {});

// One block per breakpoint of record RecordIndex whose element is EventIndex (the record's last
// breakpoint excepted): every sample of channel Ch from its frame through the next breakpoint's
// frame, both included, cut to the data's frames (a span wholly outside them is written empty,
// as a count of 0), each value
// conditioned as the whole channel would be (ReadConditioned). A data file without samples is
// refused (Error, NoSamplesToExport) before the file is created.
void CreateSegmentFile(const QString& FileName, const TBKEvent& Doc, TBiomechData& Data,
                       const TZKTHeaderInfo& Header, int EventIndex, int RecordIndex, int Ch,
                       const FilterFlags& flags, const TBDCallBack& progress = {},
                       TimeBase tb = {});

// The channel as the window lists it: its name, or "Channel <index>" when it has none.
QString ChannelEntry(const TBiomechData& Data, int Ch);
// The unit as the window shows it: "/sec" added for the first derivative, "/sec2" for the second.
QString ChannelUnitText(const QString& unit, const FilterFlags& flags);

// Single and batch non-segmented exports: title, data file name (without folder), channel entry,
// "Unit = " and the unit text, then "Selected Range" and "Range A to B", or "All Data" and "".
TZKTHeaderInfo NonSegmentHeader(const QString& dataFileName, const QString& channelEntry,
                                const QString& unitText, bool selected, int64_t startFrame,
                                int64_t endFrame);
// Segmented exports: title, document file name and data file name (both without folder), the
// record label, the element's name, the channel entry.
TZKTHeaderInfo SegmentHeader(const QString& docFileName, const QString& dataFileName,
                             const QString& recordLabel, const QString& eventName,
                             const QString& channelEntry);

// The batch exports' file names, in the current folder: the channel entry with its extension
// replaced by ".BTF"; "prefix-record-element-channel.BSF" with the characters a file name cannot
// hold blanked.
QString BatchNonSegmentFileName(const QString& channelEntry);
QString BatchSegmentFileName(const QString& prefix, const QString& recordLabel,
                             const QString& eventName, const QString& channelEntry);

} // namespace zuka
