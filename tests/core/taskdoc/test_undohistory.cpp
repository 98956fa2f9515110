// Undo and redo over many commands of every kind, compared with the document's saved bytes at
// each step; levels that share breakpoint chunks with the document stay as they were when the
// document changes.

#include "docfixtures.h"
#include "taskdoc/bkedit.h"
#include "taskdoc/bkrecords.h"
#include "taskdoc/undohistory.h"

#include <functional>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

QByteArray bytes(const TBKEvent& doc) {
    return doc.DocumentBytes(false);
}

// A document of two records, the first with 5000 breakpoints (several chunks).
void bigDoc(TBKEvent& doc) {
    fillRecord(doc, 3, {});
    fillRecord(doc, 2, {{0, 0}, {50, 1}});
    // Breakpoint i stands at frame 10 * i with event i % 3, so the last is at frame 49990. The
    // commands below count on this: frame 12345 falls between two breakpoints, 90000 past the
    // last.
    for (int f = 0; f < 5000; ++f)
        doc.AddBK(0, f * 10, f % 3);
}

using Command = std::function<void(TBKEvent&)>;

// The order matters: each command runs on what the earlier ones left. Record 2, for example,
// exists for "edit record" only because "new record" came before it. A new entry has to change the
// document's bytes at its place in the list.
const std::vector<std::pair<const char*, Command>>& commands() {
    static const std::vector<std::pair<const char*, Command>> list = {
        {"assign", [](TBKEvent& d) { d.AddBK(0, 12345, 1); }},
        {"assign at the end", [](TBKEvent& d) { d.AddBK(0, 90000, 2); }},
        {"delete", [](TBKEvent& d) { d.BKEvent(0)->Delete(2500); }},
        {"change", [](TBKEvent& d) { d.PutBK(0, 10, bkTEvent, 99); }},
        {"re-align", [](TBKEvent& d) { d.PutBK(0, 100, bkTTime, 1003); }},
        {"annotation", [](TBKEvent& d) { StoreAnnotation(d, 0, 7, 70, QStringLiteral("lift")); }},
        {"shift a record", [](TBKEvent& d) { ShiftRecord(d, 1, 25); }},
        {"shift all", [](TBKEvent& d) { d.ShiftFrame(-5); }},
        {"new record", [](TBKEvent& d) { AddRecordWithElements(d, "Feet", {element("Stand")}); }},
        {"edit record", [](TBKEvent& d) { d.SetRecordLabel(2, QStringLiteral("Both Feet")); }},
        {"new element", [](TBKEvent& d) { AddElement(d, 0, element("Rest")); }},
        {"edit element", [](TBKEvent& d) { d.WriteEventInfo(0, 3, element("Pause", 255)); }},
        {"move element", [](TBKEvent& d) { MoveElement(d, 0, 0, 2); }},
        {"delete element", [](TBKEvent& d) { DeleteElement(d, 0, 1); }},
        {"duplicate record", [](TBKEvent& d) { DuplicateRecord(d, 1); }},
        {"interaction", [](TBKEvent& d) { Interaction(d, 0, 1); }},
        {"random record",
         [](TBKEvent& d) { RandomIntervalAssignment(d, 0, 1000, 4, [](int b) { return b / 2; }); }},
        {"move record", [](TBKEvent& d) { d.Move(0, 2); }},
        {"delete record", [](TBKEvent& d) { DeleteRecord(d, 1); }},
        {"two at one frame", [](TBKEvent& d) { d.AddBK(0, 70, 0); }},
        {"remove duplicates", [](TBKEvent& d) { d.RemoveDupEvts(); }},
    };
    return list;
}

} // namespace

TEST(UndoHistory, UndoesEveryCommandBackToTheStartAndRedoesThemAll) {
    TBKEvent doc;
    bigDoc(doc);
    UndoHistory history;
    // states[0] is the start and states[i] the document after commands()[i - 1], so 21 commands
    // give 22 states.
    std::vector<QByteArray> states{bytes(doc)};
    for (const auto& [name, command] : commands()) {
        history.checkpoint(doc);
        command(doc);
        ASSERT_EQ(doc.checkConsistency(), QString()) << name;
        // A command that changed nothing would leave no level of its own to undo, and the loops
        // below, which count one undo per command, would slip out of step.
        ASSERT_NE(bytes(doc), states.back()) << name << " changed nothing";
        states.push_back(bytes(doc));
    }
    // Undoing all 21 needs a history whose default number of levels is no smaller than the list.
    for (size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(history.undo(doc)) << commands()[i - 1].first;
        ASSERT_EQ(bytes(doc), states[i - 1]) << "undo of " << commands()[i - 1].first;
    }
    EXPECT_FALSE(history.canUndo(doc));
    EXPECT_FALSE(history.undo(doc));
    EXPECT_EQ(bytes(doc), states.front());
    for (size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(history.redo(doc));
        ASSERT_EQ(bytes(doc), states[i]) << "redo of " << commands()[i - 1].first;
    }
    EXPECT_FALSE(history.redo(doc));
    // And back down again: redo kept the way back.
    for (size_t i = states.size() - 1; i > 0; --i)
        ASSERT_TRUE(history.undo(doc));
    EXPECT_EQ(bytes(doc), states.front());
}

TEST(UndoHistory, ACommandThatChangedNothingCostsNoUndoPress) {
    TBKEvent doc;
    cycleDoc(doc);
    UndoHistory history;
    history.checkpoint(doc);
    doc.AddBK(0, 200, 1);
    const QByteArray afterFirst = bytes(doc);
    history.checkpoint(doc); // a cancelled delete
    history.checkpoint(doc); // and another
    // Three checkpoints leave two levels: the third finds the document as the second stored it and
    // adds none.
    EXPECT_EQ(history.undoDepth(), 2);
    ASSERT_TRUE(history.undo(doc));
    // The top level equals the document, so undo passes over it to the one taken before frame 200
    // was added, when the record had the seven breakpoints of cycleDoc.
    EXPECT_EQ(breakpoints(doc, 0).size(), 7);
    EXPECT_FALSE(history.canUndo(doc));
    ASSERT_TRUE(history.redo(doc));
    EXPECT_EQ(bytes(doc), afterFirst);
}

TEST(UndoHistory, ANewCommandAfterUndoEndsTheWayForward) {
    TBKEvent doc;
    cycleDoc(doc);
    UndoHistory history;
    for (int f : {200, 210, 220}) {
        history.checkpoint(doc);
        doc.AddBK(0, f, 0);
    }
    ASSERT_TRUE(history.undo(doc));
    ASSERT_TRUE(history.undo(doc));
    EXPECT_TRUE(history.canRedo(doc));
    // A cancelled command leaves the way forward open.
    history.checkpoint(doc);
    EXPECT_TRUE(history.canRedo(doc));
    history.checkpoint(doc);
    // The history is not told of this change; canRedo has to find it from the document it is
    // given.
    doc.AddBK(0, 300, 1);
    EXPECT_FALSE(history.canRedo(doc));
    EXPECT_FALSE(history.redo(doc));
    EXPECT_TRUE(breakpoints(doc, 0).contains("00000300  1"));
    ASSERT_TRUE(history.undo(doc));
    // mid(7) skips the seven breakpoints of cycleDoc. Frame 200 alone follows them: 210 and 220
    // were undone earlier, and 300 has just been.
    EXPECT_EQ(breakpoints(doc, 0).mid(7), QStringList{"00000200  0"});
}

TEST(UndoHistory, KeepsAtMostItsLevelsTheOldestGoingFirst) {
    TBKEvent doc;
    cycleDoc(doc);
    for (int levels : {1, 3, 100, 150}) {
        TBKEvent d;
        doc.Clone(d);
        UndoHistory history(levels);
        for (int i = 0; i < levels + 20; ++i) {
            history.checkpoint(d);
            d.AddBK(0, 1000 + i, 0);
        }
        int undone = 0;
        while (history.undo(d))
            ++undone;
        EXPECT_EQ(undone, levels);
        // Of levels + 20 additions only the newest ones, as many as there are levels, can be
        // undone, so 20 stay: with 3 levels, 23 are added and 3 taken back, leaving 7 + 20 = 27.
        EXPECT_EQ(d.BKEvent(0)->Count(), 7 + 20) << levels;
    }
}

TEST(UndoHistory, ALevelStaysAsItWasWhileTheDocumentChangesTheChunksItShares) {
    TBKEvent doc;
    bigDoc(doc);
    const QByteArray before = bytes(doc);
    UndoHistory history;
    history.checkpoint(doc);
    // Every kind of write to a shared list: in the middle, at the end, deletes, a new order.
    doc.AddBK(0, 15, 2);
    doc.AddBK(0, 1'000'000, 1);
    doc.BKEvent(0)->Delete(0);
    // After the insertion at frame 15 and the deletion of the first breakpoint, index 4000 is
    // again frame 40000; frame 3 sends it to the front of the list, far from where it was.
    doc.PutBK(0, 4000, bkTTime, 3);
    doc.PutBKMessage(0, 20, QStringLiteral("note"));
    doc.ChangeAllEvent(0, 1, 2);
    doc.BKEvent(1)->Clear();
    ASSERT_EQ(doc.checkConsistency(), QString());
    // No checkpoint is taken after the writes, so undo itself has to keep this state for redo to
    // return to.
    const QByteArray after = bytes(doc);
    ASSERT_TRUE(history.undo(doc));
    EXPECT_EQ(bytes(doc), before);
    ASSERT_TRUE(history.redo(doc));
    EXPECT_EQ(bytes(doc), after);
}

TEST(UndoHistory, SameContentSeesLetterCaseAndElementsAndKeepsTheFileName) {
    TBKEvent a, b;
    cycleDoc(a);
    a.Clone(b);
    EXPECT_TRUE(a.SameContent(b));
    b.PutBKMessage(0, 1, QStringLiteral("Lift"));
    a.PutBKMessage(0, 1, QStringLiteral("lift"));
    EXPECT_FALSE(a.SameContent(b));
    a.PutBKMessage(0, 1, QStringLiteral("Lift"));
    EXPECT_TRUE(a.SameContent(b));
    TEventInfoRec e;
    a.ReadEventInfo(0, 0, e);
    e.Magnitude = 2.5;
    a.WriteEventInfo(0, 0, e);
    EXPECT_FALSE(a.SameContent(b));

    UndoHistory history;
    history.checkpoint(b);
    b.AddBK(0, 500, 0);
    // Set after the checkpoint, as by a save under a new name. Undo takes back the added
    // breakpoint but must leave this name, although the level was taken before it was set.
    b.MAFFileName = QStringLiteral("/data/saved-as.mdf3");
    ASSERT_TRUE(history.undo(b));
    EXPECT_EQ(b.MAFFileName, u"/data/saved-as.mdf3");
}
