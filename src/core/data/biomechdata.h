#pragma once
// TBiomechData: a biomechanical data file (.BDF) and its channels. The file holds interleaved raw
// samples of several analogue channels, `ChInt` sample sets per video frame (at the
// video's own rate, see TimeBase), from video frame `DataStartTC` on. The object keeps the file
// open, reads any range of one channel as engineering values, and saves edited names, units,
// scaling and start frame into a new file. It holds no display state: the data window's screens
// live in DataView (data/dataview.h).
//
// File layout (little-endian): a length byte 11 and one of four 11-character signatures, a
// channel count byte, for versions 2 and 3 a 16-bit `ChInt`, then per channel 94 bytes (name and
// unit as length byte + 40 bytes each, slope and intercept as 6-byte reals), then the 32-bit
// `DataStartTC` and the samples: 1 byte each for versions 0 to 2, 2 bytes for version 3.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zuka {

class AtomicFileWriter;

// Progress: a percentage and a text; a negative percentage means the work is done and the
// display is to be cleared.
using TBDCallBack = std::function<void(int percent, const QString& text)>;

// The 6-byte real of the file: exponent byte (bias 129, 0 means zero), a 39-bit fraction and
// the sign in the top bit of the last byte.
using Real48 = std::array<uint8_t, 6>;
double Real48ToDouble(const Real48& r);
// Rounds the fraction to the nearest value, a tie to the even fraction. Magnitudes below the
// smallest the format holds (2^-128) become 0; magnitudes that round beyond the largest
// (about 1.7e38), infinities and NaN throw ConvertError.
Real48 DoubleToReal48(double value);
// The fewest significant digits, in fixed notation with `decimalSeparator`, that read back
// (StrToFloat, DoubleToReal48) as exactly this 6-byte real: 0.1, 0.0078125, -1234.5678.
QString Real48Text(const Real48& r, QChar decimalSeparator = u'.');

constexpr int kBdfNameBytes = 40; // characters of a name or unit in the file's 8-bit code page

struct ChannelRec {
    QByteArray Name;  // 8-bit code page, at most 40 bytes
    QByteArray EUnit; // 8-bit code page, at most 40 bytes
    Real48 slope{};
    Real48 intercept{};

    bool operator==(const ChannelRec&) const = default;
};

// The four signatures; FileType is the index.
extern const char* const kBdfSignatures[4];

class TBiomechData {
public:
    QString BDFFileName;
    std::vector<ChannelRec> ChannelData;
    int64_t DataStart = 0; // byte offset of the sample area
    int32_t FileType = -1;
    int MaxCh = 0; // a version-0 count byte of 255 means 256 channels
    uint16_t ChInt = 2;
    int32_t DataStartTC = 0;

    TBiomechData();
    ~TBiomechData();
    TBiomechData(const TBiomechData&) = delete;
    TBiomechData& operator=(const TBiomechData&) = delete;

    // Reads the header and keeps the file open. Throws FileError when the file cannot be opened
    // and Error (leaving no file open, FileType -1) when it is not a data file this object can
    // map to frames: another signature ("<name> is not a valid data file"), a header cut short,
    // no channels, or 0 sample sets per frame.
    void Open(const QString& FileName);
    void ReadClose();
    bool IsOpen() const { return m_file.isOpen(); }

    // The samples of channel DCh from the first sample of StartFrame to the first sample of
    // EndFrame: at least the first when it exists, fewer at the end of the data, none when
    // StartFrame lies before the data or past their end.
    int64_t ReadData2Count(int64_t StartFrame, int64_t EndFrame, int DCh) const;

    int PercentFileRead() const;
    // Whole sample sets in the file, and the samples of one channel that lie wholly inside it
    // (a last set cut short still holds the channels before the cut).
    int64_t SampleSets() const;
    int64_t ChannelSamples(int DCh) const;
    // Engineering values of `count` consecutive samples of channel DCh from sample set `firstSet`
    // (counted from the first set of the file, may be negative); samples outside the file are 0.
    // Reads the file in large blocks and keeps the last block for the next call.
    void ReadChannel(int DCh, int64_t firstSet, int64_t count, float* out);

    QString ChannelName(int Index) const;
    QString ChannelUnitName(int Index) const;
    double ChannelSlope(int Index) const;
    double ChannelIntercept(int Index) const;
    void SetChannelName(int Index, const QString& Name);
    void SetChannelUnitName(int Index, const QString& Name);
    void SetChannelSlope(int Index, double Value);
    void SetChannelIntercept(int Index, double Value);

    // Saving is always Save, CopyData, WriteClose; the target appears under its name only at
    // WriteClose. A source with 1-byte samples (versions 0 to 2) is written in the version-2
    // layout so that its samples stay readable; a version-3 source in the version-3 layout.
    // Saving onto the open file is refused (Error) before anything is written.
    // CopyData reports its progress through `progress` (percent, then -1 at the end).
    void Save(const QString& FileName);
    void CopyData(const TBDCallBack& progress = {});
    void WriteClose();
    // Drops a save begun by Save without touching the target.
    void WriteCancel();

    int SampleWidth() const { return FileType == 3 ? 2 : 1; }
    // Bytes from one sample of a channel to the next.
    int64_t SetStride() const { return int64_t(MaxCh) * SampleWidth(); }

private:
    void checkChannel(int Index) const;
    void fail(const QString& message);
    bool loadBlock(int64_t set);

    QFile m_file;                            // Dataf
    std::unique_ptr<AtomicFileWriter> m_out; // DataFOut
    QString m_outPath;
    int64_t m_size = 0;

    // The last block of sample sets read from the file.
    QByteArray m_block;
    int64_t m_blockFirstSet = 0;
    int64_t m_blockSets = 0;
};

} // namespace zuka
