// Document operations on long recordings: a document of 1,000,000 breakpoints over 10 records
// (10 % annotated), and one record of 1,000,000 breakpoints.

#include "common/errors.h"
#include "common/textfile.h"
#include "reports/reporttables.h"
#include "taskdoc/bkevent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>

using namespace zuka;

namespace {

// Shared by fill and the AddBK row, so that a random event number from rng.bounded(kElements), 0
// to 11, is the index of an element that every record has.
constexpr int kElements = 12;

// The seed alone decides the frames, events and notes, so two runs with the same arguments measure
// the same document. Change the order or number of the rng draws and every later value changes,
// which makes timings incomparable with earlier ones.
void fill(TBKEvent& doc, int records, int perRecord, quint32 seed) {
    QRandomGenerator rng(seed);
    static const char16_t* notes[] = {u"hesitates", u"drops part", u"looks at the clock",
                                      u"re-grasp"};
    for (int r = 0; r < records; ++r) {
        doc.Add(QStringLiteral("Record %1").arg(r + 1));
        for (int e = 0; e < kElements; ++e) {
            TEventInfoRec info;
            info.Name = QStringLiteral("Element %1").arg(e);
            info.Color = DefaultEventColor(e);
            info.Key = static_cast<uint16_t>('A' + e);
            info.Magnitude = e * 1.25;
            info.Unitlabel = QStringLiteral("kg");
            doc.AddEventInfo(r, info);
        }
        int tc = 0;
        for (int i = 0; i < perRecord; ++i) {
            // The upper bound is exclusive, so a step is 1 to 59 frames: frames strictly rise and
            // no two breakpoints share one. With a mean step of 30, 100,000 breakpoints end near
            // frame 3,000,000 and 1,000,000 near 30,000,000; the extreme, 59,000,000, still fits
            // an int.
            tc += rng.bounded(1, 60);
            const int ev = rng.bounded(20) == 0 ? kNullEvent : rng.bounded(kElements);
            doc.AddBK(r, tc, ev);
        }
        // The notes go in on a second pass, when the record is complete and the index i of a
        // breakpoint no longer changes.
        TBKList* l = doc.BKEvent(r);
        for (qsizetype i = 0; i < l->Count(); ++i)
            if (rng.bounded(10) == 0)
                doc.PutBKMessage(r, static_cast<int>(i), QString::fromUtf16(notes[rng.bounded(4)]));
    }
}

// Input shared by the rows, which run in one process. A row that edits breakpoints must work on a
// clone, as AddBK, ShiftFrame and RemoveDupEvts do; otherwise the result of a later row would
// depend on which rows ran before it.
struct Fixture {
    QTemporaryDir dir;
    QString docPath, outPath;
    TBKEvent tenRecords; // 10 x 100,000
    TBKEvent oneRecord;  // 1 x 1,000,000
    QByteArray docBytes;

    Fixture() {
        fill(tenRecords, 10, 100000, 1);
        fill(oneRecord, 1, 1000000, 2);
        docPath = dir.filePath("long.mdf3");
        outPath = dir.filePath("out.mdf3");
        tenRecords.Save(docPath);
        // Must follow the Save above. These bytes are the payload of the two write baselines, and
        // their count turns the times of the reading and saving rows into bytes per second, so
        // that those rows can be compared directly.
        docBytes = ReadFileBytes(docPath);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// ---- reading

void Baseline_ReadFileIntoLines(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        TextLines t = ReadTextFile(f.docPath);
        benchmark::DoNotOptimize(t.lines.data());
    }
    state.SetBytesProcessed(state.iterations() * f.docBytes.size());
}
BENCHMARK(Baseline_ReadFileIntoLines)->Unit(benchmark::kMillisecond);

// The same, one line at a time as Open reads them.
void Baseline_ReadFileLineByLine(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        // The file is read inside the loop, so its cost is part of the time here just as it is in
        // the baseline above and in Open.
        LineReader reader(ReadFileBytes(f.docPath));
        QStringView line;
        qsizetype chars = 0;
        while (reader.next(line))
            chars += line.size();
        benchmark::DoNotOptimize(chars);
    }
    state.SetBytesProcessed(state.iterations() * f.docBytes.size());
}
BENCHMARK(Baseline_ReadFileLineByLine)->Unit(benchmark::kMillisecond);

void Open(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        // The document lives for one iteration, so the time includes freeing it as well as filling
        // it.
        TBKEvent doc;
        doc.Open(f.docPath);
        benchmark::DoNotOptimize(doc.RecordCount());
    }
    state.SetBytesProcessed(state.iterations() * f.docBytes.size());
}
BENCHMARK(Open)->Unit(benchmark::kMillisecond);

// Heap bytes a document holds per breakpoint once opened.
void MemoryPerBreakpoint(benchmark::State& state) {
    auto& f = fixture();
    double perBreakpoint = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        // Created between the two heap readings, so the object itself counts too, not only what it
        // allocates.
        auto* doc = new TBKEvent;
        doc->Open(f.docPath);
        // Read while the document is still alive. Buffers that Open has already freed by now do
        // not count, only what stays held.
        const size_t after = mallinfo2().uordblks;
        qsizetype count = 0;
        for (int r = 0; r < doc->RecordCount(); ++r)
            count += doc->BKEvent(r)->Count();
        perBreakpoint = static_cast<double>(after - before) / static_cast<double>(count);
        delete doc;
    }
    state.counters["bytes_per_breakpoint"] = perBreakpoint;
}
BENCHMARK(MemoryPerBreakpoint)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- writing

void Baseline_WriteSameBytes(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state)
        WriteFileAtomically(f.outPath, f.docBytes);
    state.SetBytesProcessed(state.iterations() * f.docBytes.size());
}
BENCHMARK(Baseline_WriteSameBytes)->Unit(benchmark::kMillisecond);

void Baseline_WriteSameBytesInPlace(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        // The file object ends with each pass of the loop, so flushing and closing it are timed
        // too.
        QFile out(f.outPath);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(f.docBytes);
    }
    state.SetBytesProcessed(state.iterations() * f.docBytes.size());
}
BENCHMARK(Baseline_WriteSameBytesInPlace)->Unit(benchmark::kMillisecond);

void Save(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state)
        f.tenRecords.Save(f.outPath);
    state.SetBytesProcessed(state.iterations() * f.docBytes.size());
}
BENCHMARK(Save)->Unit(benchmark::kMillisecond);

// A magnitude file of record 1 of the ten-record document: about 3,000,000 frames, one line
// each, written piece by piece.
void MagnitudeFile(benchmark::State& state) {
    auto& f = fixture();
    const QString path = f.dir.filePath("magnitude.bsf");
    for (auto _ : state)
        WriteMagnitudeFile(f.tenRecords, 0, path);
    // The size is taken after the loop, when the file exists; each iteration writes the same
    // document to the same path.
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(MagnitudeFile)->Unit(benchmark::kMillisecond);

// ---- one record of 1,000,000 breakpoints

void BKStat(benchmark::State& state) {
    auto& f = fixture();
    TBKStat b;
    for (auto _ : state) {
        f.oneRecord.BKStat(0, b, 0, kFullRangeEnd);
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BKStat)->Unit(benchmark::kMillisecond);

void BKFreqStat(benchmark::State& state) {
    auto& f = fixture();
    TBKStat b;
    for (auto _ : state) {
        f.oneRecord.BKFreqStat(0, b, 0, kFullRangeEnd);
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BKFreqStat)->Unit(benchmark::kMillisecond);

void GetBKIndex(benchmark::State& state) {
    auto& f = fixture();
    // The index lies far past the 1,000,000 breakpoints, so this line depends on how GetBK treats
    // an index beyond the end. The result is the exclusive upper bound of the random frames and
    // must be above 0.
    const int last = f.oneRecord.GetBK(0, 1 << 30, bkTTime);
    QRandomGenerator rng(3);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.oneRecord.GetBKIndex(0, rng.bounded(last)));
}
// Without a unit the row is reported in nanoseconds, the library's default.
BENCHMARK(GetBKIndex);

// Breakpoints added at random frames through the record, as re-coding a stretch does.
void AddBK(benchmark::State& state) {
    auto& f = fixture();
    TBKEvent doc;
    // The additions pile up over the iterations, so they go into a clone and oneRecord stays as
    // the other rows expect it.
    f.oneRecord.Clone(doc);
    const int last = doc.GetBK(0, 1 << 30, bkTTime);
    QRandomGenerator rng(4);
    for (auto _ : state)
        doc.AddBK(0, rng.bounded(last), rng.bounded(kElements));
}
BENCHMARK(AddBK)->Unit(benchmark::kMicrosecond);

// ---- bulk edits on the 10-record document

void ShiftFrame(benchmark::State& state) {
    auto& f = fixture();
    TBKEvent doc;
    f.tenRecords.Clone(doc);
    // The shift alternates +15, -15, so the frames do not drift however many iterations run. Plus
    // comes first because the first breakpoint may lie at frame 1: it goes to 16 and back to 1,
    // whereas minus first would take it to -14.
    int shift = 15;
    for (auto _ : state) {
        doc.ShiftFrame(shift);
        shift = -shift;
    }
}
BENCHMARK(ShiftFrame)->Unit(benchmark::kMillisecond);

void RemoveDupEvts(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        // Removing the twins uses them up, so each iteration needs a fresh clone with new ones,
        // prepared off the clock.
        state.PauseTiming();
        TBKEvent doc;
        f.tenRecords.Clone(doc);
        // Every 50th breakpoint gets a twin at its frame.
        for (int r = 0; r < doc.RecordCount(); ++r)
            for (int i = 0; i < doc.BKEvent(r)->Count(); i += 50)
                doc.AddBK(r, doc.GetBK(r, i, bkTTime), 98);
        // Count() is read anew at each step while the twins lengthen the list, so a record of
        // 100,000 gets 2,041 of them rather than 2,000.
        state.ResumeTiming();
        doc.RemoveDupEvts();
        benchmark::DoNotOptimize(doc.BKEvent(0)->Count());
    }
}
BENCHMARK(RemoveDupEvts)->Unit(benchmark::kMillisecond);

void Clone(benchmark::State& state) {
    auto& f = fixture();
    // Kept across iterations: from the second one on, Clone replaces the contents of a full
    // document, and that is part of the time.
    TBKEvent copy;
    for (auto _ : state) {
        f.tenRecords.Clone(copy);
        benchmark::DoNotOptimize(copy.RecordCount());
    }
}
BENCHMARK(Clone)->Unit(benchmark::kMillisecond);

// ---- odd input: what a damaged or hand-made file costs against a sound one of the same size

// Files made once, on first use, so that the rows above do not wait for them.
struct OddFiles {
    QTemporaryDir dir;
    QString sorted, unsorted, countsBeyond, millionRecords, millionElements, longLine;
    qint64 longLineBytes = 0;

    // The part of the file before the per-record data: the title line, the record count and one
    // label line per record. The caller then appends, for each record, the element count, the
    // element lines, the breakpoint count and the breakpoint lines.
    static QByteArray header(int records) {
        QByteArray b = "Motion Analysis File 3\r\n" + QByteArray::number(records) + "\r\n";
        for (int r = 0; r < records; ++r)
            b += "Record " + QByteArray::number(r) + "|N\r\n";
        return b;
    }
    void write(QString& path, const char* name, const QByteArray& bytes) {
        path = dir.filePath(QString::fromLatin1(name));
        WriteFileAtomically(path, bytes);
    }

    OddFiles() {
        // One record of 1,000,000 breakpoints, in order and shuffled.
        constexpr int kCount = 1000000;
        std::vector<QByteArray> lines;
        lines.reserve(kCount);
        for (int i = 0; i < kCount; ++i) {
            char line[32];
            // For i = 13 this gives "00000039  1" and a line end. Each line is 13 bytes, as the
            // largest frame, 2,999,997, fits the eight digits, so the sorted and the shuffled file
            // have the same size.
            std::snprintf(line, sizeof line, "%8.8d %2d\r\n", i * 3, i % 12);
            lines.emplace_back(line);
        }
        const QByteArray head =
            header(1) + "1\r\nElement\r\n" + QByteArray::number(kCount) + "\r\n";
        QByteArray body = head;
        for (const QByteArray& l : lines)
            body += l;
        write(sorted, "sorted.mdf3", body);
        QRandomGenerator rng(7);
        for (size_t i = lines.size() - 1; i > 0; --i)
            std::swap(lines[i], lines[rng.bounded(quint32(i + 1))]);
        body = head;
        for (const QByteArray& l : lines)
            body += l;
        write(unsorted, "unsorted.mdf3", body);

        // Counts of 2^31 - 1 records, elements and breakpoints in a file of a few lines.
        write(countsBeyond, "counts.mdf3",
              header(1).replace("\r\n1\r\n", "\r\n2147483647\r\n") +
                  "2147483647\r\nElement\r\n2147483647\r\n00000001  0\r\n");

        // 1,000,000 records without elements or breakpoints; one record of 1,000,000 elements.
        body = header(kCount);
        for (int r = 0; r < kCount; ++r)
            body += "0\r\n0\r\n";
        write(millionRecords, "records.mdf3", body);
        body = header(1) + QByteArray::number(kCount) + "\r\n";
        for (int e = 0; e < kCount; ++e)
            body += "Element " + QByteArray::number(e) + "\t255\t65\t1.5\tkg\r\n";
        // The breakpoint count of the single record, which has elements only.
        body += "0\r\n";
        write(millionElements, "elements.mdf3", body);

        // A record label of 64 MB on one line.
        body = "Motion Analysis File 3\r\n1\r\n" + QByteArray(64 << 20, 'x') + "|N\r\n0\r\n0\r\n";
        longLineBytes = body.size();
        write(longLine, "longline.mdf3", body);
    }
};

OddFiles& oddFiles() {
    static OddFiles f;
    return f;
}

// Opens the file; a file whose counts outrun it throws, which is its expected end.
void openOdd(benchmark::State& state, const QString OddFiles::*file) {
    // The first row to get here builds all the odd files, before its timed loop starts.
    const QString& path = oddFiles().*file;
    const qint64 bytes = QFileInfo(path).size();
    size_t held = 0;
    for (auto _ : state) {
        const auto heap = [] {
            // The keyword struct is needed because the function mallinfo2 hides the type of the
            // same name.
            const struct mallinfo2 m = mallinfo2();
            return m.uordblks + m.hblkhd; // large blocks are mapped on their own
        };
        const size_t before = heap();
        TBKEvent doc;
        try {
            doc.Open(path);
        } catch (const Error&) {
        }
        // Taken while doc is alive, and after a throw too: it then shows what the partly read
        // document still holds. The counter below reports the last iteration.
        held = heap() - before;
        benchmark::DoNotOptimize(doc.RecordCount());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    // Heap the opened document holds for each byte of its file.
    state.counters["held_per_file_byte"] = double(held) / double(bytes);
}
void OpenOneRecordSorted(benchmark::State& s) {
    openOdd(s, &OddFiles::sorted);
}
void OpenOneRecordUnsorted(benchmark::State& s) {
    openOdd(s, &OddFiles::unsorted);
}
void OpenCountsBeyondFile(benchmark::State& s) {
    openOdd(s, &OddFiles::countsBeyond);
}
void OpenMillionRecords(benchmark::State& s) {
    openOdd(s, &OddFiles::millionRecords);
}
void OpenMillionElements(benchmark::State& s) {
    openOdd(s, &OddFiles::millionElements);
}
void OpenLongLine(benchmark::State& s) {
    openOdd(s, &OddFiles::longLine);
}
BENCHMARK(OpenOneRecordSorted)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenOneRecordUnsorted)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenCountsBeyondFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpenMillionRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenMillionElements)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenLongLine)->Unit(benchmark::kMillisecond);

} // namespace

// Arguments are checked before the fixture is built, so a mistyped option ends the program at once
// instead of after two documents of 1,000,000 breakpoints.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    fixture(); // build the documents before any timing starts
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
