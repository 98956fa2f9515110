// The data window's exports, scaling and re-synchronisation, through its menus and dialogs, with
// the files compared against what the model and zukatool write.

#include "biomechwindowfixture.h"
#include "common/numtext.h"
#include "data/bdfexport.h"
#include "frame/prompts.h"
#include "gui/taskwin/taskwindowfixture.h"
#include "taskwin/eventform.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace zuka;
using namespace zuka::test;

namespace {

// Builds the file most tests start from: a named channel 0 in N and a deliberately unnamed channel
// 1 in V, which the window has to call "Channel 1". The channels are set before counting() runs,
// because the samples are numbered across them: with two channels, set k gives channel 0 the value
// 2k. Tests that change the channel list must clear the samples and count again.
bdftest::BdfFile counting(int sets, uint16_t chInt = 2) {
    bdftest::BdfFile f;
    f.chInt = chInt;
    f.channels = {{"Grip", "N"}, {"", "V"}};
    f.counting(sets);
    return f;
}

// A field of channel `ch`'s group in the scaling dialog.
QLineEdit* field(QDialog* scaling, int ch, const char* name) {
    // The dialog names its group boxes by channel index, so ch 2 is looked up as "Channel2". The
    // edits share their names between groups, so the search has to start inside the group and not
    // at the dialog.
    const QByteArray group = "Channel" + QByteArray::number(ch);
    return child<QLineEdit>(child<QGroupBox>(scaling, group.constData()), name);
}
} // namespace

// Exports channel 0 from the menu and compares it byte for byte with a file that the model's own
// writer makes from a freshly opened copy of the data. The name is given without an extension, so
// the test also pins that ".BTF" is appended. The clock is moved to frame 500 first, and the
// reference, written without any window, shows that the cursor position leaves no trace in the
// export.
TEST(BioMechFormExport, NonSegmentedSingleEqualsTheModelsFile) {
    DataWindow w(counting(3000), 600);
    TBioMechForm& f = *w.form;
    w.tick(500);
    const QString out = w.fx.dir.filePath("all");
    w.fx.prompts.fileNames = {out};
    child<QAction>(&f, "CreateNonSegment1")->trigger();
    const QString written = out + ".BTF";
    ASSERT_TRUE(QFile::exists(written));
    TBiomechData d;
    d.Open(w.path);
    // The header arguments mirror what the window should have used: the bare file name instead of
    // the path, channel 0's name and unit, and no conditioning. The separator is the user's, since
    // the window writes numbers with it too; a fixed point here would break the comparison on a
    // machine set to a decimal comma.
    CreateNonSegmentFile(w.fx.dir.filePath("ref.btf"), d, 0, std::nullopt,
                         NonSegmentHeader("trial.bdf", "Grip", "N", false, -1, -1), {},
                         UserDecimalSeparator());
    EXPECT_EQ(readAll(written), readAll(w.fx.dir.filePath("ref.btf")));
    EXPECT_FALSE(f.isExporting());
    EXPECT_EQ(child<QLabel>(w.fx.frame.get(), "StatusLabel1")->text(), "");
}

// Checks the lock that holds while an export is being written. The export handles events as it
// runs, so a zero timer queued beforehand fires in the middle of it and can try to close the
// window, look at the menu and start a second export. The 40000 sets keep the writing going long
// enough for that to happen.
TEST(BioMechFormExport, NothingClosesTheWindowWhileAnExportRuns) {
    DataWindow w(counting(40000), 600);
    TBioMechForm& f = *w.form;
    QAction* scaling = child<QAction>(&f, "SetScaling1");
    QAction* export_ = child<QAction>(&f, "CreateNonSegment1");
    w.fx.prompts.fileNames = {w.fx.dir.filePath("long.BTF")};
    // These start at the failing values. If the timer did not fire during the export, closed would
    // still be true and scalingOff false, and the checks after trigger() would fail instead of
    // passing unnoticed.
    bool closed = true, scalingOff = false;
    QStringList secondExport;
    QTimer::singleShot(0, [&] {
        closed = f.parentWidget()->close();
        scalingOff = !scaling->isEnabled() && !export_->isEnabled();
        // A second export that still reaches the window (the menu item is disabled) is refused.
        w.fx.prompts.messages.clear();
        // QAction::trigger() does nothing on a disabled action, so the signal is emitted directly
        // to reach the slot behind it. The messages are copied at once, which ties the refusal to
        // this attempt and not to anything the first export might report later.
        emit export_->triggered();
        secondExport = w.fx.prompts.messages;
    });
    export_->trigger();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(scalingOff);
    EXPECT_EQ(secondExport, QStringList{"An export is being written; wait until it has ended."});
    // The global pointer must still name this window, the menu must be usable again, and the file
    // must end in a complete line, which together show that the refused close and the refused
    // second export did not cut the first one short.
    EXPECT_EQ(BioMechForm, &f);
    EXPECT_TRUE(scaling->isEnabled());
    EXPECT_TRUE(readAll(w.fx.dir.filePath("long.BTF")).endsWith("\r\n"));
}

TEST(BioMechFormExport, FailedWriteShowsTheMessageAndLeavesNoFile) {
    DataWindow w(counting(300), 600);
    // The folder "nofolder" is not created, so the file cannot be opened for writing. Besides the
    // message, the test wants the exporting state released: if it stayed set, the window would go
    // on refusing exports and closing.
    const QString target = w.fx.dir.filePath("nofolder/out.BTF");
    w.fx.prompts.fileNames = {target};
    child<QAction>(w.form, "CreateNonSegment1")->trigger();
    EXPECT_FALSE(w.fx.prompts.messages.isEmpty());
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(w.form->isExporting());
}

TEST(BioMechFormExport, BatchNonSegmentedWritesOneFilePerChannelInTheCurrentFolder) {
    DataWindow w(counting(600), 600);
    const QString before = QDir::currentPath();
    // The batch export asks for no folder and writes into the process's current one. That setting
    // is shared by every test in the program, so it is pointed at the fixture's folder here and
    // put back at the end.
    QDir::setCurrent(w.fx.dir.path());
    // The handler stands in for the user while the dialog is open: it selects both channels and
    // its return value becomes the dialog's result. It has to be queued before the action is
    // triggered, because trigger() does not return until the dialog has been answered.
    w.fx.prompts.dialogs.push_back([](QDialog* d) {
        auto* list = child<QListWidget>(d, "ChannelListBox");
        list->item(0)->setSelected(true);
        list->item(1)->setSelected(true);
        return QDialog::Accepted;
    });
    child<QAction>(w.form, "NonSegBatch")->trigger();
    EXPECT_TRUE(
        readAll(w.fx.dir.filePath("Grip.BTF"))
            .startsWith("Zukascope Text Analysis File (ZKT)\r\ntrial.bdf\r\nGrip\r\nUnit = N\r\n"));
    EXPECT_TRUE(readAll(w.fx.dir.filePath("Channel 1.BTF")).contains("Unit = V\r\n"));
    EXPECT_EQ(child<QLabel>(w.fx.frame.get(), "StatusLabel2")->text(),
              "2 files written to " + QDir::toNativeSeparators(w.fx.dir.path()));
    QDir::setCurrent(before);
}

// Opens a task analysis beside the data window: records "Other" (element X) and "Left Hand"
// (Reach, Grasp, Move) whose breakpoints, count line first, are `breakpoints`.
static QString openTask(DataWindow& w, const QByteArray& breakpoints) {
    // After the file's title come the record count and the two records. "Other" has one element
    // and 0 breakpoints; "Left Hand" has three elements, followed by the caller's text. A
    // breakpoint line is a frame and the index of the element that starts there, so "00000100  2"
    // starts Move at frame 100. The first line of the argument must equal the number of lines
    // after it.
    const QString doc = w.fx.write(
        "task.mdf3",
        "Motion Analysis File 3\r\n2\r\nOther|N\r\nLeft Hand|N\r\n1\r\nX\t255\t0\t0.000\t\r\n"
        "0\r\n3\r\nReach\t255\t0\t0.000\t\r\nGrasp\t255\t0\t0.000\t\r\nMove\t255\t0\t0.000\t"
        "\r\n" +
            breakpoints);
    w.fx.frame->OpenFile(doc);
    return doc;
}

// The single segmented export takes its record and element from what is selected in the task
// window, so the selection is made there first. The result must equal byte for byte what the
// command-line tool writes for the same data, task file, record and element.
TEST(BioMechFormExport, SegmentedSingleEqualsZukatool) {
    DataWindow w(counting(1000), 600);
    const QString doc =
        openTask(w, "4\r\n00000100  2\r\n00000160  0\r\n00000220  2\r\n00000300  1\r\n");
    ASSERT_NE(EventForm, nullptr);
    recordList(EventForm)->setCurrentRow(1);
    elementList(EventForm)->setCurrentRow(2);
    // Opening the task document brought its window forward, so the data window is made active
    // again. FormActivate() is called outright, and the check on the Segmented1 menu that follows
    // does not have to wait for an activation event.
    w.fx.frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w.form->parentWidget()));
    w.form->FormActivate();
    EXPECT_TRUE(child<QMenu>(w.form, "Segmented1")->isEnabled());
    const QString out = w.fx.dir.filePath("seg.BSF");
    w.fx.prompts.fileNames = {out};
    child<QAction>(w.form, "CreateSegmentData")->trigger();
    ASSERT_TRUE(QFile::exists(out)) << w.fx.prompts.messages.join('\n').toStdString();

    QProcess p;
    // The tool counts from zero as the lists do: record 1 is "Left Hand" and event 2 is Move, the
    // rows selected above. Without a channel argument it must settle on the channel the window
    // shows, or the files would differ.
    p.start(QStringLiteral(ZUKATOOL_PATH),
            {"bdf", "segment", w.path, doc, "-o", w.fx.dir.filePath("tool.bsf"), "--record", "1",
             "--event", "2"});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(readAll(out), readAll(w.fx.dir.filePath("tool.bsf")));
    // The breakpoints give Move the spans 100 to 160 and 220 to 300. Counting both end frames, the
    // first has 61 frames, and at 2 sample sets a frame that makes 122. The line breaks on both
    // sides make sure the number stands alone on its line and is not part of a longer one.
    EXPECT_TRUE(readAll(out).contains("\r\n122\r\n"));
}

// An export or a save whose target is a file the program has open must be refused before anything
// is written, since opening the target for writing would empty it. Both inputs are read beforehand
// and compared again after each attempt.
TEST(BioMechFormExport, AnExportNamingAnOpenFileIsRefusedAndLosesNothing) {
    DataWindow w(counting(1000), 600);
    const QString doc = openTask(w, "2\r\n00000100  2\r\n00000160  0\r\n");
    ASSERT_NE(EventForm, nullptr);
    recordList(EventForm)->setCurrentRow(1);
    elementList(EventForm)->setCurrentRow(2);
    w.fx.frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w.form->parentWidget()));
    w.form->FormActivate();
    const QByteArray data = readAll(w.path), task = readAll(doc);
    // The same data file under another spelling: the extra "/./" changes the text of the path but
    // not the file it leads to. A guard that compared names as plain strings would let this one
    // through. The message is still expected to show the path as it was opened, which is why a
    // case carries name and input separately.
    const QString dotData = QFileInfo(w.path).path() + "/./" + QFileInfo(w.path).fileName();
    struct Case {
        QAction* action;
        QString name;
        QString input;
    };
    QAction* single = child<QAction>(w.form, "CreateNonSegment1");
    QAction* segmented = child<QAction>(w.form, "CreateSegmentData");
    const Case cases[] = {{single, w.path, w.path},
                          {single, dotData, w.path},
                          {single, doc, doc},
                          {segmented, doc, doc}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        w.fx.prompts.messages.clear();
        w.fx.prompts.fileNames = {c.name};
        c.action->trigger();
        // Exactly one message is wanted: none would mean the export went ahead, and a second would
        // mean it carried on after the refusal. ASSERT is needed because the next line reads the
        // first entry.
        ASSERT_EQ(w.fx.prompts.messages.size(), 1);
        EXPECT_TRUE(w.fx.prompts.messages[0].contains(c.input))
            << w.fx.prompts.messages[0].toStdString();
        EXPECT_EQ(readAll(w.path), data);
        EXPECT_EQ(readAll(doc), task);
        EXPECT_FALSE(w.form->isExporting());
    }
    // File > Save As of the data window, naming the open document.
    w.fx.prompts.messages.clear();
    w.fx.prompts.fileNames = {doc};
    RunGuarded(w.form, [&] { w.fx.frame->SaveAs1Click(); });
    ASSERT_EQ(w.fx.prompts.messages.size(), 1);
    EXPECT_TRUE(w.fx.prompts.messages[0].contains(doc)) << w.fx.prompts.messages[0].toStdString();
    EXPECT_EQ(readAll(doc), task);
}

// Runs the batch dialog for two elements and two channels, which makes 2 x 2 = 4 files, and
// compares each with the tool's output. In these breakpoints Reach covers 100 to 160 and 220 to
// 300, and Move covers 160 to 220 and 300 to 400, so both elements have two spans. Grasp, which
// starts at 400, is not selected and must not add to the count.
TEST(BioMechFormExport, BatchSegmentedWritesOneFilePerElementAndChannelEqualToZukatool) {
    DataWindow w(counting(1000), 600);
    const QString doc = openTask(
        w, "5\r\n00000100  0\r\n00000160  2\r\n00000220  0\r\n00000300  2\r\n00000400  1\r\n");
    ASSERT_NE(EventForm, nullptr);
    w.fx.frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w.form->parentWidget()));
    w.form->FormActivate();
    const QString before = QDir::currentPath();
    QDir::setCurrent(w.fx.dir.path());
    // -1 is a count no list can have, so a dialog that never opened shows up in the checks below.
    // Expected are 1 for "Other", shown first, and 3 for "Left Hand" after the switch. The rows
    // are selected after the switch, because refilling the list would drop an earlier selection.
    int eventsOfFirstRecord = -1, eventsOfSecondRecord = -1;
    w.fx.prompts.dialogs.push_back([&](QDialog* d) {
        auto* events = child<QListWidget>(d, "EventLB");
        auto* channels = child<QListWidget>(d, "ChannelLB");
        eventsOfFirstRecord = events->count();
        // The second record refills the elements with its own.
        child<QComboBox>(d, "RecordCB")->setCurrentIndex(1);
        eventsOfSecondRecord = events->count();
        events->item(0)->setSelected(true);
        events->item(2)->setSelected(true);
        channels->item(0)->setSelected(true);
        channels->item(1)->setSelected(true);
        child<QLineEdit>(d, "Edit1")->setText("T");
        return QDialog::Accepted;
    });
    child<QAction>(w.form, "CreateSegmentDataBatch")->trigger();
    // The current folder is put back right after the export, ahead of the ASSERT checks below: a
    // failing one leaves the test at once and would otherwise hand the changed folder to later
    // tests.
    QDir::setCurrent(before);
    EXPECT_EQ(eventsOfFirstRecord, 1);
    EXPECT_EQ(eventsOfSecondRecord, 3);
    EXPECT_EQ(child<QLabel>(w.fx.frame.get(), "StatusLabel2")->text(),
              "4 files written to " + QDir::toNativeSeparators(w.fx.dir.path()));

    for (int event : {0, 2})
        for (int ch : {0, 1}) {
            // The expected name is built from the text typed in the dialog, the record, the
            // element and the channel's entry in the window's own list. The unnamed channel
            // therefore goes in as "Channel 1", and a file name that treated it differently would
            // not be found.
            const QString name =
                BatchSegmentFileName("T", "Left Hand", event ? "Move" : "Reach",
                                     child<QComboBox>(w.form, "ChannelComboBox")->itemText(ch));
            SCOPED_TRACE(name.toStdString());
            const QByteArray written = readAll(w.fx.dir.filePath(name));
            // Two empty results would compare equal, so the written file is checked for content
            // first. The tool overwrites tool.bsf on each pass, and its exit code is checked
            // before the comparison so that a failed run cannot be measured against the previous
            // pass's file.
            ASSERT_FALSE(written.isEmpty());
            QProcess p;
            p.start(QStringLiteral(ZUKATOOL_PATH),
                    {"bdf", "segment", w.path, doc, "-o", w.fx.dir.filePath("tool.bsf"), "--record",
                     "1", "--event", QString::number(event), "--channel", QString::number(ch)});
            ASSERT_TRUE(p.waitForFinished(60000));
            ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
            EXPECT_EQ(written, readAll(w.fx.dir.filePath("tool.bsf")));
        }
}

TEST(BioMechFormExport, CursorValueStaysRightAfterAnExport) {
    // Channel 0 of sample set k holds 2k: frame F, sub-frame 0 is set 2F.
    DataWindow w(counting(3000), 600);
    QLabel* value = child<QLabel>(w.form, "DataValue");
    w.tick(100);
    // Frame 100 is set 200 at 2 sets a frame, and channel 0 holds 2 x 200 = 400 there. Frame 101
    // is set 202 and reads 404, so a read-out that is off by even one set would show.
    EXPECT_EQ(value->text(), "400.000");
    w.fx.prompts.fileNames = {w.fx.dir.filePath("all")};
    child<QAction>(w.form, "CreateNonSegment1")->trigger();
    ASSERT_TRUE(QFile::exists(w.fx.dir.filePath("all.BTF")));
    // The cursor moves inside the screen, so the wave is not read again: the read-out comes from
    // the screen's samples, which the export read past without touching.
    w.tick(101);
    EXPECT_EQ(value->text(), "404.000");
    w.tick(100);
    EXPECT_EQ(value->text(), "400.000");
}

TEST(BioMechFormExport, ScalingDialogGroupsAndPrecision) {
    bdftest::BdfFile file = counting(300);
    file.channels.push_back({"Third", "mm", real48(0.0012), real48(2.5)});
    // The samples made for two channels no longer fit once a third is added. They are dropped and
    // counted anew, so that every set has a value for each of the three channels.
    file.samples.clear();
    file.counting(300);
    DataWindow w(file, 600);
    // The positions are copied while the dialog is open, because its widgets may be gone once
    // trigger() returns. The checks on them wait until then, so that a failed ASSERT leaves the
    // test and not just the handler.
    std::vector<QRect> groups;
    w.fx.prompts.dialogs.push_back([&](QDialog* d) {
        for (const char* group : {"Channel0", "Channel1", "Channel2"})
            groups.push_back(child<QGroupBox>(d, group)->geometry());
        EXPECT_EQ(d->windowTitle(), "Set Equation");
        field(d, 2, "NameEdit")->setText(QString(45, u'x'));
        return QDialog::Accepted;
    });
    QAction* scaling = child<QAction>(w.form, "SetScaling1");
    scaling->trigger();
    // One group a channel, in order, each below the one before.
    ASSERT_EQ(groups.size(), 3u);
    for (size_t i = 1; i < groups.size(); ++i)
        EXPECT_GT(groups[i].top(), groups[i - 1].bottom());
    EXPECT_TRUE(w.form->isModified());
    // OK without an edit keeps the slope as stored, never rounded to three decimals.
    EXPECT_EQ(w.form->data().ChannelSlope(2), Real48ToDouble(DoubleToReal48(0.0012)));
    // 45 characters were entered and 40 are kept. This name is also the one edit made in the
    // dialog, so it accounts for the modified flag checked above.
    EXPECT_EQ(w.form->data().ChannelName(2), QString(40, u'x'));
    // An unnamed channel keeps its entry when the list is refilled.
    EXPECT_EQ(child<QComboBox>(w.form, "ChannelComboBox")->itemText(1), "Channel 1");

    w.fx.prompts.dialogs.push_back([](QDialog* d) {
        // Text that is no number must produce a message when the dialog is accepted, and not be
        // taken silently as some value.
        field(d, 1, "SlopeEdit")->setText("abc");
        return QDialog::Accepted;
    });
    scaling->trigger();
    EXPECT_FALSE(w.fx.prompts.messages.isEmpty());
}

TEST(BioMechFormExport, AnUnnamedChannelKeepsOneNameInTheListAndTheExports) {
    // Channel 1 has no name: it is "Channel 1" in the list and in an export's header when the
    // file is opened, after Data Scaling refills the list, and after another channel is renamed
    // there or by a double click on the list.
    struct Case {
        const char* what;
        // An empty function and one that does nothing are different cases. The empty one tests
        // false and skips the dialog altogether; the other opens Data Scaling and accepts it
        // unchanged, which still refills the channel list.
        std::function<void(QDialog*)> scaling; // none: no Data Scaling
        QString rename;                        // channel 0's new name by a double click
    };
    const Case cases[] = {
        {"opened", {}, {}},
        {"scaled", [](QDialog*) {}, {}},
        {"channel 0 renamed in the scaling",
         [](QDialog* d) { field(d, 0, "NameEdit")->setText("Force"); },
         {}},
        {"channel 0 renamed by a double click", {}, "Force"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a window and file of its own, so a rename made in one cannot carry over
        // to the next.
        DataWindow w(counting(600), 600);
        TBioMechForm& f = *w.form;
        if (c.scaling) {
            w.fx.prompts.dialogs.push_back([&](QDialog* d) {
                c.scaling(d);
                return QDialog::Accepted;
            });
            child<QAction>(&f, "SetScaling1")->trigger();
            ASSERT_TRUE(w.fx.prompts.messages.isEmpty())
                << w.fx.prompts.messages.join('\n').toStdString();
        }
        auto* channels = child<QComboBox>(&f, "ChannelComboBox");
        if (!c.rename.isEmpty()) {
            w.fx.prompts.inputs = {c.rename};
            QTest::mouseDClick(channels, Qt::LeftButton);
            ASSERT_EQ(channels->itemText(0), c.rename);
        }
        ASSERT_EQ(channels->count(), 2);
        EXPECT_EQ(channels->itemText(1), "Channel 1");
        // Chosen from the list's popup with the keys.
        channels->showPopup();
        // The list stands at channel 0, so one step down and Return choose channel 1. Going
        // through the popup's view makes the choice as a user would, instead of setting the index
        // from code.
        QTest::keyClick(channels->view(), Qt::Key_Down);
        QTest::keyClick(channels->view(), Qt::Key_Return);
        ASSERT_EQ(channels->currentIndex(), 1);
        const QString out = w.fx.dir.filePath("ch1");
        w.fx.prompts.fileNames = {out};
        child<QAction>(&f, "CreateNonSegment1")->trigger();
        const QList<QByteArray> lines = readAll(out + ".BTF").split('\n');
        ASSERT_GT(lines.size(), 6);
        // Splitting at the line feed leaves the carriage return at the end of each piece, hence
        // the "\r". The header runs title, data file, channel, unit, which puts the channel at
        // index 2 and the unit at index 3.
        EXPECT_EQ(lines[2], "Channel 1\r");
        EXPECT_EQ(lines[3], "Unit = V\r");
    }
}

TEST(BioMechFormExport, ScalingShowsEveryDigitAndStoresWhatIsShownOrTyped) {
    bdftest::BdfFile file = counting(300);
    // The values cover different kinds of number: 0.0078125 is a power of two and held exactly,
    // while -1234.5678, 0.1 and 1/3 are rounded when stored as a 6-byte real. The zero checks that
    // nothing is shown after a bare "0".
    file.channels = {{"Grip", "N", real48(0.0078125), real48(-1234.5678)},
                     {"Angle", "deg", real48(0.1), real48(0)},
                     {"Load", "kg", real48(1.0 / 3.0), real48(2.5)}};
    file.samples.clear();
    file.counting(300);
    DataWindow w(file, 600);
    const QChar sep = UserDecimalSeparator();
    auto local = [&](QString t) { return t.replace(u'.', sep); };
    const Real48 third = DoubleToReal48(1.0 / 3.0);
    QStringList shown;
    w.fx.prompts.dialogs.push_back([&](QDialog* d) {
        for (int ch = 0; ch < 3; ++ch)
            shown << field(d, ch, "SlopeEdit")->text() << field(d, ch, "InterceptEdit")->text();
        // The analyst types a new slope for channel 1 and a new intercept for channel 2, in the
        // locale's decimal separator, and leaves everything else as shown.
        QLineEdit* slope = field(d, 1, "SlopeEdit");
        slope->setFocus();
        slope->selectAll();
        // Simulated key presses raise textEdited, which setText() does not, so the dialog sees a
        // real edit. With everything selected first, the opening key replaces the shown number
        // instead of adding to it.
        QTest::keyClicks(slope, local("0.0012345678"));
        QLineEdit* intercept = field(d, 2, "InterceptEdit");
        intercept->setFocus();
        intercept->selectAll();
        QTest::keyClicks(intercept, local("-0.001"));
        return QDialog::Accepted;
    });
    QAction* scaling = child<QAction>(w.form, "SetScaling1");
    scaling->trigger();
    // As many digits as each value needs to read back exactly.
    ASSERT_EQ(shown.size(), 6);
    EXPECT_EQ(shown[0], local("0.0078125"));
    EXPECT_EQ(shown[1], local("-1234.5678")) << "read back from the file's 6-byte real";
    EXPECT_EQ(shown[2], local("0.1")); // not the 0.1000000000003638 the 6-byte real holds
    EXPECT_EQ(shown[3], "0");
    // The exact digits of 1/3 are left open. What counts is that the text reads back to the same
    // 6-byte real, with 13 to 16 characters: fewer would lose precision, while the 17 or more of a
    // full double would show digits the stored value cannot carry.
    EXPECT_EQ(DoubleToReal48(StrToFloat(shown[4], sep)), third);
    EXPECT_GT(shown[4].size(), 12);
    EXPECT_LT(shown[4].size(), 17);
    for (const QString& t : shown)
        EXPECT_FALSE(t.contains(sep == u'.' ? u',' : u'.')) << t.toStdString();

    const TBiomechData& d = w.form->data();
    // The comparison is between stored 6-byte reals, not doubles, so a change in the last bit
    // fails. Channel 0 was not touched, and its values must not have moved by passing through the
    // dialog's text.
    EXPECT_EQ(d.ChannelData[0].slope, DoubleToReal48(0.0078125));
    EXPECT_EQ(d.ChannelData[0].intercept, DoubleToReal48(-1234.5678));
    EXPECT_EQ(d.ChannelData[1].slope, DoubleToReal48(0.0012345678)); // as typed
    EXPECT_EQ(d.ChannelData[1].intercept, DoubleToReal48(0));
    EXPECT_EQ(d.ChannelData[2].slope, third); // unedited: bit for bit as before
    EXPECT_EQ(d.ChannelData[2].intercept, DoubleToReal48(-0.001));
    EXPECT_TRUE(w.form->isModified());

    // A second round without edits changes nothing at all.
    const auto before = d.ChannelData;
    w.fx.prompts.dialogs.push_back([](QDialog*) { return QDialog::Accepted; });
    scaling->trigger();
    EXPECT_EQ(d.ChannelData, before);
}

// Lines up a video frame with a data frame, then follows the moved start through the modified
// flag, the Save As menu item and a saved file read back. Last, it checks that bad input leaves
// the start alone.
TEST(BioMechFormExport, ResyncMovesTheDataAndSurvivesSaving) {
    DataWindow w(counting(3000), 600);
    w.fx.prompts.dialogs.push_back([&](QDialog* d) {
        auto* video = child<QLineEdit>(d, "VidSyncEdit");
        // A double click on either field takes over the video's current frame, so the frame is set
        // before each click. The video mark at 1200 and the data mark at 1185 move the start by
        // 1200 - 1185 = 15. The first field must still show 1200 after the second click.
        w.fx.video->frame = 1200;
        QTest::mouseDClick(video, Qt::LeftButton);
        w.fx.video->frame = 1185;
        QTest::mouseDClick(child<QLineEdit>(d, "DataSyncEdit"), Qt::LeftButton);
        EXPECT_EQ(video->text(), "00001200");
        return QDialog::Accepted;
    });
    QAction* resync = child<QAction>(w.form, "ResyncVideoData1");
    resync->trigger();
    EXPECT_EQ(w.form->data().DataStartTC, 15);
    EXPECT_TRUE(w.form->isModified());
    EXPECT_EQ(w.fx.prompts.messages.back(),
              "Changes will not take effect until file is saved and reopened");
    EXPECT_TRUE(frameItem(w.fx.frame.get(), "SaveAs1")->isVisible());
    const QString saved = w.fx.dir.filePath("moved.bdf");
    w.fx.prompts.fileNames = {saved};
    w.fx.frame->SaveAs1Click();
    EXPECT_FALSE(w.form->isModified());
    EXPECT_FALSE(frameItem(w.fx.frame.get(), "SaveAs1")->isVisible());
    TBiomechData d;
    // A separate model reads the saved file, so the 15 found here comes from the disk and not from
    // the window's memory.
    d.Open(saved);
    EXPECT_EQ(d.DataStartTC, 15);

    w.fx.prompts.dialogs.push_back([](QDialog* d) {
        // "12a" is not a frame number. Although the dialog is accepted, the start must stay at the
        // 15 set before, not fall to 0 or to the 12 in front of the letter.
        child<QLineEdit>(d, "VidSyncEdit")->setText("12a");
        return QDialog::Accepted;
    });
    resync->trigger();
    EXPECT_EQ(w.form->data().DataStartTC, 15);
}
