// Setting up a study in the model: element deletion and moves with the breakpoints renumbered,
// record copies, interaction records, random-interval records, annotations and the default sets.

#include "common/errors.h"
#include "taskdoc/bkrecords.h"

#include "docfixtures.h"
#include "qtprint.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

using namespace zuka;
using namespace zuka::test;

namespace {

// Event numbers of record r in list order. An entry is the index of an element in the same record,
// or 99 for Null, which names no element.
std::vector<int> events(const TBKEvent& doc, int r) {
    std::vector<int> out;
    for (int i = 0; i < doc.BKEvent(r)->Count(); ++i)
        out.push_back(doc.GetBK(r, i, bkTEvent));
    return out;
}

std::vector<int> frames(const TBKEvent& doc, int r) {
    std::vector<int> out;
    for (int i = 0; i < doc.BKEvent(r)->Count(); ++i)
        out.push_back(doc.GetBK(r, i, bkTTime));
    return out;
}

QStringList names(const TBKEvent& doc, int r) {
    QStringList out;
    for (int k = 0; k < doc.CountEventInfo(r); ++k)
        out << doc.EventName(r, k);
    return out;
}

// Two records A (a0, a1, a2) and B (b0 .. b3) with the given breakpoints.
void twoRecords(TBKEvent& doc, std::initializer_list<std::pair<int, int>> a,
                std::initializer_list<std::pair<int, int>> b, int na = 3, int nb = 4) {
    // A goes in first and so becomes record 0; the calls below address both records by these
    // indexes.
    doc.Add(QStringLiteral("A"));
    doc.Add(QStringLiteral("B"));
    for (int i = 0; i < na; ++i)
        doc.AddEventInfo(0, element(QStringLiteral("a%1").arg(i)));
    for (int j = 0; j < nb; ++j)
        doc.AddEventInfo(1, element(QStringLiteral("b%1").arg(j)));
    for (auto [t, e] : a)
        doc.AddBK(0, t, e);
    for (auto [t, e] : b)
        doc.AddBK(1, t, e);
}

} // namespace

// The low three bits of the index switch red, green and blue on, and each further group of eight
// lowers the level by 32 from 240. Index 21 is 16 + 5, so red and blue are on at 240 - 2 * 32 =
// 176. Indexes 8 and 16 would have no bit set and get a light green instead, while 0 stays black.
TEST(Records, PaletteOfTheProgramsOwnElements) {
    struct Case {
        int index, r, g, b;
    };
    for (const Case c : {Case{0, 0, 0, 0},
                         {1, 240, 0, 0},
                         {2, 0, 240, 0},
                         {3, 240, 240, 0},
                         {4, 0, 0, 240},
                         {7, 240, 240, 240},
                         {8, 208, 255, 208},
                         {9, 208, 0, 0},
                         {15, 208, 208, 208},
                         {16, 176, 255, 176},
                         {21, 176, 0, 176}}) {
        const TColor col = ColorList(c.index);
        // Red sits in the lowest byte and blue in the third, so index 1 is plain 240.
        EXPECT_EQ(col, (c.b << 16) | (c.g << 8) | c.r) << c.index;
    }
}

// Positions run in three blocks after NONE: 1 to 10 are the number pad (code = position + 95), 11
// to 36 the letters (position + 54) and 37 to 46 the digits (position + 11). The cases take the
// ends of each block, where an offset error would show.
TEST(Records, HotKeyListBothWays) {
    struct Case {
        int pos;
        const char* caption;
        uint16_t code;
    };
    for (const Case c : {Case{0, "NONE", 0},
                         {1, "N0", 96},
                         {6, "N5", 101},
                         {10, "N9", 105},
                         {11, "A", 65},
                         {36, "Z", 90},
                         {37, "0", 48},
                         {46, "9", 57}}) {
        EXPECT_EQ(KeyCaption(c.pos), QString::fromLatin1(c.caption));
        EXPECT_EQ(CodeToKey(c.pos), c.code);
        EXPECT_EQ(KeyToCode(c.code), c.pos);
    }
    // Outside the table: no key.
    for (int pos : {-1, 47, 100})
        EXPECT_EQ(CodeToKey(pos), 0) << pos;
    // Mostly the codes right beside the three blocks, such as 47 and 58 around the digits. The
    // result 0 is the position of NONE, so an unknown code reads as no key.
    for (uint16_t code : {1, 47, 58, 64, 91, 95, 106, 190, 0xFFFF})
        EXPECT_EQ(KeyToCode(code), 0) << code;
}

TEST(Records, DeletingAnElementRenumbersTheBreakpointsAfterIt) {
    TBKEvent doc;
    // Element 2 is named at frames 20 and 50, so both breakpoints must go with it. Events 3 and 4
    // become 2 and 3, while 99 is no element index and must not be shifted.
    fillRecord(doc, 5, {{0, 0}, {10, 1}, {20, 2}, {30, 3}, {40, 4}, {50, 2}, {60, 99}});
    doc.PutBKMessage(0, 4, QStringLiteral("last one"));
    DeleteElement(doc, 0, 2);
    EXPECT_EQ(names(doc, 0), (QStringList{"E0", "E1", "E3", "E4"}));
    EXPECT_EQ(frames(doc, 0), (std::vector<int>{0, 10, 30, 40, 60}));
    EXPECT_EQ(events(doc, 0), (std::vector<int>{0, 1, 2, 3, 99}));
    // The message was stored at index 4, frame 40. One earlier breakpoint has gone, so it is now
    // at index 3 and must have moved along with its breakpoint.
    EXPECT_EQ(doc.GetBKMessage(0, 3), u"last one");
    EXPECT_EQ(doc.checkConsistency(), u"");
    // The last element: nothing after it moves.
    DeleteElement(doc, 0, 3);
    EXPECT_EQ(events(doc, 0), (std::vector<int>{0, 1, 2, 99}));
    // Three elements are left, so index 3 is now one past the end.
    EXPECT_THROW(DeleteElement(doc, 0, 3), Error);
}

TEST(Records, MovingAnElementKeepsWhatTheBreakpointsName) {
    struct Case {
        int from, to;
        QStringList order;
    };
    for (const Case& c : {Case{0, 2, {"E1", "E2", "E0"}}, Case{2, 0, {"E2", "E0", "E1"}},
                          Case{1, 1, {"E0", "E1", "E2"}}}) {
        TBKEvent doc;
        fillRecord(doc, 3, {{0, 0}, {10, 1}, {20, 2}, {30, 99}});
        // The element ends up at index c.to, and those in between close the gap. Moving 0 to 2
        // turns the events 0, 1, 2 into 2, 0, 1; the names are compared below because the numbers
        // are meant to change.
        MoveElement(doc, 0, c.from, c.to);
        EXPECT_EQ(names(doc, 0), c.order);
        // Each breakpoint still names the element it named: E0 at 0, E1 at 10, E2 at 20.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(doc.EventName(0, doc.GetBK(0, i, bkTEvent)), QStringLiteral("E%1").arg(i))
                << c.from << c.to;
        EXPECT_EQ(doc.GetBK(0, 3, bkTEvent), 99);
    }
}

TEST(Records, CopiesRefusalsAndLimits) {
    TBKEvent doc;
    fillRecord(doc, 2, {{5, 0}, {9, 1}});
    doc.PutBKMessage(0, 1, QStringLiteral("note"));
    const int r = DuplicateRecord(doc, 0);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(doc.RecordLabel(1), u"Record 1 New");
    EXPECT_EQ(doc.ParentMark(1), u"N");
    // Compares whole breakpoint lines, so the note has to be copied as well as the times and
    // events.
    EXPECT_EQ(breakpoints(doc, 1), breakpoints(doc, 0));
    EXPECT_EQ(names(doc, 1), names(doc, 0));

    // The only record stays.
    DeleteRecord(doc, 0);
    EXPECT_EQ(doc.RecordCount(), 1);
    EXPECT_THROW(DeleteRecord(doc, 0), Error);
    EXPECT_EQ(doc.RecordCount(), 1);

    // 99 elements at most.
    TBKEvent full;
    // Event 99 means Null, which leaves 0 to 98 as element indexes. Filling 98 first lets one more
    // succeed and the next one fail.
    fillRecord(full, 98, {});
    AddElement(full, 0, element(QStringLiteral("ninety-ninth")));
    EXPECT_EQ(full.CountEventInfo(0), 99);
    EXPECT_THROW(AddElement(full, 0, element(QStringLiteral("one too many"))), Error);
    EXPECT_EQ(full.CountEventInfo(0), 99);
    EXPECT_THROW(
        AddRecordWithElements(full, QStringLiteral("big"), std::vector<TEventInfoRec>(100)), Error);
    // The oversized set must be refused before its record is added, or an incomplete record would
    // remain.
    EXPECT_EQ(full.RecordCount(), 1);
}

TEST(Interaction, CombinesTheElementsFrameByFrame) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> a, b;
        std::vector<std::pair<int, int>> want; // (frame, event) of the combined record
    };
    // A pair's event is a * 4 + b, as B has four elements: at frame 10 of the worked example a1
    // with b1 gives 1 * 4 + 1 = 5. Output starts at the later of the two first breakpoints and
    // ends with Null at the earlier of the two last ones, here 20 against 30. Steps that stay Null
    // are not merged, so the fourth case has 99 at 10, 15 and 20.
    const std::vector<Case> cases = {
        {"the worked example",
         {{0, 0}, {10, 1}, {20, 2}},
         {{0, 0}, {5, 1}, {15, 2}, {30, 3}},
         {{0, 0}, {5, 1}, {10, 5}, {15, 6}, {20, 99}}},
        {"B starts later: the first pair begins with B",
         {{0, 0}, {10, 1}, {40, 2}},
         {{5, 1}, {20, 2}, {30, 3}},
         {{5, 1}, {10, 5}, {20, 6}, {30, 99}}},
        {"A starts later",
         {{10, 2}, {20, 0}, {30, 1}},
         {{0, 0}, {15, 3}, {40, 0}},
         {{10, 8}, {15, 11}, {20, 3}, {30, 99}}},
        {"Null on either side gives Null",
         {{0, 0}, {10, 99}, {20, 1}, {30, 2}},
         {{0, 1}, {15, 99}, {25, 2}, {40, 0}},
         {{0, 1}, {10, 99}, {15, 99}, {20, 99}, {25, 6}, {30, 99}}},
        {"one breakpoint each: one step, then the end at once",
         {{7, 1}},
         {{7, 2}},
         {{7, 6}, {7, 99}}},
    };
    for (const Case& c : cases) {
        TBKEvent doc;
        doc.Add(QStringLiteral("A"));
        doc.Add(QStringLiteral("B"));
        for (int i = 0; i < 3; ++i)
            doc.AddEventInfo(0, element(QStringLiteral("a%1").arg(i)));
        for (int j = 0; j < 4; ++j)
            doc.AddEventInfo(1, element(QStringLiteral("b%1").arg(j)));
        for (auto [t, e] : c.a)
            doc.AddBK(0, t, e);
        for (auto [t, e] : c.b)
            doc.AddBK(1, t, e);
        const int r = Interaction(doc, 1, 0); // the lower record is A whichever is named first
        ASSERT_EQ(r, 2);
        std::vector<std::pair<int, int>> got;
        // Frame and event are compared together and in list order. This matters when two
        // breakpoints share a frame, as 6 and 99 do at frame 7.
        for (int i = 0; i < doc.BKEvent(r)->Count(); ++i)
            got.emplace_back(doc.GetBK(r, i, bkTTime), doc.GetBK(r, i, bkTEvent));
        EXPECT_EQ(got, c.want) << c.what;
        EXPECT_EQ(doc.checkConsistency(), u"");
    }
}

TEST(Interaction, TheNewRecordsNameParentAndElements) {
    TBKEvent doc;
    twoRecords(doc, {{0, 0}, {10, 1}, {20, 2}}, {{0, 0}, {5, 1}, {15, 2}, {30, 3}});
    const int r = Interaction(doc, 0, 1);
    EXPECT_EQ(doc.RecordLabel(r), u"A x B");
    EXPECT_EQ(doc.ParentMark(r), u"N");
    ASSERT_EQ(doc.CountEventInfo(r), 12);
    // B's elements vary fastest. This naming order has to match the event numbers, or a breakpoint
    // would name the wrong pair: 2 * 4 + 3 = 11 is "a2 x b3".
    EXPECT_EQ(names(doc, r).mid(0, 5),
              (QStringList{"a0 x b0", "a0 x b1", "a0 x b2", "a0 x b3", "a1 x b0"}));
    EXPECT_EQ(doc.EventName(r, 11), u"a2 x b3");
    for (int k = 0; k < 12; ++k) {
        TEventInfoRec e;
        doc.ReadEventInfo(r, k, e);
        // Colours come from the element's index in the new record, not from either parent; key,
        // magnitude and unit start out blank.
        EXPECT_EQ(e.Color, ColorList(k));
        EXPECT_EQ(e.Key, 0);
        EXPECT_EQ(e.Magnitude, 0);
        EXPECT_EQ(e.Unitlabel, u"");
    }
    EXPECT_EQ(breakpoints(doc, r).first(), u"00000000  0");
}

// Past 64 elements the palette's level runs below 0; a made element's colour must be one a
// document file keeps, or it changes when the document is saved and opened again.
TEST(Interaction, ColoursOfManyElementsSurviveASaveAndReopening) {
    TBKEvent doc;
    // Nine by nine gives 81 elements. From index 64 on, the level would be 240 - 8 * 32 = -16, so
    // the last 17 elements go past the point where it turns negative.
    twoRecords(doc, {{0, 0}, {10, 8}}, {{0, 0}, {5, 8}}, 9, 9);
    const int r = Interaction(doc, 0, 1);
    ASSERT_EQ(doc.CountEventInfo(r), 81);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.mdf3"));
    doc.Save(path);
    // A second document does the reading, so the colours compared below can only come from the
    // file.
    TBKEvent back;
    ASSERT_TRUE(back.Open(path));
    for (int k = 0; k < 81; ++k) {
        SCOPED_TRACE(k);
        TEventInfoRec made, read;
        doc.ReadEventInfo(r, k, made);
        back.ReadEventInfo(r, k, read);
        // Checked on the element as made, before any file is involved: clamping only while saving
        // or reading would not pass.
        EXPECT_GE(made.Color, 0);
        EXPECT_EQ(read.Color, made.Color);
    }
}

TEST(Interaction, RefusedWithoutChangingTheDocument) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> a, b;
        int na, nb;
        int first, second;
    };
    // Each row breaks one condition. Ten by ten makes 100 pairs, one above the limit of 99, and
    // records 0 and 1 are the only ones, so 2 names none.
    const std::vector<Case> cases = {
        {"no breakpoints", {}, {{0, 0}}, 3, 4, 0, 1},
        {"only Null", {{0, 99}, {10, 99}}, {{0, 0}}, 3, 4, 0, 1},
        {"breakpoints naming no element", {{0, 5}}, {{0, 0}}, 3, 4, 0, 1},
        {"too many pairs", {{0, 0}}, {{0, 0}}, 10, 10, 0, 1},
        {"one record twice", {{0, 0}}, {{0, 0}}, 3, 4, 1, 1},
        {"no such record", {{0, 0}}, {{0, 0}}, 3, 4, 0, 2},
    };
    for (const Case& c : cases) {
        TBKEvent doc;
        doc.Add(QStringLiteral("A"));
        doc.Add(QStringLiteral("B"));
        for (int i = 0; i < c.na; ++i)
            doc.AddEventInfo(0, element(QStringLiteral("a%1").arg(i)));
        for (int j = 0; j < c.nb; ++j)
            doc.AddEventInfo(1, element(QStringLiteral("b%1").arg(j)));
        for (auto [t, e] : c.a)
            doc.AddBK(0, t, e);
        for (auto [t, e] : c.b)
            doc.AddBK(1, t, e);
        try {
            // Called inside a try block because the text of the error is checked too: a refusal
            // has to carry a message.
            Interaction(doc, c.first, c.second);
            ADD_FAILURE() << c.what << ": not refused";
        } catch (const Error& e) {
            EXPECT_FALSE(e.message().isEmpty()) << c.what;
        }
        // The record count shows that a refusal comes before the combined record is added.
        EXPECT_EQ(doc.RecordCount(), 2) << c.what;
    }
    // 9 x 11 = 99 is still allowed.
    TBKEvent doc;
    twoRecords(doc, {{0, 0}}, {{0, 0}}, 9, 11);
    EXPECT_EQ(doc.CountEventInfo(Interaction(doc, 0, 1)), 99);
}

TEST(RandomInterval, OneBreakpointPerInterval) {
    struct Case {
        int start, end, n;
        int step, randomOnes;
    };
    // The step is (end - start) / n rounded down, and an interval begins at every multiple of it
    // up to the end frame. For 30 to 3000 in 100 parts, 2970 / 100 gives 29; 2970 / 29 gives 102
    // whole steps, so 103 intervals begin. That can be more than n.
    for (const Case c : {Case{30, 3000, 100, 29, 103}, Case{120, 9120, 10, 900, 11},
                         Case{0, 10, 10, 1, 11}, Case{0, 9, 2, 4, 3}}) {
        for (int pick : {0, -1}) { // the lowest and the highest frame of every interval
            TBKEvent doc;
            fillRecord(doc, 1, {});
            std::vector<int> bounds;
            // Stands in for the random source. It notes each bound asked for and returns the
            // lowest or highest value below it, which makes the frames predictable.
            const RandomBelow draw = [&](int bound) {
                bounds.push_back(bound);
                return pick == 0 ? 0 : bound - 1;
            };
            const int r = RandomIntervalAssignment(doc, c.start, c.end, c.n, draw);
            EXPECT_EQ(doc.RecordLabel(r), u"Random Interval");
            EXPECT_EQ(doc.ParentMark(r), u"N");
            ASSERT_EQ(doc.CountEventInfo(r), 1);
            EXPECT_EQ(doc.EventName(r, 0), QStringLiteral("Interval %1").arg(c.n));
            EXPECT_EQ(doc.EventColor(r, 0), 240);
            EXPECT_EQ(doc.EventKey(r, 0), 0);
            // One draw for each interval, each with the step as its exclusive bound. An extra draw
            // or another bound would change this list.
            EXPECT_EQ(bounds, std::vector<int>(static_cast<size_t>(c.randomOnes), c.step));
            const std::vector<int> f = frames(doc, r);
            const int offset = pick == 0 ? 0 : c.step - 1;
            // A draw on the start frame itself is the first line again, kept once.
            ASSERT_EQ(static_cast<int>(f.size()), c.randomOnes + (offset == 0 ? 0 : 1))
                << c.start << " " << c.n;
            EXPECT_EQ(f.front(), c.start);
            for (int e : events(doc, r))
                EXPECT_EQ(e, 0);
            // The last interval is not cut off at the end frame: with the highest draws, 30 + 102
            // * 29 + 28 = 3016 lies past 3000.
            EXPECT_EQ(f.back(), c.start + (c.randomOnes - 1) * c.step + offset);
        }
    }
}

TEST(RandomInterval, ClockSeededRunsDiffer) {
    TBKEvent doc;
    const int r1 = RandomIntervalAssignment(doc, 30, 3000, 100, ClockSeededRandom());
    const int r2 = RandomIntervalAssignment(doc, 30, 3000, 100, ClockSeededRandom());
    // The two generators are made right after each other, so this also needs seeds that differ
    // within a very short time.
    EXPECT_NE(breakpoints(doc, r1), breakpoints(doc, r2));
    // Every random frame lies in its own interval.
    const std::vector<int> f = frames(doc, r1);
    std::set<int> intervals;
    // Index 0 is the fixed start breakpoint and is skipped. Dividing the distance from the start
    // by the step of 29 gives the interval's number.
    for (size_t i = 1; i < f.size(); ++i)
        intervals.insert((f[i] - 30) / 29);
    // There are 103 intervals, but a first draw of 0 merges with the start breakpoint, and
    // interval 0 is then not counted.
    EXPECT_GE(intervals.size(), 102u);
}

TEST(RandomInterval, BadInputIsRefused) {
    struct Case {
        int start, end, n;
    };
    // 50 frames in 100 parts would give a step of 0. In the last case the step is 49999999, so a
    // third interval begins at 99999998 and could reach 149999996, nine digits where the time
    // field is padded to eight.
    for (const Case c :
         {Case{30, 3000, 0}, Case{30, 3000, -5}, Case{3000, 30, 10}, Case{0, 50, 100},
          Case{10, 10, 1}, Case{-10, 100, 10}, Case{0, 99999999, 2}}) {
        TBKEvent doc;
        fillRecord(doc, 1, {});
        int draws = 0;
        EXPECT_THROW(RandomIntervalAssignment(doc, c.start, c.end, c.n,
                                              [&](int) {
                                                  ++draws;
                                                  return 0;
                                              }),
                     Error)
            << c.start << " " << c.end << " " << c.n;
        EXPECT_EQ(doc.RecordCount(), 1);
        // Input is checked before the first draw, so a refused call takes nothing from the
        // caller's random source.
        EXPECT_EQ(draws, 0);
    }
}

TEST(Annotations, GoToTheBreakpointThatHoldsTheFrame) {
    TBKEvent doc;
    fillRecord(doc, 2, {{100, 0}, {480, 1}, {900, 0}});
    struct Case {
        int bk, frame;
        bool holds;
    };
    // A breakpoint holds from its own frame up to, but not including, the next one's: 1 covers 480
    // to 899. The last has no upper end. Indexes -1 and 3 lie outside the list and give false
    // instead of an error.
    for (const Case c : {Case{1, 480, true}, Case{1, 500, true}, Case{1, 899, true},
                         Case{1, 900, false}, Case{1, 479, false}, Case{2, 900, true},
                         Case{2, 5000, true}, Case{-1, 50, false}, Case{3, 5000, false}})
        EXPECT_EQ(BreakpointHolds(doc, 0, c.bk, c.frame), c.holds) << c.bk << " " << c.frame;
    // Frame 500 is not a breakpoint itself; the text goes to breakpoint 1, which holds it, and is
    // therefore shown at 700 but not at 950.
    EXPECT_TRUE(StoreAnnotation(doc, 0, 1, 500, QStringLiteral("lift the box")));
    EXPECT_EQ(doc.GetBKMessage(0, 1), u"lift the box");
    EXPECT_EQ(AnnotationShown(doc, 0, 1, 700), u"lift the box");
    EXPECT_EQ(AnnotationShown(doc, 0, 1, 950), u"");
    EXPECT_FALSE(StoreAnnotation(doc, 0, -1, 50, QStringLiteral("nowhere")));
    TBKEvent empty;
    fillRecord(empty, 1, {});
    // With no breakpoints at all, index -1 must be turned down before anything is looked up.
    EXPECT_FALSE(StoreAnnotation(empty, 0, -1, 50, QStringLiteral("nowhere")));
    EXPECT_EQ(AnnotationShown(empty, 0, -1, 50), u"");
}

TEST(DefaultSets, EventsSavedAndReadBack) {
    QTemporaryDir dir;
    // The path functions append the file name directly, so the folder has to end in a separator.
    const QString home = dir.path() + u'/';
    EXPECT_EQ(DefaultTaskPath(home), home + "ZUKA.DEF");
    EXPECT_EQ(DefaultEventsPath(home), home + "ZUKA_E.DEF");
    // Missing: the built-in set is written first.
    const std::vector<TEventInfoRec> builtIn = ReadDefaultEvents(DefaultEventsPath(home), u'.');
    EXPECT_TRUE(QFile::exists(DefaultEventsPath(home)));
    EXPECT_FALSE(builtIn.empty());

    TBKEvent doc;
    fillRecord(doc, 0, {});
    doc.AddEventInfo(0, element(QStringLiteral("Reach"), 0x0000FF, 'R', 1.5, QStringLiteral("kg")));
    doc.AddEventInfo(0, element(QStringLiteral("Grasp"), 0x00FF00, 97, 0, QStringLiteral("Unit")));
    SaveDefaultEvents(doc, 0, DefaultEventsPath(home), u'.');
    const std::vector<TEventInfoRec> back = ReadDefaultEvents(DefaultEventsPath(home), u'.');
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], element(QStringLiteral("Reach"), 0x0000FF, 'R', 1.5, QStringLiteral("kg")));
    EXPECT_EQ(back[1].Name, u"Grasp");
    EXPECT_EQ(back[1].Key, 97);
    TBKEvent file;
    file.OpenDefault(DefaultEventsPath(home));
    // The saved file also opens as a document with a single record. Its label is "Default",
    // whatever the record it was saved from was called.
    EXPECT_EQ(file.RecordLabels(), QStringList{"Default"});
}
