#include "app/frameform.h"

#include "app/statusline.h"
#include "app/statusline_widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QProgressBar>
#include <QVBoxLayout>

namespace zuka {

namespace {
QFrame* bevelledCell(QWidget* content, int width) {
    auto* cell = new QFrame;
    cell->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* l = new QHBoxLayout(cell);
    l->setContentsMargins(2, 1, 2, 1);
    l->addWidget(content);
    if (width > 0) cell->setFixedWidth(width);
    return cell;
}
} // namespace

TFrameForm::TFrameForm(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Tarnholm      Zukascope Task Analysis"));
    resize(675, 403 + 26);

    auto* central = new QWidget;
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_mdi = new QMdiArea;
    v->addWidget(m_mdi, 1);

    // The status line: percentage (86 px), progress bar (170 px), operation name (the rest).
    auto* statusPanel = new QFrame;
    statusPanel->setObjectName(QStringLiteral("StatusPanel"));
    statusPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    statusPanel->setLineWidth(2);
    statusPanel->setFixedHeight(26);
    auto* h = new QHBoxLayout(statusPanel);
    h->setContentsMargins(2, 2, 2, 2);
    h->setSpacing(0);
    StatusLabel1 = new QLabel;
    StatusLabel2 = new QLabel;
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    h->addWidget(bevelledCell(StatusLabel1, 86));
    h->addWidget(bevelledCell(ProgressBar1, 170));
    h->addWidget(bevelledCell(StatusLabel2, 0), 1);
    v->addWidget(statusPanel);
    setCentralWidget(central);

    AttachStatusLine(StatusLabel1, StatusLabel2, ProgressBar1);
}

TFrameForm::~TFrameForm() { DetachStatusLine(); }

} // namespace zuka
