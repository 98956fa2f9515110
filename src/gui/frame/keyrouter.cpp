#include "frame/keyrouter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace zuka {

namespace {

// A menu (or the list of a combo box) and a modal dialog (a message, an input box, a file dialog)
// hold the keyboard until they go.
bool covers(const QObject* o) {
    if (!o->isWidgetType()) return false;
    const auto* w = static_cast<const QWidget*>(o);
    return w->isWindow() && (w->windowType() == Qt::Popup || w->isModal());
}

bool somethingCovers() {
    return QApplication::activePopupWidget() || QApplication::activeModalWidget();
}

} // namespace

KeyRouter::KeyRouter(QWidget* frame, std::function<void(QKeyEvent*)> keyMap,
                     std::function<QWidget*()> home)
    : QObject(frame), m_frame(frame), m_keyMap(std::move(keyMap)), m_home(std::move(home)) {
    qApp->installEventFilter(this);
}

KeyRouter::~KeyRouter() {
    qApp->removeEventFilter(this);
}

bool KeyRouter::isEditor(const QWidget* w) {
    if (!w) return false;
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) return combo->isEditable();
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

bool KeyRouter::takes(QObject* receiver) const {
    auto* w = qobject_cast<QWidget*>(receiver);
    if (!w || w->window() != m_frame || somethingCovers()) return false;
    // A key that an edit field does not use travels up through the widgets around it, and is seen
    // here again at each: what has the keyboard decides, not where the key has got to.
    const auto keeps = [](const QWidget* x) {
        return qobject_cast<const QMenuBar*>(x) || isEditor(x);
    };
    return !keeps(w) && !keeps(QApplication::focusWidget());
}

bool KeyRouter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!takes(watched)) return false;
        m_keyMap(static_cast<QKeyEvent*>(event));
        return true;
    case QEvent::Show:
        // The first of what may be a chain: a menu whose item opens a dialog, which asks a
        // question.
        if (!m_covered && covers(watched)) {
            m_covered = true;
            m_beforeWindow = QApplication::activeWindow();
            m_beforeFocus = QApplication::focusWidget();
        }
        break;
    case QEvent::Hide:
        // Queued: after Qt has handed the keyboard back its own way, and after the command that the
        // menu item or the dialog's button started, which may disable what had the keyboard.
        if (m_covered && covers(watched))
            QMetaObject::invokeMethod(this, &KeyRouter::settle, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return false;
}

void KeyRouter::settle() {
    if (!m_covered || somethingCovers()) return;
    m_covered = false;
    // The video window takes its keys itself and hands the keyboard to the frame after its clicks.
    if (m_beforeWindow != m_frame || !m_frame->isVisible()) return;
    // The window manager may have picked another window (the video window stays on top).
    if (QApplication::activeWindow() != m_frame) m_frame->activateWindow();
    // The frame's focus, also while its activation is still on the way.
    QWidget* focus = m_frame->focusWidget();
    // Esc on a menu leaves the menu bar walked with the arrows; a second Esc gives the keyboard
    // back.
    if (qobject_cast<QMenuBar*>(focus)) return;
    // Any other control hands its keys on to the key map, and a field the user was typing in goes
    // on taking them. A field that the keyboard only landed in because what had it was disabled
    // meanwhile (an export disables the channel box while it runs), or no focus at all, would leave
    // the keys dead: the window's home takes them instead.
    if (focus && (!isEditor(focus) || focus == m_beforeFocus)) return;
    if (QWidget* home = m_home ? m_home() : nullptr) home->setFocus(Qt::OtherFocusReason);
}

} // namespace zuka
