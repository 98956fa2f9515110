/*
 * Parses a data file's header into editable channel records, turns raw samples into scaled values,
 * and saves by writing a new header in front of the unchanged sample bytes. Open sets the offsets
 * and sizes on which all later position arithmetic rests, and ReadChannel works through a cache of
 * one block that loadBlock fills. Slope and intercept stay in their 6-byte form and are decoded on
 * use, so unedited scaling is saved bit for bit. A save passes through the shared writer m_out:
 * Save creates it, CopyData fills it from the source, which must still be open, and WriteClose
 * commits it.
 */
#include "data/biomechdata.h"

#include "common/errors.h"
#include "common/numtext.h"
#include "common/textfile.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include <sys/stat.h>

namespace zuka {

// The order is fixed by the format: the index decides how the channel count is stored, whether
// ChInt is present and how wide a sample is. Each signature has exactly the 11 characters that
// Open compares and Save writes.
const char* const kBdfSignatures[4] = {"VCRDataFile", "BioMechFile", "BioMechFil2", "BioMechFil3"};

namespace {

// Two name fields of 41 bytes and two reals of 6 bytes.
constexpr int kRecordBytes = 94;
// One read of this size covers the largest possible header: 15 + 94 * 256 + 4 = 24083 bytes.
constexpr int kMaxHeaderBytes = 15 + kRecordBytes * 256 + 4;
// One block of the sample area read at a time: large enough that reading a channel runs at the
// disk's sequential speed, small enough to stay in the cache.
constexpr int64_t kBlockBytes = 1 << 20;

// The bytes go through uint8_t because a signed char of 0x80 or more would extend its sign over
// the higher bits.
uint16_t le16(const char* p) {
    return uint16_t(uint8_t(p[0]) | (uint8_t(p[1]) << 8));
}

int32_t le32(const char* p) {
    return int32_t(uint32_t(uint8_t(p[0])) | (uint32_t(uint8_t(p[1])) << 8) |
                   (uint32_t(uint8_t(p[2])) << 16) | (uint32_t(uint8_t(p[3])) << 24));
}

void putLe16(QByteArray& out, uint16_t v) {
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

// Shifting the unsigned value keeps negative start frames well defined: -1 becomes four bytes of
// 0xff.
void putLe32(QByteArray& out, int32_t v) {
    const auto u = uint32_t(v);
    for (int i = 0; i < 4; ++i)
        out.append(char((u >> (8 * i)) & 0xff));
}

// A name field: length byte and 40 bytes; bytes after the name are written as zeros.
void putName(QByteArray& out, const QByteArray& name) {
    const QByteArray n = name.left(kBdfNameBytes);
    out.append(char(n.size()));
    out.append(n);
    out.append(QByteArray(kBdfNameBytes - n.size(), '\0'));
}

QByteArray readName(const char* p) {
    // A length byte above 40 is cut to the field, so the name cannot run into the next field of
    // the record.
    const int len = std::min<int>(uint8_t(p[0]), kBdfNameBytes);
    return QByteArray(p + 1, len);
}

QString decodeAnsi(const QByteArray& bytes) {
    QStringDecoder dec("windows-1252");
    return dec.decode(bytes);
}

// Compares device and inode instead of paths, so another spelling or a link to the same file is
// recognised. A target that does not exist yet is not the same file.
bool sameFile(const QString& a, int openHandle) {
    struct stat sa, sb;
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0) return false;
    if (::fstat(openHandle, &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

double Real48ToDouble(const Real48& r) {
    // An exponent byte of 0 means zero whatever the other bytes hold.
    if (r[0] == 0) return 0.0;
    uint64_t f = 0;
    for (int i = 1; i <= 4; ++i)
        f |= uint64_t(r[i]) << (8 * (i - 1));
    // The last byte shares its bits: the low seven are the top of the fraction, the highest is the
    // sign. The bytes 130, 0, 0, 0, 0, 0xC0 give a fraction of 0.5, so -(1.5 * 2^1) = -3.
    f |= uint64_t(r[5] & 0x7f) << 32;
    const double mant = 1.0 + std::ldexp(double(f), -39); // exact: 40 bits
    const double v = std::ldexp(mant, int(r[0]) - 129);
    return (r[5] & 0x80) ? -v : v;
}

Real48 DoubleToReal48(double value) {
    Real48 r{};
    if (std::isnan(value) || std::isinf(value))
        throw ConvertError(
            QStringLiteral("%1 cannot be stored as a 6-byte real").arg(QString::number(value)));
    // Negative zero also ends here and loses its sign.
    if (value == 0.0) return r;
    int ex = 0;
    const double m = std::frexp(std::fabs(value), &ex); // |value| = m * 2^ex, m in [0.5, 1)
    // frexp gives a mantissa from 0.5 while the format counts from 1, so the exponent is one lower
    // than ex and the bias of 129 becomes 128. For 1.0, ex is 1 and the byte 129.
    int e = ex + 128;
    // The fraction of 2m - 1 in 39 bits; the product is exact, the rounding is to nearest even.
    double frac = std::nearbyint(std::ldexp(2.0 * m - 1.0, 39));
    // Rounding can carry the fraction up to a full 1, which is the next power of two. This must
    // come before the range checks, because the carry can push the exponent over 255 or lift a
    // value just below 2^-128 to the smallest one.
    if (frac >= std::ldexp(1.0, 39)) {
        frac = 0;
        ++e;
    }
    if (e > 255)
        throw ConvertError(QStringLiteral("%1 is beyond the range of a 6-byte real (about 1.7E38)")
                               .arg(QString::number(value, 'g', 17)));
    if (e < 1) return r; // below 2^-128: zero
    const auto f = uint64_t(frac);
    r[0] = uint8_t(e);
    for (int i = 1; i <= 4; ++i)
        r[i] = uint8_t((f >> (8 * (i - 1))) & 0xff);
    r[5] = uint8_t((f >> 32) & 0x7f) | (value < 0 ? 0x80 : 0);
    return r;
}

QString Real48Text(const Real48& r, QChar decimalSeparator) {
    const double v = Real48ToDouble(r);
    // 40 significant bits need at most 13 decimal digits; 17 reproduce any double.
    for (int digits = 1; digits <= 17; ++digits) {
        char buf[64];
        const auto e =
            std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, digits - 1);
        double x = 0;
        std::from_chars(buf, e.ptr, x);
        try {
            // The first digit count whose value packs into the same six bytes wins. The stored
            // form of 0.1 decodes to a double slightly off 0.1, yet "1e-01" packs to the same
            // bytes, so the text is "0.1".
            if (DoubleToReal48(x) == r) return FormatExact(x, decimalSeparator);
        } catch (const ConvertError&) {
            // Rounded past the largest 6-byte real: more digits.
        }
    }
    // Reached only for a zero exponent with other bytes set: the loop's zero packs to six zero
    // bytes and never equals it.
    return FormatExact(v, decimalSeparator);
}

TBiomechData::TBiomechData() = default;

TBiomechData::~TBiomechData() {
    if (!BDFFileName.isEmpty()) ReadClose();
}

// Does not return, and Open relies on that: the code after each call assumes that the tested
// condition holds.
void TBiomechData::fail(const QString& message) {
    m_file.close();
    BDFFileName.clear();
    FileType = -1;
    MaxCh = 0;
    ChInt = 2;
    ChannelData.clear();
    throw Error(message);
}

void TBiomechData::Open(const QString& FileName) {
    if (IsOpen()) ReadClose();
    // A count of 0 marks the cached block as empty, so no samples of an earlier file can be
    // served.
    m_blockSets = 0;
    BDFFileName = FileName;
    m_file.setFileName(FileName);
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        BDFFileName.clear();
        FileType = -1;
        throw FileError::cannotOpen(FileName, m_file.errorString());
    }
    // The size is taken once, and the sample counts and block lengths are derived from it.
    m_size = m_file.size();
    const QByteArray head = m_file.read(kMaxHeaderBytes);
    const QString cutShort = QStringLiteral("%1 ends inside its header").arg(FileName);

    FileType = -1;
    if (head.size() >= 12 && head[0] == 11) {
        for (int v = 0; v < 4; ++v)
            if (std::memcmp(head.constData() + 1, kBdfSignatures[v], 11) == 0) FileType = v;
    }
    if (FileType < 0) fail(QStringLiteral("%1 is not a valid data file").arg(FileName));
    if (head.size() < 13) fail(cutShort);
    const int countByte = uint8_t(head[12]);
    // Version 0 stores the count minus one, so a byte of 0 means one channel. The later versions
    // store the count itself, where 0 is possible and is refused below.
    MaxCh = FileType == 0 ? countByte + 1 : countByte;
    // Offset of the first channel record: 13, or 15 when ChInt is stored in front of it.
    int h = 13;
    ChInt = 2;
    if (FileType >= 2) {
        if (head.size() < 15) fail(cutShort);
        ChInt = le16(head.constData() + 13);
        h = 15;
    }
    if (MaxCh == 0) fail(QStringLiteral("%1 holds no channels").arg(FileName));
    if (ChInt == 0)
        fail(QStringLiteral("%1 gives 0 sample sets per video frame, so its samples cannot be "
                            "placed on frames")
                 .arg(FileName));
    // Once this holds, the record loop and the start frame stay inside the bytes read. A version-3
    // file with 8 channels needs 15 + 752 + 4 = 771 bytes, which is then also its DataStart.
    if (head.size() < h + kRecordBytes * MaxCh + 4) fail(cutShort);

    ChannelData.assign(MaxCh, ChannelRec{});
    for (int c = 0; c < MaxCh; ++c) {
        const char* p = head.constData() + h + kRecordBytes * c;
        ChannelRec& rec = ChannelData[c];
        rec.Name = readName(p);
        rec.EUnit = readName(p + 41);
        std::memcpy(rec.slope.data(), p + 82, 6);
        std::memcpy(rec.intercept.data(), p + 88, 6);
    }
    const int tcPos = h + kRecordBytes * MaxCh;
    DataStartTC = le32(head.constData() + tcPos);
    DataStart = tcPos + 4;
}

// The channel records and header values stay readable after closing; only the file, its name and
// the cached block are given up.
void TBiomechData::ReadClose() {
    m_file.close();
    m_blockSets = 0;
    m_block = QByteArray();
    BDFFileName.clear();
}

int64_t TBiomechData::SampleSets() const {
    if (!IsOpen() || m_size <= DataStart) return 0;
    return (m_size - DataStart) / SetStride();
}

int64_t TBiomechData::ChannelSamples(int DCh) const {
    if (!IsOpen() || DCh < 0 || DCh >= MaxCh) return 0;
    // The test for a negative rest is needed because integer division rounds toward zero and would
    // report one sample. With 3 channels of 2 bytes and 16 data bytes, channels 0 and 1 have 3
    // samples and channel 2 has 2, while SampleSets gives 2.
    const int64_t avail = m_size - DataStart - int64_t(DCh + 1) * SampleWidth();
    return avail < 0 ? 0 : avail / SetStride() + 1;
}

bool TBiomechData::loadBlock(int64_t set) {
    const int64_t stride = SetStride();
    const int64_t perBlock = std::max<int64_t>(1, kBlockBytes / stride);
    // Blocks start at multiples of perBlock, so nearby requests fall into the same block. With a
    // stride of 16 bytes a block holds 65536 sets, and set 70000 loads the block from 65536.
    const int64_t first = set / perBlock * perBlock;
    const int64_t pos = DataStart + first * stride;
    const int64_t len = std::min(perBlock * stride, m_size - pos);
    m_block.resize(len);
    if (!m_file.seek(pos) || m_file.read(m_block.data(), len) != len) {
        // The buffer has already been resized and perhaps partly overwritten, so the old block
        // must not be used again.
        m_blockSets = 0;
        throw FileError(
            QStringLiteral("Cannot read \"%1\". %2").arg(BDFFileName, m_file.errorString()));
    }
    m_blockFirstSet = first;
    // This is the nominal size even for a shorter last block; ReadChannel stays inside the data
    // because it limits its range by ChannelSamples first.
    m_blockSets = perBlock;
    return true;
}

// `out` needs room for `count` values. With no open file or a channel out of range the sample
// count is 0, so the result is all zeros and no exception.
void TBiomechData::ReadChannel(int DCh, int64_t firstSet, int64_t count, float* out) {
    if (count <= 0) return;
    const int64_t avail = ChannelSamples(DCh);
    // Samples before the data and past their end are 0.
    const int64_t lo = std::clamp<int64_t>(-firstSet, 0, count);
    // The lower bound `lo` keeps the two filled parts from overlapping when the whole range lies
    // outside. For firstSet -3, count 10 and 5 samples, lo is 3 and hi is 8: the values 3 to 7 are
    // read, the others are 0.
    const int64_t hi = std::clamp<int64_t>(avail - firstSet, lo, count);
    std::fill(out, out + lo, 0.0f);
    std::fill(out + hi, out + count, 0.0f);
    if (hi <= lo) return;

    const double slope = ChannelSlope(DCh);
    const double intercept = ChannelIntercept(DCh);
    const int64_t stride = SetStride();
    const int w = SampleWidth();
    int64_t i = lo;
    while (i < hi) {
        const int64_t set = firstSet + i;
        if (m_blockSets == 0 || set < m_blockFirstSet || set >= m_blockFirstSet + m_blockSets)
            loadBlock(set);
        // Takes the run that lies in the cached block; the next round loads the following one.
        const int64_t n = std::min(hi - i, m_blockFirstSet + m_blockSets - set);
        const auto* p = reinterpret_cast<const uint8_t*>(m_block.constData()) +
                        (set - m_blockFirstSet) * stride + int64_t(DCh) * w;
        float* o = out + i;
        if (w == 2) {
            // Raw samples are unsigned, low byte first. The bytes 0x2C 0x01 are 300, and with
            // slope 0.5 and intercept -100 they give 50.
            for (int64_t k = 0; k < n; ++k, p += stride)
                o[k] = float(slope * double(unsigned(p[0]) | (unsigned(p[1]) << 8)) + intercept);
        } else {
            for (int64_t k = 0; k < n; ++k, p += stride)
                o[k] = float(slope * double(p[0]) + intercept);
        }
        i += n;
    }
}

int64_t TBiomechData::ReadData2Count(int64_t StartFrame, int64_t EndFrame, int DCh) const {
    if (!IsOpen() || DCh < 0 || DCh >= MaxCh) return 0;
    // Positions count samples from the start of the data. With ChInt 2 and a start frame of 100,
    // the range 101 to 103 runs from sample 2 through sample 6, which is 5 samples.
    const int64_t k0 = (StartFrame - DataStartTC) * ChInt;
    const int64_t ke = (EndFrame - DataStartTC) * ChInt;
    const int64_t avail = ChannelSamples(DCh);
    if (k0 < 0 || k0 >= avail) return 0;
    // The first sample is always read; the rest while they lie inside the range and the file.
    return std::max<int64_t>(1, std::min(ke, avail - 1) - k0 + 1);
}

int TBiomechData::PercentFileRead() const {
    if (!IsOpen() || m_size <= 0) return 0;
    // This is the file position, header included, and it moves by whole blocks as ReadChannel
    // loads them.
    return int(RoundHalfEven(100.0L * m_file.pos() / m_size));
}

void TBiomechData::checkChannel(int Index) const {
    // MaxCh and ChannelData are public and can be changed separately, so the index is tested
    // against both.
    if (Index < 0 || Index >= MaxCh || Index >= int(ChannelData.size()))
        throw ListIndexError(Index);
}

QString TBiomechData::ChannelName(int Index) const {
    checkChannel(Index);
    return decodeAnsi(ChannelData[Index].Name);
}

QString TBiomechData::ChannelUnitName(int Index) const {
    checkChannel(Index);
    return decodeAnsi(ChannelData[Index].EUnit);
}

double TBiomechData::ChannelSlope(int Index) const {
    checkChannel(Index);
    return Real48ToDouble(ChannelData[Index].slope);
}

double TBiomechData::ChannelIntercept(int Index) const {
    checkChannel(Index);
    return Real48ToDouble(ChannelData[Index].intercept);
}

void TBiomechData::SetChannelName(int Index, const QString& Name) {
    checkChannel(Index);
    // The cut comes after encoding, so the limit applies to the bytes of the file's field. The
    // change stays in memory until a save.
    ChannelData[Index].Name = EncodeAnsi(Name).left(kBdfNameBytes);
}

void TBiomechData::SetChannelUnitName(int Index, const QString& Name) {
    checkChannel(Index);
    ChannelData[Index].EUnit = EncodeAnsi(Name).left(kBdfNameBytes);
}

void TBiomechData::SetChannelSlope(int Index, double Value) {
    checkChannel(Index);
    // A value that does not fit throws during the conversion, so the old slope is kept.
    ChannelData[Index].slope = DoubleToReal48(Value);
}

void TBiomechData::SetChannelIntercept(int Index, double Value) {
    checkChannel(Index);
    ChannelData[Index].intercept = DoubleToReal48(Value);
}

void TBiomechData::Save(const QString& FileName) {
    // An earlier save that was not finished is dropped, even if this one is then refused.
    WriteCancel();
    if (IsOpen() && sameFile(FileName, m_file.handle()))
        throw Error(QStringLiteral("%1 is the open data file; save the changes under another name")
                        .arg(FileName));
    // The layouts written here store the channel count itself in one byte, so a version-0 source
    // with 256 channels cannot be saved.
    if (MaxCh < 1 || MaxCh > 255 || int(ChannelData.size()) != MaxCh)
        throw Error(QStringLiteral("%1 channels cannot be saved (1 to 255 can)").arg(MaxCh));
    // 1-byte samples keep the version-2 layout, which says so; the samples are copied unchanged.
    const char* sig = kBdfSignatures[FileType == 3 ? 3 : 2];
    // The field order must match the offsets that Open reads. The start frame is still absent;
    // CopyData writes it ahead of the samples.
    QByteArray head;
    head.append(char(11));
    head.append(sig, 11);
    head.append(char(MaxCh));
    putLe16(head, ChInt);
    for (const ChannelRec& rec : ChannelData) {
        putName(head, rec.Name);
        putName(head, rec.EUnit);
        head.append(reinterpret_cast<const char*>(rec.slope.data()), 6);
        head.append(reinterpret_cast<const char*>(rec.intercept.data()), 6);
    }
    m_out = std::make_unique<AtomicFileWriter>(FileName); // throws FileError
    m_outPath = FileName;
    try {
        m_out->append(head);
    } catch (const FileError&) {
        // Leaves no save pending, so a later CopyData reports that nothing is being saved.
        m_out.reset();
        throw;
    }
}

void TBiomechData::CopyData(const TBDCallBack& progress) {
    if (!m_out) throw Error(QStringLiteral("No data file is being saved"));
    const QString target = m_outPath;
    auto report = [&](int percent, const QString& text) {
        if (progress) progress(percent, text);
    };
    auto readFailed = [&](const QString& reason) { throw FileError::cannotCreate(target, reason); };
    try {
        QByteArray tc;
        // The start frame is taken now, so a change made after Save still counts, while names,
        // units and scaling were fixed by Save.
        putLe32(tc, DataStartTC);
        m_out->append(tc);
        if (!IsOpen()) readFailed(QStringLiteral("No data file is open"));
        // Reading channels moves the file position, so the copy has to set it first. The cached
        // block stays valid, as it is found by set number.
        if (!m_file.seek(DataStart)) readFailed(m_file.errorString());
        // A block at a time, or the whole data part of a smaller file at once.
        const int64_t part = std::clamp<int64_t>(m_size - DataStart, 1, kBlockBytes);
        QByteArray buf(qsizetype(part), Qt::Uninitialized);
        const QString text = QStringLiteral("Copying in progress...");
        int last = -1;
        for (;;) {
            // Copies up to the end of the file, so a last sample set that was cut short is carried
            // over as well. An empty sample area ends the loop at the first read.
            const qint64 got = m_file.read(buf.data(), buf.size());
            if (got < 0)
                readFailed(QStringLiteral("Cannot read \"%1\". %2")
                               .arg(BDFFileName, m_file.errorString()));
            if (got == 0) break;
            m_out->append(QByteArrayView(buf.constData(), got));
            const int pct = m_size > 0 ? int(RoundHalfEven(100.0L * m_file.pos() / m_size)) : 100;
            // Reports only when the whole percentage changes, not for every block.
            if (pct != last) report(last = pct, text);
        }
    } catch (const FileError&) {
        WriteCancel(); // the writer has dropped its temporary file already
        report(-1, QString());
        throw;
    }
    report(-1, QString());
}

void TBiomechData::WriteClose() {
    if (!m_out) return;
    // Moving the writer out first means that no save is pending afterwards, even when the commit
    // throws.
    std::unique_ptr<AtomicFileWriter> out = std::move(m_out);
    out->commit(); // throws FileError; the target is then untouched
}

void TBiomechData::WriteCancel() {
    m_out.reset(); // drops the temporary file
}

} // namespace zuka
