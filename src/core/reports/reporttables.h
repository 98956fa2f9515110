#pragma once
// The reports of a task-analysis record as header lines and a grid of text cells. The report
// window shows and prints them, "Save As" and zukatool write them, all from here.

#include "common/filenames.h"
#include "common/timebase.h"
#include "taskdoc/bkevent.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace zuka {

// The reports shown in report windows.
// Agreement and Exposure are the study results, shown in report windows too.
enum class ReportKind { TimeStudy, Frequency, RawTime, Duration, Agreement, Exposure };

struct ReportSettings {
    bool eventLabels = true;  // element names head the columns, else their numbers
    int labelWidth = 12;      // characters, 0..20: the width of every label and number
    bool detail = false;      // one row per cycle (interval) before the statistics
    bool annotations = false; // the annotation column, filled in detail rows
    bool fullRange = true;    // else startTC..endTC, frames
    int startTC = 0;
    int endTC = 0;
    int unitIndex = 1;  // into the report's unit list
    int errorIndex = 1; // 0..3 for 1 %, 5 %, 10 %, 20 %; -1 for none chosen
    TimeBase timeBase;  // pictures per second of the video the frames count

    int rangeStart() const { return fullRange ? 0 : startTC; }
    int rangeEnd() const { return fullRange ? kFullRangeEnd : endTC; }
    double errorFraction() const;
};

struct ReportTable {
    QString caption;
    QStringList header;
    int columns = 0;
    int rows = 0;
    int defaultColumnWidth = 0; // pixels
    int column0Width = 70;      // pixels

    // Cell (col, row) as its text; writing past the grid grows it. A cell written here is text
    // (a name, a label, an annotation), whatever it looks like.
    QString& cell(int col, int row);
    QString cell(int col, int row) const;
    // Cell (col, row), written as a number the report formatted (padded, with the report's
    // decimal separator): spreadsheets get it as a number. Only cells written here are numbers.
    QString& number(int col, int row);
    bool isNumber(int col, int row) const;

    // The grid as "Save As" writes it: each cell followed by a tab, every row ended by CR LF,
    // Windows-1252.
    QByteArray savedText() const;

private:
    struct Cell {
        QString text;
        bool number = false;
    };
    Cell& at(int col, int row);
    std::vector<std::vector<Cell>> m_cells; // [row][col]
};

// Unit lists, in the order the settings dialog shows them.
QStringList TimeStudyUnits();   // "milliseconds", "seconds", "minutes", "Frames"
QStringList FrequencyUnits();   // "events/milliseconds", "events/seconds", "events/minutes"
QStringList ListingUnits();     // as the time study
int DefaultTimeUnit();          // "seconds"
int DefaultFrequencyUnit();     // "events/seconds"
QStringList ErrorPercentages(); // "1%", "5%", "10%", "20%"
// The header line that names the rate, "Frame Rate : 25 frames per second"; only reports at a
// rate other than 30 carry it (after "Time Units in ...").
QString FrameRateLine(const TimeBase& tb);

ReportTable TimeStudyTable(const TBKEvent& MA, int CurList, const ReportSettings& s, QChar sep);
ReportTable FrequencyTable(const TBKEvent& MA, int CurList, const ReportSettings& s, QChar sep);
ReportTable RawTimeTable(const TBKEvent& MA, int CurList, const ReportSettings& s, QChar sep);
ReportTable DurationTable(const TBKEvent& MA, int CurList, const ReportSettings& s, QChar sep);

// The magnitude report: one file per record, named CleanFileName(prefix + "-" + label + ".bsf"),
// written into `folder`. Returns the file names in record order. A file that cannot be written
// throws FileError; files written before it stay.
QStringList WriteMagnitudeFiles(const TBKEvent& MA, const QList<int>& records,
                                const QString& prefix, const QString& folder);
// The name of record `record`'s magnitude file: CleanFileName(prefix + "-" + label + ".bsf").
QString MagnitudeFileName(const TBKEvent& MA, int record, const QString& prefix);
// The text of one magnitude file.
QByteArray MagnitudeFileBytes(const TBKEvent& MA, int record);
// Writes that text to `path` piece by piece (memory stays flat however many frames the record
// spans), with progress on the status line. Throws FileError; an old file at `path` stays whole.
void WriteMagnitudeFile(const TBKEvent& MA, int record, const QString& path);

} // namespace zuka
