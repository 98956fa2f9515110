#pragma once
// The values the video player reports to its windows.

#include <QMetaType>

#include <cstdint>

namespace zuka {

enum TPlayerState {
    ps_Closed,         // no file open
    ps_Stopped,        // file open, paused at its start (or at the loop's start)
    ps_Paused,         // file open, picture held
    ps_Playing,        // playing at PlayerSpeedRatio
    ps_FastForwarding, // playing at a fixed high speed
    ps_FastRewinding,  // stepping backwards by timed seeks
};

enum TTriState { ts_Undefined, ts_False, ts_True };

// The player reports pictures of the opened file only.
enum TCurrentState {
    cs_Playback, // a picture of the opened file
};

// One shown picture. Frame numbers are picture numbers of the file: the first picture is frame 1.
// The time is the picture's own presentation time counted from the first picture.
struct TFrameInfo {
    TCurrentState CurrentState = cs_Playback;
    int64_t FrameNumber = 0;
    int FrameTime_Hour = 0;
    int FrameTime_Min = 0;
    int FrameTime_Sec = 0;
    int FrameTime_Hs = 0; // hundredths of a second
};

// The time fields of a picture shown `seconds` after the first one (hundredths truncated).
TFrameInfo MakeFrameInfo(int64_t frameNumber, double seconds);

} // namespace zuka

Q_DECLARE_METATYPE(zuka::TFrameInfo)
Q_DECLARE_METATYPE(zuka::TPlayerState)
