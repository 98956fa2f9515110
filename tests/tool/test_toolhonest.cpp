// zukatool's exits tell the truth: an endless input, a scaling that would write INF or NaN, a
// conditioned value that comes out beyond a float, a write that fails and a write of nothing each
// end with a message and exit 1, never an abort or a silent success.

#include "core/data/bdffixture.h"
#include "qtprint.h"
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "toolrun.h"
#include <gtest/gtest.h>

using zuka::test::RunZukatool;
using zuka::test::ToolRun;

namespace {

TEST(ToolHonestExits, AnEndlessInputIsRefusedNotHeld) {
    const ToolRun r = RunZukatool({"info", "/dev/zero"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("larger than the 256 MB")) << r.err.toStdString();
}

TEST(ToolHonestExits, ScalingThatWouldGiveNonNumbersIsRefusedNamingTheChannel) {
    QTemporaryDir dir;
    const QString data = dir.filePath("trial.bdf");
    bdftest::BdfFile ok;
    ok.channels = {{"Grip", "N"}, {"Load", "N"}};
    ASSERT_TRUE(ok.counting(200).write(data));
    // On the command line: refused before the file is read.
    ToolRun r = RunZukatool({"bdf", "save", data, dir.filePath("out.bdf"), "--slope", "1=1.7e38"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains("--slope 1=1.7e38: channel 1")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("out.bdf")));

    // In a file: a slope of about 1.7e38 (the largest the file's 6-byte numbers hold).
    bdftest::BdfFile huge = ok;
    huge.channels[1].slope = {0xFF, 0, 0, 0, 0, 0x7F};
    const QString bad = dir.filePath("huge.bdf");
    ASSERT_TRUE(huge.write(bad));
    const QString out = dir.filePath("x.btf");
    for (const QStringList& args :
         {QStringList{"bdf", "values", bad, "--channel", "1", "--from", "0", "--to", "5"},
          QStringList{"bdf", "export", bad, "--channel", "1", "-o", out}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        r = RunZukatool(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains("channel 1 (Load) has the slope 1.69476"))
            << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(QFile::exists(out));
    }
    // The channel beside it is fine.
    r = RunZukatool({"bdf", "values", bad, "--channel", "0", "--from", "0", "--to", "1"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
}

TEST(ToolHonestExits, AFailedWriteNamesItsReason) {
    QTemporaryDir dir;
    const QString data = dir.filePath("trial.bdf");
    bdftest::BdfFile ok;
    ASSERT_TRUE(ok.counting(20000).write(data));
    QProcess p;
    p.setStandardOutputFile(QStringLiteral("/dev/full"));
    p.start(QStringLiteral(ZUKATOOL_PATH),
            {"bdf", "values", data, "--channel", "0", "--from", "0", "--to", "9999"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    const QByteArray err = p.readAllStandardError();
    EXPECT_TRUE(err.contains("No space left on device")) << err.toStdString();
}

TEST(ToolHonestExits, AConditionedValueBeyondAFloatStopsTheExportNamingChannelAndFrame) {
    // A slope of 2^111 is let through (every raw value times it stays a float): raw values that
    // step between 0 and 65535 every two samples are finite, about 1.7e38, but their derivative at
    // 30 x 2 samples a second is not.
    QTemporaryDir dir;
    bdftest::BdfFile f;
    f.channels = {{"Grip", "N"}, {"Load", "N"}};
    f.channels[1].slope = {0xF0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 40; ++k)
        f.samples.insert(f.samples.end(), {uint16_t(k), uint16_t((k / 2) % 2 ? 0xFFFF : 0)});
    const QString data = dir.filePath("swing.bdf");
    ASSERT_TRUE(f.write(data));
    const QString doc = dir.filePath("task.mdf3");
    {
        QFile df(doc);
        ASSERT_TRUE(df.open(QIODevice::WriteOnly));
        df.write("Motion Analysis File 3\r\n1\r\nLeft|N\r\n1\r\nX\t255\t0\t0.000\t\r\n"
                 "2\r\n00000004  0\r\n00000012 99\r\n");
    }
    const QString out = dir.filePath("out.btf");
    struct Case {
        QStringList args;
        const char* message; // besides the channel
    };
    // The second derivative of infinite values of both signs is not a number at all.
    const Case cases[] = {
        {{"bdf", "export", data, "--channel", "1", "-o", out, "--derivative"},
         "INF after the derivative"},
        {{"bdf", "export", data, "--channel", "1", "-o", out, "--double-derivative", "--format",
          "csv"},
         "NaN after the second derivative"},
        {{"bdf", "segment", data, doc, "-o", out, "--record", "0", "--event", "0", "--channel", "1",
          "--derivative"},
         "INF after the derivative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ToolRun r = RunZukatool(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains("Load: the value of frame ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("nothing was written")) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
    // The statistics per element refuse such a value the same way.
    const ToolRun stats = RunZukatool(
        {"bdf", "element-stats", data, doc, "--record", "0", "--channel", "1", "--derivative"});
    EXPECT_EQ(stats.code, 1);
    EXPECT_TRUE(stats.err.contains("comes out as ") &&
                stats.err.contains("INF, which no statistic can take as a number"))
        << stats.err.toStdString();
    EXPECT_TRUE(stats.out.isEmpty());
    // The raw values themselves are numbers and export as such.
    const ToolRun r = RunZukatool({"bdf", "export", data, "--channel", "1", "-o", out});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_FALSE(text.contains("INF") || text.contains("NAN") || text.contains("inf"));
}

} // namespace
