#pragma once
// The per-user settings store: groups of integer, Boolean and string values ("MainFrame",
// "EventFrame", "DVFrame", "BioMechFrame", "Directory", "MRUFiles"), the last folders and the
// recent-file list.

#include <QList>
#include <QRect>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <cstdint>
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
// A window's stored position or size, pixels, held to what a desktop can hold (±1,000,000), so that
// a damaged store cannot make position plus size run past the integer range.
std::optional<int> ReadPixels(QSettings& s, const QString& name);

QString ReadLastDir();
void WriteLastDir(const QString& folder);
QString ReadLastVideoDir();
void WriteLastVideoDir(const QString& folder);

// The memory the video player may keep decoded pictures in (group "VideoPlayer", value
// "PictureMemoryMB", in MiB; 0 keeps none), in bytes. Nothing when no usable value is stored (none,
// not a number, negative): the player keeps its default, an eighth of the machine's memory, at
// most 1 GiB.
std::optional<int64_t> ReadPictureMemory();
void WritePictureMemory(int64_t bytes);

// Exactly four entries, entry 0 the newest; an empty entry is a free slot.
void LoadRecentFiles(QStringList& list);
void SaveRecentFiles(const QStringList& list);
// Puts the path at the head (removing equal entries, letter case significant) and records its
// folder as the last document folder.
void AddRecentFile(QStringList& list, const QString& path);

// The full, clean path of a file (links resolved when it exists), so that one file is one entry.
QString CanonicalPath(const QString& path);
// A settings key for what is kept per file: its canonical path as UTF-8 in hex (QSettings keys
// treat "/" as a group separator and "\" specially).
QString PathKey(const QString& path);

// Window placement, in pixels, on the screens' work areas (outer bounds: title bar and borders
// included). A window whose title bar lies on no screen moves onto the nearest one, wholly when it
// fits; then it is cut where it reaches past that screen's right or bottom edge.
QRect FitOnScreens(const QRect& outer, const QList<QRect>& screens);

// Where the windows go on a first start (nothing stored yet): the main frame and the video window
// side by side, filling the work area without overlapping.
struct FirstRunPlacement {
    QRect frame;
    QRect video;
};
FirstRunPlacement FirstRunLayout(const QRect& workArea, int videoMinWidth);
// The video window's least outer width: its least width inside, 330 pixels, and its borders.
constexpr int kVideoMinOuterWidth = 330 + 16;

// Window states as stored: 0 normal, 1 minimised, 2 maximised.
int WindowStateValue(Qt::WindowStates s);
Qt::WindowStates WindowStateFromValue(int v);

} // namespace zuka
