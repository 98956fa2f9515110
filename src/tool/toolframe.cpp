#include "toolframe.h"

#include "toolargs.h"

#include "common/errors.h"
#include "common/textfile.h"
#include "framegrab.h"

#include <QBuffer>
#include <QImageWriter>

#include <cstdio>

namespace zuka::tool {

namespace {

constexpr int kOk = 0, kFailed = 1, kUsage = 2;

int usage(const QString& problem) {
    std::fprintf(stderr,
                 "zukatool frame: %s\n"
                 "usage: zukatool frame VIDEO N -o OUT.png\n"
                 "  writes picture N of VIDEO (the first picture is 1) as a PNG image\n",
                 problem.toLocal8Bit().constData());
    return kUsage;
}

int fail(const QString& message) {
    std::fprintf(stderr, "zukatool frame: %s\n", message.toLocal8Bit().constData());
    return kFailed;
}

} // namespace

int frameCommand(const QStringList& args) {
    QStringList positional;
    QString out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"-o") {
            if (i + 1 >= args.size()) return usage(QStringLiteral("-o needs a file name"));
            out = args[++i];
        } else if (args[i].startsWith(u'-') && args[i].size() > 1 && !args[i][1].isDigit()) {
            return usage(QStringLiteral("unknown option '%1'").arg(args[i]));
        } else {
            positional << args[i];
        }
    }
    if (positional.size() != 2)
        return usage(QStringLiteral("needs a video file and a frame number"));
    if (out.isEmpty()) return usage(QStringLiteral("needs -o OUT.png"));
    bool ok = false;
    const qlonglong frame = positional[1].trimmed().toLongLong(&ok);
    if (!ok) return usage(QStringLiteral("'%1' is not a valid frame number").arg(positional[1]));
    if (OutputRefused(out, {positional[0]})) return kFailed;

    try {
        const QImage picture = GrabVideoFrame(positional[0], frame);
        // Encoded in memory, then written through the atomic writer, which checks every write,
        // the sync and the close and names the system's reason: a full disk or a full device
        // fails with "No space left on device", and a picture that does not reach its file whole
        // leaves nothing under its name.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(picture)) throw FileError::cannotWrite(out, writer.errorString());
        WriteFileAtomically(out, png);
    } catch (const Error& e) {
        return fail(e.message());
    }
    return kOk;
}

} // namespace zuka::tool
