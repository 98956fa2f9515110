#pragma once
// Mouse presses on a widget handed to a function before the widget sees them, for the windows
// whose buttons and lists act on the press (and by mouse button and modifiers) rather than on the
// click: `f` returns true when it took the press. The window system turns the second of two quick
// presses into a double click; with `everyPress` that one is a press too, so that quick clicks on a
// step button each count.

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <functional>

namespace zuka {

class PressWatch : public QObject {
public:
    using Handler = std::function<bool(QMouseEvent*)>;
    PressWatch(QObject* parent, Handler f, bool everyPress = false)
        : QObject(parent), m_f(std::move(f)), m_everyPress(everyPress) {}
    bool eventFilter(QObject*, QEvent* e) override {
        const bool press = e->type() == QEvent::MouseButtonPress ||
                           (m_everyPress && e->type() == QEvent::MouseButtonDblClick);
        return press && m_f(static_cast<QMouseEvent*>(e));
    }

private:
    Handler m_f;
    bool m_everyPress;
};

} // namespace zuka
