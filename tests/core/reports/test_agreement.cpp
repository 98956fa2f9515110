// Agreement between two codings: pairing of breakpoints, offsets, frame-by-frame agreement and
// kappa, on documents built here.

#include "common/errors.h"
#include "reports/agreement.h"
#include "reports/resulttext.h"

#include "core/taskdoc/docfixtures.h"
#include "qtprint.h"

#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// One record with elements named `names` and the (frame, event) breakpoints.
void coding(TBKEvent& doc, const QStringList& names, std::vector<std::pair<int, int>> bks) {
    const int r = doc.Add(QStringLiteral("Right"));
    for (const QString& n : names)
        doc.AddEventInfo(r, element(n));
    for (auto [tc, ev] : bks)
        doc.AddBK(r, tc, ev);
}

// The cycle document with every breakpoint moved by `shift` frames.
void shiftedCycle(TBKEvent& doc, int shift) {
    cycleDoc(doc);
    doc.ShiftFrame(shift);
}

QString row(const AgreementRow& r) {
    const std::vector<AgreementRow> rows{r};
    const QByteArray text = TabSeparatedText(AgreementTable(rows, "a", "b", 5, u'.'));
    return QString::fromUtf8(text).split(QStringLiteral("\r\n")).value(1);
}

} // namespace

TEST(Agreement, ACodingAgainstItselfAgreesEverywhere) {
    TBKEvent a, b;
    cycleDoc(a);
    cycleDoc(b);
    const AgreementRow r = RecordAgreement(a, b, 0, 5);
    EXPECT_EQ(r.matched, 7);
    EXPECT_EQ(r.onlyA, 0);
    EXPECT_EQ(r.onlyB, 0);
    EXPECT_EQ(r.frames, 180);
    EXPECT_EQ(row(r), "0\t7\t0\t0\t0.000\t0.000\t0.000\t0.000\t0.000\t180\t100.000\t1.000");
}

TEST(Agreement, AShiftedCopyMatchesWithinTheToleranceOnly) {
    struct Case {
        int shift, tolerance;
        int64_t matched;
    };
    for (const Case c :
         {Case{3, 5, 7}, Case{3, 3, 7}, Case{-4, 5, 7}, Case{3, 2, 0}, Case{6, 5, 0}}) {
        SCOPED_TRACE(testing::Message() << "shift " << c.shift << " tolerance " << c.tolerance);
        TBKEvent a, b;
        shiftedCycle(a, 10);
        shiftedCycle(b, 10 + c.shift);
        const AgreementRow r = RecordAgreement(a, b, 0, c.tolerance);
        EXPECT_EQ(r.matched, c.matched);
        EXPECT_EQ(r.onlyA, 7 - c.matched);
        EXPECT_EQ(r.onlyB, 7 - c.matched);
        EXPECT_DOUBLE_EQ(r.meanOffset, c.matched ? c.shift : 0);
        EXPECT_DOUBLE_EQ(r.meanAbsOffset, c.matched ? std::abs(c.shift) : 0);
        EXPECT_DOUBLE_EQ(r.sdOffset, 0);
        EXPECT_EQ(r.frames, 180 - std::abs(c.shift));
        EXPECT_LT(r.kappa, 1);
    }
}

TEST(Agreement, HandComputedKappaAndOffsets) {
    // A: X on frames 0-5, Y on 6-9. B: X on 0-3, Y on 4-9. Same element on 8 of 10 frames;
    // chance agreement 0.6 * 0.4 + 0.4 * 0.6 = 0.48; kappa (0.8 - 0.48) / 0.52 = 0.615.
    // Pairs: X 0/0, Y 6/4, Null 10/10: offsets 0, -2, 0, mean -0.667, sd 1.155,
    // limits -0.667 -/+ 1.96 * 1.155.
    TBKEvent a, b;
    coding(a, {"X", "Y"}, {{0, 0}, {6, 1}, {10, 99}});
    // B knows the elements in another order: they are compared by name.
    coding(b, {"Y", "X"}, {{0, 1}, {4, 0}, {10, 99}});
    const AgreementRow r = RecordAgreement(a, b, 0, 5);
    EXPECT_EQ(row(r), "0\t3\t0\t0\t-0.667\t1.155\t0.667\t-2.930\t1.597\t10\t80.000\t0.615");
}

TEST(Agreement, PairsNearestFirstAndOneToOne) {
    // X in A at 10 and 14, in B at 13: the nearer A breakpoint (14) takes it; the other stays
    // alone. Null ends both at 30.
    TBKEvent a, b;
    coding(a, {"X", "Y"}, {{0, 1}, {10, 0}, {14, 0}, {30, 99}});
    coding(b, {"X", "Y"}, {{0, 1}, {13, 0}, {30, 99}});
    const AgreementRow r = RecordAgreement(a, b, 0, 5);
    EXPECT_EQ(r.matched, 3);
    EXPECT_EQ(r.onlyA, 1);
    EXPECT_EQ(r.onlyB, 0);
    EXPECT_NEAR(r.meanOffset, -1.0 / 3, 1e-12);
}

TEST(Agreement, AShiftedCopyPairsAllAlsoWhereAnElementRecursWithinTheShift) {
    // X at 10 and 14: shifted by 3, nearest first would pair A 14 with B 13 and leave two alone.
    TBKEvent a, b;
    coding(a, {"X", "Y"}, {{10, 0}, {12, 1}, {14, 0}, {30, 99}});
    coding(b, {"X", "Y"}, {{13, 0}, {15, 1}, {17, 0}, {33, 99}});
    const AgreementRow r = RecordAgreement(a, b, 0, 5);
    EXPECT_EQ(r.matched, 4);
    EXPECT_EQ(r.onlyA, 0);
    EXPECT_EQ(r.onlyB, 0);
    EXPECT_DOUBLE_EQ(r.meanOffset, 3);
    EXPECT_DOUBLE_EQ(r.sdOffset, 0);
}

TEST(Agreement, MismatchedCodingsAreRefusedWithAReason) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> a, b;
        int extraRecordsA;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"record counts", {{0, 0}, {10, 99}}, {{0, 0}, {10, 99}}, 1, "different numbers"},
        {"spans apart", {{0, 0}, {10, 99}}, {{20, 0}, {30, 99}}, 0, "no common span"},
        {"touching spans", {{0, 0}, {10, 99}}, {{10, 0}, {30, 99}}, 0, "no common span"},
        {"no breakpoints", {}, {{0, 0}, {10, 99}}, 0, "no breakpoints in coding A"},
        {"one breakpoint", {{0, 0}}, {{0, 0}, {10, 99}}, 0, "no common span"},
        {"unknown element", {{0, 5}, {10, 99}}, {{0, 0}, {10, 99}}, 0, "does not have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TBKEvent a, b;
        coding(a, {"X"}, c.a);
        for (int i = 0; i < c.extraRecordsA; ++i)
            a.Add(QStringLiteral("more"));
        coding(b, {"X"}, c.b);
        try {
            Agreement(a, b, std::nullopt, 5);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.message)))
                << e.message().toStdString();
        }
    }
}

TEST(Agreement, AllRecordsOrOne) {
    TBKEvent a, b;
    cycleDoc(a);
    coding(a, {"X"}, {{0, 0}, {50, 99}});
    cycleDoc(b);
    coding(b, {"X"}, {{2, 0}, {50, 99}});
    const auto all = Agreement(a, b, std::nullopt, 5);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].record, 1);
    EXPECT_EQ(all[1].frames, 48);
    const auto one = Agreement(a, b, 1, 5);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].record, 1);
    EXPECT_THROW(Agreement(a, b, 2, 5), Error);
}

TEST(Agreement, TableHeadingNamesTheColumns) {
    TBKEvent a, b;
    cycleDoc(a);
    cycleDoc(b);
    const QByteArray text =
        TabSeparatedText(AgreementTable(Agreement(a, b, {}, 5), "x/a.mdf3", "b.mdf3", 5, u'.'));
    EXPECT_TRUE(text.startsWith("record\tmatched\tonly_a\tonly_b\tmean_offset\tsd_offset\t"
                                "mean_abs_offset\tloa_low\tloa_high\tframes\tagreement_percent\t"
                                "kappa\r\n"));
    EXPECT_EQ(text.count("\r\n"), 2);
}
