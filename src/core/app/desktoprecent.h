#pragma once
// The desktop's list of recently used files (freedesktop.org's recently-used.xbel in the user's
// data folder), which file managers and file dialogs show. Files the program opens from its
// command line, its Recent menu or a file manager are added there too, as its own file dialogs
// already add them.

#include <QString>

namespace zuka {

// The MIME type the program's file types are registered under, by extension: documents
// (.mdf3, .mdf, .maf), templates (.mdt), data files (.bdf); "application/octet-stream" otherwise.
QString DesktopMimeType(const QString& path);

// Adds `path` (made absolute) to the list, or moves its entry to now, naming this program
// (`appName`, `exec` as a desktop file's Exec with %u). Entries of other programs stay as they
// were. A list that cannot be read as XBEL is left alone. Returns false when nothing was written;
// never throws, as the list is a convenience of the desktop.
bool AddDesktopRecentFile(const QString& path, const QString& appName = QStringLiteral("Zukascope"),
                          const QString& exec = QStringLiteral("'zukascope %u'"));

// Where the list lives: $XDG_DATA_HOME/recently-used.xbel.
QString DesktopRecentFilePath();

} // namespace zuka
