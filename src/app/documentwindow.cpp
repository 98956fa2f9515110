/*
 * Gives the document windows and the frame one way to ask about unsaved changes, refresh the
 * recent files, and store and read a window's place. The functions keep no state of their own;
 * they work on the widgets, actions and settings handed in, apart from the refresh, which reaches
 * the frame through FrameForm.
 */
#include "app/documentwindow.h"

#include "app/prompts.h"
#include "app/settings.h"
#include "app/windows.h"

#include <QAction>
#include <QFileInfo>
#include <QWidget>

namespace zuka {

// True means the caller may go on. After Yes the result comes from stillModified, asked once the
// save has run, so a document that is still modified holds the window open.
bool AskToSaveChanges(QWidget* window, bool modified, const QString& path,
                      const std::function<void()>& save,
                      const std::function<bool()>& stillModified) {
    if (!modified) return true;
    const auto answer = prompt().question(window, QStringLiteral("Save changes to %1?").arg(path),
                                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::Yes) {
        RunGuarded(window, save);
        return !stillModified();
    }
    return true;
}

void DocumentWindowClosed() {
    if (!FrameForm) return;
    // Queued, so the menus are refreshed from the event loop after the closing code has returned.
    // The frame may be gone by then, hence the second test of FrameForm.
    QMetaObject::invokeMethod(
        FrameForm->widget(),
        [] {
            if (FrameForm) FrameForm->MRUDisplay();
        },
        Qt::QueuedConnection);
}

void ShowRecentFiles(QAction* const (&items)[4], QAction* separator, const QStringList& files) {
    for (int k = 0; k < 4; ++k) {
        // Past the end of the list value() gives an empty string, which hides the item.
        const QString entry = files.value(k);
        items[k]->setText(QStringLiteral("&%1 %2").arg(k + 1).arg(QFileInfo(entry).fileName()));
        items[k]->setToolTip(entry);
        items[k]->setStatusTip(entry);
        items[k]->setVisible(!entry.isEmpty());
    }
    separator->setVisible(items[0]->isVisible());
}

void WritePlacement(QSettings& s, const QWidget* window) {
    const int state = WindowStateValue(window->windowState());
    // Bounds are stored only in state 0. In other states the earlier bounds stay in the settings
    // and just the state changes.
    if (state == 0) {
        s.setValue(QStringLiteral("Top"), window->y());
        s.setValue(QStringLiteral("Left"), window->x());
        s.setValue(QStringLiteral("Height"), window->height());
        s.setValue(QStringLiteral("Width"), window->width());
    }
    s.setValue(QStringLiteral("WindowState"), state);
}

std::optional<QRect> ReadBounds(QSettings& s) {
    const auto top = ReadInt(s, QStringLiteral("Top"));
    const auto left = ReadInt(s, QStringLiteral("Left"));
    const auto height = ReadInt(s, QStringLiteral("Height"));
    const auto width = ReadInt(s, QStringLiteral("Width"));
    // All four or nothing: one missing value drops the stored bounds.
    if (!top || !left || !height || !width) return std::nullopt;
    return QRect(*left, *top, *width, *height);
}

} // namespace zuka
