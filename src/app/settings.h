#pragma once
// The per-user settings store: groups of integer, Boolean and string values ("MainFrame",
// "EventFrame", "DVFrame", "BioMechFrame", "Directory", "MRUFiles"), the last folders and the
// recent-file list.

#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace zuka {

// The store (an INI file in the user's configuration folder).
std::unique_ptr<QSettings> OpenSettings();
// Tests keep their settings in a file of their own; an empty path restores the user's store.
void UseSettingsFile(const QString& path);

bool GroupExists(const QString& group);
// A value of a group; nothing when the value is missing (the caller keeps its own value).
std::optional<int> ReadInt(QSettings& s, const QString& name);
std::optional<bool> ReadBool(QSettings& s, const QString& name);

QString ReadLastDir();
void WriteLastDir(const QString& folder);
QString ReadLastVideoDir();
void WriteLastVideoDir(const QString& folder);

// Exactly four entries, entry 0 the newest; an empty entry is a free slot.
void LoadRecentFiles(QStringList& list);
void SaveRecentFiles(const QStringList& list);
// Puts the path at the head (removing equal entries, letter case significant) and records its
// folder as the last document folder.
void AddRecentFile(QStringList& list, const QString& path);

// Window states as stored: 0 normal, 1 minimised, 2 maximised.
int WindowStateValue(Qt::WindowStates s);
Qt::WindowStates WindowStateFromValue(int v);

} // namespace zuka
