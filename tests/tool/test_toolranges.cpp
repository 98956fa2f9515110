// Frame ranges and counts on zukatool's command line: a backward range is refused, a range reaching
// outside the data is cut to it with a warning naming the frames written, a range inside it is
// written frame for frame, an empty result is an error with nothing written, frames past 2^31 - 1
// can be named, and element counts cannot overflow.

#include "core/data/bdffixture.h"
#include "qtprint.h"
#include <QFile>
#include <QTemporaryDir>

#include "toolrun.h"
#include <gtest/gtest.h>

using zuka::test::RunZukatool;
using zuka::test::ToolRun;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The frame of the first and the last sample line of a non-segmented export.
std::pair<qint64, qint64> writtenFrames(const QByteArray& btf) {
    const QList<QByteArray> lines = btf.split('\n');
    QList<qint64> frames;
    for (qsizetype i = 6; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty()) frames << lines[i].split('.').first().toLongLong();
    return frames.isEmpty() ? std::pair<qint64, qint64>{-1, -1}
                            : std::pair<qint64, qint64>{frames.first(), frames.last()};
}

TEST(ToolRanges, ExportRangesAreCheckedAgainstTheData) {
    QTemporaryDir dir;
    const QString data = dir.filePath("trial.bdf");
    bdftest::BdfFile bdf; // ChInt 2, frames 0 to 999
    ASSERT_TRUE(bdf.counting(2000).write(data));
    const QString out = dir.filePath("out.btf");
    struct Case {
        QString start, end;
        int code;
        const char* message; // on standard error
        qint64 first, last;  // frames written (exit 0)
    };
    const Case cases[] = {
        {"150", "300", 0, "", 150, 300},
        {"-30", "0", 0, "exporting frames 0 to 0.", 0, 0},
        {"900", "5000", 0, "exporting frames 900 to 999.", 900, 999},
        {"999", "999", 0, "", 999, 999},
        {"300", "150", 2, "runs backwards", -1, -1},
        {"5000", "6000", 1, "outside the data's frames (0 to 999)", -1, -1},
        {"-5", "-1", 1, "nothing to export", -1, -1},
        {"9223372036854775807", "9223372036854775807", 1, "nothing to export", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.start + " " + c.end).toStdString());
        QFile::remove(out);
        const ToolRun r =
            RunZukatool({"bdf", "export", data, "-o", out, "--range", c.start, c.end});
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        if (c.code == 0) {
            EXPECT_EQ(writtenFrames(readAll(out)), std::make_pair(c.first, c.last));
            EXPECT_EQ(r.err.isEmpty(), QByteArray(c.message).isEmpty()) << r.err.toStdString();
        } else {
            EXPECT_FALSE(QFile::exists(out));
        }
    }
}

TEST(ToolRanges, FramesPast32BitsCanBeNamed) {
    QTemporaryDir dir;
    const QString data = dir.filePath("late.bdf");
    bdftest::BdfFile bdf;
    bdf.startTC = 2147483600; // frames 2147483600 to 2147483799
    ASSERT_TRUE(bdf.counting(400).write(data));
    const QString out = dir.filePath("out.btf");
    ToolRun r =
        RunZukatool({"bdf", "export", data, "-o", out, "--range", "2147483640", "2147483660"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(readAll(out).contains("\r\nRange 2147483640 to 2147483660\r\n"));
    EXPECT_EQ(writtenFrames(readAll(out)), std::make_pair(2147483640LL, 2147483660LL));

    r = RunZukatool(
        {"bdf", "values", data, "--channel", "0", "--from", "2147483798", "--to", "2147483799"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("2147483798\t0\t")) << r.out.toStdString();
    EXPECT_EQ(r.out.count('\n'), 3);

    // Past the data: cut with a warning; beyond it entirely: an error and no output.
    r = RunZukatool(
        {"bdf", "values", data, "--channel", "0", "--from", "2147483799", "--to", "4294967296"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.err.contains("printing frames 2147483799 to 2147483799")) << r.err.toStdString();
    r = RunZukatool({"bdf", "values", data, "--channel", "0", "--from", "9000000000000000000",
                     "--to", "9000000000000000001"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty());
    r = RunZukatool({"bdf", "values", data, "--channel", "0", "--from", "20", "--to", "10"});
    EXPECT_EQ(r.code, 2);
}

TEST(ToolRanges, AnInteractionOfTwoHugeRecordsIsRefusedWithoutOverflow) {
    QTemporaryDir dir;
    // Two records of 46,341 elements each: n x m is past 2^31 - 1.
    const int n = 46341;
    QByteArray doc = "Motion Analysis File 3\r\n2\r\nA|N\r\nB|N\r\n";
    for (int r = 0; r < 2; ++r) {
        doc += QByteArray::number(n) + "\r\n";
        for (int e = 0; e < n; ++e)
            doc += "E" + QByteArray::number(e) + "\t255\t0\t0.000\t\r\n";
        doc += "2\r\n00000010  1\r\n00000030  2\r\n";
    }
    const QString in = dir.filePath("big.mdf3"), out = dir.filePath("out.mdf3");
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(doc), doc.size());
    f.close();
    const ToolRun r = RunZukatool({"interact", in, "0", "1", "-o", out});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("2147488281 elements")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

} // namespace
