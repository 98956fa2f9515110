// Data files as users have them: every version, damaged and short files, reads before and after
// the data, the display window, the range reads of the exports, saving and reopening.

#include "common/errors.h"
#include "data/biomechdata.h"
#include "data/dataview.h"

#include "bdffixture.h"
#include "qtprint.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

using namespace zuka;
using bdftest::BdfFile;
using bdftest::Bytes6;

namespace {

// Checks the reading, calibration and saving of data files through synthetic files in temporary
// folders. Raw samples pass from the file through slope and intercept into a view, whose values
// count from the start of its latest read and are 0 outside what it holds. Two kinds of read share
// that view's buffer: a display window that is reused while requests stay inside it, and a range
// read that invalidates the window. Saving runs in three steps, Save, CopyData and WriteClose, and
// the target appears at the last one. Expected values come from index arithmetic or from a second,
// simpler read of the same bytes.
Real48 r48(std::initializer_list<int> b) {
    Real48 r{};
    int i = 0;
    for (int v : b)
        r[i++] = uint8_t(v);
    return r;
}

// The order of the members matters: view is bound to data, so data must be declared first, and dir
// must outlive both. The view exists before the file is opened and picks up the opened file
// through its reference.
struct Opened {
    QTemporaryDir dir;
    QString path;
    TBiomechData data;
    DataView view{data};
    explicit Opened(const BdfFile& f, const QString& name = QStringLiteral("d.bdf")) {
        path = dir.filePath(name);
        EXPECT_TRUE(f.write(path));
        data.Open(path);
    }
};

// Indexes are relative to the latest read of the view, so call this before the next ReadData or
// ReadData2 replaces the contents.
std::vector<float> values(const DataView& d, int64_t cnt) {
    std::vector<float> v;
    for (int64_t i = 0; i < cnt; ++i)
        v.push_back(d.DataValue(i));
    return v;
}

} // namespace

TEST(Real48, BytesAndValuesBothWays) {
    struct Case {
        Real48 bytes;
        double value;
    };
    // Byte 0 is the exponent with a bias of 129, the top bit of byte 5 is the sign, and the other
    // 39 bits are a fraction after an implied 1, lowest byte first. For 10.0, 0x84 gives 2^3 and
    // 0x20 gives 0.25, so 8 * 1.25. For 100.0, 0x87 gives 2^6 and 0x48 gives 0.5625, so 64 *
    // 1.5625.
    const Case cases[] = {
        {r48({0x81, 0, 0, 0, 0, 0}), 1.0},
        {r48({0x81, 0, 0, 0, 0, 0x80}), -1.0},
        {r48({0x82, 0, 0, 0, 0, 0}), 2.0},
        {r48({0x80, 0, 0, 0, 0, 0}), 0.5},
        {r48({0x81, 0, 0, 0, 0, 0x40}), 1.5},
        {r48({0x84, 0, 0, 0, 0, 0x20}), 10.0},
        {r48({0x81, 1, 0, 0, 0, 0}), 1.0 + std::ldexp(1.0, -39)},
        {r48({0x87, 0, 0, 0, 0, 0x48}), 100.0},
        {r48({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), std::ldexp(2.0 - std::ldexp(1.0, -39), 126)},
        {r48({0x01, 0, 0, 0, 0, 0}), std::ldexp(1.0, -128)},
        {r48({0, 0, 0, 0, 0, 0}), 0.0},
    };
    for (const Case& c : cases) {
        // Both directions run on the same table, so a mistake shared by the two conversions cannot
        // cancel out as it could in a plain round trip.
        EXPECT_EQ(Real48ToDouble(c.bytes), c.value) << c.value;
        EXPECT_EQ(DoubleToReal48(c.value), c.bytes) << c.value;
    }
    // An exponent byte 0 is zero whatever the other bytes hold.
    EXPECT_EQ(Real48ToDouble(r48({0, 0xFF, 0x12, 0x34, 0x56, 0xFF})), 0.0);
    // Negative zero loses its sign, because zero has one encoding when written.
    EXPECT_EQ(DoubleToReal48(-0.0), r48({0, 0, 0, 0, 0, 0}));
}

TEST(Real48, RoundsToNearestTiesToEvenAndRefusesWhatItCannotHold) {
    // One unit of the 39-bit fraction for values from 1 up to 2.
    const double ulp = std::ldexp(1.0, -39);
    // Half-way between two fractions: to the even one.
    EXPECT_EQ(DoubleToReal48(1.0 + ulp / 2), r48({0x81, 0, 0, 0, 0, 0}));
    // One and a half units lie midway between fractions 1 and 2, and 2 is the even one. The tie
    // above, between 0 and 1, goes down to 0 by the same rule.
    EXPECT_EQ(DoubleToReal48(1.0 + 3 * ulp / 2), r48({0x81, 2, 0, 0, 0, 0}));
    // An eighth of a unit past the midpoint is no longer a tie, so it rounds up to the odd
    // fraction 1.
    EXPECT_EQ(DoubleToReal48(1.0 + ulp / 2 + ulp / 8), r48({0x81, 1, 0, 0, 0, 0}));
    // Rounding up across a power of two carries into the exponent.
    EXPECT_EQ(DoubleToReal48(2.0 - ulp / 4), r48({0x82, 0, 0, 0, 0, 0}));
    // Any value comes back within half a step.
    for (double v : {0.1, -3.3333333333, 1234.5678, 9.81e-7, 6.02e23}) {
        const double back = Real48ToDouble(DoubleToReal48(v));
        // The step grows with the power of two below v, so the bound is relative to v rather than
        // a fixed amount.
        EXPECT_LE(std::fabs(back - v), std::fabs(v) * ulp / 2) << v;
    }
    // Below the smallest magnitude: zero. Beyond the largest, or not a number: refused.
    EXPECT_EQ(DoubleToReal48(std::ldexp(1.0, -130)), r48({0, 0, 0, 0, 0, 0}));
    // The third value tests the exact limit. The largest number is 2^127 - 2^87, and 2^127 - 2^86
    // lies midway between it and 2^127. The tie goes to the even side, 2^127, which no longer fits
    // the exponent byte.
    for (double v : {1.8e38, -1.8e38, std::ldexp(1.0, 127) - std::ldexp(1.0, 86), double(INFINITY),
                     double(NAN)})
        EXPECT_THROW(DoubleToReal48(v), ConvertError) << v;
}

TEST(BiomechData, ReadsTheHeaderOfEveryVersion) {
    struct Case {
        int version;
        int channels;
        uint16_t chInt;
        int expectChInt;
        int64_t expectDataStart;
    };
    // The data start adds up as 12 signature bytes, 1 count byte, 2 bytes for ChInt from version 2
    // on, 94 bytes per channel (two 41-byte strings and two 6-byte numbers) and 4 bytes for the
    // start frame. ChInt 9 is not stored in versions 0 and 1, so these report 2.
    const Case cases[] = {
        {0, 4, 9, 2, 13 + 94 * 4 + 4}, // "VCRDataFile": count byte 3 means 4 channels
        {1, 3, 9, 2, 13 + 94 * 3 + 4},
        {2, 2, 5, 5, 15 + 94 * 2 + 4},
        {3, 8, 4, 4, 15 + 94 * 8 + 4},
    };
    for (const Case& c : cases) {
        BdfFile f;
        f.version = c.version;
        f.channels.clear();
        for (int i = 0; i < c.channels; ++i)
            f.channels.push_back(
                {"Ch" + QByteArray::number(i), "U" + QByteArray::number(i), bdftest::kOne, {}});
        f.chInt = c.chInt;
        f.startTC = -7;
        f.counting(10);
        if (c.version == 0) {
            // Byte 12 follows the length byte and the 11 signature letters. This checks the
            // fixture itself, so that the version 0 case really tests a count stored as one less.
            EXPECT_EQ(uint8_t(f.bytes()[12]), c.channels - 1);
        }
        Opened o(f);
        SCOPED_TRACE(c.version);
        EXPECT_EQ(o.data.FileType, c.version);
        EXPECT_EQ(o.data.MaxCh, c.channels);
        EXPECT_EQ(o.data.ChInt, c.expectChInt);
        EXPECT_EQ(o.data.DataStartTC, -7);
        EXPECT_EQ(o.data.DataStart, c.expectDataStart);
        EXPECT_EQ(o.data.SampleSets(), 10);
        EXPECT_EQ(o.data.SampleWidth(), c.version == 3 ? 2 : 1);
        EXPECT_EQ(o.data.ChannelName(c.channels - 1), "Ch" + QString::number(c.channels - 1));
        EXPECT_EQ(o.data.ChannelUnitName(0), u"U0");
        EXPECT_EQ(o.data.ChannelSlope(0), 1.0);
        EXPECT_EQ(o.data.ChannelIntercept(0), 0.0);
        EXPECT_EQ(o.data.BDFFileName, o.path);
    }
}

TEST(BiomechData, RefusesFilesItCannotMapToFrames) {
    QTemporaryDir dir;
    BdfFile good;
    good.counting(4);
    const QByteArray full = good.bytes();
    BdfFile noChInt = good;
    noChInt.chInt = 0;
    BdfFile noChannels = good;
    // The channel record is still in the file; only the count byte says 0, so the refusal depends
    // on that byte and not on a short header.
    noChannels.countByte = 0;
    QByteArray badSig = full;
    badSig[11] = '4';
    QByteArray lowerCase = full;
    lowerCase[1] = 'b';
    struct Case {
        const char* what;
        QByteArray bytes;
        QString message;
    };
    // The cut lengths stop inside successive fields: 12 bytes lack the count, 14 hold half of
    // ChInt, 65 end within the first channel record and 111 hold half of the start frame.
    const Case cases[] = {
        {"empty", QByteArray(), "is not a valid data file"},
        {"other signature", badSig, "is not a valid data file"},
        {"signature letter case", lowerCase, "is not a valid data file"},
        {"length byte not 11", QByteArray(1, 10) + full.mid(1), "is not a valid data file"},
        {"only the signature", full.left(12), "ends inside its header"},
        {"no samples per frame field", full.left(14), "ends inside its header"},
        {"cut inside a channel record", full.left(15 + 50), "ends inside its header"},
        {"cut inside DataStartTC", full.left(15 + 94 + 2), "ends inside its header"},
        {"0 sample sets per frame", noChInt.bytes(),
         "gives 0 sample sets per video frame, so its samples cannot be placed on frames"},
        {"no channels", noChannels.bytes(), "holds no channels"},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath("bad.bdf");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        TBiomechData d;
        // A try block is used because the message is compared too. ADD_FAILURE does not throw, so
        // the checks on the closed state below run even when a bad file is accepted.
        try {
            d.Open(path);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), path + u' ' + c.message) << c.what;
        }
        // A refused file must leave the object as if nothing had been opened, including values
        // read through a view.
        EXPECT_EQ(d.FileType, -1) << c.what;
        EXPECT_FALSE(d.IsOpen()) << c.what;
        EXPECT_TRUE(d.BDFFileName.isEmpty()) << c.what;
        EXPECT_EQ(DataView(d).DataValue(0), 0.0f);
    }
    TBiomechData d;
    // A file that cannot be opened raises the more specific FileError, unlike the format errors
    // above.
    EXPECT_THROW(d.Open(dir.filePath("missing.bdf")), FileError);
    EXPECT_FALSE(d.IsOpen());
}

TEST(BiomechData, EngineeringValuesFromRawSamples) {
    // slope 2, intercept -1.5; version 3 samples are 16-bit little-endian, others one byte.
    for (int version : {1, 3}) {
        BdfFile f;
        f.version = version;
        // 0xC0 combines the sign bit with a fraction of 0.5, which gives -1.5 at exponent 0x81.
        f.channels = {{"A", "N", r48({0x82, 0, 0, 0, 0, 0}), r48({0x81, 0, 0, 0, 0, 0xC0})},
                      {"B", "V", bdftest::kOne, bdftest::kZero}};
        f.samples = {0, 7, 255, 200, 1, 0};
        // 258 is 0x0102, so swapped bytes would read as 513 and show up. The highest raw value,
        // 65535, gives 2 * 65535 - 1.5 = 131068.5 and must not be taken as negative.
        if (version == 3) f.samples = {0, 7, 65535, 200, 258, 0};
        Opened o(f);
        int64_t cnt = 0;
        o.view.ReadData2(0, 1, 0, cnt);
        // A range read ends with the first set of its last frame: frames 0 to 1 at two sets per
        // frame give 1 * 2 + 1 = 3.
        ASSERT_EQ(cnt, 3);
        if (version == 3)
            EXPECT_EQ(values(o.view, 3), (std::vector<float>{-1.5f, 131068.5f, 514.5f}));
        else
            EXPECT_EQ(values(o.view, 3), (std::vector<float>{-1.5f, 508.5f, 0.5f}));
        o.view.ReadData2(0, 1, 1, cnt);
        EXPECT_EQ(values(o.view, 3), (std::vector<float>{7, 200, 0}));
    }
}

TEST(BiomechData, DisplayWindowLoadsFiveScreensAndAnswersInsideFromMemory) {
    // ChInt 2, data from frame 100, one channel whose raw value is its index.
    BdfFile f;
    f.startTC = 100;
    f.counting(400); // frames 100 .. 299
    Opened o(f);
    std::vector<std::pair<int, QString>> calls;
    o.view.BDCallBack = [&](int p, const QString& t) { calls.emplace_back(p, t); };

    // A screen of 20 samples starting 10 frames before the data: 20 zeros, then the samples.
    o.view.ReadData(90, 20, 0);
    EXPECT_EQ(o.view.BDFReadStart, 90);
    // Five screens of 20 samples are 100 samples, or 50 frames at ChInt 2, so the window from
    // frame 90 ends at 140.
    EXPECT_EQ(o.view.BDFReadCnt, 100);
    EXPECT_EQ(o.view.BDFReadEnd, 140);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(o.view.DataValue(i), 0.0f) << i;
    for (int i = 20; i < 100; ++i)
        EXPECT_EQ(o.view.DataValue(i), float(i - 20)) << i;
    EXPECT_EQ(o.view.DataValue(100), 0.0f);
    EXPECT_EQ(o.view.DataValue(-1), 0.0f);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), std::make_pair(0, "Loading File " + o.path));
    // The last load step reports 99 and a final call with -1 and no text ends the progress
    // display. The number of steps between is left open.
    EXPECT_EQ(calls[calls.size() - 2].first, 99);
    EXPECT_EQ(calls.back(), std::make_pair(-1, QString()));

    // Inside the loaded window: nothing is loaded, only the start index moves.
    calls.clear();
    o.view.ReadData(120, 20, 0);
    // A request served from memory still sends the closing -1. One call therefore means no load,
    // and more than one means the file was read.
    EXPECT_EQ(calls, (std::vector<std::pair<int, QString>>{{-1, QString()}}));
    // Frame 120 is 30 frames past the window start, so index 60. The first 20 values held are
    // zeros, which makes its value 40. Offset 39 is the last of the 100 values held.
    EXPECT_EQ(o.view.BDFReadStartIndex, 60);
    EXPECT_EQ(o.view.DataValue(0), 40.0f);
    EXPECT_EQ(o.view.DataValue(39), 79.0f);
    EXPECT_EQ(o.view.DataValue(40), 0.0f); // past the samples held

    // Past the end of the data: zeros.
    o.view.ReadData(295, 4, 0);
    // Frame 295 is 195 frames into the data, so sample 390. Ten samples remain up to 399, and the
    // rest of the window is filled with zeros.
    EXPECT_EQ(values(o.view, 12),
              (std::vector<float>{390, 391, 392, 393, 394, 395, 396, 397, 398, 399, 0, 0}));

    // After ReadData2 the next ReadData loads again, even for frames it held before.
    int64_t cnt = 0;
    o.view.ReadData2(150, 151, 0, cnt);
    // Both reads use one buffer, so the window's start has to be marked as not loaded. Otherwise
    // the repeated request for frame 295 would be answered from the range read's values.
    EXPECT_EQ(o.view.BDFReadStart, DataView::kNotLoaded);
    calls.clear();
    o.view.ReadData(295, 4, 0);
    EXPECT_GT(calls.size(), 1u);
    EXPECT_EQ(o.view.DataValue(0), 390.0f);

    // Without a file everything reads 0.
    TBiomechData noFile;
    DataView none(noFile);
    none.ReadData(0, 10, 0);
    // The buffer still gets its five screens of 10 values, so drawing code can index it as usual
    // without a file.
    EXPECT_EQ(none.BDFData.size(), 50u);
    EXPECT_EQ(none.DataValue(0), 0.0f);
}

TEST(BiomechData, RangeReadsForTheExports) {
    BdfFile f;
    f.channels = {{"A", "", bdftest::kOne, {}}, {"B", "", bdftest::kOne, {}}};
    f.startTC = 90;
    f.counting(60); // frames 90 .. 119, two sets each
    Opened o(f);
    struct Case {
        int from, to, ch;
        int64_t cnt;
        bool result;
        float first;
    };
    // A count is (to - from) * 2 + 1, limited by the data and at least 1 when the first sample
    // exists: 100 to 110 gives 21. The result is true when the channel has more samples after the
    // range, which is why the 10 left from frame 115 return false. Values are 2 * set + channel,
    // so frame 100, set 20, starts at 40.
    const Case cases[] = {
        {100, 110, 0, 21, true, 40},   // more data follow
        {100, 110, 1, 21, true, 41},   // channel 1 sits one sample later in each set
        {115, 125, 0, 10, false, 100}, // the last frames: fewer
        {119, 119, 1, 1, true, 117},   // the next set still holds channel 1
        {119, 130, 0, 2, false, 116},  {89, 100, 0, 0, false, 0}, // starts before the data
        {120, 130, 0, 0, false, 0},                               // starts past the end
        {105, 100, 0, 1, true, 60}, // the first sample is read even when the end lies before it
    };
    for (const Case& c : cases) {
        // The -1 shows that cnt is written even when nothing can be read.
        int64_t cnt = -1;
        const bool r = o.view.ReadData2(c.from, c.to, c.ch, cnt);
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to << " ch " << c.ch);
        EXPECT_EQ(cnt, c.cnt);
        EXPECT_EQ(r, c.result);
        // The count obtained without reading must agree with the read itself.
        EXPECT_EQ(o.data.ReadData2Count(c.from, c.to, c.ch), c.cnt);
        EXPECT_EQ(o.view.DataValue(0), c.first);
        if (cnt > 1) {
            // Neighbouring sets differ by 2 because two channels are interleaved. Checking the
            // last value catches a read with the right length but the wrong spacing.
            EXPECT_EQ(o.view.DataValue(cnt - 1), c.first + 2 * (cnt - 1));
        }
        EXPECT_EQ(o.view.DataValue(cnt), 0.0f);
    }
}

TEST(BiomechData, LastSetCutShortKeepsTheChannelsBeforeTheCut) {
    BdfFile f;
    f.version = 3;
    f.channels = {
        {"A", "", bdftest::kOne, {}}, {"B", "", bdftest::kOne, {}}, {"C", "", bdftest::kOne, {}}};
    f.counting(4);
    QByteArray bytes = f.bytes();
    // The file holds 24 sample bytes, so 21 remain: three whole sets of 6 bytes, then channel 0 of
    // set 3 and one byte of channel 1.
    bytes.chop(3); // channel 2 of set 3 and half of channel 1
    QTemporaryDir dir;
    QFile out(dir.filePath("cut.bdf"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    TBiomechData d;
    d.Open(out.fileName());
    // SampleSets counts complete sets, while ChannelSamples counts what one channel has. Code that
    // walks a single channel must use the latter or it would miss the last sample of channel 0.
    EXPECT_EQ(d.SampleSets(), 3);
    EXPECT_EQ(d.ChannelSamples(0), 4);
    EXPECT_EQ(d.ChannelSamples(1), 3);
    DataView v(d);
    int64_t cnt = 0;
    v.ReadData2(0, 5, 0, cnt);
    EXPECT_EQ(cnt, 4);
    v.ReadData2(0, 5, 1, cnt);
    EXPECT_EQ(cnt, 3);
}

TEST(BiomechData, BlockReadsGiveTheValuesOfOneReadPerSample) {
    // Several blocks' worth of a 5-channel version-3 file with random samples, read in pieces
    // that cross the block boundaries, against a seek and a read per sample.
    BdfFile f;
    f.version = 3;
    f.chInt = 3;
    f.startTC = -20;
    f.channels.assign(5,
                      {"X", "", r48({0x7E, 0x12, 0, 0, 0, 0x11}), r48({0x83, 0, 0, 0, 0, 0x80})});
    // A fixed seed keeps the samples the same from run to run, so a failure can be repeated.
    std::mt19937 rng(7);
    f.samples.resize(5 * 130001);
    for (auto& s : f.samples)
        s = uint16_t(rng());
    Opened o(f);
    QFile raw(o.path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const double slope = o.data.ChannelSlope(3), intercept = o.data.ChannelIntercept(3);
    auto onePerSample = [&](int64_t set) -> float {
        // A set is 5 channels of 2 bytes, and channel 3 begins 6 bytes into it.
        const int64_t pos = o.data.DataStart + set * 10 + 3 * 2;
        if (set < 0 || pos + 2 > raw.size()) return 0.0f;
        raw.seek(pos);
        const QByteArray b = raw.read(2);
        // The calculation is done in double and narrowed once at the end. The comparison is exact,
        // so rounding the product to float first could make it fail.
        return float(slope * double(uint8_t(b[0]) | (uint8_t(b[1]) << 8)) + intercept);
    };
    // The starts cover five sets before the data, the very beginning, a set 76 bytes short of 2^20
    // bytes into the data, and the last 11 sets. The last two runs of 40000 also pass the end,
    // where zeros are expected.
    for (int64_t first : {-5LL, 0LL, 104850LL, 129990LL}) {
        std::vector<float> got(40000);
        o.data.ReadChannel(3, first, int64_t(got.size()), got.data());
        // Steps of 13 save time, since each check costs a seek and a read. The single step at
        // multiples of 997 shifts the pattern, for example from 2991 to 2992, so that the checked
        // positions do not all share one remainder.
        for (int64_t i = 0; i < int64_t(got.size()); i += (i % 997 == 0 ? 1 : 13))
            ASSERT_EQ(got[size_t(i)], onePerSample(first + i)) << first << " + " << i;
    }
}

TEST(BiomechData, OffsetsBeyondFourGigabytes) {
    // A sparse file of 5 GB: one version-3 channel, more than 2^31 samples; the last samples are
    // written at the end.
    QTemporaryDir dir;
    const QString path = dir.filePath("big.bdf");
    BdfFile f;
    f.version = 3;
    f.chInt = 4;
    f.startTC = 1000;
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Just the header is written. The stretch up to the last two samples comes from the resize and
    // reads as zeros without taking up disk space.
    out.write(f.header());
    const int64_t size = 5LL << 30;
    if (!out.resize(size)) GTEST_SKIP() << "the file system refuses a sparse 5 GB file";
    const int64_t dataStart = 15 + 94 + 4;
    // Integer division drops the odd byte left over: 5368709007 data bytes make 2684354503 sets.
    // The count does not fit a signed 32-bit integer, so set indexes and offsets need 64 bits.
    const int64_t sets = (size - dataStart) / 2;
    const int64_t lastSet = sets - 1;
    ASSERT_TRUE(out.seek(dataStart + (lastSet - 1) * 2));
    // Two little-endian samples, 0x1234 and 0xABCD, for the last two sets.
    out.write(QByteArray("\x34\x12\xCD\xAB", 4));
    out.close();

    TBiomechData d;
    d.Open(path);
    EXPECT_GT(d.SampleSets(), int64_t(1) << 31);
    EXPECT_EQ(d.SampleSets(), sets);
    const int64_t lastFrame = 1000 + lastSet / 4;
    DataView v(d);
    int64_t cnt = 0;
    v.ReadData2(lastFrame, lastFrame + 1, 0, cnt);
    // The last set index leaves remainder 2 when divided by 4, so the last frame holds 3 sets,
    // although the range asks for 5. This also keeps cnt - 2 a valid index.
    EXPECT_EQ(cnt, lastSet % 4 + 1);
    EXPECT_EQ(v.DataValue(cnt - 2), float(0x1234));
    EXPECT_EQ(v.DataValue(cnt - 1), float(0xABCD));
    // The frame number, about 671 million, still fits 32 bits; it is the sample position derived
    // from it that does not.
    v.ReadData(int32_t(lastFrame), 4, 0);
    EXPECT_EQ(v.DataValue(lastSet % 4), float(0xABCD));
}

TEST(BiomechData, NamesAndUnitsGoThroughTheCodePageCutTo40Bytes) {
    Opened o(BdfFile{}.counting(2));
    const QString fifty = QString(50, u'x');
    o.data.SetChannelName(0, fifty);
    EXPECT_EQ(o.data.ChannelName(0), QString(40, u'x'));
    o.data.SetChannelUnitName(0, QString::fromUtf8("\xC2\xB0/s \xE2\x82\xAC"));
    // The degree and euro signs take one byte each in the code page, so the 40-byte limit applies
    // to encoded bytes and not to the UTF-8 length. The next check decodes them back.
    EXPECT_EQ(o.data.ChannelData[0].EUnit, QByteArray("\xB0/s \x80"));
    EXPECT_EQ(o.data.ChannelUnitName(0), QString::fromUtf8("\xC2\xB0/s \xE2\x82\xAC"));
    // The file has one channel, so index 1 is the first one out of range and -1 the nearest below
    // it.
    EXPECT_THROW(o.data.SetChannelName(1, "x"), ListIndexError);
    EXPECT_THROW(o.data.ChannelSlope(-1), ListIndexError);
}

TEST(BiomechData, SavedCopyReopensWithEqualValuesForEveryVersion) {
    for (int version = 0; version <= 3; ++version) {
        SCOPED_TRACE(version);
        BdfFile f;
        f.version = version;
        f.chInt = 3;
        f.startTC = 55;
        f.channels = {{"Grip", "N", r48({0x82, 0, 0, 0, 0, 0}), r48({0x81, 0, 0, 0, 0, 0x80})},
                      {"Angle", "deg", bdftest::kOne, bdftest::kZero}};
        f.counting(301);
        f.samples.push_back(9); // half a set at the end
        Opened o(f);
        o.data.SetChannelName(1, QString(50, u'a'));
        o.data.SetChannelSlope(1, 0.25);
        o.data.SetChannelIntercept(0, -3.5);
        // Moving the start from 55 to 50 shifts the frames without touching samples. The reads
        // below use the new numbering, and the copy must store it.
        o.data.DataStartTC -= 5;
        int64_t cnt = 0;
        o.view.ReadData2(50, 60, 0, cnt);
        const std::vector<float> before = values(o.view, cnt);
        std::vector<std::pair<int, QString>> calls;
        const TBDCallBack progress = [&](int p, const QString& t) { calls.emplace_back(p, t); };
        const QString copy = o.dir.filePath("copy.bdf");
        // The edits above live in memory, and Save puts them into the copy's header. CopyData then
        // adds the samples and WriteClose completes the file, so the order is fixed.
        o.data.Save(copy);
        EXPECT_FALSE(QFile::exists(copy)); // appears whole at WriteClose
        o.data.CopyData(progress);
        o.data.WriteClose();
        ASSERT_FALSE(calls.empty());
        // Progress opens with 100 here, not 0 as when loading, and ends with -1 in both cases.
        EXPECT_EQ(calls.front(), std::make_pair(100, QStringLiteral("Copying in progress...")));
        EXPECT_EQ(calls.back().first, -1);

        // The source still reads as before.
        o.view.ReadData2(50, 60, 0, cnt);
        // Saving must not move the source's data start or replace its open file. Reading the same
        // range again gives equal values if neither happened.
        EXPECT_EQ(values(o.view, cnt), before);

        TBiomechData c;
        c.Open(copy);
        DataView cv(c);
        // Versions 0 to 2 hold one-byte samples and version 3 two-byte ones. Writing the older
        // kinds as version 2 keeps their sample bytes valid and gives ChInt a place in the header.
        EXPECT_EQ(c.FileType, version == 3 ? 3 : 2);
        EXPECT_EQ(c.MaxCh, 2);
        // ChInt 3 is not stored in a version 0 or 1 source, so those open with 2, and the copy
        // carries that 2 on.
        EXPECT_EQ(c.ChInt, version >= 2 ? 3 : 2);
        EXPECT_EQ(c.DataStartTC, 50);
        EXPECT_EQ(c.ChannelData, o.data.ChannelData);
        EXPECT_EQ(c.ChannelName(1), QString(40, u'a'));
        // The edited numbers -3.5 and 0.25 have short binary fractions, so they survive the
        // six-byte format exactly and can be compared with equality.
        EXPECT_EQ(c.ChannelIntercept(0), -3.5);
        for (int ch = 0; ch < 2; ++ch) {
            int64_t a = 0, b = 0;
            o.view.ReadData2(50, 200, ch, a);
            const std::vector<float> va = values(o.view, a);
            cv.ReadData2(50, 200, ch, b);
            EXPECT_EQ(b, a);
            EXPECT_EQ(values(cv, b), va);
        }
        // The sample bytes, including the half set at the end, are copied unchanged.
        const QByteArray src = f.bytes();
        QFile cf(copy);
        ASSERT_TRUE(cf.open(QIODevice::ReadOnly));
        const QByteArray saved = cf.readAll();
        // Both sides are cut at their own data start because the headers differ in length: a
        // version 0 source with two channels starts its data at 205, its version 2 copy at 207.
        EXPECT_EQ(saved.mid(c.DataStart), src.mid(o.data.DataStart));
    }
}

TEST(BiomechData, UneditedVersion3CopyIsByteForByteTheSource) {
    BdfFile f;
    f.version = 3;
    f.chInt = 4;
    f.startTC = -3;
    // No byte of either number is zero, so a Save that rounded, dropped or reordered them would
    // show in the comparison of the whole files.
    f.channels = {{"Force", "N", r48({0x7F, 1, 2, 3, 4, 0x85}), r48({0x90, 9, 8, 7, 6, 5})}};
    f.counting(100);
    Opened o(f);
    const QString copy = o.dir.filePath("copy.bdf");
    o.data.Save(copy);
    o.data.CopyData();
    o.data.WriteClose();
    QFile cf(copy);
    ASSERT_TRUE(cf.open(QIODevice::ReadOnly));
    EXPECT_EQ(cf.readAll(), f.bytes());
}

TEST(BiomechData, SavingOntoTheOpenFileOrIntoNowhereWritesNothing) {
    Opened o(BdfFile{}.counting(10));
    // The expected bytes are built again from the same recipe, not read from disk, so they do not
    // depend on what Save does to the file.
    const QByteArray before = BdfFile{}.counting(10).bytes();
    // The pending edit gives Save something different to write. Without it, an overwrite with
    // equal content would go unnoticed.
    o.data.SetChannelName(0, "Changed");
    try {
        o.data.Save(o.path);
        ADD_FAILURE() << "saved onto the open file";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains("is the open data file")) << e.message().toStdString();
    }
    // Also through another spelling of the same path.
    EXPECT_THROW(o.data.Save(o.dir.path() + "/./d.bdf"), Error);
    // Comparing the bytes after both attempts covers the case in which the exception comes only
    // after the file has been truncated.
    QFile f(o.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);

    EXPECT_THROW(o.data.Save(o.dir.filePath("no/such/dir/x.bdf")), FileError);
    // After the failed saves the folder holds just the source, with no partial or temporary file.
    EXPECT_EQ(QDir(o.dir.path()).entryList(QDir::Files), QStringList{"d.bdf"});
    // The object still works and saves elsewhere.
    o.data.Save(o.dir.filePath("ok.bdf"));
    // A refused Save must not leave a pending write behind, or the complete sequence started here
    // could not succeed on the same object.
    o.data.CopyData();
    o.data.WriteClose();
    EXPECT_TRUE(QFile::exists(o.dir.filePath("ok.bdf")));
}
