// zukatool agree, exposure and bdf element-stats as users run them: the real program on
// documents and data files written here.

#include "taskdoc/bkevent.h"

#include "core/taskdoc/docfixtures.h"
#include "qtprint.h"
#include <QTemporaryDir>

#include "toolrun.h"
#include <gtest/gtest.h>

using namespace zuka;
using zuka::test::RunZukatool;
using zuka::test::ToolRun;

namespace {

struct Dir {
    QTemporaryDir dir;
    QString save(const TBKEvent& doc, const char* name) {
        const QString p = dir.filePath(QString::fromLatin1(name));
        doc.Save(p);
        return p;
    }
};

QList<QByteArray> lines(const QByteArray& out) {
    QList<QByteArray> l = out.split('\n');
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

} // namespace

TEST(ZukatoolAgree, ACodingAgainstItselfAndAgainstAShiftedCopy) {
    Dir d;
    TBKEvent a, shifted;
    zuka::test::cycleDoc(a);
    zuka::test::cycleDoc(shifted);
    shifted.ShiftFrame(4);
    const QString pa = d.save(a, "a.mdf3"), pb = d.save(shifted, "b.mdf3");

    ToolRun self = RunZukatool({"agree", pa, pa});
    EXPECT_EQ(self.code, 0) << self.err.constData();
    EXPECT_EQ(self.out, "record\tmatched\tonly_a\tonly_b\tmean_offset\tsd_offset\t"
                        "mean_abs_offset\tloa_low\tloa_high\tframes\tagreement_percent\tkappa\r\n"
                        "0\t7\t0\t0\t0.000\t0.000\t0.000\t0.000\t0.000\t180\t100.000\t1.000\r\n");

    // Numbers keep the point whatever the user's separator.
    ToolRun within = RunZukatool({"agree", pa, pb, "--record", "0"}, QStringLiteral("de_DE.UTF-8"));
    EXPECT_EQ(within.code, 0) << within.err.constData();
    ASSERT_EQ(lines(within.out).size(), 2);
    EXPECT_TRUE(
        lines(within.out)[1].startsWith("0\t7\t0\t0\t4.000\t0.000\t4.000\t4.000\t4.000\t176\t"))
        << within.out.constData();

    ToolRun below = RunZukatool({"agree", pa, pb, "--tolerance", "3"});
    EXPECT_EQ(below.code, 0);
    EXPECT_TRUE(lines(below.out).value(1).startsWith("0\t0\t7\t7\t0.000\t"))
        << below.out.constData();
}

TEST(ZukatoolAgree, MismatchedDocumentsFailWithAMessage) {
    Dir d;
    TBKEvent a, two, apart;
    zuka::test::cycleDoc(a);
    zuka::test::cycleDoc(two);
    two.Add(QStringLiteral("Right"));
    zuka::test::cycleDoc(apart);
    apart.ShiftFrame(1000);
    const QString pa = d.save(a, "a.mdf3");
    struct Case {
        QStringList args;
        int code;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"agree", pa, d.save(two, "two.mdf3")}, 1, "different numbers of records"},
        {{"agree", pa, d.save(apart, "apart.mdf3")}, 1, "no common span"},
        {{"agree", pa, d.dir.filePath("missing.mdf3")}, 1, "missing.mdf3"},
        {{"agree", pa, pa, "--record", "3"}, 1, "no record 3"},
        {{"agree", pa, pa, "--tolerance", "x"}, 2, "--tolerance"},
        {{"agree", pa}, 2, "two documents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ToolRun r = RunZukatool(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.constData();
    }
}

TEST(ZukatoolExposure, PrintsTheTableAndRefusesARecordWithoutExertions) {
    Dir d;
    TBKEvent doc;
    zuka::test::cycleDoc(doc);
    const QString p = d.save(doc, "cycle.mdf3");
    const ToolRun r =
        RunZukatool({"exposure", p, "--record", "0", "--exertions", "Reach,Move", "--fps", "30"});
    EXPECT_EQ(r.code, 0) << r.err.constData();
    EXPECT_EQ(r.out, "element\tcount\tper_minute\tduty_percent\tmean_seconds\tmax_seconds\r\n"
                     "Reach\t2\t20.000\t33.333\t1.000\t1.000\r\n"
                     "Move\t2\t20.000\t41.667\t1.250\t1.500\r\n"
                     "Hold\t2\t20.000\t25.000\t0.750\t1.000\r\n"
                     "HAL\t0.667\t75.000\t5.804\r\n");
    const ToolRun ranged = RunZukatool({"exposure", p, "--record", "0", "--exertions", "Hold",
                                        "--range", "0", "100", "--fps", "25"},
                                       QStringLiteral("de_DE.UTF-8"));
    EXPECT_EQ(ranged.code, 0) << ranged.err.constData();
    EXPECT_TRUE(ranged.out.contains("Hold\t1\t16.667\t16.667\t0.600\t0.600\r\n"))
        << ranged.out.constData();

    struct Case {
        QStringList args;
        int code;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"exposure", p, "--record", "0", "--exertions", "Reach", "--range", "200", "300"},
         1,
         "no element occurrences"},
        {{"exposure", p, "--record", "0", "--exertions", "Grip"}, 1, "no element named"},
        {{"exposure", p, "--record", "1", "--exertions", "Reach"}, 1, "no record 1"},
        {{"exposure", p, "--record", "0", "--exertions", "Reach", "--fps", "0"}, 1, "--fps"},
        {{"exposure", p, "--record", "0", "--exertions", "Reach", "--fps", "2,5"}, 1, "--fps"},
        {{"exposure", p, "--exertions", "Reach"}, 2, "--record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ToolRun x = RunZukatool(c.args);
        EXPECT_EQ(x.code, c.code);
        EXPECT_TRUE(x.out.isEmpty()) << x.out.constData();
        EXPECT_TRUE(x.err.contains(c.message)) << x.err.constData();
    }
}
