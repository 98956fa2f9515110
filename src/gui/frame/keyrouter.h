#pragma once
// Where the keys typed in the main frame go. The frame sees every key before the controls in it and
// hands it to a key map (the active document window's, which passes on what it does not use to the
// video window's). Keys belong to what has the keyboard, though: none is taken while a menu, a
// dialog or an input box is up, while the menu bar is walked with the arrows, or from an edit
// field. And when the last menu or dialog goes, the keyboard comes back to the frame's document
// window, so that the next hot key, arrow or Page key works at once.

#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;
class QWidget;

namespace zuka {

class KeyRouter : public QObject {
public:
    // Watches every key and every menu and dialog of the application from now on. `keyMap` takes
    // a key typed in `frame`; `home` names the widget where the active document window keeps its
    // keyboard (null when no document window is active).
    KeyRouter(QWidget* frame, std::function<void(QKeyEvent*)> keyMap,
              std::function<QWidget*()> home);
    ~KeyRouter() override;

    // A field the user types text into; it keeps every key typed in it.
    static bool isEditor(const QWidget* w);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool takes(QObject* receiver) const;
    // Once the last menu or dialog has gone: the keyboard back to the frame's document window.
    void settle();

    QWidget* m_frame;
    std::function<void(QKeyEvent*)> m_keyMap;
    std::function<QWidget*()> m_home;
    // While a menu or a dialog is up: the window and the widget that had the keyboard before it.
    bool m_covered = false;
    QPointer<QWidget> m_beforeWindow;
    QPointer<QWidget> m_beforeFocus;
};

} // namespace zuka
