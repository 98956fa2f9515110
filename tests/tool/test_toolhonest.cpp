// zukatool's exits tell the truth: an endless input, a scaling that would write INF or NaN, a
// write that fails and a write of nothing each end with a message and exit 1, never an abort or a
// silent success.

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

} // namespace
