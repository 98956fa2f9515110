// The session's state written as it changes, so that a crash or a kill loses none of it: the
// recent-file list at once, the placement of the frame, the document windows and the video
// window a moment after the last move or resize (a drag sends many).

#include "app/settings.h"
#include "app/statusline.h"
#include "app/timebasestore.h"
#include "common/timebase.h"
#include "data/biomechform.h"
#include "frame/documentwindow.h"
#include "frame/frameform.h"
#include "frame/preferencesform.h"
#include "frame/prompts.h"
#include "taskwin/eventform.h"

#include <QAction>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <algorithm>

namespace zuka {

namespace {

constexpr int kGatherMs = 400; // a drag's moves are written once, this long after the last

void writePlacementGroup(QSettings& s, const QString& group, const QWidget* window) {
    s.beginGroup(group);
    WritePlacement(s, window);
    s.endGroup();
}

} // namespace

void TFrameForm::startSessionWatch() {
    m_sessionTimer = new QTimer(this);
    m_sessionTimer->setSingleShot(true);
    m_sessionTimer->setInterval(kGatherMs);
    connect(m_sessionTimer, &QTimer::timeout, this, [this] { WriteSessionState(); });
}

bool TFrameForm::sessionStatePending() const {
    return m_sessionTimer && m_sessionTimer->isActive();
}

void TFrameForm::noteSessionChange(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (t != QEvent::Move && t != QEvent::Resize && t != QEvent::WindowStateChange) return;
    // Placement is restored from the store at the first show; until then nothing is the user's.
    if (!m_placementRestored || !m_sessionTimer) return;
    bool mine = watched == this || (DVForm && watched == DVForm->widget());
    if (!mine) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(watched))
            mine = sub->mdiArea() == m_mdi && ((EventForm && sub->widget() == EventForm) ||
                                               (BioMechForm && sub->widget() == BioMechForm));
    }
    if (mine) m_sessionTimer->start();
}

void TFrameForm::WriteSessionState() {
    if (m_sessionTimer) m_sessionTimer->stop();
    auto s = OpenSettings();
    for (int i = 0; i < 4; ++i)
        s->setValue(QStringLiteral("MRUFiles/%1").arg(i), RecentFiles.value(i));
    writePlacementGroup(*s, QStringLiteral("MainFrame"), this);
    if (EventForm && EventForm->subWindow())
        writePlacementGroup(*s, QStringLiteral("EventFrame"), EventForm->subWindow());
    if (BioMechForm && BioMechForm->parentWidget())
        writePlacementGroup(*s, QStringLiteral("BioMechFrame"), BioMechForm->parentWidget());
    // The video window's bounds where it reads them at the next start (its frame step is its
    // own, written with the preferences).
    if (DVForm) writePlacementGroup(*s, QStringLiteral("DVFrame"), DVForm->widget());
    // QSettings replaces the file whole (a new file renamed over the old), so a crash during the
    // write leaves the previous state.
    s->sync();
    if (s->status() != QSettings::NoError)
        SetStatusText(1, QStringLiteral("The settings could not be written: ") + s->fileName());
}

void TFrameForm::Preferences1Click() {
    TPreferencesForm dialog(ReadPreferences(), this);
    if (prompt().execDialog(&dialog) != QDialog::Accepted) return;
    const Preferences p = dialog.values();
    WritePreferences(p);
    m_autosaveTimer->stop();
    if (p.autosaveSeconds > 0) m_autosaveTimer->start(p.autosaveSeconds * 1000);
    if (DVForm) DVForm->applyPlayerSettings();
    // A loaded video's own rate stays; the default is for work without one.
    if (const auto tb = TimeBase::parse(p.frameRate); tb && !TimeBaseFromVideo())
        SetCurrentTimeBase(*tb);
    if (EventForm) EventForm->ShowAnnotations(p.annotations);
}

bool TFrameForm::TileTaskAndData() {
    QMdiSubWindow* task = EventForm ? EventForm->subWindow() : nullptr;
    auto* data = BioMechForm ? qobject_cast<QMdiSubWindow*>(BioMechForm->parentWidget()) : nullptr;
    if (!task || !data) return false;
    for (QMdiSubWindow* sub : {task, data})
        if (sub->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) sub->showNormal();
    const QRect area = m_mdi->viewport()->rect();
    // The task window's bars with its frame and controls: what its own layout asks for, at
    // least a third and at most half of the area.
    const int wanted = task->sizeHint().height();
    const int top = std::clamp(wanted, area.height() / 3, area.height() / 2);
    task->setGeometry(QRect(area.left(), area.top(), area.width(), top));
    data->setGeometry(QRect(area.left(), area.top() + top, area.width(), area.height() - top));
    return true;
}

} // namespace zuka
