#pragma once
// Setting up a study: records and their elements added, copied, reordered and deleted with the
// breakpoints renumbered to follow; interaction records built from two records; work-sampling
// records with one random breakpoint per interval; annotations on the breakpoint that holds a
// frame; the default sets kept beside the program. The task-analysis window's commands and
// zukatool both work through these.

#include "taskdoc/bkevent.h"

#include <QString>
#include <functional>
#include <vector>

namespace zuka {

// Event indexes 0..98 name elements; 99 is Null.
constexpr int kMaxElements = 99;
// Frames a breakpoint line can hold (eight digits).
constexpr int kLastFrame = 99999999;

// The palette of the elements the program makes itself (interaction and random-interval records):
// the one palette of elements, the same a document file gives an element without a colour, so a
// made element keeps its colour through a save and a reopening.
inline TColor ColorList(int index) {
    return DefaultEventColor(index);
}

// The default sets beside the program: the records and elements a new document starts with, and
// the elements a new record starts with. `home` ends in a separator.
inline const QString kDefaultTaskFile = QStringLiteral("ZUKA.DEF");
inline const QString kDefaultEventsFile = QStringLiteral("ZUKA_E.DEF");
inline QString DefaultTaskPath(const QString& home) {
    return home + kDefaultTaskFile;
}
inline QString DefaultEventsPath(const QString& home) {
    return home + kDefaultEventsFile;
}
// The elements of the first record of a default file (the file is written with the built-in set
// first when it is missing).
std::vector<TEventInfoRec> ReadDefaultEvents(const QString& fileName, QChar decimalSeparator);
// Writes a default file with one record "Default" holding the record's elements.
void SaveDefaultEvents(const TBKEvent& doc, int record, const QString& fileName,
                       QChar decimalSeparator);

// The label dialog's hot keys: 47 list positions, "NONE", keypad "N0".."N9", "A".."Z", "0".."9".
constexpr int kKeyListCount = 47;
QString KeyCaption(int CodeIndex);
// The key code of a list position; 0 for a position outside the list.
uint16_t CodeToKey(int CodeIndex);
// The list position of a key code; 0 ("NONE") for a code the list does not offer.
int KeyToCode(uint16_t Key);

// Each of these checks first and throws Error with a message for the user when the change cannot
// be made; nothing has changed then.

// A new record at the end with parent mark "N" and copies of `elements`; returns its index.
int AddRecordWithElements(TBKEvent& doc, const QString& name,
                          const std::vector<TEventInfoRec>& elements);
// Appends an element to a record; a record holds at most 99.
void AddElement(TBKEvent& doc, int record, const TEventInfoRec& info);
// Deletes a record; the only record of a document stays.
void DeleteRecord(TBKEvent& doc, int record);
// Deletes an element with its breakpoints; the breakpoints of the elements after it follow them
// down one index.
void DeleteElement(TBKEvent& doc, int record, int element);
// Moves an element to position `to`; the breakpoints keep naming the same elements.
void MoveElement(TBKEvent& doc, int record, int from, int to);
// A copy of a record at the end, named with " New" after its name, with its elements and its
// breakpoints (annotations included); returns its index.
int DuplicateRecord(TBKEvent& doc, int record);

// The record combining two records: its element at any frame is the pair (element of the lower
// record, element of the higher record), Null where either is Null; its breakpoints lie wherever
// either record has one, within the span both cover. Refused when either record has no breakpoint
// that names one of its elements, when the two are one record, or when the pairs would be more
// than 99 elements. Returns the new record's index (the last).
int Interaction(TBKEvent& doc, int recordA, int recordB);

// A uniform draw below `bound` (bound >= 1).
using RandomBelow = std::function<int(int bound)>;
// A draw seeded from the clock, so that every run gives different frames.
RandomBelow ClockSeededRandom();
// Adds the record "Random Interval" with the one element "Interval <n>": a breakpoint at the start
// frame and one at a random frame in each interval [s, s + step), step = (end - start) div n, for
// s from the start while s is not past the end. Refused for fewer than one interval, an end before
// the start, a start below frame 0, intervals shorter than one frame, or frames past 99999999.
// Returns the new record's index.
int RandomIntervalAssignment(TBKEvent& doc, int StartTime, int EndTime, int NumInterval,
                             const RandomBelow& random);

// True when breakpoint `bk` of the record starts the element that holds `frame`: the annotation
// of that element is the breakpoint's.
bool BreakpointHolds(const TBKEvent& doc, int record, int bk, int frame);
// The annotation shown at `frame` for breakpoint `bk` (the current one); empty when none.
QString AnnotationShown(const TBKEvent& doc, int record, int bk, int frame);
// Stores the text on breakpoint `bk` when it still holds `frame`; false (nothing stored) otherwise.
bool StoreAnnotation(TBKEvent& doc, int record, int bk, int frame, const QString& text);

} // namespace zuka
