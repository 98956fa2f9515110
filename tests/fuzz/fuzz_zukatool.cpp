// Runs a zukatool command line on files made from arbitrary bytes, in a scratch folder of its own.
//
// The input is text: the first line is the command line (arguments separated by blanks), and
// every later line starting with "<<<" names a file whose contents are the bytes up to the next
// such line:
//     bdf export v.BDF -o out.txt --range 10 20
//     <<<v.BDF
//     ...bytes...
// Every name stays inside the scratch folder: a '/' in an argument or a file name becomes '_',
// and ".." becomes "_". The folder is emptied before each run.
//
// Whatever the bytes, the command ends with exit 0, 1 or 2; a command that fails (1 or 2) leaves
// every file it was given as it was (magnitude excepted: it writes one file after another and
// says which); and no temporary file of the writer is left behind.

#include "toolcommands.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kMaxFiles = 8;
constexpr int kMaxArgs = 24;
// Outputs whose size follows a span of frames rather than the input (magnitude, values over a
// long range) stop at this size with "File too large", so that a run measures the commands rather
// than the disk.
constexpr rlim_t kMaxFileBytes = 8 << 20;

QString g_scratch;
// Standard error as it was at the start: the commands' own messages are discarded (fuzz.sh runs
// this target with -close_fd_mask=2), a finding is not.
int g_report = 2;
int g_start = -1;

[[noreturn]] void failWith(const char* what, const QString& detail) {
    const QByteArray text = QByteArray(what) + ": " + detail.toLocal8Bit() + '\n';
    (void)!::write(g_report, text.constData(), size_t(text.size()));
    std::abort();
}

// A name that cannot leave the folder: no '/', no "..", no NUL.
QByteArray inside(QByteArray name) {
    name.replace('/', '_');
    name.replace('\0', '_');
    if (name == "..") name = "_";
    return name;
}

void emptyScratch() {
    QDir dir(g_scratch);
    const auto entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        if (e.isDir() && !e.isSymLink())
            QDir(e.filePath()).removeRecursively();
        else
            QFile::remove(e.filePath());
    }
}

std::map<QString, QByteArray> scratchFiles() {
    std::map<QString, QByteArray> files;
    QDir dir(g_scratch);
    for (const QString& name :
         dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile f(dir.filePath(name));
        files[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    return files;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    g_report = ::dup(2);
    if (g_report < 0) g_report = 2;
    QByteArray base = qgetenv("TMPDIR");
    if (base.isEmpty()) base = "/tmp";
    QByteArray templ = base + "/fuzz_zukatool.XXXXXX";
    if (!::mkdtemp(templ.data())) failWith("cannot make the scratch folder", QString(templ));
    g_scratch = QFile::decodeName(templ);
    // The fuzzer's own paths (corpus, artifacts) are relative to where it started: each run enters
    // the scratch folder and comes back.
    g_start = ::open(".", O_RDONLY | O_DIRECTORY);
    if (g_start < 0) failWith("cannot note the starting folder", {});
    // Nothing the commands might keep (settings, caches) lands outside the folder either.
    qputenv("HOME", templ);
    qputenv("XDG_CONFIG_HOME", templ);
    qputenv("XDG_CACHE_HOME", templ);
    qputenv("XDG_DATA_HOME", templ);
    // Standard output is a command's output, not the fuzzer's.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, 1) < 0) failWith("cannot send standard output away", {});
    ::close(null);
    struct rlimit lim {
        kMaxFileBytes, kMaxFileBytes
    };
    ::setrlimit(RLIMIT_FSIZE, &lim);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<QByteArray> parts;
    {
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = input.indexOf("\n<<<", from);
            if (at < 0) {
                parts.append(input.mid(from));
                break;
            }
            parts.append(input.mid(from, at - from));
            from = at + 1;
        }
    }
    QStringList args;
    for (const QByteArray& a : parts.first().split(' ')) {
        if (a.isEmpty()) continue;
        if (args.size() == kMaxArgs) break;
        args.append(QString::fromLocal8Bit(inside(a)));
    }
    if (args.isEmpty()) return 0;

    // A write past the size limit fails with EFBIG instead of ending the process (libFuzzer puts
    // its own handler on the signal after the initialisation).
    std::signal(SIGXFSZ, SIG_IGN);
    if (::chdir(QFile::encodeName(g_scratch).constData()) != 0) failWith("cannot enter", g_scratch);
    struct Back {
        ~Back() {
            if (::fchdir(g_start) != 0) failWith("cannot go back to the starting folder", {});
        }
    } back;
    emptyScratch();
    for (int i = 1; i < parts.size() && i <= kMaxFiles; ++i) {
        const QByteArray& part = parts[i]; // "<<<NAME\nBYTES"
        const qsizetype eol = part.indexOf('\n');
        const QByteArray name = inside(part.mid(3, eol < 0 ? -1 : eol - 3));
        if (name.isEmpty() || name == ".") continue;
        QFile f(QFile::decodeName(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) continue;
        if (eol >= 0) f.write(part.mid(eol + 1));
    }
    const std::map<QString, QByteArray> before = scratchFiles();

    const int code = zuka::tool::runCommand(args);

    if (code < 0 || code > 2) failWith("exit code out of 0..2", args.join(u' '));
    const std::map<QString, QByteArray> after = scratchFiles();
    for (const auto& [name, bytes] : after)
        if (name.startsWith(u'.') && name.endsWith(u".tmp"))
            failWith("temporary file left behind",
                     name + QStringLiteral(" after ") + args.join(u' '));
    if (code != 0 && args.first() != u"magnitude") {
        for (const auto& [name, bytes] : before) {
            const auto it = after.find(name);
            if (it == after.end() || it->second != bytes)
                failWith("a failed command changed a file",
                         name + QStringLiteral(" after ") + args.join(u' '));
        }
        for (const auto& [name, bytes] : after)
            if (!before.count(name))
                failWith("a failed command wrote a file",
                         name + QStringLiteral(" after ") + args.join(u' '));
    }
    return 0;
}
