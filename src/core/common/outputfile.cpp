#include "common/outputfile.h"

#include "common/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace zuka {

namespace {

QString reasonOf(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// The names by which a program reaches its own descriptors (a shell's redirections): a regular
// file reached through one is appended to as the shell left it. Any other file, also one under
// /dev/shm, is replaced whole as usual.
bool isDescriptorName(const QString& path) {
    static const QRegularExpression names(
        QStringLiteral("^(/dev/(stdout|stderr|fd/[0-9]+)|/proc/(self|[0-9]+)/fd/[0-9]+)$"));
    return names.match(path).hasMatch();
}

QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.first(slash);
}

} // namespace

QString LandingName(const QString& path) {
    QString name = path;
    // As many links as the system itself follows before it calls them a loop.
    for (int links = 0; links < 40; ++links) {
        const QByteArray encoded = QFile::encodeName(name);
        struct stat st {};
        if (::lstat(encoded.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
        // The file at the end is there (Qt names a loop "canonical" too, so that is asked first).
        if (::stat(encoded.constData(), &st) == 0) return QFileInfo(name).canonicalFilePath();
        // A link to a file not made yet, maybe through another link (or round to itself).
        char target[4096];
        const ssize_t n = ::readlink(encoded.constData(), target, sizeof target);
        if (n <= 0 || n == ssize_t(sizeof target)) return {};
        const QString to = QFile::decodeName(QByteArray(target, n));
        name = QFileInfo(to).isAbsolute() ? to : QFileInfo(name).dir().filePath(to);
    }
    return {};
}

bool IsStreamOutput(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return true;
    return S_ISREG(st.st_mode) && isDescriptorName(path);
}

namespace {

// The input that `out` (the output's status, links followed) is, when it is one of them: the same
// device and inode, whatever the names. Devices and pipes are passed over: writing /dev/null does
// not harm a command that reads /dev/null.
std::optional<QString> inputThatIs(const struct stat& out, const QStringList& inputs) {
    for (const QString& in : inputs) {
        struct stat st {};
        if (::stat(QFile::encodeName(in).constData(), &st) == 0 && st.st_dev == out.st_dev &&
            st.st_ino == out.st_ino && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
            return in;
    }
    return std::nullopt;
}

} // namespace

QString SameFileProblem(const QString& output, const QStringList& inputs) {
    struct stat out {};
    if (::stat(QFile::encodeName(output).constData(), &out) != 0) return {};
    const auto in = inputThatIs(out, inputs);
    if (!in) return {};
    return QStringLiteral("The output \"%1\" is the input \"%2\"; writing it would destroy what "
                          "is read. Name another output.")
        .arg(output, *in);
}

QString StandardOutputProblem(const QStringList& inputs) {
    struct stat out {};
    if (::fstat(STDOUT_FILENO, &out) != 0) return {};
    const auto in = inputThatIs(out, inputs);
    if (!in) return {};
    return QStringLiteral("The standard output is the input \"%1\"; writing it would destroy what "
                          "is read. Send the output to another file.")
        .arg(*in);
}

QString OutputProblem(const QString& output, const QStringList& inputs) {
    if (output.isEmpty()) return QStringLiteral("The output has no name.");
    const QByteArray name = QFile::encodeName(output);
    struct stat out {};
    const bool exists = ::stat(name.constData(), &out) == 0;
    if (exists) {
        if (const QString same = SameFileProblem(output, inputs); !same.isEmpty()) return same;
        if (S_ISDIR(out.st_mode))
            return QStringLiteral("Cannot create file \"%1\". %2").arg(output, reasonOf(EISDIR));
        if (S_ISBLK(out.st_mode))
            return QStringLiteral("Cannot create file \"%1\". It is a block device; name a file.")
                .arg(output);
        if (S_ISSOCK(out.st_mode))
            return QStringLiteral("Cannot create file \"%1\". It is a socket; name a file.")
                .arg(output);
        if (S_ISCHR(out.st_mode) || S_ISFIFO(out.st_mode) || isDescriptorName(output)) {
            if (::access(name.constData(), W_OK) != 0)
                return QStringLiteral("Cannot create file \"%1\". %2").arg(output, reasonOf(errno));
            return {};
        }
    } else if (errno != ENOENT) {
        return QStringLiteral("Cannot create file \"%1\". %2").arg(output, reasonOf(errno));
    }
    // A file is written beside its final name and renamed there: its folder must exist and take
    // new files.
    const QByteArray folder = folderOf(QFile::encodeName(LandingName(output)));
    struct stat dir {};
    if (::stat(folder.constData(), &dir) != 0)
        return QStringLiteral("Cannot create file \"%1\". %2").arg(output, reasonOf(errno));
    if (!S_ISDIR(dir.st_mode))
        return QStringLiteral("Cannot create file \"%1\". %2").arg(output, reasonOf(ENOTDIR));
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return QStringLiteral("Cannot create file \"%1\". %2").arg(output, reasonOf(errno));
    return {};
}

void CheckOutput(const QString& output, const QStringList& inputs) {
    const QString problem = OutputProblem(output, inputs);
    if (!problem.isEmpty()) throw FileError(problem);
}

} // namespace zuka
