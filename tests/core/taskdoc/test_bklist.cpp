/*
 * Checks a breakpoint line, which holds a time, an event number and an optional message, and the
 * sorted list that keeps such lines. Parsing is checked by turning each line back into text, which
 * must match the input exactly. The list is checked against simpler means: a sorted vector for
 * edits and a linear walk for frame lookups. Both rest on the text layout, because the list sorts
 * by text and the zero-padded time makes that order follow time.
 */
#include "common/errors.h"
#include "taskdoc/bklist.h"

#include "qtprint.h"
#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>

#include <gtest/gtest.h>

using namespace zuka;

// A raw entry still yields numbers: "00000123  5x" gives event 5, and the x shows up only in
// toString, not in message. A trailing blank as in "00000045 99 " is not raw, yet it must survive
// the round trip.
TEST(BKEntry, ReadsTheLayoutAndKeepsAnythingElseVerbatim) {
    struct Case {
        const char* s;
        bool raw;
        int tc, ev;
        const char* msg;
    };
    const Case cases[] = {
        {"00000123  5", false, 123, 5, ""},
        {"00000045 12", false, 45, 12, ""},
        {"00000045 99 lift", false, 45, 99, "lift"},
        {"00000045 99 ", false, 45, 99, ""},
        {"00000045 -1", false, 45, -1, ""},
        {"00000123 05", true, 123, 5, ""}, // not what "%2d" writes: kept as it was
        {"00000123  5x", true, 123, 5, ""},
        {"     123  5", true, 123, 5, ""},
    };
    for (const auto& c : cases) {
        const BKEntry e = BKEntry::fromString(QString::fromLatin1(c.s));
        EXPECT_EQ(e.raw, c.raw) << c.s;
        EXPECT_EQ(e.toString(), QString::fromLatin1(c.s));
        EXPECT_EQ(e.time(), c.tc) << c.s;
        EXPECT_EQ(e.event(), c.ev) << c.s;
        EXPECT_EQ(e.message(), QString::fromLatin1(c.msg)) << c.s;
    }
    // Parsing accepts bad digits. The error comes only when time() is called, and it quotes just
    // the time field.
    const BKEntry bad = BKEntry::fromString(u"0000012x  5");
    try {
        bad.time();
        FAIL();
    } catch (const ConvertError& e) {
        EXPECT_EQ(e.message(), u"'0000012x' is not a valid integer value");
    }
    // A string shorter than the time field still has a time, but nothing is left for the event.
    EXPECT_EQ(BKEntry::fromString(u"123").time(), 123);
    EXPECT_THROW(BKEntry::fromString(u"123").event(), ConvertError);
    // The widths are minimums: a minus sign goes in front of eight digits, and a three-digit event
    // widens its field.
    EXPECT_EQ(BKEntry::make(-15, 3).toString(), u"-00000015  3");
    EXPECT_EQ(BKEntry::make(5, 100).toString(), u"00000005 100");
}

// The list against a plain sorted vector of strings, through thousands of random edits that cut it
// into many chunks and merge them again.
TEST(TBKList, BehavesLikeASortedCaseInsensitiveStringList) {
    QRandomGenerator rng(42);
    // Pairs that differ only in case produce duplicates, and the accented letter takes case
    // folding beyond ASCII.
    const char16_t* notes[] = {u"", u"a", u"A", u"b", u"lift", u"Lift", u"grip é"};
    const auto randomString = [&] {
        const int tc = rng.bounded(3000);
        const int kind = rng.bounded(20);
        if (kind == 0)
            return QStringLiteral("%1 %2")
                .arg(tc, 8, 10, QChar(u'0'))
                .arg(rng.bounded(100), 2, 10, QChar(u'0'));
        QString s = QStringLiteral("%1 %2")
                        .arg(tc, 8, 10, QChar(u'0'))
                        .arg(kind == 1 ? 99 : rng.bounded(12), 2);
        // Kinds 1 to 5 get a note. The empty one leaves a trailing blank, so that string differs
        // from the one without a note.
        if (kind < 6) s += u' ' + QString::fromUtf16(notes[rng.bounded(7)]);
        return s;
    };
    const auto less = [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    };
    std::vector<QString> ref;
    TBKList list;
    for (int step = 0; step < 20000; ++step) {
        if (rng.bounded(10) < 7 || ref.empty()) {
            const QString s = randomString();
            const auto it = std::lower_bound(ref.begin(), ref.end(), s, less);
            const bool dup = it != ref.end() && QString::compare(*it, s, Qt::CaseInsensitive) == 0;
            // Taken before the insert, which invalidates the iterator. For a duplicate it is the
            // index of the entry already there, whose spelling stays.
            const auto want = it - ref.begin();
            if (!dup) ref.insert(it, s);
            ASSERT_EQ(list.Add(s), want) << s.toStdString();
        } else {
            const auto i = rng.bounded(static_cast<int>(ref.size()));
            ref.erase(ref.begin() + i);
            list.Delete(i);
        }
        if (step % 997 == 0) {
            ASSERT_EQ(list.Count(), static_cast<qsizetype>(ref.size()));
            for (size_t i = 0; i < ref.size(); ++i)
                ASSERT_EQ(list.Strings(static_cast<qsizetype>(i)), ref[i]);
        }
    }
    ASSERT_EQ(list.Count(), static_cast<qsizetype>(ref.size()));
    for (size_t i = 0; i < ref.size(); ++i) {
        ASSERT_EQ(list[static_cast<qsizetype>(i)], ref[i]);
        ASSERT_EQ(list.IndexOf(ref[i].toUpper()), static_cast<qsizetype>(i));
    }
    // The last breakpoint at or before a frame, against the plain walk.
    for (int tc = -1; tc <= 3001; tc += 7) {
        qsizetype walk = 0;
        // Counts the leading entries up to tc, so walk - 1 is the last of them, or -1 if there is
        // none.
        while (walk < list.Count() && list.at(walk).time() <= tc)
            ++walk;
        ASSERT_EQ(list.LastAtOrBefore(tc), walk - 1) << tc;
    }
    EXPECT_THROW(list.at(list.Count()), ListIndexError);
    EXPECT_THROW(list.Delete(-1), ListIndexError);
}

TEST(TBKList, OrdersByTimeThenEventThenAnnotation) {
    TBKList l;
    for (const char* s :
         {"00000300  1", "00000100  2", "00000100  1", "00000100 10", "00000100  1 z",
          "00000100  1 ", "00000100 -1", "00000100  1 Z", "00000200  0"})
        l.Add(QString::fromLatin1(s));
    // Events sort as text: blank comes before minus and minus before digits, giving 1, 2, -1, 10.
    // Nine adds leave eight entries because "1 Z" equals "1 z".
    const QStringList want = {"00000100  1", "00000100  1 ", "00000100  1 z", "00000100  2",
                              "00000100 -1", "00000100 10",  "00000200  0",   "00000300  1"};
    ASSERT_EQ(l.Count(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i)
        EXPECT_EQ(l[i], want[i]);
}

// A damaged string has no time: looking a frame up passes over it instead of failing, so the
// timeline and the navigation work around it.
TEST(TBKList, DamagedStringsArePassedOverWhenLookingUpAFrame) {
    TBKList l;
    l.Add("00000100  1");
    l.Add("0000012x  1");
    l.Add("00000200  1");
    l.Add("zz");
    // The damaged "0000012x" sorts to index 1, so frame 150 must step back over it to 0; "zz" at
    // index 3 is passed over for 900.
    const std::pair<int, qsizetype> cases[] = {{50, -1}, {100, 0}, {150, 0},
                                               {199, 0}, {200, 2}, {900, 2}};
    for (const auto& [frame, index] : cases)
        EXPECT_EQ(l.LastAtOrBefore(frame), index) << frame;
}
