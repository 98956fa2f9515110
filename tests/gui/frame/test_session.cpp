// The session's state is written as it changes, so that a kill loses none of it: the recent
// files at once, the placement of the frame and the document windows when they move.

#include "common/textfile.h"
#include "data/biomechform.h"
#include "frame/documentwindow.h"
#include "framefixture.h"
#include "reports/reporttables.h"
#include "taskwin/eventform.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// The values of one group of the settings file as it lies on the disk.
QMap<QString, QString> groupOnDisk(const QString& file, const QString& group) {
    QMap<QString, QString> values;
    bool in = false;
    for (const QByteArray& raw : ReadFileBytes(file).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[')) {
            in = line == u'[' + group + u']';
        } else if (in && line.contains(u'=')) {
            values[line.section(u'=', 0, 0)] = line.section(u'=', 1);
        }
    }
    return values;
}

} // namespace

TEST(Session, RecentFilesAreOnTheDiskAsSoonAsAFileIsOpened) {
    FrameFixture fx;
    const QString a = fx.write("a.mdf3", "Motion Analysis File 3\r\n1\r\nL|N\r\n0\r\n0\r\n");
    const QString b = fx.write("b.mdf3", "Motion Analysis File 3\r\n1\r\nR|N\r\n0\r\n0\r\n");
    fx.frame->OpenFile(a);
    fx.frame->OpenFile(b);
    const auto mru = groupOnDisk(fx.dir.filePath("settings.ini"), QStringLiteral("MRUFiles"));
    EXPECT_EQ(mru.value("0"), b);
    EXPECT_EQ(mru.value("1"), a);
    EXPECT_EQ(mru.value("2"), u"");
}

TEST(Session, PlacementIsWrittenWhenTheWindowsMove) {
    FrameFixture fx;
    QApplication::processEvents();
    fx.frame->NewFileClick(0);
    fx.frame->NewFileClick(2);
    QApplication::processEvents();
    fx.frame->WriteSessionState();
    EXPECT_FALSE(fx.frame->sessionStatePending());

    SetOuterBounds(fx.frame.get(), QRect(60, 50, 900, 640));
    EventForm->subWindow()->setGeometry(10, 20, 500, 300);
    BioMechForm->parentWidget()->setGeometry(30, 330, 480, 200);
    QApplication::processEvents();
    // Gathered: written once, a moment after the last move (the timer runs this).
    EXPECT_TRUE(fx.frame->sessionStatePending());
    fx.frame->WriteSessionState();
    const QString ini = fx.dir.filePath("settings.ini");
    const auto frame = groupOnDisk(ini, QStringLiteral("MainFrame"));
    EXPECT_EQ(frame.value("Width"), u"900");
    EXPECT_EQ(frame.value("Left"), u"60");
    const auto task = groupOnDisk(ini, QStringLiteral("EventFrame"));
    EXPECT_EQ(task.value("Top"), u"20");
    EXPECT_EQ(task.value("Width"), u"500");
    EXPECT_EQ(task.value("WindowState"), u"0");
    const auto data = groupOnDisk(ini, QStringLiteral("BioMechFrame"));
    EXPECT_EQ(data.value("Top"), u"330");
    EXPECT_EQ(data.value("Height"), u"200");

    // Minimised, they keep what was written before: the next start never opens minimised.
    fx.frame->setWindowState(Qt::WindowMinimized);
    EventForm->subWindow()->showMinimized();
    QApplication::processEvents();
    fx.frame->WriteSessionState();
    EXPECT_EQ(groupOnDisk(ini, QStringLiteral("MainFrame")), frame);
    EXPECT_EQ(groupOnDisk(ini, QStringLiteral("EventFrame")), task);

    // The next start puts them back.
    fx.restart();
    fx.frame->NewFileClick(0);
    EXPECT_EQ(EventForm->subWindow()->geometry(), QRect(10, 20, 500, 300));
}

// Tile, and a data window opened beside a task window, put the timeline above the plot, both
// the full width of the work area, in it whole, at 1280 x 800 too.
TEST(Session, TileKeepsTheTimelineAboveThePlot) {
    for (QSize size : {QSize(1280, 800), QSize(1600, 1000)}) {
        FrameFixture fx;
        fx.frame->resize(size);
        QApplication::processEvents();
        fx.frame->NewFileClick(0);
        fx.frame->NewFileClick(2);
        QApplication::processEvents();
        QMdiSubWindow* task = EventForm->subWindow();
        auto* data = qobject_cast<QMdiSubWindow*>(BioMechForm->parentWidget());
        ASSERT_NE(data, nullptr);
        const auto check = [&] {
            const QRect area = fx.frame->mdiArea()->viewport()->rect();
            EXPECT_EQ(task->geometry().width(), area.width());
            EXPECT_EQ(data->geometry().width(), area.width());
            EXPECT_EQ(task->geometry().top(), 0);
            EXPECT_EQ(data->geometry().top(), task->geometry().bottom() + 1); // below, not over
            EXPECT_EQ(data->geometry().bottom(), area.bottom());
            EXPECT_FALSE(fx.frame->mdiArea()->horizontalScrollBar()->isVisible());
            EXPECT_FALSE(fx.frame->mdiArea()->verticalScrollBar()->isVisible());
        };
        check(); // the first layout with a data window
        task->setGeometry(40, 40, 300, 200);
        frameItem(fx.frame.get(), "Tile1")->trigger();
        QApplication::processEvents();
        check();
    }
}

// With report windows open beside the documents, Tile places them too, beside the data window
// under the timeline: no window covers another. Cascade fills the work area.
TEST(Session, TileAndCascadeArrangeEveryWindow) {
    for (QSize size : {QSize(1280, 800), QSize(1600, 1000)}) {
        SCOPED_TRACE(std::to_string(size.width()));
        FrameFixture fx;
        fx.frame->resize(size);
        QApplication::processEvents();
        fx.frame->NewFileClick(0);
        fx.frame->NewFileClick(2);
        ReportTable table;
        table.caption = QStringLiteral("Report");
        table.cell(1, 1) = QStringLiteral("1.000");
        fx.frame->ShowResultTable(table, {});
        fx.frame->ShowResultTable(table, {});
        QApplication::processEvents();
        const QList<QMdiSubWindow*> windows = fx.frame->mdiArea()->subWindowList();
        ASSERT_EQ(windows.size(), 4);
        for (QMdiSubWindow* w : windows)
            w->setGeometry(30, 30, 400, 300); // all over each other
        frameItem(fx.frame.get(), "Tile1")->trigger();
        QApplication::processEvents();
        const QRect area = fx.frame->mdiArea()->viewport()->rect();
        const QRect task = EventForm->subWindow()->geometry();
        EXPECT_EQ(task.width(), area.width());
        for (QMdiSubWindow* a : windows) {
            EXPECT_TRUE(area.contains(a->geometry())) << a->windowTitle().toStdString();
            for (QMdiSubWindow* b : windows) {
                if (a == b) continue;
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << a->windowTitle().toStdString() << " over " << b->windowTitle().toStdString();
            }
        }
        frameItem(fx.frame.get(), "Cascade1")->trigger();
        QApplication::processEvents();
        QRect all;
        for (QMdiSubWindow* w : windows) {
            EXPECT_GE(w->width(), area.width() * 2 / 3);
            EXPECT_GE(w->height(), area.height() * 2 / 3);
            all |= w->geometry();
        }
        EXPECT_EQ(all, area) << "cascaded over the whole work area";
    }
}

TEST(Session, VideoWindowPlacementIsWrittenWhenItMoves) {
    FrameFixture fx;
    QApplication::processEvents();
    fx.frame->WriteSessionState();
    EXPECT_FALSE(fx.frame->sessionStatePending());
    QWidget* video = fx.video->widget();
    SetOuterBounds(video, QRect(700, 40, 360, 300));
    QApplication::processEvents();
    EXPECT_TRUE(fx.frame->sessionStatePending());
    fx.frame->WriteSessionState();
    // Where the video window reads its bounds at the next start.
    const QString ini = fx.dir.filePath("settings.ini");
    const auto placed = groupOnDisk(ini, QStringLiteral("DVFrame"));
    EXPECT_EQ(placed.value("Left"), u"700");
    EXPECT_EQ(placed.value("Top"), u"40");
    EXPECT_EQ(placed.value("Width"), u"360");
    EXPECT_EQ(placed.value("Height"), u"300");
    // Another move is written too; minimised, it keeps what it had.
    SetOuterBounds(video, QRect(720, 60, 380, 320));
    QApplication::processEvents();
    EXPECT_TRUE(fx.frame->sessionStatePending());
    fx.frame->WriteSessionState();
    const auto moved = groupOnDisk(ini, QStringLiteral("DVFrame"));
    EXPECT_EQ(moved.value("Left"), u"720");
    EXPECT_EQ(moved.value("Height"), u"320");
    video->setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    fx.frame->WriteSessionState();
    EXPECT_EQ(groupOnDisk(ini, QStringLiteral("DVFrame")), moved);
}
