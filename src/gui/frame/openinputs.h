#pragma once
// The files the windows hold open as inputs (the task-analysis document, the data file), for the
// check that no save or export writes over one of them.

#include "common/outputfile.h"
#include "data/biomechform.h"
#include "frame/windows.h"
#include "taskwin/eventform.h"

#include <QFileInfo>
#include <QStringList>

namespace zuka {

// The open document's and the open data file's paths, those that name a file on the disk.
inline QStringList OpenInputFiles(bool document = true, bool data = true) {
    QStringList files;
    if (document && EventForm && QFileInfo::exists(EventForm->pathName()))
        files << EventForm->pathName();
    if (data && BioMechForm && QFileInfo::exists(BioMechForm->pathName()))
        files << BioMechForm->pathName();
    return files;
}

// Throws FileError (the window shows it) when `output` cannot be written or is an open input.
inline void CheckOutputOfWindow(const QString& output, bool document = true, bool data = true) {
    CheckOutput(output, OpenInputFiles(document, data));
}

// The same, for a window whose content was read from `alsoRead` as well (a report keeps the
// files it was made from, also once their windows are closed).
inline void CheckOutputOfWindow(const QString& output, const QStringList& alsoRead) {
    CheckOutput(output, OpenInputFiles() + alsoRead);
}

} // namespace zuka
