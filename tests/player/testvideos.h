#pragma once
// Videos made for the player's tests: picture i (0-based) carries i in 16 flat cells (a 4x4 grid,
// bit k in cell k, row by row, white for 1), large enough to come back exactly through every codec.
// They are generated with the ffmpeg program into the build folder on first use and reused.

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>

namespace zuka::test {

struct TestVideo {
    const char* name; // also the file name, with its extension
    int64_t count;    // pictures
    int gop;          // pictures from one keyframe to the next (0: every picture is one)
    bool audio;
    const char* encode; // ffmpeg arguments after the picture source
    const char* rate = "30";
    const char* size = "320x240";
    const char* select = nullptr; // drops pictures for a variable frame rate
};

// Test failures name the video.
void PrintTo(const TestVideo& video, std::ostream* os);
// A test's name for a video parameter: its file name with every other character than letters
// and digits made "_" ("longgop_mp4").
inline std::string VideoTestName(const ::testing::TestParamInfo<TestVideo>& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// The formats the player must seek exactly in.
const TestVideo& Video(const char* name);
extern const TestVideo kVideos[];
extern const int kVideoCount;

// The path of `video`, generated now when missing. Fails the running test when ffmpeg fails.
QString VideoPath(const TestVideo& video);

// The picture index drawn into `picture`, -1 when a cell is neither clearly dark nor light.
int64_t PictureIndex(const QImage& picture);

// Processes events until `done` or `timeoutMs` has passed; returns done().
template <class F> bool WaitFor(F done, int timeoutMs = 10000);

} // namespace zuka::test

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

template <class F> bool zuka::test::WaitFor(F done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.start(10);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
