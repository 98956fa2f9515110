/*
 * Guards unsaved work, marks captions and carries window placement to and from the settings.
 * Placement is handled as outer bounds throughout: WritePlacement stores what OuterBounds
 * measures, ReadBounds returns it and SetOuterBounds applies it, so a window does not grow by its
 * frame from one start to the next. A top-level window without a frame yet is handed to
 * FrameWatch, which corrects it later.
 */
#include "frame/documentwindow.h"

#include "app/settings.h"
#include "frame/prompts.h"
#include "frame/windows.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace zuka {

bool AskToSaveChanges(QWidget* window, bool modified, const QString& path,
                      const std::function<void()>& save,
                      const std::function<bool()>& stillModified) {
    if (!modified) return true;
    const auto answer = prompt().question(window, QStringLiteral("Save changes to %1?").arg(path),
                                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::Yes) {
        // The outcome of the save is not returned here, so the document itself is asked afterwards
        // whether anything is still unsaved.
        RunGuarded(window, save);
        return !stillModified();
    }
    return true;
}

void ShowUnsavedMark(QWidget* window, bool modified) {
    const QString placeholder = QStringLiteral("[*]");
    QList<QWidget*> targets{window};
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) targets << sub;
    for (QWidget* w : targets) {
        QString title = w->windowTitle();
        if (!title.contains(placeholder)) {
            const qsizetype dash = title.lastIndexOf(QStringLiteral(" - "));
            // "Task Analysis - a.maf" has its last dash group at 13, so the mark goes in at 16:
            // "Task Analysis - [*]a.maf". A caption without one gets it at the front. It must be
            // in place before setWindowModified, which Qt expects.
            title.insert(dash < 0 ? 0 : dash + 3, placeholder);
            w->setWindowTitle(title);
        }
        if (w->isWindowModified() != modified) w->setWindowModified(modified);
    }
}

QString ShownTitle(const QWidget* window) {
    QString title = window->windowTitle();
    return title.replace(QStringLiteral("[*]"),
                         window->isWindowModified() ? QStringLiteral("*") : QString());
}

void DocumentWindowClosed() {
    if (!FrameForm) return;
    // Queued, so the closing window finishes its own work before the menus are refreshed.
    QMetaObject::invokeMethod(
        FrameForm->widget(),
        [] {
            // Tested again because the frame may have gone between the posting and this call.
            if (FrameForm) FrameForm->MRUDisplay();
        },
        Qt::QueuedConnection);
}

void ShowRecentFiles(QAction* const (&items)[4], QAction* separator, const QStringList& files) {
    for (int k = 0; k < 4; ++k) {
        // value() gives an empty string past the end of the list, which hides the unused items
        // below.
        const QString entry = files.value(k);
        items[k]->setText(QStringLiteral("&%1 %2").arg(k + 1).arg(QFileInfo(entry).fileName()));
        items[k]->setToolTip(entry);
        items[k]->setStatusTip(entry);
        items[k]->setVisible(!entry.isEmpty());
    }
    // The list fills from the front, so the first item alone tells whether there is any.
    separator->setVisible(items[0]->isVisible());
}

void WriteBounds(QSettings& s, const QRect& outer) {
    s.setValue(QStringLiteral("Top"), outer.top());
    s.setValue(QStringLiteral("Left"), outer.left());
    s.setValue(QStringLiteral("Height"), outer.height());
    s.setValue(QStringLiteral("Width"), outer.width());
}

void WritePlacement(QSettings& s, const QWidget* window) {
    // Minimised, it keeps the placement it had before: the next start must not open minimised
    // (the placement is written as it changes, so also when a minimised program is killed).
    if (window->windowState() & Qt::WindowMinimized) return;
    const int state = WindowStateValue(window->windowState());
    // While maximised, the bounds already stored are left alone, so the normal size is still there
    // to go back to.
    if (state == 0) WriteBounds(s, OuterBounds(window));
    s.setValue(QStringLiteral("WindowState"), state);
}

QRect OuterBounds(const QWidget* window) {
    return window->isWindow() ? window->frameGeometry() : window->geometry();
}

namespace {

// A window without a native handle reads as having no margins, the same as one not framed yet.
QMargins frameMargins(const QWidget* w) {
    const QWindow* handle = w->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void applyOuterBounds(QWidget* w, const QRect& outer) {
    const QMargins m = frameMargins(w);
    // move() places a top-level window's frame; resize() sizes what lies inside it.
    w->move(outer.topLeft());
    // For 800 x 600 outer bounds with margins of 4 at the left, right and bottom and 30 at the
    // top, the inside becomes 792 x 566.
    w->resize(outer.size().shrunkBy(m));
}

// Until the window manager has put its frame round a new window, its margins read as none, and
// the window would come out larger than asked by its title bar and borders. This puts the bounds
// right once the frame is there, then leaves the window alone.
class FrameWatch : public QObject {
public:
    // The window owns the watch as its child, so nobody else needs to keep or delete it.
    FrameWatch(QWidget* w, const QRect& outer) : QObject(w), m_outer(outer) {
        w->installEventFilter(this);
        // Gives up if no frame appears, so that a window the user has since placed is not pulled
        // back much later.
        QTimer::singleShot(10000, this, [this] { deleteLater(); }); // ms
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        const auto t = e->type();
        if (t != QEvent::Move && t != QEvent::Resize && t != QEvent::Show &&
            t != QEvent::WindowActivate && t != QEvent::Expose)
            return false;
        auto* w = static_cast<QWidget*>(o);
        if (!m_done && !frameMargins(w).isNull() && w->windowState() == Qt::WindowNoState) {
            // Set before the bounds are applied, because the move and resize send events straight
            // back into this filter.
            m_done = true;
            if (w->frameGeometry() != m_outer) applyOuterBounds(w, m_outer);
            w->removeEventFilter(this);
            // Deferred, since the object is still running its own filter.
            deleteLater();
        }
        return false;
    }

private:
    QRect m_outer;
    bool m_done = false;
};

} // namespace

void SetOuterBounds(QWidget* window, const QRect& outer) {
    if (!window->isWindow()) {
        window->setGeometry(outer);
        return;
    }
    applyOuterBounds(window, outer);
    if (frameMargins(window).isNull()) new FrameWatch(window, outer);
}

// The list is empty when there is no screen, so a caller must check before taking the first.
QList<QRect> ScreenWorkAreas() {
    QList<QRect> areas;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        areas << primary->availableGeometry();
    for (const QScreen* s : QGuiApplication::screens())
        if (s != QGuiApplication::primaryScreen()) areas << s->availableGeometry();
    return areas;
}

std::optional<QRect> ReadBounds(QSettings& s) {
    const auto top = ReadPixels(s, QStringLiteral("Top"));
    const auto left = ReadPixels(s, QStringLiteral("Left"));
    const auto height = ReadPixels(s, QStringLiteral("Height"));
    const auto width = ReadPixels(s, QStringLiteral("Width"));
    if (!top || !left || !height || !width) return std::nullopt;
    // QRect takes left before top, the reverse of the order in which they are read above.
    return QRect(*left, *top, *width, *height);
}

} // namespace zuka
