/*
 * Covers the settings store and the arithmetic that places windows. The store tests work on a
 * temporary file and turn the store away from it at the end. The placement tests call pure
 * functions with made-up screens, so they need no display. The last test joins the two: damaged
 * numbers are read from a file, held in range and then fitted onto a screen.
 */
#include "app/settings.h"
#include "qtprint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zuka;

namespace {
struct TempSettings {
    QTemporaryDir dir;
    TempSettings() { UseSettingsFile(dir.filePath("settings.ini")); }
    // The body runs before the member dir is destroyed, so the store lets go of the file before
    // its folder disappears.
    ~TempSettings() { UseSettingsFile({}); }
};
} // namespace

TEST(Settings, RecentFilesKeepFourNewestFirstAndTheLastFolder) {
    TempSettings temp;
    QStringList list;
    LoadRecentFiles(list);
    EXPECT_EQ(list, (QStringList{"", "", "", ""})); // an empty store
    EXPECT_EQ(ReadLastDir(), u"");
    // E is the fifth file for four places, so A drops out, and its folder /e becomes the last one
    // until C is added again.
    for (const char* p : {"/d/A.mdf3", "/d/B.mdf3", "/d/C.mdf3", "/d/D.mdf3", "/e/E.mdf3"})
        AddRecentFile(list, p);
    EXPECT_EQ(list, (QStringList{"/e/E.mdf3", "/d/D.mdf3", "/d/C.mdf3", "/d/B.mdf3"}));
    AddRecentFile(list, "/d/C.mdf3");
    EXPECT_EQ(list, (QStringList{"/d/C.mdf3", "/e/E.mdf3", "/d/D.mdf3", "/d/B.mdf3"}));
    EXPECT_EQ(ReadLastDir(), u"/d");
    // Letter case makes another path.
    AddRecentFile(list, "/d/c.mdf3");
    EXPECT_EQ(list, (QStringList{"/d/c.mdf3", "/d/C.mdf3", "/e/E.mdf3", "/d/D.mdf3"}));
    SaveRecentFiles(list);
    QStringList back;
    LoadRecentFiles(back);
    EXPECT_EQ(back, list);

    WriteLastVideoDir("/videos");
    EXPECT_EQ(ReadLastVideoDir(), u"/videos");
    EXPECT_FALSE(GroupExists("MainFrame"));
    EXPECT_TRUE(GroupExists("MRUFiles"));
}

TEST(Settings, MissingValuesReadAsNothing) {
    TempSettings temp;
    auto s = OpenSettings();
    s->beginGroup("EventFrame");
    s->setValue("ZoomIndex", 3);
    s->setValue("AnnotationPanelVisible", 1);
    EXPECT_EQ(ReadInt(*s, "ZoomIndex"), 3);
    // No value, as opposed to 0, lets a caller keep its own default.
    EXPECT_EQ(ReadInt(*s, "Width"), std::nullopt);
    EXPECT_EQ(ReadBool(*s, "AnnotationPanelVisible"), true);
    EXPECT_EQ(WindowStateValue(Qt::WindowMaximized), 2);
    EXPECT_EQ(WindowStateFromValue(1), Qt::WindowMinimized);
}

TEST(Settings, RecentFilesHoldOneFullPathPerFile) {
    TempSettings temp;
    QTemporaryDir docs;
    QFile f(docs.filePath("study.mdf3"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString before = QDir::currentPath();
    // The current folder belongs to the whole process, so it is put back before any check is made.
    QDir::setCurrent(docs.path());
    QStringList list;
    LoadRecentFiles(list);
    AddRecentFile(list, "study.mdf3");
    // The folder sub does not exist, yet this has to come out as the same file as the plain name.
    AddRecentFile(list, "./sub/../study.mdf3");
    AddRecentFile(list, docs.filePath("study.mdf3"));
    QDir::setCurrent(before);
    // The temporary folder may itself be reached through a symbolic link, so the expected path is
    // resolved too. Three spellings of one file leave one entry and three empty places.
    const QString full = QFileInfo(docs.filePath("study.mdf3")).canonicalFilePath();
    EXPECT_EQ(list, (QStringList{full, "", "", ""}));
    EXPECT_EQ(ReadLastDir(), QFileInfo(full).absolutePath());
}

TEST(Placement, AWindowOffEveryScreenComesBackOntoTheNearest) {
    // Two screens side by side without a gap: the second covers x from 1600 up to 2880 and is
    // slightly taller.
    const QList<QRect> screens = {QRect(0, 0, 1600, 1000), QRect(1600, 0, 1280, 1024)};
    // A window is moved only as far as needed. Far right, 2880 less the width of 800 gives x 2080;
    // below the bottom, 1000 less the height of 600 gives y 400. Only a window larger than the
    // nearest screen loses size when it is brought back.
    const struct {
        QRect stored, placed;
        const char* what;
    } cases[] = {
        {{100, 50, 900, 700}, {100, 50, 900, 700}, "on the first screen: unchanged"},
        {{1700, 100, 800, 600}, {1700, 100, 800, 600}, "on the second screen: unchanged"},
        {{1500, 100, 600, 500}, {1500, 100, 600, 500}, "across both: its title bar is on one"},
        {{100, -30, 900, 700}, {100, 0, 900, 700}, "title bar above the top: moved down"},
        {{5000, 200, 800, 600}, {2080, 200, 800, 600}, "far right: onto the second screen"},
        {{-3000, -3000, 800, 600}, {0, 0, 800, 600}, "far up left: onto the first screen"},
        {{200, 980, 800, 600}, {200, 400, 800, 600}, "title bar below the bottom: moved up"},
        {{9000, 9000, 3000, 2000}, {1600, 0, 1280, 1024}, "larger than the nearest: filling it"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitOnScreens(c.stored, screens), c.placed) << c.what;
    // Without screens there is nothing to fit to, so the rectangle comes back as it was. In the
    // last check, 1000 plus 900 passes the edge at 1600, leaving a width of 600, and 100 plus 1200
    // passes 1000, leaving a height of 900.
    EXPECT_EQ(FitOnScreens({10, 10, 50, 50}, {}), QRect(10, 10, 50, 50)) << "no screens known";
    // One screen: what reaches past its right or bottom edge is cut there.
    EXPECT_EQ(FitOnScreens({1000, 100, 900, 1200}, {screens.first()}), QRect(1000, 100, 600, 900));
}

TEST(Placement, FirstStartPutsFrameAndVideoSideBySide) {
    // The frame gets three fifths of the width: 960 of 1600, 1152 of 1920. Of 800 that would be
    // 480 and leave 320 for the video, less than its 330, so the frame gives way to 470.
    const struct {
        QRect area, frame, video;
    } cases[] = {
        {{0, 0, 1600, 1000}, {0, 0, 960, 1000}, {960, 0, 640, 1000}},
        {{0, 30, 1920, 1050}, {0, 30, 1152, 1050}, {1152, 30, 768, 1050}},
        {{0, 0, 800, 600}, {0, 0, 470, 600}, {470, 0, 330, 600}}, // the video's least width
    };
    for (const auto& c : cases) {
        const FirstRunPlacement p = FirstRunLayout(c.area, 330);
        EXPECT_EQ(p.frame, c.frame);
        EXPECT_EQ(p.video, c.video);
        EXPECT_FALSE(p.frame.intersects(p.video));
        // Together with the check before it, this shows that the two share the area with neither
        // overlap nor gap.
        EXPECT_EQ(p.frame.united(p.video), c.area);
    }
}

// A damaged store: a position plus a size past the integer range would overflow inside the
// window's rectangle. Placement values are held to what a desktop can hold.
TEST(Settings, DamagedPlacementValuesStayInRange) {
    QTemporaryDir dir;
    UseSettingsFile(dir.filePath("settings.ini"));
    {
        QFile f(dir.filePath("settings.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Written as raw text before the store is opened, so the extreme numbers come in by way of
        // reading. The block closes the file first, which flushes it to disk.
        f.write("[EventFrame]\nTop=5000\nLeft=-2147483648\nHeight=2147483647\nWidth=300\n");
    }
    auto s = OpenSettings();
    s->beginGroup("EventFrame");
    const auto at = [&](const char* name) { return ReadPixels(*s, QString::fromLatin1(name)); };
    const std::optional<QRect> bounds = QRect(*at("Left"), *at("Top"), *at("Width"), *at("Height"));
    // Left and height are held to one million either way, while 5000 and 300 are within range and
    // stay unchanged.
    EXPECT_EQ(*bounds, QRect(-1000000, 5000, 300, 1000000));
    const QRect fitted = FitOnScreens(*bounds, {QRect(0, 0, 1600, 1000)});
    // Only the corner is checked: the window must start on the screen, wherever exactly it lands.
    EXPECT_TRUE(QRect(0, 0, 1600, 1000).contains(fitted.topLeft()))
        << fitted.x() << "," << fitted.y();
    UseSettingsFile({});
}
