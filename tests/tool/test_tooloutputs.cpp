// What zukatool does with the names it is given as outputs: devices and pipes are written into,
// never replaced; an output that is one of the inputs is refused before anything is written; a
// link keeps being a link; only the program's own stale temporary files are ever removed.

#include "taskdoc/bkevent.h"

#include "agefile.h"
#include "core/data/bdffixture.h"
#include "qtprint.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "toolrun.h"
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

using zuka::test::RunZukatool;
using zuka::test::ToolRun;

namespace {

// Runs the tool on a recording and a task document written afresh for each test, then judges the
// run by exit code, error text, file bytes and file type. SetUp makes both inputs in a temporary
// folder, and exportTo turns an output name into a full export command. The refusal tests take the
// input bytes before the first run and compare them after each one, so a damaged input is reported
// under the case that damaged it. An unreadable file reads as "<missing>", which keeps it apart
// from an empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Uses lstat, not stat, so a symbolic link answers S_IFLNK instead of the type of its target. A
// path that cannot be examined gives 0, which equals none of the types tested for.
mode_t typeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// GoogleTest builds a new fixture for each test, so links, copies and outputs made by one test are
// not seen by the next; the folder goes when the fixture is destroyed.
class ToolOutputs : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString data, doc;
    QString path(const QString& name) const { return dir.filePath(name); }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        data = path("trial.bdf");
        bdftest::BdfFile bdf;
        // With the fixture's two sample sets a frame, 400 of them fill frames 0 to 199, which
        // takes in the document's last breakpoint at 150.
        ASSERT_TRUE(bdf.counting(400).write(data));
        zuka::TBKEvent d;
        d.Add(QStringLiteral("Hand"));
        d.AddEventInfo(0, zuka::TEventInfoRec{"Reach", 0, 0, 1.5, "kg"});
        d.AddEventInfo(0, zuka::TEventInfoRec{"Move", 0, 0, 1.5, "kg"});
        // The arguments are record, frame and element index, in the order the elements were added:
        // Reach (0) starts at 10 and 90, Move (1) at 50 and 150.
        d.AddBK(0, 10, 0);
        d.AddBK(0, 50, 1);
        d.AddBK(0, 90, 0);
        d.AddBK(0, 150, 1);
        doc = path("task.mdf3");
        d.Save(doc);
    }

    QStringList exportTo(const QString& out) const { return {"bdf", "export", data, "-o", out}; }
};

TEST_F(ToolOutputs, DevicesAndPipesAreWrittenIntoNeverReplaced) {
    // /dev/null takes the export and stays the device.
    ToolRun r = RunZukatool(exportTo("/dev/null"));
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // Writing a temporary file and renaming it over the name would leave S_IFREG here.
    EXPECT_EQ(typeOf("/dev/null"), S_IFCHR);

    // /dev/full: the reason, exit 1, and the device is still there.
    r = RunZukatool(exportTo("/dev/full"));
    // Opening /dev/full succeeds and writing to it fails, so this covers an error that shows only
    // once data is sent.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("No space left on device")) << r.err.toStdString();
    EXPECT_EQ(typeOf("/dev/full"), S_IFCHR);

    // /dev/stdout is the process's standard output.
    r = RunZukatool(exportTo("/dev/stdout"));
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("Zukascope Text Analysis File (ZKT)\r\n"))
        << r.out.left(80).toStdString();
    // Kept as the reference for the plain file and for the FIFO below; all three must hold the
    // same bytes.
    const QByteArray whole = r.out;
    ASSERT_EQ(RunZukatool(exportTo(path("plain.btf"))).code, 0);
    EXPECT_EQ(readAll(path("plain.btf")), whole);

    // A FIFO: its reader gets the whole export, and it stays a FIFO.
    const QString fifo = path("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray got;
    // Opening a FIFO blocks until the other end is opened too, so the reader needs its own thread
    // and has to be started before the tool runs.
    std::thread reader([&] {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY);
        char buf[4096];
        // read returns 0 once the writer has closed its end, which ends the loop; one read may
        // bring only part of the export, so the pieces are appended.
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;)
            got.append(buf, n);
        if (fd >= 0) ::close(fd);
    });
    r = RunZukatool(exportTo(fifo));
    // The thread writes to got until it ends, so the comparison has to wait for the join.
    reader.join();
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(got, whole);
    EXPECT_EQ(typeOf(fifo), S_IFIFO);

    // A device node of our own (root only): a copy of /dev/null stays a device.
    const QString node = path("null-node");
    // Where mknod is not permitted the block is skipped and the test rests on the checks above.
    // Unlike /dev, this folder is the test's own, so a replacement by renaming would succeed and
    // show up as a changed type.
    if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        r = RunZukatool(exportTo(node));
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(typeOf(node), S_IFCHR);
    }
}

TEST_F(ToolOutputs, AnOutputThatIsAnInputIsRefusedAndBothAreNamed) {
    ASSERT_TRUE(QFile::link(data, path("link.bdf")));
    // A hard link has no target to resolve: comparing cleaned-up or resolved names would not find
    // it, only comparing the files' identity does.
    ASSERT_EQ(::link(QFile::encodeName(data).constData(),
                     QFile::encodeName(path("hard.bdf")).constData()),
              0);
    ASSERT_TRUE(QFile::link(doc, path("doclink.mdf3")));
    const QString dotData = dir.path() + "/./trial.bdf";
    struct Case {
        const char* what;
        QStringList args;
        QString input; // named in the message and unchanged
        QString output;
    };
    // The output is expected in the message as it was typed, so the ./ case looks for the name
    // with the dot and the link cases for the link, not its target.
    const std::vector<Case> cases = {
        {"export, same name", exportTo(data), data, data},
        {"export, ./ prefix", exportTo(dotData), data, dotData},
        {"export, symbolic link", exportTo(path("link.bdf")), data, path("link.bdf")},
        {"export, hard link", exportTo(path("hard.bdf")), data, path("hard.bdf")},
        {"segment over the document",
         {"bdf", "segment", data, doc, "-o", doc, "--record", "0", "--event", "0"},
         doc,
         doc},
        {"save over the data", {"bdf", "save", data, path("hard.bdf")}, data, path("hard.bdf")},
        {"convert", {"convert", doc, path("doclink.mdf3")}, doc, path("doclink.mdf3")},
        {"interact", {"interact", doc, "0", "0", "-o", doc}, doc, doc},
        {"report as text", {"report", "time-study", doc, "-o", doc}, doc, doc},
        {"report as CSV through a link",
         {"report", "time-study", doc, "--format", "csv", "-o", path("doclink.mdf3")},
         doc,
         path("doclink.mdf3")},
        {"report as XLSX", {"report", "duration", doc, "--format", "xlsx", "-o", doc}, doc, doc},
        {"magnitude onto the document",
         {"magnitude", path("m-Hand.bsf"), "--records", "0", "--prefix", "m", "--dir", dir.path()},
         path("m-Hand.bsf"),
         dir.path() + "/m-Hand.bsf"},
    };
    // A document whose name is the one its magnitude file would take.
    ASSERT_TRUE(QFile::copy(doc, path("m-Hand.bsf")));
    // This command takes no output name but forms one from prefix and record: "m" and "Hand" give
    // m-Hand.bsf, the very document it reads.
    const QByteArray magnitudeDoc = readAll(path("m-Hand.bsf"));
    const QByteArray dataBytes = readAll(data), docBytes = readAll(doc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun r = RunZukatool(c.args);
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        const QString err = QString::fromLocal8Bit(r.err);
        EXPECT_TRUE(err.contains(c.input) && err.contains(c.output)) << r.err.toStdString();
        EXPECT_EQ(readAll(data), dataBytes);
        EXPECT_EQ(readAll(doc), docBytes);
        EXPECT_EQ(readAll(path("m-Hand.bsf")), magnitudeDoc);
    }
    // Checked after all the cases: a refusal that came after the link had been replaced would
    // leave a regular file.
    EXPECT_EQ(typeOf(path("link.bdf")), S_IFLNK);
    EXPECT_EQ(typeOf(path("doclink.mdf3")), S_IFLNK);
}

// A shell can point standard output at an input (`>> doc.mdf3`, `1<> doc.mdf3`): every command
// that prints what it reads refuses, names the input and leaves it as it was.
TEST_F(ToolOutputs, StandardOutputOntoAnInputIsRefused) {
    // Here input is the file that standard output is pointed at. For agree and element-stats it is
    // the second file named, so a check of the first argument alone would not pass.
    const struct {
        const char* what;
        QStringList args;
        QString input;
    } cases[] = {
        {"report", {"report", "time-study", doc}, doc},
        {"report as CSV", {"report", "frequency", doc, "--format", "csv"}, doc},
        {"info", {"info", doc}, doc},
        {"agree, second document", {"agree", path("other.mdf3"), doc}, doc},
        {"exposure", {"exposure", doc, "--record", "0", "--exertions", "Reach"}, doc},
        {"magnitude's names", {"magnitude", doc, "--records", "0", "--prefix", "p"}, doc},
        {"bdf info", {"bdf", "info", data}, data},
        {"bdf values", {"bdf", "values", data, "--channel", "0", "--from", "1", "--to", "3"}, data},
        {"bdf element-stats",
         {"bdf", "element-stats", data, doc, "--record", "0", "--channel", "0"},
         doc},
    };
    // Has to exist before the loop, so that agree can read its first document and the refusal is
    // due to standard output alone.
    ASSERT_TRUE(QFile::copy(doc, path("other.mdf3")));
    const QByteArray dataBytes = readAll(data), docBytes = readAll(doc);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess p;
        // The magnitude case names no folder; running in the temporary one ties it to the place
        // searched for p-Hand.bsf after the loop.
        p.setWorkingDirectory(dir.path());
        // Append stands for the shell's >>. Truncating would empty the input before the tool even
        // started, and the byte comparison would fail whatever the tool did.
        p.setStandardOutputFile(c.input, QIODevice::Append);
        p.start(QStringLiteral(ZUKATOOL_PATH), c.args);
        // False after two minutes or if the program did not start; the exit code read below would
        // then mean nothing.
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains("standard output") && err.contains(c.input)) << err.toStdString();
        EXPECT_EQ(readAll(data), dataBytes);
        EXPECT_EQ(readAll(doc), docBytes);
    }
    EXPECT_FALSE(QFileInfo::exists(path("p-Hand.bsf")));
    // Standard output to another file works as before.
    QProcess p;
    // The counterpart of the refusals: a file that is not an input is accepted, so the tool is not
    // simply rejecting every redirection to a file.
    p.setStandardOutputFile(path("report.txt"));
    p.start(QStringLiteral(ZUKATOOL_PATH), {"report", "time-study", doc});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(readAll(path("report.txt")).contains("Mean")) << readAll(path("report.txt")).data();
}

TEST_F(ToolOutputs, ADirectoryOrAMissingFolderIsRefusedBeforeAnyWork) {
    const struct {
        QString out;
        const char* reason;
    } cases[] = {{dir.path(), "Is a directory"},
                 {path("no/such/folder.btf"), "No such file or directory"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out.toStdString());
        const ToolRun r = RunZukatool(exportTo(c.out));
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(c.reason)) << r.err.toStdString();
    }
    // The missing parent folders must not be created on the way to the error.
    EXPECT_FALSE(QFileInfo::exists(path("no")));
}

TEST_F(ToolOutputs, ALinkAsOutputWritesItsTargetAndStaysALink) {
    ASSERT_EQ(RunZukatool(exportTo(path("direct.btf"))).code, 0);
    // The first target is there already and must be overwritten; the second is not, so its link
    // dangles and the export has to create the file behind it.
    for (const char* target : {"existing.btf", "new.btf"}) {
        SCOPED_TRACE(target);
        if (QString(target) == "existing.btf") {
            // Filled with the recording's bytes, so that equality with direct.btf proves the
            // target was rewritten.
            ASSERT_TRUE(QFile::copy(data, path(target)));
        }
        const QString link = path(QString("to-") + target);
        // A relative target counts from the folder of the link, not from the tool's working
        // directory.
        ASSERT_TRUE(QFile::link(target, link)); // relative, as ln -s makes it
        const ToolRun r = RunZukatool(exportTo(link));
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(typeOf(link), S_IFLNK);
        EXPECT_EQ(readAll(path(target)), readAll(path("direct.btf")));
    }
}

TEST_F(ToolOutputs, OnlyOurOwnStaleTemporaryFilesAreRemoved) {
    // A pid above the system's limit never runs; 1 always does.
    const QString dead = QStringLiteral("2147483600");
    struct Case {
        QString name;
        bool old;
        bool survives;
    };
    // Removal takes three things together: the tool's own name pattern, a process that no longer
    // runs, and age. Only the third row has them all; the rows after it each lack one, the age or
    // the dead process.
    const std::vector<Case> cases = {
        {".thesis.99999-AbCdEfGh.tmp", true, true},                         // another program's
        {".out.mdf3." + dead + "-AbCdEfGh.tmp", true, true},                // an old pattern
        {".zukascope-" + dead + "-AbCdEfGhIjKl-out.mdf3.tmp", true, false}, // ours, stale
        {".zukascope-" + dead + "-AbCdEfGhIjKm-out.mdf3.tmp", false, true}, // ours, recent
        {".zukascope-1-AbCdEfGhIjKl-out.mdf3.tmp", true, true},             // ours, process runs
    };
    for (const Case& c : cases) {
        QFile f(path(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("someone's work\n");
        f.close();
        if (c.old) {
            // Aged after closing, because flushing the buffered text would give the file a fresh
            // modification time.
            ASSERT_TRUE(zuka::test::AgeFile(path(c.name)));
        }
    }
    const ToolRun r = RunZukatool({"convert", doc, path("out.mdf3")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(path(c.name)), c.survives) << c.name.toStdString();
}

} // namespace
