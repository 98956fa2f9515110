/*
 * Loads a task-analysis document, lets Interaction() add to it in memory and saves the result
 * under another name. The checks run from cheap to costly: the arguments, the output's extension,
 * the input's first line and content, then the two record numbers. Saving comes last, so a failure
 * in any earlier step leaves the output unwritten.
 */
#include "toolinteract.h"

#include "toolargs.h"

#include "common/errors.h"
#include "common/numtext.h"
#include "common/textfile.h"
#include "taskdoc/bkevent.h"
#include "taskdoc/bkrecords.h"
#include "taskdoc/taskfile.h"

#include <cstdio>

namespace zuka::tool {

namespace {

void printErr(const QString& s) {
    const QByteArray b = (QStringLiteral("zukatool: ") + s + u'\n').toLocal8Bit();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
}

int usage(const QString& problem) {
    printErr(problem);
    std::fputs("Usage:\n", stderr);
    std::fputs(ZUKATOOL_INTERACT_USAGE, stderr);
    return 2;
}

// Checks only what the text alone can tell. The upper limit has to wait for the document, so -1
// ends as wrong usage (2), but 7 in a document of three records ends as a failure (1).
bool recordIndex(const QString& text, int& index) {
    bool ok = false;
    index = text.toInt(&ok);
    return ok && index >= 0;
}

} // namespace

int interact(const QStringList& args) {
    QStringList plain;
    QString out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"-o") {
            if (i + 1 >= args.size()) return usage(QStringLiteral("-o needs a file name"));
            out = args[++i];
        } else if (args[i].startsWith(u"--")) {
            return usage(QStringLiteral("unknown option '%1'").arg(args[i]));
        } else {
            // Options are recognised by two dashes, so -1 is kept as a plain argument and gets
            // recordIndex's message about record numbers.
            plain << args[i];
        }
    }
    if (plain.size() != 3 || out.isEmpty())
        return usage(QStringLiteral("interact needs DOC, A, B and -o OUT"));
    const QString& in = plain[0];
    int a = 0, b = 0;
    if (!recordIndex(plain[1], a) || !recordIndex(plain[2], b))
        return usage(
            QStringLiteral("the records are numbers from 0: '%1' '%2'").arg(plain[1], plain[2]));
    const FileKind outKind = FileKindOf(out);
    if (!IsTaskDocument(outKind) && outKind != FileKind::Template &&
        outKind != FileKind::DefaultTemplate)
        return usage(QStringLiteral("cannot tell the format from the extension of '%1' "
                                    "(.MDF3, .MDF, .MAF, .MDT or .DEF)")
                         .arg(out));
    if (OutputRefused(out, {in})) return 1;

    const QChar sep = UserDecimalSeparator();
    TBKEvent doc;
    try {
        const QByteArray bytes = ReadFileBytes(in);
        LineReader lines(bytes);
        QStringView header;
        // The first line is compared before parsing, so that a file of another kind gets the
        // message below. The LineReader serves only this test; ReadDocument is given all the bytes
        // again.
        const bool isDocument =
            lines.next(header) &&
            (header == kHeaderMAF3 || header == kHeaderMAF || header == kHeaderMAF2);
        if (!isDocument || !doc.ReadDocument(bytes, sep)) {
            printErr(QStringLiteral(
                         "%1 is not a task-analysis document (a template holds no breakpoints)")
                         .arg(in));
            return 1;
        }
        // ReadDocument saw only bytes, so the file name has to be set by hand.
        doc.MAFFileName = in;
    } catch (const Error& e) {
        printErr(QStringLiteral("%1: %2").arg(in, e.message()));
        return 1;
    }
    for (int r : {a, b}) {
        if (!doc.IsRecord(r)) {
            printErr(QStringLiteral("%1 has no record %2 (records are counted from 0; it has %3)")
                         .arg(in)
                         .arg(r)
                         .arg(doc.RecordCount()));
            return 1;
        }
    }
    try {
        // Changes doc in place. An Error thrown here skips the switch, which is why records that
        // cannot be combined leave no output behind.
        Interaction(doc, a, b);
        switch (outKind) {
        case FileKind::Document:
            doc.Save(out, sep);
            break;
        case FileKind::OldDocument:
            doc.SaveOldVersion(out);
            break;
        // Template and DefaultTemplate both come here; an extension of no known kind was refused
        // before the document was read.
        default:
            doc.SaveDefault(out, sep);
            break;
        }
    } catch (const Error& e) {
        printErr(e.message());
        return 1;
    }
    return 0;
}

} // namespace zuka::tool
