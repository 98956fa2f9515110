/*
 * Checks the task document in memory: breakpoints kept as sorted fixed-layout strings, elements
 * kept by index, and records that carry both when they move. The tests build a TBKEvent with the
 * fixture helpers, edit it and compare either the raw strings or the values parsed back from them.
 * An empty result from checkConsistency means that no fault was found.
 */
#include "common/errors.h"
#include "docfixtures.h"
#include "taskdoc/bkevent.h"

#include "qtprint.h"

#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

TEST(TBKEvent, BreakpointStringsHoldTheFixedLayout) {
    TBKEvent doc;
    addRecord(doc, "Left");
    doc.AddBK(0, 123, 5);
    doc.AddBK(0, 45, 12);
    // The frame takes eight digits, padded with zeros, and the event two places, padded with a
    // blank, so sorting the text also sorts the numbers: 45 comes before 123, and event 5 before
    // event 12.
    EXPECT_EQ(breakpoints(doc, 0), (QStringList{"00000045 12", "00000123  5"}));
    EXPECT_EQ(doc.GetBK(0, 1, bkTTime), 123);
    EXPECT_EQ(doc.GetBK(0, 1, bkTEvent), 5);
    EXPECT_EQ(doc.checkConsistency(), u"");
}

TEST(TBKEvent, AddKeepsOrderAndOneCopy) {
    TBKEvent doc;
    addRecord(doc, "Left");
    doc.AddBK(0, 300, 0);
    doc.AddBK(0, 100, 2);
    doc.AddBK(0, 200, 0);
    doc.AddBK(0, 100, 1);
    doc.AddBK(0, 100, 1);
    EXPECT_EQ(breakpoints(doc, 0),
              (QStringList{"00000100  1", "00000100  2", "00000200  0", "00000300  0"}));
}

TEST(TBKEvent, GetBKClampsAndGetBKIndexFindsTheLastAtOrBefore) {
    TBKEvent doc;
    addRecord(doc, "Left");
    // An empty list gives -1 instead of an exception, so callers must test for it before using the
    // frame.
    EXPECT_EQ(doc.GetBK(0, 0, bkTTime), -1);
    EXPECT_EQ(doc.GetBKIndex(0, 100), -1);
    doc.AddBK(0, 100, 0);
    doc.AddBK(0, 200, 1);
    doc.AddBK(0, 200, 2);
    doc.AddBK(0, 300, 0);
    // Index 7 is clamped to 3, the last breakpoint, and -4 to 0.
    EXPECT_EQ(doc.GetBK(0, 7, bkTTime), 300);
    EXPECT_EQ(doc.GetBK(0, -4, bkTTime), 100);
    // Frame 200 is held at indexes 1 and 2 and the later one wins; 99 lies before the first
    // breakpoint and gives -1.
    const std::pair<int, int> cases[] = {{99, -1}, {100, 0}, {150, 0},
                                         {200, 2}, {299, 2}, {1000, 3}};
    for (const auto& [tc, want] : cases)
        EXPECT_EQ(doc.GetBKIndex(0, tc), want) << tc;
    // The record index is clamped too.
    EXPECT_EQ(doc.GetBKIndex(5, 150), 0);
    EXPECT_EQ(doc.GetBKIndex(-3, 150), 0);
}

TEST(TBKEvent, AnnotationsAttachAndFollowTheirBreakpoint) {
    TBKEvent doc;
    addRecord(doc, "Left");
    doc.AddBK(0, 123, 5);
    doc.PutBKMessage(0, 0, "lift");
    EXPECT_EQ(doc.BKEvent(0)->Strings(0), u"00000123  5 lift");
    EXPECT_EQ(doc.GetBKMessage(0, 0), u"lift");
    doc.PutBKMessage(0, 0, "");
    // Clearing an annotation leaves the blank that separated it, so the string differs from one
    // that was never annotated although both read as empty.
    EXPECT_EQ(doc.BKEvent(0)->Strings(0), u"00000123  5 ");
    EXPECT_EQ(doc.GetBKMessage(0, 0), u"");

    // Changing the event moves the breakpoint past its neighbour; the annotation goes along.
    doc.PutBKMessage(0, 0, "lift");
    doc.AddBK(0, 123, 7);
    doc.PutBK(0, 0, bkTEvent, 9);
    EXPECT_EQ(breakpoints(doc, 0), (QStringList{"00000123  7", "00000123  9 lift"}));
    // Index 0 is now event 7, because the previous PutBK sorted the list again. An index held
    // across such an edit may name another breakpoint.
    doc.PutBK(0, 0, bkTTime, 200);
    EXPECT_EQ(breakpoints(doc, 0), (QStringList{"00000123  9 lift", "00000200  7 "}));
    EXPECT_EQ(doc.GetBKMessage(0, 99), u"");
    EXPECT_THROW(doc.PutBK(0, 2, bkTTime, 1), ListIndexError);
}

TEST(TBKEvent, NullEventAndElementFields) {
    TBKEvent doc;
    addRecord(doc, "Left");
    TEventInfoRec info = element("keep", 5, 7, 2.5, "kg");
    // Event 99 overwrites the name and colour, while the key 7 and unit kg passed in survive. The
    // single-field getters below give 0 or an empty text instead.
    doc.ReadEventInfo(0, 99, info);
    EXPECT_EQ(info.Name, u"NULL");
    EXPECT_EQ(info.Color, kWhite);
    EXPECT_EQ(info.Key, 7);
    EXPECT_EQ(info.Unitlabel, u"kg");
    EXPECT_EQ(doc.EventName(0, 99), u"NULL");
    EXPECT_EQ(doc.EventColor(0, 120), kWhite);
    EXPECT_EQ(doc.EventKey(0, 99), 0);
    EXPECT_EQ(doc.UnitLabel(0, 99), u"");
    EXPECT_EQ(doc.Magnitude(0, 99), 0.0);
    EXPECT_THROW(doc.ReadEventInfo(0, 0, info), ListIndexError);
    EXPECT_THROW(doc.ReadEventInfo(1, 99, info), ListIndexError);

    doc.AddEventInfo(0, element("Reach", 255, 65, 1.5, "kg"));
    doc.AddEventInfo(0, element("Move"));
    doc.InsertEventInfo(0, 0, element("Grasp"));
    EXPECT_EQ(doc.CountEventInfo(0), 3);
    EXPECT_EQ(doc.EventName(0, 1), u"Reach");
    // Grasp, Reach, Move becomes Reach, Move, Grasp: the element is taken out first and then put
    // at index 2.
    doc.MoveEventInfo(0, 0, 2);
    EXPECT_EQ(doc.EventName(0, 0), u"Reach");
    EXPECT_EQ(doc.EventName(0, 2), u"Grasp");
    doc.WriteEventInfo(0, 1, element("Hold", 3, 4, 5, "N"));
    EXPECT_EQ(doc.Magnitude(0, 1), 5.0);
    doc.DeleteEventInfo(0, 0);
    EXPECT_EQ(doc.EventName(0, 0), u"Hold");
    EXPECT_THROW(doc.WriteEventInfo(0, 5, info), ListIndexError);
    doc.ClearEventInfo(0);
    EXPECT_EQ(doc.CountEventInfo(0), 0);
}

TEST(TBKEvent, RecordsMoveAndDeleteWithEverythingTheyHold) {
    TBKEvent doc;
    for (int r = 0; r < 3; ++r) {
        addRecord(doc, QStringLiteral("R%1").arg(r), QStringLiteral("P%1").arg(r));
        doc.AddEventInfo(r, element(QStringLiteral("E%1").arg(r)));
        doc.AddBK(r, 10 * (r + 1), 0);
    }
    doc.Move(0, 2);
    EXPECT_EQ(doc.RecordLabels(), (QStringList{"R1", "R2", "R0"}));
    EXPECT_EQ(doc.ParentList(), (QStringList{"P1", "P2", "P0"}));
    EXPECT_EQ(doc.EventName(2, 0), u"E0");
    EXPECT_EQ(doc.GetBK(2, 0, bkTTime), 10);
    doc.Delete(1);
    EXPECT_EQ(doc.RecordLabels(), (QStringList{"R1", "R0"}));
    EXPECT_EQ(doc.ParentList(), (QStringList{"P1", "P0"}));
    EXPECT_EQ(doc.GetBK(1, 0, bkTTime), 10);
    doc.Insert(1, "New");
    EXPECT_EQ(doc.ParentList(), (QStringList{"P1", "N", "P0"}));
    doc.SetParentMark(1, "P1|P0");
    doc.SetRecordLabel(1, "Both");
    EXPECT_EQ(doc.RecordLabel(1), u"Both");
    EXPECT_EQ(doc.ParentMark(1), u"P1|P0");
    EXPECT_THROW(doc.SetRecordLabel(3, "x"), ListIndexError);
    EXPECT_EQ(doc.CountEventInfo(1), 0);
    EXPECT_EQ(doc.BKEvent(1)->Count(), 0);
    EXPECT_EQ(doc.checkConsistency(), u"");
    // BKEvent answers a bad record index with a null pointer, where Delete and AddBK throw.
    EXPECT_EQ(doc.BKEvent(3), nullptr);
    EXPECT_EQ(doc.BKEvent(-1), nullptr);
    EXPECT_THROW(doc.Delete(3), ListIndexError);
    EXPECT_THROW(doc.AddBK(3, 1, 1), ListIndexError);
    doc.MAFFileName = "x.mdf3";
    doc.Clear();
    EXPECT_EQ(doc.RecordCount(), 0);
    EXPECT_TRUE(doc.ParentList().isEmpty());
    EXPECT_EQ(doc.MAFFileName, u"x.mdf3");
}

TEST(TBKEvent, DamagedBreakpointRaisesConversionError) {
    TBKEvent doc;
    addRecord(doc, "Left");
    // Adding to the list directly bypasses the formatting of AddBK, which takes numbers and so
    // cannot produce this string. The two fields are parsed separately, so the event still reads
    // as 5.
    doc.BKEvent(0)->Add("0000012x  5");
    try {
        doc.GetBK(0, 0, bkTTime);
        FAIL();
    } catch (const ConvertError& e) {
        EXPECT_EQ(e.message(), u"'0000012x' is not a valid integer value");
    }
    EXPECT_EQ(doc.GetBK(0, 0, bkTEvent), 5);
}
