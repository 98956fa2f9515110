/*
 * Wraps two labels and a progress bar in functions and hands these to the status line, which thus
 * needs no widget types.
 */
#include "frame/statusline_widgets.h"

#include "app/statusline.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>

namespace zuka {

void AttachStatusLine(QLabel* label1, QLabel* label2, QProgressBar* bar) {
    // QPointer: a control destroyed before the frame detaches is skipped, not written to.
    QPointer<QLabel> l1(label1), l2(label2);
    QPointer<QProgressBar> b(bar);
    StatusLineTargets t;
    t.setText1 = [l1](const QString& s) {
        if (l1) {
            l1->setText(s);
            // Paints at once instead of waiting for the event loop, which does not run during a
            // long command.
            l1->repaint();
        }
    };
    t.setText2 = [l2](const QString& s) {
        if (l2) {
            l2->setText(s);
            l2->repaint();
        }
    };
    t.setProgress = [b](int v) {
        if (b) {
            b->setValue(v);
            b->repaint();
        }
    };
    AttachStatusLine(std::move(t));
}

} // namespace zuka
