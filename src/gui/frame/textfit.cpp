#include "frame/textfit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace zuka {

int TitleBarWidth(const QWidget* window, const QString& title) {
    QFont font = window->font();
    font.setBold(true);
    const QFontMetrics fm(font);
    // The icon and the minimise, maximise and close buttons are each about a line high and wide.
    return fm.horizontalAdvance(title) + 4 * (fm.height() + 8) + 16;
}

void FitWidthToTitle(QWidget* window) {
    int need = TitleBarWidth(window, window->windowTitle());
    // A layout that sets the window's minimum and maximum itself would undo the minimum set here;
    // with the default constraint the window keeps this minimum width and takes the layout's
    // minimum height.
    if (QLayout* l = window->layout(); l && l->sizeConstraint() != QLayout::SetFixedSize &&
                                       l->sizeConstraint() != QLayout::SetDefaultConstraint) {
        l->setSizeConstraint(QLayout::SetDefaultConstraint);
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    if (QLayout* l = window->layout()) need = std::max(need, l->minimumSize().width());
    if (window->minimumWidth() < need) window->setMinimumWidth(need);
    if (window->width() < need) window->resize(need, window->height());
}

namespace {

// Grows the sub-window after its contents' layout has been redone.
class ContentsWatch : public QObject {
public:
    explicit ContentsWatch(QWidget* form) : QObject(form), m_form(form) {
        form->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        const QEvent::Type t = e->type();
        if ((t == QEvent::LayoutRequest || t == QEvent::Show) && !m_pending) {
            m_pending = true;
            QTimer::singleShot(0, this, [this] {
                m_pending = false;
                grow();
            });
        }
        return false;
    }

private:
    void grow() {
        auto* sub = m_form ? qobject_cast<QMdiSubWindow*>(m_form->parentWidget()) : nullptr;
        if (!sub || !sub->isVisible() || sub->isMaximized() || sub->isMinimized()) return;
        const int dw = m_form->minimumSizeHint().width() - m_form->width();
        if (dw <= 0) return;
        QRect r = sub->geometry();
        r.setWidth(r.width() + dw);
        if (QMdiArea* area = sub->mdiArea()) {
            const QRect room = area->viewport()->rect();
            r.setWidth(std::min(r.width(), room.width()));
            // Kept inside the area: moved left when the grown window would leave it.
            r.moveLeft(std::max(room.left(), std::min(r.left(), room.right() + 1 - r.width())));
        }
        sub->setGeometry(r);
    }

    QPointer<QWidget> m_form;
    bool m_pending = false;
};

} // namespace

void GrowWithContents(QWidget* form) {
    new ContentsWatch(form);
}

} // namespace zuka
