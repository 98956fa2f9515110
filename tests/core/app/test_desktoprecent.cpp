// The desktop's recently-used list: written fresh, merged with other programs' entries, one entry
// per file, and a damaged list left alone. XDG_DATA_HOME points into a temporary folder.
#include "app/desktoprecent.h"
#include "common/textfile.h"

#include "qtprint.h"
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace zuka;

namespace {

struct Bookmark {
    QString href, mime, app;
};

// The bookmarks as a reader of the list sees them.
std::vector<Bookmark> bookmarks(const QString& path) {
    // Entries are read in document order, and a mime type or application belongs to the bookmark
    // opened last. Names are compared without their namespace prefix. If an entry names several
    // applications, the last one is kept.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader r(&f);
    std::vector<Bookmark> out;
    // Also ends at the first XML error, so the check after the loop is what tells a complete list
    // from a broken one.
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement) continue;
        if (r.name() == u"bookmark")
            out.push_back({r.attributes().value("href").toString(), {}, {}});
        else if (r.name() == u"mime-type" && !out.empty())
            out.back().mime = r.attributes().value("type").toString();
        else if (r.name() == u"application" && !out.empty())
            out.back().app = r.attributes().value("name").toString();
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return out;
}

// Gives each test its own data folder, so no list exists at the start and the user's real one is
// not touched. The earlier value of the variable is put back afterwards.
class DesktopRecent : public ::testing::Test {
protected:
    void SetUp() override {
        m_old = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_dir.filePath("data").toUtf8());
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", m_old); }
    QTemporaryDir m_dir;
    QByteArray m_old;
};

} // namespace

TEST_F(DesktopRecent, AddsOneEntryPerFileBesideOtherProgramsEntries) {
    const QString list = DesktopRecentFilePath();
    EXPECT_EQ(list, m_dir.filePath("data/recently-used.xbel"));
    // Neither the list nor its data folder exists yet; adding the first file has to make both.
    ASSERT_TRUE(AddDesktopRecentFile("/work/trial one.mdf3"));
    auto b = bookmarks(list);
    ASSERT_EQ(b.size(), 1u);
    // The path is stored as a file URL, so the space becomes %20.
    EXPECT_EQ(b[0].href, "file:///work/trial%20one.mdf3");
    EXPECT_EQ(b[0].mime, "application/x-zukascope-task");
    EXPECT_EQ(b[0].app, "Zukascope");

    // Another program's entry, with its own namespaces and a title, stays as it was.
    QByteArray other = ReadFileBytes(list);
    // The space after the name keeps elements with a bookmark: prefix from matching. The list has
    // one entry, so the foreign one goes in once, ahead of it.
    other.replace("<bookmark ", "<bookmark href=\"file:///home/a.txt\" added=\"x\"><title>A "
                                "&amp; B</title></bookmark>\n<bookmark ");
    WriteFileAtomically(list, other);
    ASSERT_TRUE(AddDesktopRecentFile("/data/walk.BDF"));
    ASSERT_TRUE(AddDesktopRecentFile("/work/trial one.mdf3")); // moves to the end, once
    b = bookmarks(list);
    // Three and not four: the file added again was moved, not doubled.
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].href, "file:///home/a.txt");
    EXPECT_EQ(b[1].href, "file:///data/walk.BDF");
    EXPECT_EQ(b[1].mime, "application/x-zukascope-data");
    EXPECT_EQ(b[2].href, "file:///work/trial%20one.mdf3");
    // Compared as raw bytes, to show that the escaped ampersand was neither resolved nor escaped
    // twice.
    EXPECT_TRUE(ReadFileBytes(list).contains("<title>A &amp; B</title>"));
}

TEST_F(DesktopRecent, ADamagedListIsLeftAlone) {
    const QString list = DesktopRecentFilePath();
    // An unclosed list, well-formed XML with another root, and text that is no XML. Each must be
    // refused and stay as it is byte for byte, since writing a new list would lose the entries of
    // other programs.
    for (const QByteArray& damaged :
         {QByteArray("<xbel version=\"1.0\"><bookmark href=\"file:///a\">"),
          QByteArray("<html></html>"), QByteArray("not xml at all")}) {
        QDir().mkpath(m_dir.filePath("data"));
        WriteFileAtomically(list, damaged);
        EXPECT_FALSE(AddDesktopRecentFile("/work/x.mdt")) << damaged.constData();
        EXPECT_EQ(ReadFileBytes(list), damaged);
    }
    // The extension decides the type, whatever its letter case; an unknown one gets the general
    // binary type.
    EXPECT_EQ(DesktopMimeType("/a/b.MDT"), "application/x-zukascope-template");
    EXPECT_EQ(DesktopMimeType("/a/b.maf"), "application/x-zukascope-task");
    EXPECT_EQ(DesktopMimeType("/a/b.avi"), "application/octet-stream");
}
