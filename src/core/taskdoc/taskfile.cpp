/*
 * Sorts a path by its extension and, from that, reads a document, a template or the default
 * template into a fresh TBKEvent.
 */
#include "taskdoc/taskfile.h"

#include <QFileInfo>

namespace zuka {

FileKind FileKindOf(const QString& path) {
    // suffix() is what follows the last dot, so "a.mdf3.bak" counts as Other.
    const QString ext = QFileInfo(path).suffix().toUpper();
    if (ext == u"MDF3") return FileKind::Document;
    if (ext == u"MDF" || ext == u"MAF") return FileKind::OldDocument;
    if (ext == u"MDT") return FileKind::Template;
    if (ext == u"DEF") return FileKind::DefaultTemplate;
    if (ext == u"BDF") return FileKind::DataFile;
    return FileKind::Other;
}

OpenedTask OpenTaskFile(const QString& fileName, const QString& defaultTemplate,
                        QChar decimalSeparator) {
    OpenedTask t;
    t.doc = std::make_unique<TBKEvent>();
    t.pathName = QStringLiteral("Untitled");
    const FileKind kind = fileName.isEmpty() ? FileKind::Other : FileKindOf(fileName);
    if (IsTaskDocument(kind)) {
        if (t.doc->Open(fileName, decimalSeparator)) {
            t.pathName = fileName;
            return t;
        }
        t.notADocument = true;
        // A new object, so that nothing the failed Open may have stored mixes with the default
        // template.
        t.doc = std::make_unique<TBKEvent>();
    } else if (kind == FileKind::Template) {
        // pathName stays "Untitled", so a save does not go to the template.
        t.doc->OpenDefault(fileName, decimalSeparator);
        return t;
    }
    t.doc->OpenDefault(defaultTemplate, decimalSeparator);
    return t;
}

} // namespace zuka
