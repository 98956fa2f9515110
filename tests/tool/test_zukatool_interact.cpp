// zukatool interact as users run it: the real program on small documents written to disk.

#include "common/textfile.h"

#include "qtprint.h"
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "toolrun.h"
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using zuka::test::ToolRun;

// The tests build documents from Rec values, run zukatool interact on two of their records and
// compare the written file byte for byte with a document built by the same helpers. The expected
// elements and colours are worked out here, independently of the tool, while the expected
// breakpoints are written by hand in each case. Refused combinations are checked for their exit
// code, their message and the absence of an output file.
ToolRun zukatool(const QStringList& args) {
    return zuka::test::RunZukatool(args);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A record: its name, its element lines and its breakpoint lines.
struct Rec {
    QByteArray name;
    // Element and breakpoint lines are held without line ends; document() adds them.
    QList<QByteArray> elements;
    QList<QByteArray> lines;
};

// Elements "<name>0".. in the document's own line layout.
QList<QByteArray> elementsOf(const QByteArray& name, int n) {
    QList<QByteArray> out;
    // The colours cycle through 255, 65280 and 16711680, one byte each, so elementsOf("Left", 2)
    // begins with "left0" and 255. No colour is -1, so the lines come back from the tool
    // unchanged.
    for (int k = 0; k < n; ++k)
        out << name.toLower() + QByteArray::number(k) + "\t" +
                   QByteArray::number(255 << (8 * (k % 3))) + "\t0\t0.000\tkg";
    return out;
}

// All names come first, then one block for each record in the same order. The counts are taken
// from the lists and so cannot disagree with the lines that follow.
QByteArray document(const QList<Rec>& records) {
    QByteArray d = "Motion Analysis File 3\r\n" + QByteArray::number(records.size()) + "\r\n";
    for (const Rec& r : records)
        d += r.name + "|N\r\n";
    for (const Rec& r : records) {
        d += QByteArray::number(r.elements.size()) + "\r\n";
        for (const QByteArray& e : r.elements)
            d += e + "\r\n";
        d += QByteArray::number(r.lines.size()) + "\r\n";
        for (const QByteArray& l : r.lines)
            d += l + "\r\n";
    }
    return d;
}

// The palette colour of element k of a combined record, written out independently.
int paletteColour(int k) {
    // Brightness drops by 32 for every eight elements: 240 for 0 to 7, 208 for 8 to 15. It would
    // turn negative from k = 64; the cases here go no further than 11.
    const int v = 240 - 32 * (k / 8);
    // Without this line every eighth element would be black like element 0, since its three low
    // bits are all zero. Element 8 gets 0xD0FFD0 instead.
    if (k >= 8 && k % 8 == 0) return (v << 16) | (255 << 8) | v;
    // The low three bits of k switch the bytes on: 1 the low, 2 the middle and 4 the high one.
    // Element 5 gives 0xF000F0.
    return ((k & 4 ? v : 0) << 16) | ((k & 2 ? v : 0) << 8) | (k & 1 ? v : 0);
}

} // namespace

TEST(ZukatoolInteract, WritesTheDocumentWithTheCombinedRecord) {
    struct Case {
        const char* what;
        QList<Rec> records;
        int a, b;
        QList<QByteArray> want; // the combined record's breakpoint lines
    };
    // A combined code is i * (number of B's elements) + j. In the first case B has four elements,
    // so at frame 10 element 1 of both gives 1 * 4 + 1 = 5. The result starts once both records
    // have started, at frame 10 in the second case, and closes with 99 where the first of them
    // ends. While either side is Null the code is 99, and repeated 99 lines stay, as at frames 10,
    // 15 and 20 of the third case.
    const QList<Case> cases = {
        {"the worked example, records named in either order",
         {{"A", elementsOf("A", 3), {"00000000  0", "00000010  1", "00000020  2"}},
          {"B", elementsOf("B", 4), {"00000000  0", "00000005  1", "00000015  2", "00000030  3"}}},
         1,
         0,
         {"00000000  0", "00000005  1", "00000010  5", "00000015  6", "00000020 99"}},
        {"a third record between them is left as it is, annotations too",
         {{"Left", elementsOf("Left", 2), {"00000010  0", "00000050  1 reach", "00000090 99"}},
          {"Mid", elementsOf("Mid", 1), {}},
          {"Right",
           elementsOf("Right", 2),
           {"00000000  1", "00000040  0", "00000070  1", "00000100 99"}}},
         0,
         2,
         {"00000010  1", "00000040  0", "00000050  2", "00000070  3", "00000090 99"}},
        {"Null stretches on either side",
         {{"P", elementsOf("P", 2), {"00000000  0", "00000010 99", "00000020  1", "00000030  0"}},
          {"Q", elementsOf("Q", 2), {"00000000  1", "00000015 99", "00000025  0", "00000040  1"}}},
         0,
         1,
         {"00000000  1", "00000010 99", "00000015 99", "00000020 99", "00000025  2",
          "00000030 99"}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString in = dir.filePath("in.mdf3"), out = dir.filePath("out.MDF3");
        writeFile(in, document(c.records));
        const ToolRun r =
            zukatool({"interact", in, QString::number(c.a), QString::number(c.b), "-o", out});
        ASSERT_EQ(r.code, 0) << c.what << ": " << r.err.toStdString();
        // The record with the lower number is always the first factor, whatever the order on the
        // command line. The first case passes 1 and 0 to show it.
        const Rec& A = c.records[std::min(c.a, c.b)];
        const Rec& B = c.records[std::max(c.a, c.b)];
        Rec combined{A.name + " x " + B.name, {}, c.want};
        const auto name = [](const QByteArray& line) { return line.left(line.indexOf('\t')); };
        // The loops must run in this order, A outside and B inside, because an element's position
        // in the list is its breakpoint code and also picks its colour.
        for (qsizetype i = 0; i < A.elements.size(); ++i)
            for (qsizetype j = 0; j < B.elements.size(); ++j)
                combined.elements << name(A.elements[i]) + " x " + name(B.elements[j]) + "\t" +
                                         QByteArray::number(paletteColour(
                                             static_cast<int>(i * B.elements.size() + j))) +
                                         "\t0\t0.000\t";
        // The original records must come back untouched, with the combined one added at the end.
        QList<Rec> want = c.records;
        want << combined;
        EXPECT_EQ(zuka::ReadFileBytes(out), document(want)) << c.what;
    }
}

TEST(ZukatoolInteract, RefusalsWriteNothing) {
    QTemporaryDir dir;
    const QString in = dir.filePath("in.mdf3");
    // Each record serves a refusal: B has only a Null breakpoint, and Big with C would need 50 * 2
    // = 100 elements, one above the limit. A and C can be combined, so rows that use 0 and 3 fail
    // for their other arguments alone.
    writeFile(in, document({{"A", elementsOf("A", 3), {"00000000  0", "00000010 99"}},
                            {"B", elementsOf("B", 2), {"00000000 99"}},
                            {"Big", elementsOf("Big", 50), {"00000000  1"}},
                            {"C", elementsOf("C", 2), {"00000005  1"}}}));
    struct Case {
        QStringList args;
        int code;
        const char* says;
    };
    const QString out = dir.filePath("out.mdf3");
    // A record number that the document lacks gives code 1 here, as does naming the same record
    // twice. Code 2 is left for arguments that are malformed or absent.
    const QList<Case> cases = {
        {{"interact", in, "0", "1", "-o", out}, 1, "no breakpoints of its elements"},
        {{"interact", in, "2", "3", "-o", out}, 1, "a record holds at most 99"},
        {{"interact", in, "0", "9", "-o", out}, 1, "has no record 9"},
        {{"interact", in, "0", "0", "-o", out}, 1, "two different records"},
        {{"interact", dir.filePath("missing.mdf3"), "0", "3", "-o", out}, 1, "missing.mdf3"},
        {{"interact", in, "0", "3", "-o", dir.filePath("out.txt")}, 2, "extension"},
        {{"interact", in, "0", "x", "-o", out}, 2, "numbers from 0"},
        {{"interact", in, "0", "3"}, 2, "-o OUT"},
    };
    for (const Case& c : cases) {
        const ToolRun r = zukatool(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out)) << c.args.join(' ').toStdString();
    }
    // A combination that works, into the old format by extension.
    const ToolRun ok = zukatool({"interact", in, "0", "3", "-o", dir.filePath("old.MDF")});
    EXPECT_EQ(ok.code, 0) << ok.err.toStdString();
    EXPECT_TRUE(zuka::ReadFileBytes(dir.filePath("old.MDF")).contains("A x C|N\r\n"));
}
