/*
 * Refuses outputs and folders that cannot be written, and parses frame numbers. A refusal prints
 * its reason through PrintError and returns true, so a caller can stop before any work is done.
 */
#include "toolargs.h"

#include "common/outputfile.h"

#include <QFile>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace zuka::tool {

void PrintError(const QString& text) {
    const QByteArray b = (QStringLiteral("zukatool: ") + text + u'\n').toLocal8Bit();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
}

bool OutputRefused(const QString& out, const QStringList& inputs) {
    const QString problem = OutputProblem(out, inputs);
    if (problem.isEmpty()) return false;
    PrintError(problem);
    return true;
}

bool StdoutRefused(const QStringList& inputs) {
    const QString problem = StandardOutputProblem(inputs);
    if (problem.isEmpty()) return false;
    PrintError(problem);
    return true;
}

bool FolderRefused(const QString& folder) {
    const QByteArray name = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    struct stat st {};
    int err = 0;
    // errno is read right after the call that failed, before another call can change it. Making a
    // file needs both write and search permission on the folder, hence W_OK with X_OK.
    if (::stat(name.constData(), &st) != 0)
        err = errno;
    else if (!S_ISDIR(st.st_mode))
        err = ENOTDIR;
    else if (::access(name.constData(), W_OK | X_OK) != 0)
        err = errno;
    if (err == 0) return false;
    PrintError(QStringLiteral("Cannot create files in the folder \"%1\". %2")
                   .arg(folder, QString::fromLocal8Bit(std::strerror(err))));
    return true;
}

// from_chars takes a minus but no plus, so a leading plus is skipped first. The whole text must be
// used up: "12a" is refused, as is a number past 64 bits, and `value` then keeps what it held.
bool ToFrame(const QString& text, int64_t& value) {
    const QByteArray b = text.trimmed().toLatin1();
    const char* first = b.constData();
    const char* last = first + b.size();
    if (first != last && *first == '+') ++first;
    if (first == last) return false;
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || end != last) return false;
    value = v;
    return true;
}

} // namespace zuka::tool
