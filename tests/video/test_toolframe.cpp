// zukatool frame as a user runs it: exit codes, messages, and the picture it writes.

#include "testvideos.h"
#include "video/videograbber.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// The tests run zukatool frame on sample videos and look at its exit code, its messages and the
// PNG it writes. The picture is checked in two ways: by the index that can be read from the image
// itself, and against what the player shows for the same frame. For bad input the tests expect a
// message, code 1 or 2, and no picture.
struct ToolRun {
    int code = -1;
    QString err;
};

// Puts the frame command in front, so the tests pass only its own arguments. A crash is reported
// as -1, which no test expects.
ToolRun zukatool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(ZUKATOOL_PATH), QStringList{"frame"} + args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardError())};
}

} // namespace

TEST(ZukatoolFrame, WritesThePictureThePlayerShows) {
    QTemporaryDir dir;
    for (const char* name : {"longgop.mp4", "mpeg2.mpg", "vfr.mp4"}) {
        const TestVideo& v = Video(name);
        const QString video = VideoPath(v);
        TVideoGrabber player(nullptr, {QStringLiteral("null"), false});
        player.setPlayerFileName(video);
        ASSERT_TRUE(player.OpenPlayer());
        // First, middle and last frame. The elements of the braced list must share one type, hence
        // the cast of the 1.
        for (int64_t frame : {int64_t(1), v.count / 2 + 1, v.count}) {
            SCOPED_TRACE(std::string(name) + " frame " + std::to_string(frame));
            const QString out = dir.filePath(QStringLiteral("f%1.png").arg(frame));
            const ToolRun r = zukatool({video, QString::number(frame), "-o", out});
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
            const QImage written(out);
            // PictureIndex counts from 0, the command line from 1.
            EXPECT_EQ(PictureIndex(written) + 1, frame);

            player.setPlayerFramePosition(frame);
            // Without this wait the grab below could still return the picture of the previous
            // position.
            ASSERT_TRUE(player.engine().waitUntilShown());
            // The player's picture is brought to the format of the loaded PNG first, so that the
            // comparison turns on the pixels. PNG is lossless, so they can be required to match
            // exactly.
            EXPECT_EQ(written, player.GetLastFrameAsTBitmap().convertToFormat(written.format()));
        }
    }
}

TEST(ZukatoolFrame, BadInputGetsAMessageAndAnExitCode) {
    QTemporaryDir dir;
    const QString video = VideoPath(Video("mjpeg.avi"));
    QFile text(dir.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no pictures here\n");
    // Closing flushes the text to disk before the tool opens it as a video.
    text.close();
    const QString out = dir.filePath("out.png");
    struct Case {
        QStringList args;
        int code;
        const char* message;
    };
    // Code 2 is for arguments that cannot be understood, code 1 for files and frame numbers that
    // turn out not to fit. Frame 0 is refused because numbering starts at 1.
    const Case cases[] = {
        {{}, 2, "usage: zukatool frame VIDEO N -o OUT.png"},
        {{video, "12"}, 2, "needs -o OUT.png"},
        {{video, "twelve", "-o", out}, 2, "'twelve' is not a valid frame number"},
        {{video, "12", "-o"}, 2, "-o needs a file name"},
        {{dir.filePath("missing.avi"), "12", "-o", out}, 1, "missing.avi"},
        {{text.fileName(), "1", "-o", out}, 1, "notes.txt"},
        {{video, "91", "-o", out}, 1, "Frame 91 is outside"},
        {{video, "0", "-o", out}, 1, "Frame 0 is outside"},
        {{video, "12", "-o", dir.filePath("no/such/folder/out.png")}, 1, "Cannot create file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ToolRun r = zukatool(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(out));
}
