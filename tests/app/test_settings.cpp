/*
 * Checks the stored settings by writing and reading them back through the program's own functions.
 * Each test first turns the store to a temporary file, so it starts empty and the user's settings
 * are not touched.
 */
#include "app/settings.h"
#include "qtprint.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zuka;

namespace {
struct TempSettings {
    QTemporaryDir dir;
    TempSettings() { UseSettingsFile(dir.filePath("settings.ini")); }
    // Runs before dir is destroyed, so the store is turned away before its folder is removed.
    ~TempSettings() { UseSettingsFile({}); }
};
} // namespace

TEST(Settings, RecentFilesKeepFourNewestFirstAndTheLastFolder) {
    TempSettings temp;
    QStringList list;
    LoadRecentFiles(list);
    EXPECT_EQ(list, (QStringList{"", "", "", ""})); // an empty store
    EXPECT_EQ(ReadLastDir(), u"");
    // Five files for four places: A, the oldest, drops out.
    for (const char* p : {"/d/A.mdf3", "/d/B.mdf3", "/d/C.mdf3", "/d/D.mdf3", "/e/E.mdf3"})
        AddRecentFile(list, p);
    EXPECT_EQ(list, (QStringList{"/e/E.mdf3", "/d/D.mdf3", "/d/C.mdf3", "/d/B.mdf3"}));
    AddRecentFile(list, "/d/C.mdf3");
    EXPECT_EQ(list, (QStringList{"/d/C.mdf3", "/e/E.mdf3", "/d/D.mdf3", "/d/B.mdf3"}));
    // Adding C again also brings the last folder back from /e to /d.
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
    // A missing number reads as no value, which keeps it apart from a stored 0.
    EXPECT_EQ(ReadInt(*s, "Width"), std::nullopt);
    EXPECT_EQ(ReadBool(*s, "AnnotationPanelVisible"), true);
    EXPECT_EQ(WindowStateValue(Qt::WindowMaximized), 2);
    EXPECT_EQ(WindowStateFromValue(1), Qt::WindowMinimized);
}
