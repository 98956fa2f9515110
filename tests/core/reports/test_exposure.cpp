// Exposure measures of a record: counts, rates, duty cycles and the Hand Activity Level.

#include "common/errors.h"
#include "common/numtext.h"
#include "reports/exposure.h"
#include "reports/resulttext.h"

#include "core/taskdoc/docfixtures.h"
#include "qtprint.h"

#include <QRandomGenerator>
#include <cmath>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// Runs the whole path in its needed order: the exertion text becomes element indexes, these feed
// the measures, and both feed the table. The first returned line is the column heading, so
// value(1) is the first element's row, and the last one is the HAL row.
QStringList tableLines(const TBKEvent& doc, const QString& exertions, int start = 0,
                       int end = kFullRangeEnd, double fps = 30) {
    const std::vector<int> ex = ExertionElements(doc, 0, exertions);
    const ExposureResult r = Exposure(doc, 0, ex, start, end, TimeBase(fps));
    QStringList l = QString::fromUtf8(TabSeparatedText(ExposureTable(doc, 0, r, ex, start, end,
                                                                     TimeBase(fps), u'.')))
                        .split(QStringLiteral("\r\n"));
    // The text closes with a line end, so the split leaves an empty last item that is no table
    // row.
    l.removeLast();
    return l;
}

double hal(double F, double D) {
    const double f = std::pow(F, 1.31);
    return std::clamp(6.56 * std::log(D) * f / (1 + 3.18 * f), 0.0, 10.0);
}

} // namespace

TEST(Exposure, TheCycleDocument) {
    // Reach 30 + 30 frames, Move 45 + 30, Hold 15 + 30: 180 frames, 6 seconds. Reach and Move
    // are the exertions: 4 in 6 s (F 0.667), 135 of 180 frames (D 75).
    TBKEvent doc;
    cycleDoc(doc);
    EXPECT_EQ(tableLines(doc, QStringLiteral("Reach, Move")),
              QStringList({"element\tcount\tper_minute\tduty_percent\tmean_seconds\tmax_seconds",
                           "Reach\t2\t20.000\t33.333\t1.000\t1.000",
                           // 41.6667 rounds up to make the shown shares sum to 100.
                           "Move\t2\t20.000\t41.667\t1.250\t1.500",
                           "Hold\t2\t20.000\t25.000\t0.750\t1.000", "HAL\t0.667\t75.000\t5.804"}));
    // The same frames at 25 pictures a second last longer; the duty cycles do not change.
    EXPECT_EQ(tableLines(doc, QStringLiteral("Reach,Move"), 0, kFullRangeEnd, 25).value(1),
              "Reach\t2\t16.667\t33.333\t1.200\t1.200");
    // A range keeps the occurrences that lie wholly inside it.
    EXPECT_EQ(tableLines(doc, QStringLiteral("Hold"), 0, 100),
              QStringList({"element\tcount\tper_minute\tduty_percent\tmean_seconds\tmax_seconds",
                           "Reach\t1\t20.000\t33.333\t1.000\t1.000",
                           "Move\t1\t20.000\t50.000\t1.500\t1.500",
                           "Hold\t1\t20.000\t16.667\t0.500\t0.500", "HAL\t0.333\t16.667\t2.493"}));
}

TEST(Exposure, NullIsAnElementAndDutyCyclesSumTo100) {
    // Generated codings: the shown duty cycles sum to exactly 100 and HAL follows from F and D.
    QRandomGenerator rng(2612);
    for (int k = 0; k < 40; ++k) {
        SCOPED_TRACE(k);
        TBKEvent doc;
        const int r = doc.Add(QStringLiteral("Hands"));
        for (const char* n : {"Grasp", "Move", "Rest"})
            doc.AddEventInfo(r, element(QString::fromLatin1(n)));
        int t = int(rng.bounded(100));
        const int n = 2 + int(rng.bounded(40));
        for (int i = 0; i < n; ++i) {
            const int ev = int(rng.bounded(4));
            doc.AddBK(r, t, ev == 3 ? kNullEvent : ev);
            // The step is at least one frame, so the breakpoints rise strictly and no two share a
            // frame.
            t += 1 + int(rng.bounded(200));
        }
        // Closes the last generated occurrence, which would otherwise have no end and no duration.
        doc.AddBK(r, t, 0);
        std::vector<int> ex;
        try {
            ex = ExertionElements(doc, r, QStringLiteral("grasp"));
            const ExposureResult x = Exposure(doc, r, ex, 0, kFullRangeEnd, TimeBase(29.97));
            int64_t sum = 0;
            for (const ExposureRow& row : x.rows)
                sum += row.dutyThousandths;
            // Shares are whole thousandths of a percent. Rounding each one alone would not do:
            // three equal shares give 3 * 33333 = 99999.
            EXPECT_EQ(sum, 100000);
            // The tolerance is this tight because HAL must follow from the very F and D in the
            // result; the two checks below allow these half a unit of the third decimal.
            EXPECT_NEAR(x.hal, hal(x.F, x.D), 1e-9);
            EXPECT_NEAR(x.D, 100.0 * x.exertionFrames / x.frames, 0.0005);
            EXPECT_NEAR(x.F, x.exertions / (x.frames / 29.97), 0.0005);
        } catch (const Error& e) {
            // Only a coding without a Grasp may fail.
            EXPECT_TRUE(e.message().contains(QStringLiteral("no exertions")))
                << e.message().toStdString();
        }
    }
}

TEST(Exposure, HandActivityLevelIsHeldTo0To10) {
    EXPECT_DOUBLE_EQ(HandActivityLevel(1, 0.5), 0); // ln D < 0
    EXPECT_DOUBLE_EQ(HandActivityLevel(0, 50), 0);
    // With F = 1 the power is 1 too, so the divisor is 1 + 3.18 = 4.18.
    EXPECT_NEAR(HandActivityLevel(1, 50), 6.56 * std::log(50.0) / 4.18, 1e-12);
    // Unclamped this would be about 28: for a large F the fraction nears 1 / 3.18, and 6.56 * ln
    // 1e6 is 90.6.
    EXPECT_DOUBLE_EQ(HandActivityLevel(100, 1e6), 10);
}

TEST(Exposure, RecordsWithoutWhatIsAskedForAreRefused) {
    TBKEvent doc;
    cycleDoc(doc);
    doc.AddEventInfo(0, element(QStringLiteral("Pinch"))); // never coded
    struct Case {
        const char* exertions;
        int start, end;
        const char* message;
    };
    // An element that exists but is not coded gives another message than an unknown name. Frames
    // 10 to 40 cut both the first Reach and the Move after it, so nothing lies wholly inside.
    for (const Case& c : {Case{"Pinch", 0, kFullRangeEnd, "no exertions (Pinch)"},
                          Case{"Twist", 0, kFullRangeEnd, "no element named \"Twist\""},
                          Case{" , ", 0, kFullRangeEnd, "No exertion elements"},
                          Case{"Reach", 200, 400, "no element occurrences"},
                          Case{"Reach", 10, 40, "no element occurrences"}}) {
        SCOPED_TRACE(c.exertions);
        try {
            // Name lookup and measuring share one expression, so an error from either step reaches
            // the same handler.
            Exposure(doc, 0, ExertionElements(doc, 0, QString::fromLatin1(c.exertions)), c.start,
                     c.end, TimeBase());
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.message)))
                << e.message().toStdString();
        }
    }
}
