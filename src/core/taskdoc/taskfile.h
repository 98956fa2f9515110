#pragma once
// What kind of file a path names, decided by its extension for the program and zukatool alike, and
// a task-analysis file read for a new window.

#include "taskdoc/bkevent.h"

#include <QString>
#include <memory>

namespace zuka {

enum class FileKind {
    Document,        // .MDF3
    OldDocument,     // .MDF, .MAF: the version 2.92 layout
    Template,        // .MDT
    DefaultTemplate, // .DEF: the default templates beside the program
    DataFile,        // .BDF
    Other,
};

// Letter case ignored.
FileKind FileKindOf(const QString& path);
inline bool IsTaskDocument(FileKind k) {
    return k == FileKind::Document || k == FileKind::OldDocument;
}

// A task-analysis document as a new window starts with it.
struct OpenedTask {
    std::unique_ptr<TBKEvent> doc;
    QString pathName;          // where Save writes: the file, or "Untitled"
    bool notADocument = false; // the file's header named no document: the default template came
};

// Reads `fileName` (a document or a template; empty for a new document) before any window is
// touched, so that a file that cannot be read leaves the open document as it is: read errors
// throw. A template, a new document and a file that holds no document start from
// `defaultTemplate` (written with the built-in lines when missing) and are "Untitled".
OpenedTask OpenTaskFile(const QString& fileName, const QString& defaultTemplate,
                        QChar decimalSeparator);

} // namespace zuka
