/*
 * Checks how the document is turned into file bytes and back, in the document and template formats
 * and their old versions. DocumentBytes and TemplateBytes write, ReadDocument and ReadTemplate
 * parse, and Open, Save and OpenDefault do the same with files on disk. Reading has three
 * outcomes: a wrong header returns false and changes nothing, a damaged body throws an error and
 * keeps what was read so far, and lesser damage is accepted and listed in ReadWarnings. The last
 * tests cover the messages made from those warnings and from names that the file's code page
 * cannot hold.
 */
#include "common/errors.h"
#include "common/textfile.h"
#include "docfixtures.h"
#include "taskdoc/bkevent.h"

#include "qtprint.h"
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// The last line gets its line end too, as in the files the writer makes; without it the byte
// comparisons would fail.
QByteArray crlf(std::initializer_list<const char*> lines) {
    QByteArray out;
    for (const char* l : lines)
        out += QByteArray(l) + "\r\n";
    return out;
}

// Left with Reach and breakpoints at 0 and 45; Right with nothing.
void leftRight(TBKEvent& doc) {
    addRecord(doc, "Left");
    addRecord(doc, "Right");
    doc.AddEventInfo(0, element("Reach", 255, 0, 1.5, "kg"));
    doc.AddBK(0, 0, 0);
    doc.AddBK(0, 45, 99);
}

// The layout is header, record count and one "label|parent" line per record, then for each record
// an element count, its elements, a breakpoint count and its breakpoints. The closing two zeros
// are the empty lists of Right. The reader finds its place by these counts alone, so a wrong count
// shifts the meaning of the lines after it.
const QByteArray kLeftRight =
    crlf({"Motion Analysis File 3", "2", "Left|N", "Right|N", "1", "Reach\t255\t0\t1.500\tkg", "2",
          "00000000  0", "00000045 99", "0", "0"});

// Labels and element counts are asserted because the loops index b with the counts of a. A failed
// ASSERT leaves this function, not the test that called it. Templates pass false, since they store
// no breakpoints.
void expectSameDocument(const TBKEvent& a, const TBKEvent& b, bool withBreakpoints = true) {
    ASSERT_EQ(a.RecordLabels(), b.RecordLabels());
    EXPECT_EQ(a.ParentList(), b.ParentList());
    for (int r = 0; r < a.RecordCount(); ++r) {
        ASSERT_EQ(a.CountEventInfo(r), b.CountEventInfo(r));
        for (int e = 0; e < a.CountEventInfo(r); ++e) {
            TEventInfoRec x, y;
            a.ReadEventInfo(r, e, x);
            b.ReadEventInfo(r, e, y);
            EXPECT_EQ(x, y) << r << "/" << e;
        }
        if (withBreakpoints) {
            EXPECT_EQ(breakpoints(a, r), breakpoints(b, r));
        }
    }
}

} // namespace

TEST(DocumentFile, WritesTheCurrentFormatByteForByte) {
    TBKEvent doc;
    leftRight(doc);
    EXPECT_EQ(doc.DocumentBytes(false), kLeftRight);

    TBKEvent back;
    ASSERT_TRUE(back.ReadDocument(kLeftRight));
    expectSameDocument(doc, back);
    // Writing the document that was read must give the same bytes again, which would also reveal a
    // loss that the comparison of fields does not look at.
    EXPECT_EQ(back.DocumentBytes(false), kLeftRight);
}

TEST(DocumentFile, MagnitudesUseTheGivenDecimalSeparator) {
    TBKEvent doc;
    leftRight(doc);
    // The separator affects the magnitude field; the rest of the line stays as it is with a point.
    EXPECT_TRUE(doc.DocumentBytes(false, u',').contains("Reach\t255\t0\t1,500\tkg\r\n"));
    TBKEvent comma;
    try {
        comma.ReadDocument(kLeftRight, u',');
        FAIL();
    } catch (const ConvertError& e) {
        EXPECT_EQ(e.message(), u"'1.500' is not a valid floating point value (line 6)");
    }
    // The records read before the damage stay.
    EXPECT_EQ(comma.RecordLabels(), (QStringList{"Left", "Right"}));
    EXPECT_EQ(comma.CountEventInfo(0), 0);
}

TEST(DocumentFile, OldVersionDropsMagnitudeAndUnit) {
    TBKEvent doc;
    leftRight(doc);
    const QByteArray old = doc.DocumentBytes(true);
    // The old header carries no number and the element line ends after the key.
    EXPECT_EQ(old, crlf({"Motion Analysis File", "2", "Left|N", "Right|N", "1", "Reach\t255\t0",
                         "2", "00000000  0", "00000045 99", "0", "0"}));
    TBKEvent back;
    ASSERT_TRUE(back.ReadDocument(old));
    // The 1.5 and kg of the original are gone for good: a line of three fields reads back with
    // magnitude 0 and the unit "Unit".
    EXPECT_EQ(back.Magnitude(0, 0), 0.0);
    EXPECT_EQ(back.UnitLabel(0, 0), u"Unit");
    EXPECT_EQ(breakpoints(back, 0), breakpoints(doc, 0));
}

TEST(DocumentFile, ElementLinesByFieldCount) {
    // Document: an unset colour (one field, or negative) becomes the palette colour of its
    // position.
    TBKEvent doc;
    // Empty fields between tabs are skipped, so the line of Two yields three fields: Two, 7 and
    // 65. Three has a magnitude but no unit and gets the default one, and the sixth field of Four
    // is ignored.
    ASSERT_TRUE(doc.ReadDocument(
        crlf({"Motion Analysis File 2", "1", "A", "5", "Zero", "One\t-1\t0", "\t\tTwo\t\t7\t\t65\t",
              "Three\t8\t9\t2.5", "Four\t1\t2\t3\tm\textra", "0"})));
    // A label line without a bar gets the parent N.
    EXPECT_EQ(doc.ParentList(), QStringList{"N"});
    const struct {
        const char* name;
        TColor color;
        int key;
        double mag;
        const char* unit;
    } want[] = {{"Zero", DefaultEventColor(0), 0, 0, "Unit"},
                {"One", DefaultEventColor(1), 0, 0, "Unit"},
                {"Two", 7, 65, 0, "Unit"},
                {"Three", 8, 9, 2.5, "Unit"},
                {"Four", 1, 2, 3, "m"}};
    for (int i = 0; i < 5; ++i) {
        TEventInfoRec e;
        doc.ReadEventInfo(0, i, e);
        EXPECT_EQ(e, element(want[i].name, want[i].color, want[i].key, want[i].mag, want[i].unit))
            << i;
    }
    // Template: only a colour of exactly 0 takes the palette; a one-field line keeps -1.
    TBKEvent tpl;
    ASSERT_TRUE(tpl.ReadTemplate(crlf(
        {"Motion Analysis File Default", "1", "A", "3", "Zero", "One\t0\t0", "Two\t-5\t70000"})));
    EXPECT_EQ(tpl.EventColor(0, 0), -1);
    EXPECT_EQ(tpl.EventColor(0, 1), DefaultEventColor(1));
    EXPECT_EQ(tpl.EventColor(0, 2), -5);
    // The key is held in 16 bits, so 70000 wraps to 70000 - 65536 = 4464 without an error.
    EXPECT_EQ(tpl.EventKey(0, 2), 70000 & 0xFFFF);
}

TEST(DocumentFile, EmptyUnitAndEmptyNameAndBarInLabel) {
    TBKEvent doc;
    addRecord(doc, "A|B");
    doc.AddEventInfo(0, element("Reach", 255, 0, 1, ""));
    QByteArray bytes = doc.DocumentBytes(false);
    EXPECT_TRUE(bytes.contains("A|B|N\r\n"));
    EXPECT_TRUE(bytes.contains("Reach\t255\t0\t1.000\t\r\n"));
    TBKEvent back;
    ASSERT_TRUE(back.ReadDocument(bytes));
    // The line is split at its first bar, so "A|B|N" comes back as label A with parent "B|N". A
    // bar in a label therefore changes the record on a round trip, while a bar in a parent does
    // not.
    EXPECT_EQ(back.RecordLabels(), QStringList{"A"});
    EXPECT_EQ(back.ParentList(), QStringList{"B|N"});
    // The empty unit is written as a trailing tab. The reader skips empty fields, finds four of
    // them and falls back to the default unit.
    EXPECT_EQ(back.UnitLabel(0, 0), u"Unit");

    doc.WriteEventInfo(0, 0, element("", 255, 0, 1, "kg"));
    bytes = doc.DocumentBytes(false);
    EXPECT_TRUE(bytes.contains("\r\n\t255\t0\t1.000\tkg\r\n"));
    TBKEvent shifted;
    try {
        // With the empty name skipped, the remaining fields move one place to the left: 255
        // becomes the name, 0 the colour and 1.000 the key, which must be an integer.
        shifted.ReadDocument(bytes);
        FAIL();
    } catch (const ConvertError& e) {
        EXPECT_EQ(e.message(), u"'1.000' is not a valid integer value (line 5)");
    }
}

TEST(DocumentFile, RecordWithoutElementsKeepsItsBreakpoints) {
    TBKEvent doc;
    addRecord(doc, "Bare", "X");
    // Event 3 names no element of this record. The breakpoint is stored and written all the same,
    // since the event is not checked against the element list.
    doc.AddBK(0, 10, 3);
    doc.AddBK(0, 20, 99);
    doc.PutBKMessage(0, 1, "note é");
    const QByteArray bytes = doc.DocumentBytes(false);
    // The file holds one byte per character: é is written as the single byte E9, not as the two
    // bytes of UTF-8.
    EXPECT_EQ(bytes, QByteArray("Motion Analysis File 3\r\n1\r\nBare|X\r\n0\r\n2\r\n00000010  3\r\n"
                                "00000020 99 note \xE9\r\n"));
    TBKEvent back;
    ASSERT_TRUE(back.ReadDocument(bytes));
    expectSameDocument(doc, back);
}

TEST(DocumentFile, ReadingAcceptsLineFeedsByteOrderMarksAndUnsortedLines) {
    TBKEvent plain;
    ASSERT_TRUE(plain.ReadDocument(kLeftRight));
    QByteArray lf = kLeftRight;
    lf.replace("\r\n", "\n");
    QByteArray cr = kLeftRight;
    cr.replace("\r\n", "\r");
    const QByteArray bom = "\xEF\xBB\xBF" + kLeftRight;
    const QString text = QString::fromLatin1(kLeftRight);
    QByteArray utf16("\xFF\xFE");
    // The size of a QString counts 16-bit units, hence the doubling to get bytes. The units are
    // copied in the byte order of the machine, which matches the FF FE mark on a little-endian
    // one.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    for (const QByteArray& variant : {lf, cr, bom, utf16}) {
        TBKEvent doc;
        ASSERT_TRUE(doc.ReadDocument(variant));
        expectSameDocument(plain, doc);
    }
    TBKEvent doc;
    // Four breakpoints are announced and three remain: the lines are sorted while reading and the
    // second "00000010  2" is dropped. The two lines past the count do not make the read fail.
    ASSERT_TRUE(
        doc.ReadDocument(crlf({"Motion Analysis File 3", "1", "A", "0", "4", "00000090  1",
                               "00000010  2", "00000010  2", "00000050  1", "trailing", "lines"})));
    EXPECT_EQ(breakpoints(doc, 0), (QStringList{"00000010  2", "00000050  1", "00000090  1"}));
}

TEST(DocumentFile, WrongHeaderLeavesTheDocumentAlone) {
    TBKEvent doc;
    leftRight(doc);
    // The header is compared with regard to case. It is checked before the old document is
    // touched, so the two records are still there after three refusals.
    EXPECT_FALSE(doc.ReadDocument(crlf({"motion analysis file 3", "0"})));
    EXPECT_FALSE(doc.ReadDocument(crlf({"Motion Analysis File Default 2", "0"})));
    EXPECT_FALSE(doc.ReadTemplate(kLeftRight));
    EXPECT_EQ(doc.RecordCount(), 2);
    EXPECT_EQ(doc.BKEvent(0)->Count(), 2);
}

TEST(DocumentFile, DamagedBodiesNameTheFaultAndKeepWhatWasRead) {
    const struct {
        QByteArray bytes;
        const char* message;
        int records;       // records in the document after the error (2, 1: still the old one)
        int firstElements; // elements of record 0 after the error
    } cases[] = {
        {"", "List index out of bounds (0): the file is empty", 2, 1},
        {crlf({"Motion Analysis File 3", "2x"}), "'2x' is not a valid integer value (line 2)", 2,
         1},
        {crlf({"Motion Analysis File 3", "2", "A|N"}),
         "List index out of bounds (3): the file ends after line 3, before all the lines its "
         "counts announce",
         1, 0},
        {crlf({"Motion Analysis File 3", "1", "A", "2", "Reach\t1\t2", "Grasp\t3"}),
         "element line has 2 fields, at least 3 needed (line 6)", 1, 1},
        {crlf({"Motion Analysis File 3", "1", "A", "1", "\t\t"}),
         "element line has 0 fields, 1 or at least 3 needed (line 5)", 1, 0},
        {crlf({"Motion Analysis File 3", "1", "A", "1", "Reach\tred\t2"}),
         "'red' is not a valid integer value (line 5)", 1, 0},
        {crlf({"Motion Analysis File 3", "1", "A", "0", "12x"}),
         "'12x' is not a valid integer value (line 5)", 1, 0},
        // A damaged line of megabytes is quoted by its start, control characters shown.
        {crlf({"Motion Analysis File 3", "1", "A", "0"}) + "\x01" + QByteArray(2000000, '7') +
             "x\r\n",
         "'\\x01777777777777777777777777777777777777777...' is not a valid integer value (line 5)",
         1, 0},
        {crlf({"Motion Analysis File 3", "1", "A", "1", "Reach\t1\t2", "3", "00000001  0"}),
         "List index out of bounds (7): the file ends after line 7, before all the lines its "
         "counts announce",
         1, 1},
    };
    for (const auto& c : cases) {
        TBKEvent doc;
        // Starting from two records, the first with one element, lets the counts tell the old
        // document from a partly read one.
        leftRight(doc);
        try {
            doc.ReadDocument(c.bytes);
            // ADD_FAILURE does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << c.message;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
        EXPECT_EQ(doc.RecordCount(), c.records) << c.message;
        if (c.records > 0) {
            EXPECT_EQ(doc.CountEventInfo(0), c.firstElements) << c.message;
        }
        // Even a read that stopped halfway must leave a document that can be edited and saved.
        EXPECT_EQ(doc.checkConsistency(), u"") << c.message;
    }
}

TEST(TemplateFile, WritesBothVersionsAndReadsThemBack) {
    TBKEvent doc;
    leftRight(doc);
    // A template stores neither parents nor breakpoints. After the labels come just the element
    // counts and elements, so the final "0" is the empty element list of Right.
    EXPECT_EQ(doc.TemplateBytes(false), crlf({"Motion Analysis File Default 2", "2", "Left",
                                              "Right", "1", "Reach\t255\t0\t1.500\tkg", "0"}));
    EXPECT_EQ(doc.TemplateBytes(true), crlf({"Motion Analysis File Default", "2", "Left", "Right",
                                             "1", "Reach\t255\t0", "0"}));
    TBKEvent back;
    back.MAFFileName = "kept";
    ASSERT_TRUE(back.ReadTemplate(doc.TemplateBytes(false)));
    // The parents compare equal as well, because reading a template sets N and leftRight uses N
    // too.
    expectSameDocument(doc, back, false);
    EXPECT_EQ(back.BKEvent(0)->Count(), 0);
    EXPECT_EQ(back.MAFFileName, u"kept");
}

TEST(Files, OpenDefaultCreatesTheBuiltInTemplate) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ZUKA.DEF");
    TBKEvent doc;
    // The file does not exist yet: OpenDefault first writes the built-in template and then loads
    // it, so the file on disk and the document agree afterwards.
    doc.OpenDefault(path);
    EXPECT_EQ(
        ReadFileBytes(path),
        QByteArray("Motion Analysis File Default 2\r\n1\r\nRecord 1\r\n1\r\nEvent 1\t0\t0\r\n"));
    EXPECT_EQ(doc.RecordLabels(), QStringList{"Record 1"});
    EXPECT_EQ(doc.ParentList(), QStringList{"N"});
    EXPECT_EQ(doc.EventName(0, 0), u"Event 1");
    EXPECT_EQ(doc.EventColor(0, 0), 0);
    // The built-in element line has three fields even under the newer header, so the unit comes
    // from the reader's default.
    EXPECT_EQ(doc.UnitLabel(0, 0), u"Unit");
    // A file that is not a template is left alone, and so is the document.
    QFile f(dir.filePath("other.mdt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kLeftRight);
    f.close();
    // A document file has the wrong header for a template. The call returns normally, so a caller
    // does not learn from an exception that nothing was loaded.
    doc.OpenDefault(f.fileName());
    EXPECT_EQ(doc.RecordLabels(), QStringList{"Record 1"});
    // The missing file cannot be created in a folder that does not exist, and this failure is
    // raised.
    EXPECT_THROW(doc.OpenDefault(dir.filePath("no/such/folder/ZUKA.DEF")), FileError);
}

TEST(Files, OpenSaveAndTheDocumentWithoutRecords) {
    QTemporaryDir dir;
    const QString path = dir.filePath("work.mdf3");
    TBKEvent doc;
    leftRight(doc);
    doc.Save(path);
    EXPECT_EQ(ReadFileBytes(path), kLeftRight);
    TBKEvent back;
    ASSERT_TRUE(back.Open(path));
    EXPECT_EQ(back.MAFFileName, path);
    expectSameDocument(doc, back);

    TBKEvent empty;
    // A document without records is never written, by any of the four save methods: the existing
    // file keeps its bytes and a new file is not created. This prevents a good file from being
    // replaced by an empty one.
    for (auto write : {&TBKEvent::SaveOldVersion, &TBKEvent::SaveDefaultOldVersion})
        (empty.*write)(path);
    empty.Save(path);
    empty.SaveDefault(path);
    EXPECT_EQ(ReadFileBytes(path), kLeftRight);
    empty.Save(dir.filePath("new.mdf3"));
    EXPECT_FALSE(QFile::exists(dir.filePath("new.mdf3")));
}

TEST(Files, OpenOfAMissingFileOrAWrongHeader) {
    QTemporaryDir dir;
    TBKEvent doc;
    EXPECT_THROW(doc.Open(dir.filePath("missing.mdf3")), FileError);
    // The name is set before the file is read, so it points to the new path even when Open throws
    // or returns false, while the records are still the earlier ones. Callers that need the old
    // name must keep it themselves.
    EXPECT_EQ(doc.MAFFileName, dir.filePath("missing.mdf3"));
    const QString tpl = dir.filePath("t.mdt");
    doc.OpenDefault(tpl);
    EXPECT_FALSE(doc.Open(tpl));
    EXPECT_EQ(doc.MAFFileName, tpl);
    EXPECT_EQ(doc.RecordCount(), 1);
}

// Random documents through each format and back: everything the format holds comes back.
TEST(Files, RandomDocumentsRoundTripInEveryFormat) {
    // The fixed seed makes every run test the same documents, so a failure can be repeated.
    QRandomGenerator rng(7);
    const auto randomText = [&](bool mayBeEmpty) {
        static const QString alphabet = QStringLiteral("abcXYZ 019-_.,;éÄ€ß|");
        QString s;
        // The upper bound is excluded, so a text has at most 11 characters. The alphabet includes
        // letters beyond ASCII and the bar, and must stay within what the file's code page can
        // hold, or the comparisons below would fail.
        const int n = rng.bounded(mayBeEmpty ? 0 : 1, 12);
        for (int i = 0; i < n; ++i)
            s += alphabet[rng.bounded(static_cast<int>(alphabet.size()))];
        // A text of blanks alone is replaced by "x" where an empty one is not allowed, because
        // empty fields do not survive reading.
        return s.trimmed().isEmpty() && !mayBeEmpty ? QStringLiteral("x") : s;
    };
    for (int round = 0; round < 40; ++round) {
        const QChar sep = round % 2 ? u',' : u'.';
        TBKEvent doc;
        const int records = rng.bounded(1, 5);
        for (int r = 0; r < records; ++r) {
            QString label = randomText(false);
            // The label must not hold a bar, since the reader splits at the first one. The parent
            // may keep its bars.
            label.remove(u'|');
            addRecord(doc, label.isEmpty() ? "L" : label, rng.bounded(3) ? "N" : randomText(false));
            const int elements = rng.bounded(0, 12);
            for (int e = 0; e < elements; ++e) {
                QString unit = randomText(false);
                // The values are chosen to survive the formats. Colours start at 1, because a
                // template replaces 0 by a palette colour, and magnitudes are whole thousandths,
                // because three decimals are written.
                doc.AddEventInfo(
                    r, element(QStringLiteral("El %1").arg(e), rng.bounded(1, 0xFFFFFF),
                               static_cast<uint16_t>(rng.bounded(0, 256)),
                               rng.bounded(-100000, 100000) / 1000.0, unit.isEmpty() ? "u" : unit));
            }
            const int bks = rng.bounded(0, 300);
            for (int b = 0; b < bks; ++b) {
                // About one breakpoint in twelve is Null. For a record without elements the
                // maximum with 1 keeps the range from being empty, and the event is then 0.
                const int ev = rng.bounded(12) == 0 ? 99 : rng.bounded(std::max(elements, 1));
                // The largest frame is 99999999, which just fills the eight digits of the layout.
                doc.AddBK(r, rng.bounded(0, 100000000), ev);
            }
            for (int b = 0; b < doc.BKEvent(r)->Count(); b += rng.bounded(1, 10))
                doc.PutBKMessage(r, b, randomText(true));
        }
        // The document must be sound before it is written, so that a later difference is due to
        // the format and not to the edits above.
        ASSERT_EQ(doc.checkConsistency(), u"");

        TBKEvent current;
        ASSERT_TRUE(current.ReadDocument(doc.DocumentBytes(false, sep), sep));
        expectSameDocument(doc, current);

        TBKEvent old;
        // No separator is passed, because the old format has no magnitudes. For the same reason
        // name, colour and key are compared one by one instead of the whole element.
        ASSERT_TRUE(old.ReadDocument(doc.DocumentBytes(true)));
        for (int r = 0; r < records; ++r) {
            EXPECT_EQ(breakpoints(old, r), breakpoints(doc, r));
            for (int e = 0; e < doc.CountEventInfo(r); ++e) {
                EXPECT_EQ(old.EventName(r, e), doc.EventName(r, e));
                EXPECT_EQ(old.EventColor(r, e), doc.EventColor(r, e));
                EXPECT_EQ(old.EventKey(r, e), doc.EventKey(r, e));
            }
        }

        TBKEvent tpl, tplOld;
        // The parents are not compared here, because they are random and a template does not store
        // them.
        ASSERT_TRUE(tpl.ReadTemplate(doc.TemplateBytes(false, sep), sep));
        ASSERT_TRUE(tplOld.ReadTemplate(doc.TemplateBytes(true)));
        EXPECT_EQ(tpl.RecordLabels(), doc.RecordLabels());
        for (int r = 0; r < records; ++r) {
            ASSERT_EQ(tpl.CountEventInfo(r), doc.CountEventInfo(r));
            for (int e = 0; e < doc.CountEventInfo(r); ++e) {
                TEventInfoRec x, y;
                doc.ReadEventInfo(r, e, x);
                tpl.ReadEventInfo(r, e, y);
                EXPECT_EQ(x, y);
                EXPECT_EQ(tplOld.EventName(r, e), x.Name);
            }
        }
    }
}

// What the reader passes over is read as the format says and listed, with its line, so that the
// user can be told once after opening.
TEST(DocumentFile, ReadWarningsListDamagedAndIgnoredLines) {
    using K = ReadWarning;
    // Lines count from 1 and records from 0; record -1 marks a warning about the file as a whole.
    // The expected order of breakpoints follows from sorting text: "x" comes after the digits, so
    // the damaged frame goes last, and "-" comes before them, so the negative frame goes first. In
    // the case with ignored lines the range 7 to 9 includes the blank line in the middle but not
    // the one at the end. The two repeats in the case of duplicates make one warning.
    const struct {
        QByteArray bytes;
        std::vector<std::tuple<ReadWarning::Kind, qsizetype, qsizetype, int>> want;
        QStringList firstBreakpoints; // record 0 after reading
    } cases[] = {
        // A letter in a frame: kept as the file gives it.
        {crlf({"Motion Analysis File 3", "1", "L", "1", "Reach\t1\t2", "3", "00000000  0",
               "0000x044  0", "00000090 99"}),
         {{K::DamagedBreakpoint, 8, 8, 0}},
         {"00000000  0", "00000090 99", "0000x044  0"}},
        // A frame before 0.
        {crlf({"Motion Analysis File 3", "1", "L", "0", "2", "-9999999  0", "00000010  0"}),
         {{K::NegativeFrame, 6, 6, 0}},
         {"-9999999  0", "00000010  0"}},
        // A count lower than the lines that follow: the rest is not read.
        {crlf({"Motion Analysis File 3", "1", "L", "0", "1", "00000010  0", "00000020  0", "",
               "00000030  0", ""}),
         {{K::LinesIgnored, 7, 9, -1}},
         {"00000010  0"}},
        // A negative count reads no breakpoints; what follows is past the counts.
        {crlf({"Motion Analysis File 3", "1", "L", "0", "-2", "00000010  0"}),
         {{K::NegativeCount, 5, 5, 0}, {K::LinesIgnored, 6, 6, -1}},
         {}},
        // A breakpoint written twice is kept once, and the repeat is listed.
        {crlf({"Motion Analysis File 3", "1", "L", "0", "4", "00000010  0", "00000020  0",
               "00000010  0", "00000010  0"}),
         {{K::DuplicatesDropped, 6, 9, 0}},
         {"00000010  0", "00000020  0"}},
        // Blank lines at the end are no loss.
        {crlf({"Motion Analysis File 3", "1", "L", "0", "1", "00000010  0", "", "  "}),
         {},
         {"00000010  0"}},
    };
    for (const auto& c : cases) {
        TBKEvent doc;
        ASSERT_TRUE(doc.ReadDocument(c.bytes)) << c.bytes.toStdString();
        std::vector<std::tuple<ReadWarning::Kind, qsizetype, qsizetype, int>> got;
        // The warnings are turned into tuples so that a whole list can be compared at once, order
        // included.
        for (const ReadWarning& w : doc.ReadWarnings)
            got.emplace_back(w.kind, w.line, w.lastLine, w.record);
        EXPECT_EQ(got, c.want) << c.bytes.toStdString();
        EXPECT_EQ(breakpoints(doc, 0), c.firstBreakpoints) << c.bytes.toStdString();
        for (const ReadWarning& w : doc.ReadWarnings) {
            // A warning about the whole file has no record and so no label to check.
            if (w.record >= 0) {
                EXPECT_EQ(w.recordLabel, u"L");
            }
        }
    }

    // Reading again starts a fresh list; templates warn the same way.
    TBKEvent doc;
    ASSERT_TRUE(doc.ReadDocument(cases[0].bytes));
    ASSERT_TRUE(doc.ReadDocument(kLeftRight));
    // The damaged breakpoint of the first read must not be reported again for the second file.
    EXPECT_TRUE(doc.ReadWarnings.empty());
    // The element count -1 is read as 0, so the "x" after it is past the counts and gives a second
    // warning.
    ASSERT_TRUE(doc.ReadTemplate(crlf({"Motion Analysis File Default 2", "1", "A", "-1", "x"})));
    ASSERT_EQ(doc.ReadWarnings.size(), 2u);
    EXPECT_EQ(doc.ReadWarnings[0].kind, K::NegativeCount);
    EXPECT_EQ(doc.ReadWarnings[1].kind, K::LinesIgnored);
}

TEST(DocumentFile, ReadWarningsMakeOneCappedMessage) {
    QByteArray bytes = crlf({"Motion Analysis File 3", "1", "Left", "0", "14"});
    // The numbers 100 to 113 keep the strings different from each other; equal ones would be
    // dropped as duplicates and alter the number of warnings.
    for (int i = 0; i < 14; ++i)
        bytes += "0000x" + QByteArray::number(100 + i) + "  0\r\n";
    TBKEvent doc;
    ASSERT_TRUE(doc.ReadDocument(bytes));
    ASSERT_EQ(doc.ReadWarnings.size(), 14u);
    const QString m = FormatReadWarnings(doc.ReadWarnings);
    const QStringList lines = m.split(u'\n');
    ASSERT_EQ(lines.size(), 12) << m.toStdString();
    EXPECT_EQ(lines[0], u"Some lines of the file are damaged or were not read:");
    EXPECT_EQ(lines[1], u"line 6: damaged breakpoint '0000x100  0' of record \"Left\"; kept as it "
                        u"is, and left out of reports and statistics");
    EXPECT_TRUE(lines[10].startsWith(u"line 15: ")) << lines[10].toStdString();
    EXPECT_EQ(lines[11], u"and 4 more");
    EXPECT_EQ(FormatReadWarnings({}), u"");

    ASSERT_TRUE(doc.ReadDocument(
        crlf({"Motion Analysis File 3", "1", "A", "0", "-1", "1", "2", "-9999999  0"})));
    EXPECT_EQ(FormatReadWarnings(doc.ReadWarnings),
              u"Some lines of the file are damaged or were not read:\n"
              u"line 5: negative count -1 of record \"A\", read as 0; the lines it should have "
              u"counted were read as what follows\n"
              u"lines 6 to 8: not read, they follow all the lines the counts announce (starting "
              u"'1')");
}

// Names the 8-bit code page cannot hold are listed before saving, with what they become and the
// names they then equal.
// Found by fuzzing: a UTF-16 file whose element name is a stray byte-order mark. The name was
// saved empty, and the saved file could not be read again.
TEST(DocumentFile, ANameOfInvisibleCharactersIsSavedReadably) {
    const QByteArray utf16 = QByteArray::fromBase64(
        "//5NAG8AdABpAG8AbgAgAEEAbgBhAGwAeQBzAGkAcwAgAEYAaQBsAGUAIAAzAA0ACgAxAA0ACgAKTTAADQAKADEADQ"
        "D//goAMAAwADAAMAAw");
    TBKEvent doc;
    ASSERT_TRUE(doc.ReadDocument(utf16));
    ASSERT_EQ(doc.CountEventInfo(0), 1);
    // In memory the name stays as it was read; the replacement takes place when the bytes are
    // written.
    EXPECT_EQ(doc.EventName(0, 0), u"\uFEFF");
    for (bool oldVersion : {false, true}) {
        TBKEvent again;
        ASSERT_TRUE(again.ReadDocument(doc.DocumentBytes(oldVersion, u'.'))) << oldVersion;
        // With "?" in place of an empty name the line keeps its first field, so colour and key
        // stay in their places when it is read again.
        EXPECT_EQ(again.EventName(0, 0), u"?");
        EXPECT_EQ(again.checkConsistency(), u"");
    }
    const auto losses = doc.NamesLostInCodePage(true, false);
    ASSERT_EQ(losses.size(), 2u); // the record's label and the element
    EXPECT_EQ(losses[1].savedAs, u"?");
}

TEST(DocumentFile, NamesTheCodePageCannotHold) {
    TBKEvent doc;
    addRecord(doc, QString::fromUtf8("Łódź"));
    doc.AddEventInfo(0, element(QString::fromUtf8("漢"), 0, 0, 0, QString::fromUtf8("µg")));
    doc.AddEventInfo(0, element(QString::fromUtf8("字"), 0, 0, 0, QString::fromUtf8("Ω")));
    doc.AddEventInfo(0, element(QString::fromUtf8("café")));
    doc.AddBK(0, 10, 0);
    doc.PutBKMessage(0, 0, QString::fromUtf8("lift 😀"));

    const auto losses = doc.NamesLostInCodePage(true, false);
    QStringList got;
    // The three texts are passed in one call to arg, so a percent sign with a digit in a name
    // would not be taken for a placeholder.
    for (const CodePageLoss& l : losses)
        got << QStringLiteral("%1|%2|%3|%4|%5|%6")
                   .arg(l.what)
                   .arg(l.record)
                   .arg(l.index)
                   .arg(l.name, l.savedAs, l.sameAs);
    // Two letters of the label are lost, while ó is in the code page and stays, as do µg and café,
    // which are not listed. Both element names become "?", so each entry names the other one. The
    // unit also becomes "?", yet is not reported as equal to an element. The emoji takes two
    // 16-bit units but becomes a single "?".
    EXPECT_EQ(got, (QStringList{QString::fromUtf8("record|-1|-1|Łódź|?ód?|"),
                                QString::fromUtf8("element|0|0|漢|?|字"),
                                QString::fromUtf8("element|0|1|字|?|漢"),
                                QString::fromUtf8("unit|0|1|Ω|?|"),
                                QString::fromUtf8("annotation|0|0|lift 😀|lift ?|")}));
    // The old formats store no units; templates no annotations.
    EXPECT_EQ(doc.NamesLostInCodePage(false, true).size(), 3u);

    const QString m = FormatCodePageLosses(losses);
    EXPECT_TRUE(m.startsWith(u"Some names hold characters the file's code page"))
        << m.toStdString();
    // The message counts records and elements from 1, while the entry itself holds 0 for both.
    EXPECT_TRUE(m.contains(QString::fromUtf8(
        "element \"漢\" (record 1, number 1) is saved as \"?\", the same as element \"字\"")))
        << m.toStdString();
    EXPECT_EQ(FormatCodePageLosses({}), u"");
}
