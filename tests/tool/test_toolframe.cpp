// zukatool frame as a user runs it: exit codes, messages, and the picture it writes.

#include "player/testvideos.h"
#include "videograbber.h"

#include <QDir>
#include <QFileInfo>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// `code` is -1 when the program gave no exit code of its own, which equals none of the codes the
// tests expect.
struct ToolRun {
    int code = -1;
    QString err;
};

// `workDir` is the folder in which the tool resolves relative names; left empty, it is the test's
// own.
ToolRun zukatool(const QStringList& args, const QString& workDir = {}) {
    QProcess p;
    if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(ZUKATOOL_PATH), QStringList{"frame"} + args);
    p.waitForFinished(60000);
    // A crash is turned into -1, since exitCode() means something only after a normal exit.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// A copy of `video` with only its first `fraction` of bytes, as a recording cut off by a full
// disk or a copy broken off.
QString cutShort(const QString& video, double fraction, const QString& to) {
    // Returns `to`, or an empty string if a step fails, which the caller must check before using
    // the copy. The length is rounded down: half of 1001 bytes is 500.
    QFile in(video);
    if (!in.open(QIODevice::ReadOnly)) return {};
    const QByteArray head = in.read(qint64(in.size() * fraction));
    QFile out(to);
    // QFile buffers what it is given, so a full count from write() doesn't prove that the bytes
    // reached the disk; flush() and the error state after close() are checked as well.
    if (!out.open(QIODevice::WriteOnly) || out.write(head) != head.size() || !out.flush())
        return {};
    out.close();
    return out.error() == QFile::NoError ? to : QString();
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
        // Frames count from 1, so these are the first, one near the middle and the last; with 90
        // pictures they would be 1, 46 and 90.
        for (int64_t frame : {int64_t(1), v.count / 2 + 1, v.count}) {
            SCOPED_TRACE(std::string(name) + " frame " + std::to_string(frame));
            const QString out = dir.filePath(QStringLiteral("f%1.png").arg(frame));
            const ToolRun r = zukatool({video, QString::number(frame), "-o", out});
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
            const QImage written(out);
            // PictureIndex counts from 0, hence the + 1. This check needs no player, so it would
            // also catch the tool and the player agreeing on a wrong picture.
            EXPECT_EQ(PictureIndex(written) + 1, frame);

            // The position is set first and then waited for; without the wait the picture fetched
            // below could still be that of the previous frame.
            player.setPlayerFramePosition(frame);
            ASSERT_TRUE(player.engine().waitUntilShown());
            // QImage's comparison also fails when only the pixel formats differ, and a PNG is
            // loaded in a format of its own, so the player's picture is converted first.
            EXPECT_EQ(written, player.GetLastFrameAsTBitmap().convertToFormat(written.format()));
        }
    }
}

TEST(ZukatoolFrame, BadInputGetsAMessageAndAnExitCode) {
    QTemporaryDir dir;
    const QString video = VideoPath(Video("mjpeg.avi"));
    QFile text(dir.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // A file that exists and can be read but holds no video, unlike missing.avi, which can't be
    // opened at all.
    text.write("no pictures here\n");
    text.close();
    const QString out = dir.filePath("out.png");
    struct Case {
        QStringList args;
        int code;
        const char* message;
    };
    // Code 2 is for a command line that is incomplete or can't be parsed, code 1 for a video, a
    // frame or an output that turns out unusable. Frames 0 and 91 are well-formed numbers and so
    // belong to the second kind.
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
    // The cases share this output, so one check at the end shows that none of them left a picture
    // there.
    EXPECT_FALSE(QFile::exists(out));
}

// A picture that cannot be written whole is an error naming the system's reason, and leaves
// nothing under the name: a full device, and a file larger than the process may write (the
// shell's file size limit, its signal ignored, as a full disk would stop the write).
TEST(ZukatoolFrame, APictureThatCannotBeWrittenIsAnError) {
    QTemporaryDir dir;
    const QString video = VideoPath(Video("mjpeg.avi"));
    const QString old = dir.filePath("old.png");
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write("the picture of yesterday"), 24);
        f.close();
        ASSERT_EQ(f.error(), QFile::NoError);
    }
    struct Case {
        const char* what;
        QString out;
        QString limit; // the shell's `ulimit -f`, in blocks of 512 bytes; empty for none
        const char* reason;
    };
    const Case cases[] = {
        {"a full device", "/dev/full", {}, "No space left on device"},
        {"a new file past the size limit", dir.filePath("new.png"), "2", "File too large"},
        {"an old file past the size limit", old, "2", "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess p;
        if (c.limit.isEmpty()) {
            p.start(QStringLiteral(ZUKATOOL_PATH), {"frame", video, "12", "-o", c.out});
        } else {
            p.start(QStringLiteral("sh"),
                    {"-c", "ulimit -f " + c.limit + "; trap '' XFSZ; exec \"$0\" \"$@\"",
                     QStringLiteral(ZUKATOOL_PATH), "frame", video, "12", "-o", c.out});
        }
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(c.out) && err.contains(QString::fromUtf8(c.reason)))
            << err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("new.png")));
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("the picture of yesterday"));
    // Only the old picture is there: no part of a new one under any name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.png"});
    // Without a limit the same picture is written.
    const ToolRun r = zukatool({video, "12", "-o", old});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(PictureIndex(QImage(old)) + 1, 12);
}

// The picture index written at the front (as for streaming) promises pictures the cut file no
// longer holds: the tool says so at once instead of waiting for them.
TEST(ZukatoolFrame, VideoCutShortGetsAMessage) {
    QTemporaryDir dir;
    const TestVideo& v = Video("faststart.mp4");
    const QString cut = cutShort(VideoPath(v), 0.5, dir.filePath("cut.mp4"));
    ASSERT_FALSE(cut.isEmpty());
    const QString out = dir.filePath("out.png");
    // The last picture and one ten before it, both in the half that was cut away.
    for (int64_t frame : {v.count, v.count - 10}) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const ToolRun r = zukatool({cut, QString::number(frame), "-o", out});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("cut short"))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(u"cut.mp4")) << r.err.toStdString();
        // This holds only while no run has written `out`, so the successful run has to stay after
        // the loop.
        EXPECT_FALSE(QFile::exists(out));
    }
    // The pictures still in the file are there.
    const ToolRun r = zukatool({cut, "3", "-o", out});
    // Frame 3 lies near the start; the missing half must not make the tool refuse the whole file.
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(PictureIndex(QImage(out)) + 1, 3);
}

// Local file names are never read as URLs, whatever their colons.
TEST(ZukatoolFrame, FileNamesWithColons) {
    QTemporaryDir dir;
    const QString video = VideoPath(Video("mjpeg.avi"));
    for (const QString& name : {QStringLiteral("take1:2.avi"), QStringLiteral("file:x.avi"),
                                QStringLiteral("http:clip.avi")}) {
        SCOPED_TRACE(name.toStdString());
        const QString copy = dir.filePath(name);
        ASSERT_TRUE(QFile::copy(video, copy));
        const QString out = dir.filePath(QStringLiteral("f.png"));
        // Each name is asked for the same frame, so a picture left by the name before would pass
        // unnoticed; it is removed first.
        QFile::remove(out);
        // The full path starts with a slash, while the bare name starts with what looks like a URL
        // scheme, so both forms are tried. The bare name and "f.png" are found because the tool
        // runs in `dir`.
        for (const QString& asGiven : {copy, name}) {
            const ToolRun r = zukatool({asGiven, "17", "-o", "f.png"}, dir.path());
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
            EXPECT_EQ(PictureIndex(QImage(out)) + 1, 17);
        }
    }
}

// zukatool runs without a desktop: it must not need Qt's widget library.
TEST(Zukatool, LinksNoWidgets) {
    QProcess ldd;
    // ldd lists the libraries that are loaded indirectly too, so widgets pulled in by another
    // library would also show.
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(ZUKATOOL_PATH)});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    ASSERT_EQ(ldd.exitCode(), 0) << ldd.readAllStandardError().toStdString();
    const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    // Qt's core library must be in the list; otherwise the check below would pass just because ldd
    // showed no Qt library at all.
    ASSERT_TRUE(libraries.contains(u"libQt6Core")) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains(u"libQt6Widgets")) << libraries.toStdString();
}
