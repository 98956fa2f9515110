/*
 * Turns mouse events on a list's viewport into a drag from one row to another. A press records row
 * and position, moves beyond the drag distance set m_dragging, and the release calls m_onDrop with
 * both rows.
 */
#include "taskwin/listdrag.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>

namespace zuka {

ListDrag::ListDrag(QListWidget* list, Drop onDrop)
    : QObject(list), m_list(list), m_viewport(list->viewport()), m_onDrop(std::move(onDrop)) {
    list->viewport()->installEventFilter(this);
}

void ListDrag::pressed(QMouseEvent* event) {
    reset();
    // Assumes the caller consumed the press, so that the release is consumed too; eventFilter
    // clears the flag again for presses it lets through to the list.
    m_pressTaken = true;
    if (event->button() != Qt::LeftButton) return;
    // A press below the last item gives row -1, which leaves nothing to drag.
    m_from = m_list->indexAt(event->position().toPoint()).row();
    m_pressAt = event->position().toPoint();
}

void ListDrag::reset() {
    if (m_dragging) m_list->viewport()->unsetCursor();
    m_from = -1;
    m_dragging = false;
}

bool ListDrag::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_viewport) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Shift + left is a command of its own, not the start of a pull.
        if (e->modifiers() & Qt::ShiftModifier) {
            reset();
            return false;
        }
        pressed(e);
        m_pressTaken = false;
        return false;
    }
    case QEvent::MouseMove: {
        if (m_from < 0) return false;
        auto* e = static_cast<QMouseEvent*>(event);
        // With a distance of 10, a pull of 6 pixels across and 4 down is enough.
        if (!m_dragging && (e->position().toPoint() - m_pressAt).manhattanLength() >=
                               QApplication::startDragDistance()) {
            m_dragging = true;
            m_list->viewport()->setCursor(Qt::DragMoveCursor);
        }
        // The list would otherwise move its selection along with the pointer.
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) return false;
        const bool taken = m_pressTaken;
        m_pressTaken = false;
        if (m_from < 0) return taken;
        const bool dropped = m_dragging;
        const int from = m_from;
        // State is cleared before m_onDrop runs, so the callback meets no half-finished drag.
        reset();
        if (!dropped) return taken;
        const QPoint at = e->position().toPoint();
        if (m_list->viewport()->rect().contains(at)) m_onDrop(from, m_list->indexAt(at).row());
        return true;
    }
    default:
        return false;
    }
}

} // namespace zuka
