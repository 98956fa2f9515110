#pragma once
// What the document windows (task analysis, data analysis) share: the question before unsaved
// changes are lost, what follows their closing, and their placement in the settings store.

#include <QRect>
#include <QSettings>
#include <functional>
#include <optional>

class QAction;
class QWidget;

namespace zuka {

// "Save changes to <path>?" with Yes, No and Cancel while `modified`. Yes runs `save`; the window
// may close when the answer was No, or when after Yes nothing is left unsaved (`stillModified`
// false: a cancelled or failed save keeps the window and the work in it).
bool AskToSaveChanges(QWidget* window, bool modified, const QString& path,
                      const std::function<void()>& save,
                      const std::function<bool()>& stillModified);

// Shows whether a document window holds unsaved changes the desktop way: "*" before the file name
// in its caption (Qt's "[*]" placeholder after the caption's last " - "), on the window and on
// its MDI frame. Cheap when nothing changed, so the windows call it on every tick.
void ShowUnsavedMark(QWidget* window, bool modified);
// A window's caption as the desktop shows it: the "[*]" placeholder as "*" or nothing.
QString ShownTitle(const QWidget* window);

// A document window has closed: the frame refreshes its recent-file items.
void DocumentWindowClosed();

// The four recent-file items of a File menu ("&1 name", the whole path as tip), hidden when
// free, and the separator after them shown while there is any.
void ShowRecentFiles(QAction* const (&items)[4], QAction* separator, const QStringList& files);

// A window's placement: its outer bounds (a top-level window's title bar and borders included) only
// while it is neither minimised nor maximised, the window state always.
void WritePlacement(QSettings& s, const QWidget* window);
void WriteBounds(QSettings& s, const QRect& outer);
// A window's outer bounds: its frame's for a top-level window, its own for a child window (an MDI
// child's own geometry includes its title bar).
QRect OuterBounds(const QWidget* window);
// Puts a window's outer bounds at `outer`. A top-level window that the window manager has not
// framed yet gets its size corrected once the frame is known.
void SetOuterBounds(QWidget* window, const QRect& outer);
// The work areas of the screens, the primary one first.
QList<QRect> ScreenWorkAreas();
// The stored bounds, when all four values are there.
std::optional<QRect> ReadBounds(QSettings& s);

} // namespace zuka
