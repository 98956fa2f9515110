/*
 * Builds small task documents in memory, runs the report table builders and the magnitude file
 * writer on them, and compares the results with literal values worked out from the breakpoint
 * frames, at 30 frames per second. One ReportSettings object is often changed step by step within
 * a test, so a later check depends on the assignments before it. Table content is mostly compared
 * through a trimmed grid, while padding, tabs and line ends are checked on single cells or on the
 * saved text. The last test turns table rows into typed cells, as an export needs them.
 */
#include "app/statusline.h"
#include "common/errors.h"
#include "common/textfile.h"
#include "core/taskdoc/docfixtures.h"
#include "data/elementstats.h"
#include "qtprint.h"
#include "reports/agreement.h"
#include "reports/exposure.h"
#include "reports/reportexport.h"
#include "reports/reporttables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// The grid as rows of trimmed cells, easy to compare with the printed values.
QList<QStringList> grid(const ReportTable& t) {
    // Trimming drops the column padding and an annotation's leading tab, so a change in either
    // passes unseen here; tests that care about them read t.cell directly.
    QList<QStringList> rows;
    for (int r = 0; r < t.rows; ++r) {
        QStringList row;
        // cell takes the column first and the row second, the reverse of the index order of the
        // returned grid.
        for (int c = 0; c < t.columns; ++c)
            row << t.cell(c, r).trimmed();
        rows << row;
    }
    return rows;
}

} // namespace

// The last breakpoint is a Null at frame 180, which ends the second Hold without starting an
// occurrence. The six durations in frames are 30, 45, 15 and 30, 30, 30, which gives the two cycle
// rows.
TEST(TimeStudyReport, EveryCellOfTheDetailedExample) {
    TBKEvent doc;
    cycleDoc(doc);
    ReportSettings s;
    s.detail = true;
    const ReportTable t = TimeStudyTable(doc, 0, s, u'.');
    EXPECT_EQ(t.caption, u"Time Study Report");
    EXPECT_EQ(t.header, (QStringList{"Time Study Report", "File Name : lift.trial.mdf3",
                                     "Record Elements : Left", "Event#\tEvent Elements :",
                                     "1\tReach", "2\tMove", "3\tHold", "Time Units in seconds"}));
    // Move lasts 1.5 and 1.0 s: mean 1.25, SD 0.354 with divisor N-1. The interval takes t from
    // row N, here 4.3027 for row 2, so half its width is 4.3027 * 0.35355 / sqrt(2) = 1.076. That
    // gives 0.174 and 2.326, and 1.076 / 1.25 = 86.053 %. The required count is (4.3027 * 0.35355
    // / (0.05 * 1.25))^2 = 592.4, rounded to 592. Move's share of the total is 2.5 of 6 s, or
    // 41.667 %.
    const QList<QStringList> want = {
        {"Cycle", "Reach", "Move", "Hold", ""},
        {"1", "1.000", "1.500", "0.500", ""},
        {"2", "1.000", "1.000", "1.000", ""},
        {"", "", "", "", ""},
        {"Mean", "1.000", "1.250", "0.750", ""},
        {"SD", "0.000", "0.354", "0.354", ""},
        {"N", "2", "2", "2", ""},
        {"%Error", "0.000", "86.053", "143.422", ""},
        {"95%CI Low", "1.000", "0.174", "-0.326", ""},
        {"95%CI Hi", "1.000", "2.326", "1.826", ""},
        {"N(5%Err)", "0", "592", "1646", ""},
        {"Total Time", "2.000", "2.500", "1.500", ""},
        {"%Total Cycle", "33.333", "41.667", "25.000", ""},
    };
    EXPECT_EQ(grid(t), want);
    // Labels are padded to the width, numbers right-aligned in it.
    EXPECT_EQ(t.cell(0, 0), u"Cycle       ");
    EXPECT_EQ(t.cell(0, 1), u"1           ");
    EXPECT_EQ(t.cell(2, 1), u"       1.500");
    EXPECT_EQ(t.cell(0, 12), u"%Total Cycle");
    // Seven units per character of the label width, here 7 * 12; the widths test below checks the
    // same product for other widths.
    EXPECT_EQ(t.defaultColumnWidth, 84);

    s.detail = false;
    const ReportTable brief = TimeStudyTable(doc, 0, s, u',');
    // Without detail the two cycle rows and the blank row go, so 13 rows become 10: the heading
    // row and nine statistics, with Mean moving from row 4 to row 1. The corner cell becomes empty
    // instead of "Cycle".
    EXPECT_EQ(brief.rows, 10);
    EXPECT_EQ(brief.cell(0, 0), u"");
    EXPECT_EQ(brief.cell(0, 1).trimmed(), u"Mean");
    EXPECT_EQ(brief.cell(2, 1), u"       1,250");
}

TEST(TimeStudyReport, CyclesRangesAndAnnotations) {
    TBKEvent doc;
    addRecord(doc, "R");
    for (const char* n : {"A", "B", "C"})
        doc.AddEventInfo(0, element(n));
    // A new cycle opens where the event number falls, so 0, 2, 1, 0 gives three cycles. The last
    // breakpoint, at frame 100, has no successor and therefore no duration: B has one occurrence,
    // not two.
    for (auto [tc, ev] : {std::pair{0, 0}, {10, 2}, {30, 1}, {60, 0}, {100, 1}})
        doc.AddBK(0, tc, ev);
    doc.PutBKMessage(0, 1, "second");
    // Index 4 is that final breakpoint; as it yields no occurrence, its annotation must not appear
    // in the table.
    doc.PutBKMessage(0, 4, "never read");
    ReportSettings s;
    s.detail = true;
    s.annotations = true;
    ReportTable t = TimeStudyTable(doc, 0, s, u'.');
    // 0 and 2 form cycle 1 (2 carries its annotation), 1 opens cycle 2, 0 opens cycle 3.
    EXPECT_EQ(t.cell(4, 0), u"Annotations");
    EXPECT_EQ(grid(t).mid(0, 5), (QList<QStringList>{{"Cycle", "A", "B", "C", "Annotations"},
                                                     {"1", "0.333", "", "0.667", "second"},
                                                     {"2", "", "1.000", "", ""},
                                                     {"3", "1.333", "", "", ""},
                                                     {"", "", "", "", ""}}));
    // The annotation cell starts with a tab of its own, which explains the sixth tab in the saved
    // line below.
    EXPECT_EQ(t.cell(4, 1), u"\tsecond");
    // Saved: one tab after every cell, one more for the annotation's own.
    const QList<QByteArray> lines = t.savedText().split('\n');
    // Five columns give five tabs, as the last cell is followed by one too. Splitting at the line
    // feed leaves the carriage return of the CRLF line end on each line, hence the "\t\r" ending.
    EXPECT_EQ(lines[0].count('\t'), 5);
    EXPECT_EQ(lines[1].count('\t'), 6);
    EXPECT_EQ(lines[2].count('\t'), 5);
    EXPECT_TRUE(lines[0].endsWith("\t\r"));

    // Only occurrences inside the range: 10..60 keeps 2 (10-30) and 1 (30-60).
    s.fullRange = false;
    s.startTC = 10;
    s.endTC = 60;
    // An occurrence must lie wholly inside the range, both ends included. A is lost twice: 0-10
    // starts too early and 60-100 ends too late. Cycles are numbered again from 1 over what
    // remains.
    t = TimeStudyTable(doc, 0, s, u'.');
    EXPECT_EQ(grid(t).mid(1, 3),
              (QList<QStringList>{
                  {"1", "", "", "0.667", ""}, {"2", "", "1.000", "", ""}, {"", "", "", "", ""}}));
    EXPECT_EQ(t.cell(3, 6).trimmed(), u"1"); // N of C

    // Nothing in the range: the count 0 replaces "Cycle", statistics from row 2, %Total 0.
    s.startTC = 500;
    s.endTC = 900;
    t = TimeStudyTable(doc, 0, s, u'.');
    EXPECT_EQ(t.cell(0, 0), u"0           ");
    EXPECT_EQ(t.cell(0, 2).trimmed(), u"Mean");
    // Heading, blank row and nine statistics make 11 rows, so %Total Cycle is row 10. The total
    // time is zero here, and the share must still print as 0.000 and not as the result of a
    // division by zero.
    EXPECT_EQ(t.rows, 11);
    EXPECT_EQ(t.cell(1, 10).trimmed(), u"0.000");
}

TEST(TimeStudyReport, WidthsNumbersUnitsAndErrorPercentages) {
    TBKEvent doc;
    cycleDoc(doc);
    ReportSettings s;
    const struct {
        int width;
        const char* mean;
        const char* requiredLabel;
    } widths[] = {{0, "1.250", ""},
                  {5, "1.250", "N(5%E"},
                  {12, "       1.250", "N(5%Err)    "},
                  {20, "               1.250", "N(5%Err)            "}};
    // Labels are padded or cut to the width, while numbers are padded but keep all their digits:
    // at width 5 "N(5%Err)" becomes "N(5%E" and 143.422 keeps its seven characters. Width 0
    // empties the label but leaves the number.
    for (const auto& w : widths) {
        s.labelWidth = w.width;
        const ReportTable t = TimeStudyTable(doc, 0, s, u'.');
        EXPECT_EQ(t.cell(2, 1), QString::fromLatin1(w.mean)) << w.width;
        EXPECT_EQ(t.cell(0, 7), QString::fromLatin1(w.requiredLabel)) << w.width;
        EXPECT_EQ(t.cell(3, 4), QStringLiteral("143.422").rightJustified(w.width)) << "never cut";
        EXPECT_EQ(t.defaultColumnWidth, 7 * w.width);
    }
    s.labelWidth = 8;
    s.errorIndex = 2;
    s.eventLabels = false;
    s.unitIndex = 3; // Frames
    ReportTable t = TimeStudyTable(doc, 0, s, u'.');
    // The full label "N(10%Err)" has nine characters and loses its bracket at width 8.
    EXPECT_EQ(t.cell(0, 7), u"N(10%Err");
    // Without event labels the headings are element numbers counted from 1, and they carry no
    // padding even though the width is 8.
    EXPECT_EQ(t.cell(1, 0), u"1");
    EXPECT_EQ(t.cell(3, 0), u"3");
    // The mean of Move, 1.25 s, in the other units: 37.5 frames, 1250 milliseconds, and 1.25 / 60
    // = 0.021 minutes.
    EXPECT_EQ(t.cell(2, 1).trimmed(), u"37.500");
    EXPECT_EQ(t.header.last(), u"Time Units in Frames");
    s.unitIndex = 0;
    EXPECT_EQ(TimeStudyTable(doc, 0, s, u'.').cell(2, 1).trimmed(), u"1250.000");
    s.unitIndex = 2;
    EXPECT_EQ(TimeStudyTable(doc, 0, s, u'.').cell(2, 1).trimmed(), u"0.021");
    // An index of -1 means no percentage is chosen: the label shows 0 % and the required count is
    // 0, since there is no error fraction to divide by.
    s.errorIndex = -1;
    t = TimeStudyTable(doc, 0, s, u'.');
    EXPECT_EQ(t.cell(0, 7), u"N(0%Err)");
    EXPECT_EQ(t.cell(2, 7).trimmed(), u"0");
}

TEST(FrequencyReport, TheDetailedExample) {
    TBKEvent doc;
    addRecord(doc, "R");
    doc.AddEventInfo(0, element("A"));
    doc.AddEventInfo(0, element("B"));
    // A rate is the reciprocal of the time between two starts of the same element. A starts at 30,
    // 90 and 150, so it has two rates of 1 / 2 s = 0.500; B starts at 60 and 120 and has one.
    for (auto [tc, ev] : {std::pair{30, 0}, {60, 1}, {90, 0}, {120, 1}, {150, 0}, {180, 99}})
        doc.AddBK(0, tc, ev);
    ReportSettings s;
    s.unitIndex = DefaultFrequencyUnit();
    s.detail = true;
    const ReportTable t = FrequencyTable(doc, 0, s, u'.');
    EXPECT_EQ(t.caption, u"Frequency Report");
    EXPECT_EQ(t.header.first(), u"Frequency Report");
    EXPECT_EQ(t.header.last(), u"Time Units in events/seconds");
    EXPECT_EQ(t.cell(0, 0), u"Interval    ");
    // B has a single rate, and its SD is expected to equal that rate. With t = 12.706 for row 1
    // the half width is 12.706 * 0.5 = 6.353, giving -5.853 and 6.853, and the required count is
    // (12.706 / 0.05)^2, or 64579.
    EXPECT_EQ(grid(t), (QList<QStringList>{{"Interval", "A", "B", ""},
                                           {"1", "0.500", "0.500", ""},
                                           {"2", "0.500", "", ""},
                                           {"", "", "", ""},
                                           {"Mean", "0.500", "0.500", ""},
                                           {"SD", "0.000", "0.500", ""},
                                           {"N", "2", "1", ""},
                                           {"%Error", "0.000", "1270.615", ""},
                                           {"95%CI Low", "0.500", "-5.853", ""},
                                           {"95%CI Hi", "0.500", "6.853", ""},
                                           {"N(5%Err)", "0", "64579", ""}}));
    // The first cell of the blank row holds one space, which the trimmed grid cannot show.
    EXPECT_EQ(t.cell(0, 3), u" ");
    s.unitIndex = 2;
    EXPECT_EQ(FrequencyTable(doc, 0, s, u'.').cell(1, 1).trimmed(), u"30.000");
    // 1/60 events per frame is 0.0005 per millisecond, just below the half in binary.
    s.unitIndex = 0;
    EXPECT_EQ(FrequencyTable(doc, 0, s, u'.').cell(1, 1).trimmed(), u"0.000");
    s.labelWidth = 0;
    s.unitIndex = 1;
    EXPECT_EQ(FrequencyTable(doc, 0, s, u'.').cell(1, 1), u"0.500");
}

TEST(FrequencyReport, FrameZeroNullsAndTheFirstRate) {
    TBKEvent doc;
    addRecord(doc, "R");
    doc.AddEventInfo(0, element("A"));
    doc.AddEventInfo(0, element("B"));
    // A starts at frame 0, so its start at 30 has no rate; the Null at 60 suppresses the rate
    // at 90.
    for (auto [tc, ev] : {std::pair{0, 0}, {30, 0}, {60, 99}, {90, 0}, {120, 0}, {150, 99}})
        doc.AddBK(0, tc, ev);
    ReportSettings s;
    s.detail = true;
    // Only the start at 120 yields a rate: 30 frames after the start at 90, so 1.000 per second.
    ReportTable t = FrequencyTable(doc, 0, s, u'.');
    EXPECT_EQ(
        grid(t).mid(0, 3),
        (QList<QStringList>{{"Interval", "A", "B", ""}, {"1", "1.000", "", ""}, {"", "", "", ""}}));
    EXPECT_EQ(t.cell(2, 5).trimmed(), u"0"); // N of B

    // The first rate comes with a rising event number: it opens row 1, not the heading row.
    TBKEvent rising;
    addRecord(rising, "R");
    rising.AddEventInfo(0, element("A"));
    rising.AddEventInfo(0, element("B"));
    // B starts at 30 and 90, 60 frames apart, for a rate of 0.500; A starts once and has none.
    for (auto [tc, ev] : {std::pair{30, 1}, {60, 0}, {90, 1}, {100, 99}})
        rising.AddBK(0, tc, ev);
    t = FrequencyTable(rising, 0, s, u'.');
    EXPECT_EQ(
        grid(t).mid(0, 3),
        (QList<QStringList>{{"Interval", "A", "B", ""}, {"1", "", "0.500", ""}, {"", "", "", ""}}));
}

TEST(ListingReports, BreakpointAndDurationExamples) {
    TBKEvent doc;
    addRecord(doc, "R");
    doc.AddEventInfo(0, element("Reach"));
    doc.AddEventInfo(0, element("Move"));
    for (auto [tc, ev] : {std::pair{0, 0}, {45, 1}, {90, 99}})
        doc.AddBK(0, tc, ev);
    doc.PutBKMessage(0, 1, "lift");
    doc.MAFFileName = "/x/lift.trial.mdf3";
    ReportSettings s;
    ReportTable t = RawTimeTable(doc, 0, s, u'.');
    EXPECT_EQ(t.caption, u"Breakpoint Report");
    EXPECT_EQ(t.header.first(), u"Raw Time Report");
    // The breakpoint listing includes the Null. Numbers are printed one higher than stored, so
    // event 99 shows as 100.
    EXPECT_EQ(grid(t), (QList<QStringList>{{"Breakpoint", "Breakpoint Time", "Breakpoint Number",
                                            "Breakpoint Name", "Annotation"},
                                           {"1", "0.000", "1", "Reach", ""},
                                           {"2", "1.500", "2", "Move", "lift"},
                                           {"3", "3.000", "100", "NULL", ""}}));
    EXPECT_EQ(t.cell(0, 0), u"Breakpoint  ");
    EXPECT_EQ(t.cell(4, 2), u"        lift");

    t = DurationTable(doc, 0, s, u'.');
    EXPECT_EQ(t.caption, u"Duration Report");
    // The duration listing has one row per occurrence, so the Null at 90 ends Move but gets no
    // row. The file name is cut at its first dot, "lift.trial.mdf3" to "lift"; a name without a
    // dot gives a blank cell, as checked further down.
    EXPECT_EQ(grid(t), (QList<QStringList>{{"Breakpoint", "Breakpoint Name", "Breakpoint Number",
                                            "Breakpoint Duration", "Annotation",
                                            "Video/CD Data FileName", "Frame#"},
                                           {"1", "Reach", "1", "1.500", "", "lift", "0"},
                                           {"2", "Move", "2", "1.500", "lift", "lift", "45"}}));
    EXPECT_EQ(t.cell(6, 2), u"45          ");
    s.unitIndex = 3;
    EXPECT_EQ(DurationTable(doc, 0, s, u'.').cell(3, 1).trimmed(), u"45.000");
    doc.MAFFileName = "/x/noextension";
    EXPECT_EQ(DurationTable(doc, 0, s, u'.').cell(5, 1), u"            ");

    s.fullRange = false;
    s.startTC = 46;
    s.endTC = 89;
    // No breakpoint lies in 46..89 and Move is not wholly inside it, so both listings keep just
    // their heading row.
    EXPECT_EQ(RawTimeTable(doc, 0, s, u'.').rows, 1);
    EXPECT_EQ(DurationTable(doc, 0, s, u'.').rows, 1);
    s.startTC = 45;
    s.endTC = 90;
    // Both range ends count. Breakpoints 45 and 90 give two raw rows, but they bound a single
    // occurrence, so the duration listing has one.
    EXPECT_EQ(grid(DurationTable(doc, 0, s, u'.')).size(), 2);
    EXPECT_EQ(grid(RawTimeTable(doc, 0, s, u'.')).size(), 3);
}

TEST(MagnitudeReport, FilesFrameByFrame) {
    TBKEvent doc;
    addRecord(doc, "Left Hand");
    addRecord(doc, "One");
    addRecord(doc, "Empty");
    doc.AddEventInfo(0, element("Lift", 0, 0, 2.5, "kg"));
    doc.AddEventInfo(0, element("Carry", 0, 0, 10, "kg"));
    // Frames 0-2 carry Lift's magnitude and frames 3-4 the Null's zero. The breakpoint at 5 ends
    // the data and writes no line for Carry, so the count line says 5. A record with one
    // breakpoint, or with none, has no frames and gets a count of 0.
    for (auto [tc, ev] : {std::pair{0, 0}, {3, 99}, {5, 1}})
        doc.AddBK(0, tc, ev);
    doc.AddBK(1, 7, 99);
    QTemporaryDir dir;
    // The colon and the backslash each become a blank, hence the two blanks in "C  data". The
    // returned names carry no folder, so they are joined to the directory before reading.
    const QStringList names = WriteMagnitudeFiles(doc, {0, 1, 2}, "C:\\data", dir.path());
    EXPECT_EQ(names,
              (QStringList{"C  data-Left Hand.bsf", "C  data-One.bsf", "C  data-Empty.bsf"}));
    EXPECT_EQ(ReadFileBytes(dir.filePath(names[0])),
              QByteArray("Zukascope Text Analysis File (ZKT)\r\nLeft Hand\r\n\r\n\r\n\r\n\r\n5\r\n"
                         "0\t2.500\r\n1\t2.500\r\n2\t2.500\r\n3\t0.000\r\n4\t0.000\r\n"));
    EXPECT_TRUE(ReadFileBytes(dir.filePath(names[1])).endsWith("\r\n\r\n0\r\n"));
    EXPECT_TRUE(ReadFileBytes(dir.filePath(names[2])).endsWith("\r\n\r\n0\r\n"));
    EXPECT_EQ(WriteMagnitudeFiles(doc, {1}, "", dir.path()), QStringList{"-One.bsf"});
    EXPECT_EQ(CleanFileName("a\\b/c:d*e?f\"g<h>i|j"), u"a b c d e f g h i j");
    EXPECT_THROW(WriteMagnitudeFiles(doc, {0}, "x", dir.filePath("missing")), FileError);
}

// A damaged file's breakpoint lines stay in the document; every report and the magnitude file
// are built around them, equal to those of the document without them.
TEST(DamagedBreakpoints, ReportsEqualThoseWithoutTheDamagedLines) {
    TBKEvent clean, damaged;
    cycleDoc(clean);
    cycleDoc(damaged);
    clean.PutBKMessage(0, 1, "a1");
    damaged.PutBKMessage(0, 1, "a1");
    // These lines go straight into the list, past AddBK: three have an x among their digits and
    // one is a single character. The annotation was set before, while index 1 meant the same
    // breakpoint in both documents.
    for (const char* s : {"0000x044  0", "00000100 x1", "0000012x  1 note", "9"})
        damaged.BKEvent(0)->Add(QString::fromLatin1(s));
    ReportSettings s;
    s.detail = true;
    s.annotations = true;
    for (bool full : {true, false}) {
        s.fullRange = full;
        // With the restricted range, 30..150 drops the first Reach and the last Hold, so filtering
        // by range is compared as well.
        s.startTC = 30;
        s.endTC = 150;
        EXPECT_EQ(TimeStudyTable(damaged, 0, s, u'.').savedText(),
                  TimeStudyTable(clean, 0, s, u'.').savedText());
        EXPECT_EQ(FrequencyTable(damaged, 0, s, u'.').savedText(),
                  FrequencyTable(clean, 0, s, u'.').savedText());
        EXPECT_EQ(RawTimeTable(damaged, 0, s, u'.').savedText(),
                  RawTimeTable(clean, 0, s, u'.').savedText());
        EXPECT_EQ(DurationTable(damaged, 0, s, u'.').savedText(),
                  DurationTable(clean, 0, s, u'.').savedText());
    }
    EXPECT_EQ(MagnitudeFileBytes(damaged, 0), MagnitudeFileBytes(clean, 0));
}

// The magnitude file is written piece by piece; the bytes equal the whole text built at once,
// also over many pieces, and the status line shows the progress and is cleared at the end.
TEST(MagnitudeReport, StreamedFileEqualsTheWholeText) {
    TBKEvent doc;
    addRecord(doc, "Long");
    doc.AddEventInfo(0, element("Lift", 0, 0, 2.5, "kg"));
    doc.AddEventInfo(0, element("Carry", 0, 0, 0.0625, "kg"));
    for (auto [tc, ev] : {std::pair{0, 0}, {30000, 1}, {45000, 99}, {45001, 0}, {60000, 99}})
        doc.AddBK(0, tc, ev);
    std::vector<int> progress;
    QStringList texts;
    // The callbacks hold references to the local containers, so the status line must be detached
    // before those go out of scope.
    AttachStatusLine(
        {nullptr, [&](const QString& t) { texts << t; }, [&](int v) { progress.push_back(v); }});
    QTemporaryDir dir;
    const QStringList names = WriteMagnitudeFiles(doc, {0}, "p", dir.path());
    DetachStatusLine();
    const QByteArray whole = MagnitudeFileBytes(doc, 0);
    EXPECT_GT(whole.size(), 600 * 1024);
    // Seven header lines, ending with the frame count, and one line per frame from 0 to 59999.
    EXPECT_EQ(whole.count("\r\n"), 7 + 60000);
    // 0.0625 is exact in binary, so this is a true tie at three decimals; it must round up to
    // 0.063, not to the even 0.062.
    EXPECT_TRUE(whole.contains("\r\n30000\t0.063\r\n"));
    EXPECT_EQ(ReadFileBytes(dir.filePath(names[0])), whole);
    EXPECT_TRUE(texts.contains(u"Writing p-Long.bsf")) << texts.join(u'|').toStdString();
    // An assertion that stops the test, because back() and end() - 1 below need a list that is not
    // empty.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_TRUE(std::find(progress.begin(), progress.end(), 100) != progress.end());
    EXPECT_EQ(progress.back(), 0); // cleared
    // The final 0 that clears the display is left out, as it would break the rising order.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end() - 1));
}

TEST(MagnitudeReport, ControlCharactersInALabelBecomeBlanksInTheFileName) {
    // The first label holds a null character, so its length is passed explicitly; otherwise the
    // string would end after "a". Each control character becomes one blank, and letters outside
    // ASCII stay.
    const struct {
        QString label;
        QString name;
    } cases[] = {
        {QString::fromUtf16(u"a\u0000b", 3), QStringLiteral("x-a b.bsf")},
        {QStringLiteral("tab\there\nnew\x7f"), QStringLiteral("x-tab here new .bsf")},
        {QString::fromUtf16(u"c1\u0085end"), QStringLiteral("x-c1 end.bsf")},
        {QString::fromUtf8("Größe é"), QString::fromUtf8("x-Größe é.bsf")},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        TBKEvent doc;
        addRecord(doc, c.label);
        EXPECT_EQ(WriteMagnitudeFiles(doc, {0}, "x", dir.path()), QStringList{c.name});
        EXPECT_TRUE(QFile::exists(dir.filePath(c.name))) << c.name.toStdString();
    }
}

// What a spreadsheet gets from each study result: its figures as numbers, names as text however
// they look (an element called "12" or "-1" stays text), with the decimal comma of the table.
TEST(StudyTables, FiguresAreNumbersNamesAreText) {
    using T = TableCell::Type;
    // The decimal mark passed here must match the one the table was built with, or figures such as
    // "-2,5" would not be recognised as numbers.
    const auto types = [](const ReportTable& t, int row) {
        std::vector<T> out;
        for (const TableCell& c : ReportRow(t, row, u','))
            out.push_back(c.type);
        return out;
    };
    AgreementRow a;
    a.meanOffset = -2;
    a.loaLow = -2.5;
    const ReportTable agreement = AgreementTable({a}, "a.mdf3", "b.mdf3", 5, u',');
    EXPECT_EQ(types(agreement, 1), std::vector<T>(12, T::Number));
    EXPECT_EQ(ReportRow(agreement, 1, u',')[7].value, -2.5);

    TBKEvent doc;
    cycleDoc(doc);
    ExposureResult x;
    ExposureRow e;
    e.element = QStringLiteral("12");
    e.count = 3;
    e.perMinute = 1.5;
    x.rows = {e};
    const ReportTable exposure = ExposureTable(doc, 0, x, {0}, 0, kFullRangeEnd, TimeBase(), u',');
    const std::vector<T> figures = {T::Text, T::Number, T::Number, T::Number, T::Number, T::Number};
    EXPECT_EQ(types(exposure, 1), figures);
    EXPECT_EQ(ReportRow(exposure, 1, u',')[2].value, 1.5);
    EXPECT_EQ(types(exposure, 2), (std::vector<T>{T::Text, T::Number, T::Number, T::Number,
                                                  T::Empty, T::Empty})); // the HAL row

    ElementStatsResult st;
    ElementStatsRow row;
    row.element = QStringLiteral("-1");
    row.min = -0.25;
    st.rows = {row};
    const ReportTable stats = ElementStatsTable(st, {}, u',');
    // Twelve columns, of which only the element name is text, although "-1" would also read as a
    // number.
    std::vector<T> statTypes(12, T::Number);
    statTypes[0] = T::Text;
    EXPECT_EQ(types(stats, 1), statTypes);
    EXPECT_EQ(ReportRow(stats, 1, u',')[0].text, u"-1");
    EXPECT_EQ(ReportRow(stats, 1, u',')[7].value, -0.25);
}
