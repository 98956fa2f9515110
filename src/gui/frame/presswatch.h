#pragma once
// Mouse presses on a widget handed to a function before the widget sees them, for the windows
// whose buttons and lists act on the press (and by mouse button and modifiers) rather than on the
// click: `f` returns true when it took the press.

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <functional>

namespace zuka {

class PressWatch : public QObject {
public:
    using Handler = std::function<bool(QMouseEvent*)>;
    PressWatch(QObject* parent, Handler f) : QObject(parent), m_f(std::move(f)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        return e->type() == QEvent::MouseButtonPress && m_f(static_cast<QMouseEvent*>(e));
    }

private:
    Handler m_f;
};

} // namespace zuka
