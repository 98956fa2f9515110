/*
 * Checks the calculations over the breakpoints of a record and the edits that change many of them
 * at once. A duration runs from a breakpoint to the next one and a repeat rate from one occurrence
 * of an element to its next, so both depend on the sorted order. The bulk edits report to the
 * status line, where RecordedStatus collects the texts and progress values. The last test repeats
 * the statistics and edits with damaged strings mixed in and compares them with a clean record.
 */
#include "app/statusline.h"
#include "common/errors.h"
#include "common/numtext.h"
#include "docfixtures.h"
#include "taskdoc/bkevent.h"

#include "qtprint.h"
#include <cmath>

#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// Frames 0, 30, 75, 90, 120, 150, 180 with events 0, 1, 2, 0, 1, 2, Null.
void cycleRecord(TBKEvent& doc) {
    fillRecord(doc, 3, {{0, 0}, {30, 1}, {75, 2}, {90, 0}, {120, 1}, {150, 2}, {180, 99}});
}

// The values are long double but EXPECT_NEAR compares doubles, hence the casts. The tolerance is
// absolute, so it is stricter for large values than for small ones.
void expectStat(const TBKStatRec& s, int n, long double avg, long double sd, long double max,
                long double min) {
    EXPECT_EQ(s.N, n);
    EXPECT_NEAR(static_cast<double>(s.Avg), static_cast<double>(avg), 1e-15);
    EXPECT_NEAR(static_cast<double>(s.SD), static_cast<double>(sd), 1e-15);
    EXPECT_NEAR(static_cast<double>(s.Max), static_cast<double>(max), 1e-15);
    EXPECT_NEAR(static_cast<double>(s.Min), static_cast<double>(min), 1e-15);
}

QList<int> events(const TBKEvent& doc, int r) {
    QList<int> out;
    for (int i = 0; i < doc.BKEvent(r)->Count(); ++i)
        out << doc.GetBK(r, i, bkTEvent);
    return out;
}

QList<int> times(const TBKEvent& doc, int r) {
    QList<int> out;
    for (int i = 0; i < doc.BKEvent(r)->Count(); ++i)
        out << doc.GetBK(r, i, bkTTime);
    return out;
}

// The callbacks hold a pointer to this object. The destructor detaches them before the two lists
// are destroyed, so no later report can write to them.
struct RecordedStatus {
    QStringList texts2;
    std::vector<int> progress;
    RecordedStatus() {
        AttachStatusLine({nullptr, [this](const QString& s) { texts2 << s; },
                          [this](int v) { progress.push_back(v); }});
    }
    ~RecordedStatus() { DetachStatusLine(); }
};

} // namespace

TEST(BKStat, DurationsPerElement) {
    TBKEvent doc;
    cycleRecord(doc);
    TBKStat b;
    doc.BKStat(0, b, 0, kFullRangeEnd);
    ASSERT_EQ(b.size(), 3u);
    // Element 0 lasts from 0 to 30 and from 90 to 120. Element 1 lasts 45 and 30 frames, with mean
    // 37.5 and deviation sqrt((7.5² + 7.5²) / 1), so the divisor is one less than the number of
    // samples. The Null at 180 ends the last occurrence of element 2.
    expectStat(b[0], 2, 30, 0, 30, 30);
    expectStat(b[1], 2, 37.5, std::sqrt(112.5L), 45, 30);
    expectStat(b[2], 2, 22.5, std::sqrt(112.5L), 30, 15);

    doc.BKStat(0, b, 0, 100);
    // Element 0 also starts at frame 90, but the breakpoint that ends it, 120, is outside the
    // range, so that occurrence is not counted.
    expectStat(b[0], 1, 30, 30, 30, 30); // one sample: its deviation is the sample itself
    expectStat(b[1], 1, 45, 45, 45, 45);
    expectStat(b[2], 1, 15, 15, 15, 15);

    // Occurrences must start in the range; an element without any has all fields 0.
    doc.BKStat(0, b, 100, kFullRangeEnd);
    expectStat(b[0], 0, 0, 0, 0, 0);
    expectStat(b[1], 1, 30, 30, 30, 30);
    expectStat(b[2], 1, 30, 30, 30, 30);
}

TEST(BKStat, IgnoresEventsThatNameNoElementAndShortLists) {
    TBKEvent doc;
    fillRecord(doc, 1, {{0, 5}, {10, 0}, {40, 99}});
    fillRecord(doc, 2, {{0, 1}});
    fillRecord(doc, 0, {{0, 0}, {10, 0}});
    TBKStat b;
    doc.BKStat(0, b, 0, kFullRangeEnd);
    ASSERT_EQ(b.size(), 1u);
    // Event 5 has no element and is skipped; element 0 lasts from 10 to the Null at 40.
    expectStat(b[0], 1, 30, 30, 30, 30);
    doc.BKStat(1, b, 0, kFullRangeEnd);
    ASSERT_EQ(b.size(), 2u);
    // A single breakpoint has nothing after it that would end it, so it gives no duration.
    EXPECT_EQ(b[1].N, 0);
    doc.BKStat(2, b, 0, kFullRangeEnd);
    // The result is sized to the elements of the record, so the two entries left from the call
    // before are gone.
    EXPECT_TRUE(b.empty());
    EXPECT_THROW(doc.BKStat(3, b, 0, 1), ListIndexError);
}

TEST(BKFreqStat, RepeatRatesPerElement) {
    TBKEvent doc;
    cycleRecord(doc);
    TBKStat b;
    doc.BKFreqStat(0, b, 0, kFullRangeEnd);
    EXPECT_EQ(b[0].N, 0); // its first occurrence at frame 0 starts no cycle
    // Element 1 occurs at 30 and 120, a gap of 90 frames, and element 2 at 75 and 150, a gap of
    // 75. The rate is one divided by the gap.
    expectStat(b[1], 1, 1.0L / 90, 1.0L / 90, 1.0L / 90, 1.0L / 90);
    expectStat(b[2], 1, 1.0L / 75, 1.0L / 75, 1.0L / 75, 1.0L / 75);
    // This comparison is exact: the rates are rounded to 15 significant digits, and the expected
    // value has to be rounded in the same way.
    EXPECT_EQ(b[1].Avg, RoundSignificant(1.0L / 90, 15));

    // A Null breakpoint between two occurrences starts the cycle afresh.
    TBKEvent nulls;
    fillRecord(nulls, 1, {{10, 0}, {20, 0}, {30, 99}, {40, 0}, {60, 0}, {90, 0}, {100, 99}});
    nulls.BKFreqStat(0, b, 0, kFullRangeEnd);
    // The samples are 10 to 20, 40 to 60 and 60 to 90. The gap from 20 to 40 spans the Null at 30
    // and is left out.
    const long double avg = (0.1L + 0.05L + RoundSignificant(1.0L / 30, 15)) / 3;
    const long double sd = std::sqrt(((avg - 0.1L) * (avg - 0.1L) + (avg - 0.05L) * (avg - 0.05L) +
                                      (avg - 1.0L / 30) * (avg - 1.0L / 30)) /
                                     2);
    expectStat(b[0], 3, avg, sd, 0.1L, 1.0L / 30);

    // The range keeps breakpoints by their own frame.
    nulls.BKFreqStat(0, b, 50, kFullRangeEnd);
    expectStat(b[0], 1, 1.0L / 30, 1.0L / 30, 1.0L / 30, 1.0L / 30);

    // Two breakpoints of one element at one frame have no rate: no sample, no crash.
    TBKEvent same;
    fillRecord(same, 1, {{10, 0}, {20, 0}, {30, 0}, {40, 0}});
    same.BKEvent(0)->Add("00000020  0 again");
    same.BKFreqStat(0, b, 0, kFullRangeEnd);
    // Frames 10, 20, 20, 30 and 40 have four gaps, yet N is 2: besides the gap of zero, one gap of
    // ten frames is not counted either.
    expectStat(b[0], 2, 0.1L, 0, 0.1L, 0.1L);
}

TEST(BKMaxEvent, LargestIndexFromZero) {
    TBKEvent doc;
    fillRecord(doc, 0, {});
    fillRecord(doc, 0, {{1, 3}, {2, 7}, {3, 1}});
    fillRecord(doc, 0, {{1, 3}, {2, 99}});
    fillRecord(doc, 0, {{1, -1}});
    // An empty list gives 0, the same as a list whose largest event is 0 or below it. Null counts
    // like any other number, so it makes the result 99.
    EXPECT_EQ(doc.BKMaxEvent(0), 0);
    EXPECT_EQ(doc.BKMaxEvent(1), 7);
    EXPECT_EQ(doc.BKMaxEvent(2), 99);
    EXPECT_EQ(doc.BKMaxEvent(3), 0);
}

TEST(ChangeAllEvent, RenumbersOrDeletesAndReportsProgress) {
    // Renumbering follows an element that is moved in the list: when 1 becomes 3, the old 2 and 3
    // each go down by one, and when 3 becomes 1, the old 1 and 2 go up. A new event of -1 deletes
    // the breakpoints of the old one and leaves the higher numbers as they are. Null keeps its 99
    // throughout.
    const struct {
        int oldEvt, newEvt;
        QList<int> want;
    } cases[] = {
        {1, 3, {0, 3, 1, 2, 4, 99}},
        {3, 1, {0, 2, 3, 1, 4, 99}},
        {2, 2, {0, 1, 2, 3, 4, 99}},
        {2, -1, {0, 1, 3, 4, 99}},
    };
    for (const auto& c : cases) {
        TBKEvent doc;
        fillRecord(doc, 5, {{10, 0}, {20, 1}, {30, 2}, {40, 3}, {50, 4}, {60, 99}});
        doc.PutBKMessage(0, 1, "kept");
        RecordedStatus status;
        doc.ChangeAllEvent(0, c.oldEvt, c.newEvt);
        EXPECT_EQ(events(doc, 0), c.want) << c.oldEvt << "->" << c.newEvt;
        EXPECT_EQ(status.texts2.first(), u"");
        EXPECT_EQ(status.texts2[1], u"Resorting Event Labels Please Wait...");
        EXPECT_EQ(status.progress.back(), 0) << "cleared at the end";
        EXPECT_EQ(status.progress[status.progress.size() - 2], 100);
        EXPECT_EQ(doc.checkConsistency(), u"");
    }
    // A renumbered breakpoint keeps frame and annotation, and is written as PutBK writes it.
    TBKEvent doc;
    fillRecord(doc, 3, {{10, 1}, {10, 2}, {20, 2}});
    doc.PutBKMessage(0, 0, "lift");
    // Events 1 and 2 change places, so the two breakpoints at frame 10 swap their order and "lift"
    // moves to the second string.
    doc.ChangeAllEvent(0, 1, 2);
    EXPECT_EQ(breakpoints(doc, 0),
              (QStringList{"00000010  1 ", "00000010  2 lift", "00000020  1 "}));

    TBKEvent one;
    fillRecord(one, 1, {{5, 0}});
    RecordedStatus status;
    one.ChangeAllEvent(0, 0, -1);
    EXPECT_EQ(one.BKEvent(0)->Count(), 0);
    EXPECT_EQ(status.progress, (std::vector<int>{0, 100, 0}));
}

TEST(RemoveDupEvts, KeepsTheLastOfEachFrame) {
    TBKEvent doc;
    fillRecord(doc, 3, {{10, 0}, {10, 1}, {10, 2}, {20, 0}, {30, 1}, {30, 2}});
    fillRecord(doc, 1, {{5, 0}});
    fillRecord(doc, 1, {});
    // The strings of one frame are sorted by event, so the last one has the highest event: 2 at
    // frame 10 and 2 at frame 30.
    doc.RemoveDupEvts();
    EXPECT_EQ(breakpoints(doc, 0), (QStringList{"00000010  2", "00000020  0", "00000030  2"}));
    EXPECT_EQ(breakpoints(doc, 1), QStringList{"00000005  0"});
    EXPECT_EQ(doc.BKEvent(2)->Count(), 0);
}

TEST(ShiftFrame, MovesEveryBreakpointOnceKeepingEventsAndAnnotations) {
    TBKEvent doc;
    fillRecord(doc, 1, {{100, 0}, {110, 0}, {120, 99}});
    fillRecord(doc, 1, {{5, 0}, {50, 0}});
    doc.PutBKMessage(0, 0, "a");
    doc.PutBKMessage(0, 1, "b");
    doc.PutBKMessage(0, 2, "c");
    {
        // The inner block detaches the recorder before the next shifts, which need no status.
        RecordedStatus status;
        doc.ShiftFrame(15);
        EXPECT_EQ(status.texts2[1], u"Shifting Frames. Please Wait...");
        EXPECT_EQ(status.progress, (std::vector<int>{0, 0, 100, 0}));
    }
    EXPECT_EQ(breakpoints(doc, 0),
              (QStringList{"00000115  0 a", "00000125  0 b", "00000135 99 c"}));
    // In the second record the frames are 20 and 65 by now; 20 - 30 = -10 is dropped and 65
    // becomes 35.
    doc.ShiftFrame(-30);
    EXPECT_EQ(times(doc, 0), (QList<int>{85, 95, 105}));
    EXPECT_EQ(doc.GetBKMessage(0, 2), u"c");
    // Breakpoints shifted before frame 0 are dropped; frame 0 itself is a frame.
    EXPECT_EQ(times(doc, 1), QList<int>{35});
    doc.ShiftFrame(-35);
    EXPECT_EQ(times(doc, 1), QList<int>{0});
    EXPECT_EQ(doc.checkConsistency(), u"");
}

TEST(ProcessEventKey, FirstElementWithTheKey) {
    TBKEvent doc;
    addRecord(doc, "R");
    doc.AddEventInfo(0, element("A", 0, 65));
    doc.AddEventInfo(0, element("B", 0, 66));
    doc.AddEventInfo(0, element("B2", 0, 66));
    EXPECT_EQ(doc.ProcessEventKey(0, 66), 1);
    EXPECT_EQ(doc.ProcessEventKey(0, 65), 0);
    EXPECT_EQ(doc.ProcessEventKey(0, 67), -1);
    EXPECT_THROW(doc.ProcessEventKey(1, 65), ListIndexError);
}

TEST(Clone, CopiesEverythingButTheFileName) {
    TBKEvent doc;
    addRecord(doc, "Left", "P");
    addRecord(doc, "Right");
    doc.AddEventInfo(0, element("Reach", 255, 65, 1.5, "kg"));
    doc.AddBK(0, 10, 0);
    doc.AddBK(1, 20, 99);
    doc.PutBKMessage(0, 0, "note");
    doc.MAFFileName = "a.mdf3";
    TBKEvent undo;
    undo.MAFFileName = "undo";
    addRecord(undo, "old");
    // Clone copies into its argument, so this fills undo and replaces its record "old". Copying
    // back after the edits restores the deleted record, which works only if the two documents
    // share no data.
    doc.Clone(undo);
    EXPECT_EQ(undo.MAFFileName, u"undo");
    doc.Delete(0);
    doc.AddBK(0, 30, 1);
    undo.Clone(doc);
    EXPECT_EQ(doc.RecordLabels(), (QStringList{"Left", "Right"}));
    EXPECT_EQ(doc.ParentList(), (QStringList{"P", "N"}));
    EXPECT_EQ(doc.EventName(0, 0), u"Reach");
    EXPECT_EQ(doc.Magnitude(0, 0), 1.5);
    EXPECT_EQ(breakpoints(doc, 0), QStringList{"00000010  0 note"});
    EXPECT_EQ(breakpoints(doc, 1), QStringList{"00000020 99"});
    EXPECT_EQ(doc.MAFFileName, u"a.mdf3");
}

TEST(DefaultEventColor, Palette) {
    // The three low bits of the number switch the colour parts on, so 3 gives 0x00F0F0. The number
    // divided by 8 lowers their strength by 0x20 a step: 57 = 7 * 8 + 1 gives 0xF0 - 7 * 0x20 =
    // 0x10. At 64 the strength starts again, so 98 is like 34 = 4 * 8 + 2 and gives 0x007000.
    // Multiples of 8 above 0 would have no part switched on; they get full green with the other
    // two at the current strength.
    const std::pair<int, TColor> cases[] = {
        {0, 0x000000},  {1, 0x0000F0},  {2, 0x00F000},  {3, 0x00F0F0},  {4, 0xF00000},
        {7, 0xF0F0F0},  {8, 0xD0FFD0},  {9, 0x0000D0},  {15, 0xD0D0D0}, {16, 0xB0FFB0},
        {57, 0x000010}, {64, 0xF0FFF0}, {65, 0x0000F0}, {98, 0x007000},
    };
    for (const auto& [n, want] : cases)
        EXPECT_EQ(DefaultEventColor(n), want) << n;
}

// Damaged strings (letters in a frame or event, from a damaged file) are passed over: the
// statistics equal those of the same record without them, and the bulk edits keep them as they
// are instead of stopping with a conversion error.
TEST(DamagedBreakpoints, StatisticsAndBulkEditsPassOverThem) {
    TBKEvent clean, damaged;
    cycleRecord(clean);
    cycleRecord(damaged);
    // The four strings have a letter in the frame, a letter in the event, a damaged frame with an
    // annotation, and a text too short to hold an event.
    const QStringList bad = {"0000x044  0", "00000100 x1", "0000012x  1 note", "000001"};
    for (const QString& s : bad)
        damaged.BKEvent(0)->Add(s);
    ASSERT_EQ(damaged.BKEvent(0)->DamagedIndexes().size(), 4u);
    EXPECT_TRUE(damaged.BKEvent(0)->HasDamaged());
    EXPECT_FALSE(clean.BKEvent(0)->HasDamaged());

    for (const auto& [from, to] : {std::pair{0, kFullRangeEnd}, {0, 100}, {100, kFullRangeEnd}}) {
        TBKStat a, b;
        clean.BKStat(0, a, from, to);
        damaged.BKStat(0, b, from, to);
        ASSERT_EQ(a.size(), b.size());
        for (size_t k = 0; k < a.size(); ++k)
            expectStat(b[k], a[k].N, a[k].Avg, a[k].SD, a[k].Max, a[k].Min);
        clean.BKFreqStat(0, a, from, to);
        damaged.BKFreqStat(0, b, from, to);
        for (size_t k = 0; k < a.size(); ++k)
            expectStat(b[k], a[k].N, a[k].Avg, a[k].SD, a[k].Max, a[k].Min);
    }
    EXPECT_EQ(damaged.BKMaxEvent(0), clean.BKMaxEvent(0));

    // Bulk edits change the readable breakpoints and leave the damaged strings untouched.
    damaged.ChangeAllEvent(0, 0, 2);
    clean.ChangeAllEvent(0, 0, 2);
    damaged.ShiftFrame(5);
    clean.ShiftFrame(5);
    damaged.RemoveDupEvts();
    clean.RemoveDupEvts();
    QStringList rest = breakpoints(damaged, 0);
    for (const QString& s : bad) {
        EXPECT_TRUE(rest.contains(s)) << s.toStdString();
        // Removing one copy at a time leaves a string that was doubled by an edit in the list,
        // where the comparison below finds it.
        rest.removeOne(s);
    }
    EXPECT_EQ(rest, breakpoints(clean, 0));
    EXPECT_EQ(damaged.checkConsistency(), u"");
}
