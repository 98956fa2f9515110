/*
 * Puts one file into the desktop's shared list by copying the old XML from a reader to a writer
 * and then replacing the list on disk whole. An entry with the same href is left out on the way,
 * and a fresh one is written just before the root element closes. The output gathers in memory and
 * is saved only after the input has parsed to its end, so every early return leaves the list
 * untouched.
 */
#include "app/desktoprecent.h"

#include "common/errors.h"
#include "common/textfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace zuka {

namespace {

const QString kBookmarkNs =
    QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString kMimeNs = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");

void writeBookmark(QXmlStreamWriter& w, const QString& href, const QString& mime,
                   const QString& appName, const QString& exec) {
    // The three literal zeros extend milliseconds to six digits: 45 ms is written as ".045000Z".
    const QString now =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000Z"));
    w.writeStartElement(QStringLiteral("bookmark"));
    w.writeAttribute(QStringLiteral("href"), href);
    w.writeAttribute(QStringLiteral("added"), now);
    w.writeAttribute(QStringLiteral("modified"), now);
    w.writeAttribute(QStringLiteral("visited"), now);
    w.writeStartElement(QStringLiteral("info"));
    w.writeStartElement(QStringLiteral("metadata"));
    w.writeAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
    // Attributes written after an empty element still belong to it, and it needs no end call; only
    // the four started elements are closed below.
    w.writeEmptyElement(kMimeNs, QStringLiteral("mime-type"));
    w.writeAttribute(QStringLiteral("type"), mime);
    w.writeStartElement(kBookmarkNs, QStringLiteral("applications"));
    w.writeEmptyElement(kBookmarkNs, QStringLiteral("application"));
    w.writeAttribute(QStringLiteral("name"), appName);
    w.writeAttribute(QStringLiteral("exec"), exec);
    w.writeAttribute(QStringLiteral("modified"), now);
    w.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
    w.writeEndElement(); // applications
    w.writeEndElement(); // metadata
    w.writeEndElement(); // info
    w.writeEndElement(); // bookmark
}

} // namespace

QString DesktopMimeType(const QString& path) {
    // suffix() takes what follows the last dot, so "plan.v2.MDF3" gives "mdf3".
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"mdf3" || ext == u"mdf" || ext == u"maf")
        return QStringLiteral("application/x-zukascope-task");
    if (ext == u"mdt") return QStringLiteral("application/x-zukascope-template");
    if (ext == u"bdf") return QStringLiteral("application/x-zukascope-data");
    return QStringLiteral("application/octet-stream");
}

QString DesktopRecentFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/recently-used.xbel");
}

bool AddDesktopRecentFile(const QString& path, const QString& appName, const QString& exec) {
    const QString list = DesktopRecentFilePath();
    const QString href =
        QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    const QString mime = DesktopMimeType(path);
    QByteArray old;
    if (QFile::exists(list)) {
        QFile f(list);
        // Going on with an empty buffer here would replace the entries of other programs with a
        // new list.
        if (!f.open(QIODevice::ReadOnly)) return false;
        old = f.readAll();
    }
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    if (old.trimmed().isEmpty()) {
        w.writeStartDocument();
        w.writeStartElement(QStringLiteral("xbel"));
        // Declared on the root, so that the elements writeBookmark adds use these prefixes.
        w.writeNamespace(kBookmarkNs, QStringLiteral("bookmark"));
        w.writeNamespace(kMimeNs, QStringLiteral("mime"));
        w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        writeBookmark(w, href, mime, appName, exec);
        w.writeEndElement();
        w.writeEndDocument();
    } else {
        // Copied token by token; this file's old entry is dropped and the new one goes last.
        QXmlStreamReader r(old);
        // depth counts the open elements, the root being 1; skipUntil holds the depth of the entry
        // being dropped, or -1 while copying.
        int depth = 0, skipUntil = -1;
        bool sawRoot = false;
        while (!r.atEnd()) {
            const QXmlStreamReader::TokenType t = r.readNext();
            if (t == QXmlStreamReader::Invalid) break;
            if (t == QXmlStreamReader::StartElement) {
                ++depth;
                if (depth == 1) {
                    if (r.name() != u"xbel") return false;
                    sawRoot = true;
                }
                // Only direct children of the root are matched; a bookmark nested in a folder
                // element lies deeper and is copied as it is.
                if (skipUntil < 0 && depth == 2 && r.name() == u"bookmark" &&
                    r.attributes().value(QStringLiteral("href")) == href)
                    skipUntil = depth;
            } else if (t == QXmlStreamReader::EndElement) {
                // The root's end tag has not been copied yet, so the new entry still lands inside
                // it.
                if (depth == 1 && skipUntil < 0) writeBookmark(w, href, mime, appName, exec);
                // Noted before the reset below, so that the dropped entry's own end tag is dropped
                // too. An entry at depth 2 sets skipUntil to 2, its inner elements pass by at 3
                // and more, and its end tag at 2 resets skipUntil while skipped stays true.
                const bool skipped = skipUntil >= 0;
                if (skipUntil == depth) skipUntil = -1;
                --depth;
                if (skipped) continue;
            }
            if (skipUntil >= 0) continue;
            // The writer makes its own indentation, so keeping the old white space would add to it
            // at each rewrite.
            if (t == QXmlStreamReader::Characters && r.isWhitespace()) continue;
            w.writeCurrentToken(r);
        }
        // Truncated or malformed input ends the loop with an error, and the partial copy is thrown
        // away.
        if (r.hasError() || !sawRoot) return false; // not ours to repair
    }
    try {
        QDir().mkpath(QFileInfo(list).path());
        WriteFileAtomically(list, out);
    } catch (const Error&) {
        return false;
    }
    return true;
}

} // namespace zuka
