// Documents as hand edits and other programs leave them: breakpoints out of order and twice,
// counts the file does not hold. Reading them gives what adding each line in file order gives.

#include "taskdoc/bkevent.h"

#include "common/errors.h"

#include "qtprint.h"
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using zuka::TBKEvent;
using zuka::TBKList;

// One record with two elements, then the breakpoint lines as given. The count before them is the
// size of the list, so damaged lines are counted too and the file is never shorter than it says.
QByteArray document(const QList<QByteArray>& breakpoints) {
    QByteArray b = "Motion Analysis File 3\r\n1\r\nHand|N\r\n2\r\nReach\r\nMove\r\n" +
                   QByteArray::number(breakpoints.size()) + "\r\n";
    for (const QByteArray& l : breakpoints)
        b += l + "\r\n";
    return b;
}

QStringList strings(const TBKList& l) {
    QStringList out;
    for (qsizetype i = 0; i < l.Count(); ++i)
        out << l.Strings(i);
    return out;
}

// The list as adding the lines one by one, in file order, builds it.
QStringList addedInOrder(const QList<QByteArray>& breakpoints) {
    TBKList l;
    for (const QByteArray& b : breakpoints)
        l.Add(QString::fromLatin1(b));
    return strings(l);
}

TEST(OddDocuments, OutOfOrderBreakpointsReadAsAddedInFileOrder) {
    const struct {
        const char* what;
        QList<QByteArray> lines;
    } cases[] = {
        {"reversed", {"00000300  1", "00000200  0", "00000100  1", "00000000  0"}},
        {"twice, first kept",
         {"00000200  1 Second", "00000100  0", "00000200  1 second", "00000100  0"}},
        {"same frame, events by their characters",
         {"00000050 10", "00000050  9", "00000050 -1", "00000050 99", "00000050  0"}},
        {"annotations ordered by text, case ignored",
         {"00000010  1 beta", "00000010  1", "00000010  1 Alpha", "00000010  1 ",
          "00000010  1 BETA"}},
        {"a damaged line among them", {"00000030  1", "0000x020  1", "00000010  0", "-0000005  1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TBKEvent doc;
        ASSERT_TRUE(doc.ReadDocument(document(c.lines)));
        // The expected order is whatever Add yields for the same lines, damaged and repeated ones
        // included. This fails when reading and adding differ, not when both change alike.
        EXPECT_EQ(strings(*doc.BKEvent(0)), addedInOrder(c.lines));
        EXPECT_EQ(doc.checkConsistency(), QString());
    }
}

TEST(OddDocuments, ShuffledLongRecordReadsAsSorted) {
    QList<QByteArray> lines;
    QRandomGenerator rng(11);
    for (int i = 0; i < 20000; ++i) {
        // Adding 100000000 and dropping the first digit pads the frame to eight digits: 123
        // becomes 100000123, then 00000123. With 20000 lines over 30000 frames, many frames come
        // up more than once.
        QByteArray l = QByteArray::number(100000000 + rng.bounded(30000)).mid(1) + ' ' +
                       QByteArray::number(rng.bounded(12)).rightJustified(2, ' ');
        // About one line in eight carries a text, in two spellings that differ only in case, so
        // that some lines tie when case is ignored.
        if (rng.bounded(8) == 0) l += rng.bounded(2) ? " Note" : " note";
        lines << l;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("shuffled.mdf3");
    {
        // The inner scope closes the file, which writes out what is still buffered, before Open
        // reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_GT(f.write(document(lines)), 0);
    }
    TBKEvent doc;
    ASSERT_TRUE(doc.Open(file));
    EXPECT_EQ(strings(*doc.BKEvent(0)), addedInOrder(lines));
}

TEST(OddDocuments, CountsBeyondTheFileGiveAMessage) {
    const struct {
        const char* what;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"records", "Motion Analysis File 3\r\n2147483647\r\nA|N\r\n", "ends after line 3"},
        {"elements", "Motion Analysis File 3\r\n1\r\nA|N\r\n2147483647\r\nE\r\n",
         "ends after line 5"},
        {"breakpoints", "Motion Analysis File 3\r\n1\r\nA|N\r\n0\r\n2147483647\r\n00000001  0\r\n",
         "ends after line 6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TBKEvent doc;
        try {
            doc.ReadDocument(c.bytes);
            // Recorded without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "read without an error";
        } catch (const zuka::ListIndexError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message)))
                << e.message().toStdString();
        }
    }
}

} // namespace
