#pragma once
// Editing and moving through one record's breakpoints, as the task-analysis window's commands and
// zukatool do it. `frame` is the frame on screen; the breakpoint "at" a frame is the last one at or
// before it (GetBKIndex).

#include "taskdoc/bkevent.h"

#include <optional>

namespace zuka {

// A record's element list as the window shows it: its elements, then one row for Null.
int NullRow(const TBKEvent& doc, int record);
// The event index of a row; the Null row, no row (-1) and rows past it give kNullEvent.
int EventOfRow(const TBKEvent& doc, int record, int row);
// The row of an event index; Null and numbers that name no element give the Null row.
int RowOfEvent(const TBKEvent& doc, int record, int event);

// The breakpoint to go back to from `frame`: the previous one before the frame (of `event` only
// when matchEvent). -1 when there is none.
int FindPrevBK(const TBKEvent& doc, int record, int frame, bool matchEvent, int event);
// The breakpoint to go on to: the next one after the one at the frame (the first of `event` from
// there, not at the frame, when matchEvent). -1 when there is none.
int FindNextBK(const TBKEvent& doc, int record, int frame, bool matchEvent, int event);
// The frames of the first and of the last breakpoint of `record` that can be read (a damaged line
// is passed over); none for a record without one.
std::optional<int> FirstBKFrame(const TBKEvent& doc, int record);
std::optional<int> LastBKFrame(const TBKEvent& doc, int record);
// The breakpoint after `index` that can be read, -1 when there is none.
int NextReadableBK(const TBKEvent& doc, int record, int index);
// Where the next breakpoint would begin past the last one: the last breakpoint's frame plus the
// mean duration of `event`. None for Null, an empty record or no record.
std::optional<int> PredictedNextStart(const TBKEvent& doc, int record, int event);

// Moves a record's breakpoints by `offset` frames; annotations travel with them, and breakpoints
// that would land on frame 0 or before are dropped.
void ShiftRecord(TBKEvent& doc, int record, long long offset);

} // namespace zuka
