#pragma once
// Dragging an item within one list: a left press on an item pulled at least the platform's drag
// distance starts it, and the release drops it where the pointer is. A release outside the list
// (over another list, say) drops nothing. While an item is pulled the list's own selection stays
// as the press left it.

#include <QObject>
#include <QPoint>
#include <functional>

class QListWidget;
class QMouseEvent;

namespace zuka {

class ListDrag : public QObject {
public:
    // `targetRow` is the item under the release, or -1 below the last item.
    using Drop = std::function<void(int fromRow, int targetRow)>;
    ListDrag(QListWidget* list, Drop onDrop);

    // Starts watching a press that another handler took for itself (Ctrl + left on a record).
    void pressed(QMouseEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reset();

    QListWidget* m_list;
    QObject* m_viewport; // compared only: it may be on its way out when an event arrives
    Drop m_onDrop;
    int m_from = -1; // the row pressed; -1 when no press is watched
    QPoint m_pressAt;
    bool m_dragging = false;
    bool m_pressTaken = false; // the press went to another handler: so does its release
};

} // namespace zuka
