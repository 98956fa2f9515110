#pragma once
// Data files written byte by byte for the tests, in any of the four versions.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace bdftest {

using Bytes6 = std::array<uint8_t, 6>;
inline constexpr Bytes6 kOne = {0x81, 0, 0, 0, 0, 0};
inline constexpr Bytes6 kZero = {0, 0, 0, 0, 0, 0};

struct Channel {
    QByteArray name;
    QByteArray unit;
    Bytes6 slope = kOne;
    Bytes6 intercept = kZero;
};

struct BdfFile {
    int version = 3;
    std::vector<Channel> channels = {{"Force", "N"}};
    int countByte = -1; // the channel count byte as the version stores it, unless set
    uint16_t chInt = 2; // written for versions 2 and 3
    int32_t startTC = 0;
    std::vector<uint16_t> samples; // raw, interleaved: set 0 channel 0, set 0 channel 1, ...

    QByteArray header() const {
        static const char* sig[4] = {"VCRDataFile", "BioMechFile", "BioMechFil2", "BioMechFil3"};
        QByteArray b;
        b.append(char(11));
        b.append(sig[version], 11);
        const int n = int(channels.size());
        b.append(char(countByte >= 0 ? countByte : (version == 0 ? n - 1 : n)));
        if (version >= 2) {
            b.append(char(chInt & 0xff));
            b.append(char(chInt >> 8));
        }
        for (const Channel& c : channels) {
            for (const QByteArray& s : {c.name, c.unit}) {
                b.append(char(s.size()));
                b.append(s.leftJustified(40, '\0', true));
            }
            b.append(reinterpret_cast<const char*>(c.slope.data()), 6);
            b.append(reinterpret_cast<const char*>(c.intercept.data()), 6);
        }
        for (int i = 0; i < 4; ++i)
            b.append(char((uint32_t(startTC) >> (8 * i)) & 0xff));
        return b;
    }

    QByteArray bytes() const {
        QByteArray b = header();
        for (uint16_t s : samples) {
            b.append(char(s & 0xff));
            if (version == 3) b.append(char(s >> 8));
        }
        return b;
    }

    // `sets` sample sets in which channel c of set k holds (k * channels + c) modulo the raw
    // range, so every sample differs from its neighbours.
    BdfFile& counting(int64_t sets) {
        const int n = int(channels.size());
        const uint32_t mod = version == 3 ? 65536u : 256u;
        samples.resize(size_t(sets * n));
        for (int64_t i = 0; i < sets * n; ++i)
            samples[size_t(i)] = uint16_t(uint64_t(i) % mod);
        return *this;
    }

    bool write(const QString& path) const {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes()) == bytes().size();
    }
};

} // namespace bdftest
