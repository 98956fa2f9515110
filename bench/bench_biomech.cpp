// Data files of a long recording: the non-segmented export of one channel of a 1 GB version-3
// file (8 channels, 4 sample sets per frame), against a plain C loop that reads the same file in
// large blocks and writes the same lines with a hand-rolled formatter; and the display window's
// five screens at the widest zoom.
//
// ZUKA_BENCH_BDF_MB sets the data file's size (default 1024); ZUKA_BENCH_DIR its folder (default
// the temporary folder). The file is kept between runs and made again when its size differs.

#include "data/bdfexport.h"
#include "data/biomechdata.h"
#include "data/dataview.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace zuka;

namespace {

constexpr int kChannels = 8;
constexpr int kChInt = 4;
constexpr int kChannel = 3;
constexpr int32_t kStartTC = 1000;

QString benchDir() {
    const QByteArray d = qgetenv("ZUKA_BENCH_DIR");
    return d.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(d);
}

int64_t dataBytes() {
    const QByteArray mb = qgetenv("ZUKA_BENCH_BDF_MB");
    return (mb.isEmpty() ? 1024 : mb.toLongLong()) << 20;
}

QByteArray header() {
    QByteArray h;
    h.append(char(11));
    h.append("BioMechFil3", 11);
    h.append(char(kChannels));
    h.append(char(kChInt));
    h.append(char(0));
    for (int c = 0; c < kChannels; ++c) {
        const QByteArray name = "Channel " + QByteArray::number(c);
        h.append(char(name.size()));
        h.append(name.leftJustified(40, '\0'));
        h.append(char(1));
        h.append(QByteArray("N").leftJustified(40, '\0'));
        h.append("\x7A\x00\x00\x00\x00\x00", 6); // slope 2^-7
        h.append("\x86\x00\x00\x00\x00\x80", 6); // intercept -32
    }
    for (int i = 0; i < 4; ++i)
        h.append(char((uint32_t(kStartTC) >> (8 * i)) & 0xff));
    return h;
}

// The data file: a slow wave plus noise on every channel, made once.
const QString& dataFile() {
    static const QString path = [] {
        const QString p = benchDir() + QStringLiteral("/zuka_bench_biomech.bdf");
        const QByteArray h = header();
        const int64_t want = h.size() + dataBytes() / (kChannels * 2) * (kChannels * 2);
        if (QFileInfo(p).size() == want) return p;
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(p));
            std::exit(1);
        }
        f.write(h);
        std::vector<uint16_t> block(1 << 20);
        uint32_t seed = 12345;
        int64_t written = 0, sample = 0;
        while (h.size() + written < want) {
            const int64_t n =
                std::min<int64_t>(int64_t(block.size()), (want - h.size() - written) / 2);
            for (int64_t i = 0; i < n; ++i, ++sample) {
                seed = seed * 1664525u + 1013904223u;
                const double wave = 20000 * std::sin(double(sample / kChannels) * 0.001);
                block[size_t(i)] = uint16_t(32768 + int(wave) + int(seed >> 22) - 512);
            }
            f.write(reinterpret_cast<const char*>(block.data()), n * 2);
            written += n * 2;
        }
        return p;
    }();
    return path;
}

QString outFile(const char* name) {
    return benchDir() + u'/' + QLatin1StringView(name);
}

long peakRssKb() {
    std::ifstream s("/proc/self/status");
    std::string line;
    while (std::getline(s, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

void BM_ExportNonSegment(benchmark::State& state) {
    const QString in = dataFile();
    const QString out = outFile("zuka_bench_biomech.btf");
    int64_t samples = 0;
    const long rssBefore = peakRssKb();
    for (auto _ : state) {
        TBiomechData d;
        d.Open(in);
        const auto h = NonSegmentHeader(in, ChannelEntry(d, kChannel), "N", false, -1, 0);
        CreateNonSegmentFile(out, d, kChannel, std::nullopt, h, FilterFlags{}, u'.'); // All Data
        samples += d.ChannelSamples(kChannel) - 1 - kChInt;
    }
    state.SetItemsProcessed(samples);
    state.counters["samples_per_s"] =
        benchmark::Counter(double(samples), benchmark::Counter::kIsRate);
    state.counters["peak_rss_growth_MB"] = double(peakRssKb() - rssBefore) / 1024;
    QFile::remove(out);
}
BENCHMARK(BM_ExportNonSegment)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same lines from a plain C loop: large block reads, the channel's samples scaled, and a
// formatter written for this one line layout.
char* putDigits(char* p, long long v, int width) {
    char tmp[24];
    int n = 0;
    unsigned long long u = v < 0 ? 0ULL - (unsigned long long)v : (unsigned long long)v;
    if (v < 0) *p++ = '-';
    do {
        tmp[n++] = char('0' + u % 10);
        u /= 10;
    } while (u);
    for (int i = n; i < width; ++i)
        *p++ = '0';
    while (n)
        *p++ = tmp[--n];
    return p;
}

void BM_CBaselineExport(benchmark::State& state) {
    const QByteArray in = QFile::encodeName(dataFile());
    const QByteArray out = QFile::encodeName(outFile("zuka_bench_biomech_c.btf"));
    const long headerBytes = long(header().size());
    const double slope = 1.0 / 128, intercept = -32;
    int64_t samples = 0;
    for (auto _ : state) {
        FILE* fi = std::fopen(in.constData(), "rb");
        FILE* fo = std::fopen(out.constData(), "wb");
        if (!fi || !fo) {
            state.SkipWithError("cannot open the files");
            return;
        }
        std::fseek(fi, headerBytes, SEEK_SET);
        constexpr size_t kSet = kChannels * 2;
        std::vector<unsigned char> buf(kSet * 65536);
        std::vector<char> text(65536 * 40);
        long long set = 0;
        size_t got;
        while ((got = std::fread(buf.data(), 1, buf.size(), fi)) >= kSet) {
            char* p = text.data();
            for (size_t o = 0; o + kSet <= got; o += kSet, ++set) {
                if (set < kChInt) continue;
                const unsigned raw = buf[o + kChannel * 2] | (buf[o + kChannel * 2 + 1] << 8);
                const float v = float(slope * raw + intercept);
                p = putDigits(p, kStartTC + set / kChInt, 8);
                *p++ = '.';
                p = putDigits(p, set % kChInt, 3);
                *p++ = '\t';
                const double y = std::fabs(double(v)) * 10000.0;
                auto q = (unsigned long long)y;
                if (y - double(q) >= 0.5) ++q;
                if (v < 0 && q) *p++ = '-';
                p = putDigits(p, (long long)(q / 10000), 1);
                *p++ = '.';
                p = putDigits(p, (long long)(q % 10000), 4);
                *p++ = '\r';
                *p++ = '\n';
                ++samples;
            }
            std::fwrite(text.data(), 1, size_t(p - text.data()), fo);
        }
        std::fclose(fi);
        std::fclose(fo);
    }
    state.SetItemsProcessed(samples);
    state.counters["samples_per_s"] =
        benchmark::Counter(double(samples), benchmark::Counter::kIsRate);
    std::remove(out.constData());
}
BENCHMARK(BM_CBaselineExport)->Unit(benchmark::kMillisecond)->Iterations(1);

// Five screens at the widest zoom ("5 min", 9,000 frames at ChInt 4: 36,000 samples), at a new
// place each time, all within a stretch read once beforehand so the file's pages are cached.
void BM_ReadDataFiveScreens(benchmark::State& state) {
    TBiomechData data;
    data.Open(dataFile());
    DataView d(data);
    const int32_t fcnt = 7200;
    const int32_t stretch = 64 * 9000;
    for (int32_t f = 0; f < stretch + 9000; f += 9000)
        d.ReadData(kStartTC + f, fcnt, kChannel);
    int i = 0;
    for (auto _ : state) {
        d.ReadDataReset();
        d.ReadData(kStartTC + (i++ * 9000 * 37) % stretch, fcnt, kChannel);
        benchmark::DoNotOptimize(d.DataValue(100));
    }
    state.SetItemsProcessed(state.iterations() * 5 * fcnt);
}
BENCHMARK(BM_ReadDataFiveScreens)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
