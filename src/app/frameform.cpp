/*
 * Runs the main window: an MDI area with menus and a status line, holding at most one task window
 * and one data window. A path from the menu, the recent list or the command line goes to OpenFile,
 * which picks NewEventForm or NewBioMechForm by the kind of file; each asks the old window,
 * deletes it and builds a new one. The global pointers let the frame and these windows reach one
 * another, and null means the window is not there. Activating a document window rebuilds the menu
 * bar, and an application-wide filter passes key presses to the task or video window. Closing asks
 * the document windows first.
 */
#include "app/frameform.h"

#include "app/aboutbox.h"
#include "app/documentwindow.h"
#include "app/helpwindow.h"
#include "app/prompts.h"
#include "app/settings.h"
#include "app/statusline.h"
#include "app/statusline_widgets.h"
#include "app/windows.h"
#include "biomech/biomechform.h"
#include "common/numtext.h"
#include "reports/reportform.h"
#include "taskdoc/taskfile.h"
#include "taskwin/eventform.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTextEdit>
#include <QVBoxLayout>

namespace zuka {

// Code that uses these pointers has to test them first. The frame sets FrameForm and DVForm in its
// constructor; the two document pointers change each time a document window is replaced.
FrameWindow* FrameForm = nullptr;
TEventForm* EventForm = nullptr;
TBioMechForm* BioMechForm = nullptr;
VideoWindow* DVForm = nullptr;
// Ends in a slash, so a file name can be appended directly, as NewEventForm does with ZUKA.DEF.
QString HomeDir;

namespace {

const QString kGroup = QStringLiteral("MainFrame");

QFrame* bevelledCell(QWidget* content, int width) {
    auto* cell = new QFrame;
    cell->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* l = new QHBoxLayout(cell);
    l->setContentsMargins(2, 1, 2, 1);
    l->addWidget(content);
    // A width of 0 leaves the cell free to stretch, which the last cell of the status line uses.
    if (width > 0) cell->setFixedWidth(width);
    return cell;
}

// The folder of the default templates: the program's own, or the user's data folder when the
// program's folder may not be written.
QString homeFolder() {
    const QString app = QCoreApplication::applicationDirPath();
    if (QFileInfo(app).isWritable()) return app + u'/';
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // writableLocation only names the folder; on a first run it may not exist yet.
    QDir().mkpath(data);
    return data + u'/';
}

// Keys typed into a text field stay there.
bool isTextEntry(QObject* o) {
    return qobject_cast<QLineEdit*>(o) || qobject_cast<QAbstractSpinBox*>(o) ||
           qobject_cast<QTextEdit*>(o) || qobject_cast<QPlainTextEdit*>(o);
}

} // namespace

TFrameForm::TFrameForm(std::function<VideoWindow*()> makeVideoWindow, QWidget* parent)
    : QMainWindow(parent) {
    // Set before the video window is made, so code reached from the factory or from GetPreference
    // already finds the frame.
    FrameForm = this;
    setWindowTitle(QStringLiteral("Tarnholm      Zukascope Task Analysis"));
    resize(675, 403);

    auto* central = new QWidget;
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_mdi = new QMdiArea;
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    v->addWidget(m_mdi, 1);
    setCentralWidget(central);
    // Both builders need what stands above: buildMenus ends in rebuildMenuBar, which asks m_mdi
    // for its active window, and buildStatusLine adds its panel to the central widget's layout.
    buildMenus();
    buildStatusLine();
    // The signal also comes with a null pointer when no sub-window is active. The menu bar is
    // rebuilt then too, which brings back the frame's own File menu.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (sub)
            if (auto* form = qobject_cast<TEventForm*>(sub->widget())) form->FormActivate();
        rebuildMenuBar();
    });

    // FormCreate, in order: the video window, the home folder, the recent files, the status line,
    // the last document folder.
    if (makeVideoWindow) {
        // The factory may return null; the frame then works without a video window, and the other
        // methods test DVForm for that.
        DVForm = makeVideoWindow();
        if (DVForm) {
            DVForm->GetPreference();
            DVForm->widget()->show();
        }
    }
    // setChecked does not emit triggered, so the tick is set without running Video1Click.
    Video1->setChecked(true);
    HomeDir = homeFolder();
    LoadRecentFiles(RecentFiles);
    MRUDisplay();
    AttachStatusLine(StatusLabel1, StatusLabel2, ProgressBar1);
    const QString last = ReadLastDir();
    // Open1Click starts its dialog in the current folder, so this makes the dialog begin where the
    // last document was. A folder that has since gone is skipped.
    if (!last.isEmpty() && QFileInfo(last).isDir()) QDir::setCurrent(last);
    // Last, because from here on eventFilter is called for events of the whole application and
    // uses the members set up above.
    qApp->installEventFilter(this);
}

// The filter is removed first, so that no event reaches a frame that is partly taken down. The
// recent files are saved while the list still exists, and the status line is detached before its
// labels and progress bar are destroyed with the central widget.
TFrameForm::~TFrameForm() {
    qApp->removeEventFilter(this);
    SaveRecentFiles(RecentFiles);
    DetachStatusLine();
    // Children go first, while the references they clear still point here.
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        delete sub;
    if (DVForm) {
        delete DVForm;
        DVForm = nullptr;
    }
    // The help window is created without a parent, so Qt's parent and child clean-up does not
    // cover it. Deleting null does nothing when help was not opened.
    delete m_help;
    // Cleared only if it still points here, so a frame created later keeps its own pointer.
    if (FrameForm == this) FrameForm = nullptr;
}

void TFrameForm::buildStatusLine() {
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
    // The cast relies on the constructor having given the central widget a QVBoxLayout. The MDI
    // area has the stretch there, so the panel keeps its fixed height at the bottom.
    static_cast<QVBoxLayout*>(centralWidget()->layout())->addWidget(statusPanel);
}

// The menus have the frame as parent and live as long as it does; rebuildMenuBar only chooses
// which of them are shown. Commands that may open or save a file run through RunGuarded, either
// here or, for New, inside NewFileClick.
void TFrameForm::buildMenus() {
    File1 = new QMenu(QStringLiteral("&File"), this);
    QMenu* newMenu = File1->addMenu(QStringLiteral("&New"));
    newMenu->addAction(QStringLiteral("Task Analysis"), this, [this] { NewFileClick(0); });
    newMenu->addAction(QStringLiteral("Data Analysis"), this, [this] { NewFileClick(2); });
    Open1 = File1->addAction(QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O), this,
                             [this] { RunGuarded(this, [this] { Open1Click(); }); });
    File1->addSeparator();
    SaveAs1 = File1->addAction(QStringLiteral("Save As..."), QKeySequence(Qt::CTRL | Qt::Key_S),
                               this, [this] { RunGuarded(this, [this] { SaveAs1Click(); }); });
    SaveAs1->setVisible(false);
    File1->addSeparator();
    // The items start without text; MRUDisplay fills or hides them once the list is loaded. Each
    // one keeps its index, not a path, so it opens whatever stands at that place when clicked.
    for (int i = 0; i < 4; ++i)
        MRU[i] = File1->addAction(QString(), this,
                                  [this, i] { RunGuarded(this, [this, i] { MRUOpen(i); }); });
    MRUSeparator = File1->addSeparator();
    File1->addAction(QStringLiteral("E&xit"), this, [this] { Exit1Click(); });

    Windows1 = new QMenu(QStringLiteral("&Windows"), this);
    Windows1->addAction(QStringLiteral("&Tile"), this, [this] { Tile1Click(); });
    Windows1->addAction(QStringLiteral("&Cascade"), this, [this] { Cascade1Click(); });
    Windows1->addSeparator();
    Windows1->addAction(QStringLiteral("Save Preferences"), this,
                        [this] { SavePreferences1Click(); });
    Windows1->addSeparator();
    Video1 = Windows1->addAction(QStringLiteral("Video"), this, [this] { Video1Click(); });
    Video1->setCheckable(true);
    // The window list is made anew each time the menu opens, so titles and the active mark are
    // current.
    connect(Windows1, &QMenu::aboutToShow, this, [this] { fillWindowList(); });

    Help1 = new QMenu(QStringLiteral("&Help"), this);
    Help1->addAction(QStringLiteral("&Contents"), this, [this] { Contents1Click(); });
    Help1->addSeparator();
    Help1->addAction(QStringLiteral("About..."), this, [this] { About1Click(); });
    rebuildMenuBar();
}

void TFrameForm::rebuildMenuBar() {
    // The active document window's File menu takes the place of the frame's; its other menus stand
    // between File and Windows.
    QMenu* file = File1;
    QList<QMenu*> middle;
    if (QMdiSubWindow* sub = m_mdi->activeSubWindow()) {
        if (auto* form = qobject_cast<TEventForm*>(sub->widget())) {
            const QList<QMenu*> menus = form->mergedMenus();
            // The first merged menu replaces File, so a task window has to return at least one. A
            // data window takes no part in this, and the frame's own menus stay.
            file = menus.first();
            middle = menus.mid(1);
        }
    }
    // clear() takes the entries off the bar but does not delete the menus, because addMenu leaves
    // their ownership where it was. They can therefore be added again at each rebuild.
    menuBar()->clear();
    menuBar()->addMenu(file);
    for (QMenu* m : middle)
        menuBar()->addMenu(m);
    menuBar()->addMenu(Windows1);
    menuBar()->addMenu(Help1);
}

void TFrameForm::fillWindowList() {
    // Deleting an action also takes it out of the menu, so the entries and the separator of the
    // last opening go before new ones are added.
    qDeleteAll(m_windowListActions);
    m_windowListActions.clear();
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList();
    if (subs.isEmpty()) return;
    m_windowListActions << Windows1->addSeparator();
    int n = 1;
    for (QMdiSubWindow* sub : subs) {
        // Numbers start at 1 and serve as the mnemonic: the second window gets "&2" and its title.
        QAction* a = Windows1->addAction(QStringLiteral("&%1 %2").arg(n++).arg(sub->windowTitle()),
                                         this, [this, sub] { m_mdi->setActiveSubWindow(sub); });
        a->setCheckable(true);
        a->setChecked(sub == m_mdi->activeSubWindow());
        m_windowListActions << a;
    }
}

QMdiSubWindow* TFrameForm::addChild(QWidget* child) {
    QMdiSubWindow* sub = m_mdi->addSubWindow(child);
    // Closing the sub-window destroys it together with the form inside, so no pointer to either
    // may be used after a close that went through.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    return sub;
}

// ---- opening

void TFrameForm::OpenFile(const QString& FileName) {
    if (!QFileInfo::exists(FileName)) {
        prompt().message(this, QStringLiteral("File: %1 not found").arg(FileName));
        return;
    }
    // A kind that matches neither branch opens nothing and shows no message. If opening throws,
    // the file is not added to the recent list.
    const FileKind kind = FileKindOf(FileName);
    if (IsTaskDocument(kind) || kind == FileKind::Template) {
        NewEventForm(FileName);
        AddRecentFile(FileName);
    } else if (kind == FileKind::DataFile) {
        NewBioMechForm(FileName);
        AddRecentFile(FileName);
    }
}

void TFrameForm::NewEventForm(const QString& FileName) {
    // The file is read before the open window is touched, so one that cannot be read leaves the
    // open document as it was.
    OpenedTask task =
        OpenTaskFile(FileName, HomeDir + QStringLiteral("ZUKA.DEF"), UserDecimalSeparator());
    if (EventForm) {
        // A refusal ends here with the old window untouched, and the task just read is dropped.
        if (!EventForm->FormCloseQuery()) return;
        // Deleting the sub-window takes the form with it. The form itself is deleted only when it
        // has no sub-window around it.
        QWidget* old =
            EventForm->subWindow() ? static_cast<QWidget*>(EventForm->subWindow()) : EventForm;
        // Cleared before the delete, so code that runs during the destruction does not find a
        // half-destroyed form through the global.
        EventForm = nullptr;
        delete old; // at once, so that the new window is the only one
    }
    auto* form = new TEventForm;
    EventForm = form;
    QMdiSubWindow* sub = addChild(form);
    if (form->storedGeometry)
        sub->setGeometry(*form->storedGeometry);
    else
        sub->resize(640, 360);
    sub->show();
    if (form->storedState) sub->setWindowState(*form->storedState);

    // The document is moved out, so task.doc must not be used below this line; notADocument is a
    // separate field and can still be read.
    form->StartDocument(std::move(*task.doc), task.pathName);
    if (task.notADocument)
        prompt().message(this,
                         QFileInfo(FileName).fileName() +
                             QStringLiteral(" is an invalid Motion Analysis File; Default File Loaded"),
                         MessageKind::Warning);
}

// An empty name makes a new, untitled analysis. As with the task window, the old form can refuse
// to close, and its pointer is cleared before it is deleted.
void TFrameForm::NewBioMechForm(const QString& FileName) {
    if (BioMechForm) {
        if (!BioMechForm->FormCloseQuery()) return;
        QWidget* old = BioMechForm->parentWidget() ? BioMechForm->parentWidget() : BioMechForm;
        BioMechForm = nullptr;
        delete old;
    }
    auto* form = new TBioMechForm;
    BioMechForm = form;
    // Set before GetPreference runs; the combo box below takes whatever ZoomIndex holds after
    // that.
    form->ZoomIndex = 2;
    QMdiSubWindow* sub = addChild(form);
    sub->show();
    if (!FileName.isEmpty()) {
        form->Open(FileName);
        form->PathName = FileName;
    } else {
        form->PathName = QStringLiteral("Untitled");
    }
    form->setWindowTitle(QStringLiteral("Data Analysis - ") + QFileInfo(form->PathName).fileName());
    sub->setWindowTitle(form->windowTitle());
    // Cleared after Open, so that loading a file does not count as a change by the user.
    form->Modified = false;
    form->GetPreference();
    // The index is limited to the last entry: with 5 entries, a ZoomIndex of 7 selects 4.
    form->ZoomComboBox->setCurrentIndex(
        std::min<int>(form->ZoomIndex, form->ZoomComboBox->count() - 1));
    form->AmpUpDown->setValue(form->AmpIndex);
    form->Plot(1, 0);
}

void TFrameForm::ProcessCommandLine(const QStringList& arguments) {
    // Only the first argument is opened; further ones are ignored.
    if (!arguments.isEmpty()) RunGuarded(this, [&] { OpenFile(arguments.first()); });
}

void TFrameForm::MRUOpen(int index) {
    // An index past the end gives an empty string, and nothing is opened.
    const QString entry = RecentFiles.value(index);
    if (!entry.isEmpty()) OpenFile(entry);
}

void TFrameForm::MRUDisplay() {
    ShowRecentFiles(MRU, MRUSeparator, RecentFiles);
    // The task window's File menu stands in for the frame's while that window is active, so its
    // list has to be refreshed as well.
    if (EventForm) EventForm->MRUDisplay();
}

void TFrameForm::RunReport(ReportKind kind, int record, const TBKEvent& doc) {
    TReportForm::Run(m_mdi, kind, record, doc);
}

void TFrameForm::RunMagnitudeReport(const TBKEvent& doc) {
    MagnitudeReport(this, doc);
}

void TFrameForm::AddRecentFile(const QString& path) {
    // The namespace is needed: inside the class the plain name finds this one-argument member and
    // hides the free function that changes the list.
    zuka::AddRecentFile(RecentFiles, path);
    MRUDisplay();
}

// ---- menu commands

void TFrameForm::NewFileClick(int tag) {
    // Tags other than 0 and 2 do nothing. An empty name asks for a new document rather than a
    // file.
    RunGuarded(this, [this, tag] {
        if (tag == 0)
            NewEventForm(QString());
        else if (tag == 2)
            NewBioMechForm(QString());
    });
}

void TFrameForm::Open1Click() {
    const QString name = prompt().openFileName(
        this, QStringLiteral("Open"), QDir::currentPath(),
        QStringLiteral("All ZUKA Data Files (*.MDF3 *.MAF *.MDF *.BDF *.mdf3 *.maf *.mdf *.bdf);;"
                       "Motion Analysis Data Files (*.MDF3 *.MAF *.MDF *.mdf3 *.maf *.mdf);;"
                       "Biomechanical Data File (*.BDF *.bdf);;"
                       "Motion Analysis Template File (*.MDT *.mdt)"));
    if (!name.isEmpty()) OpenFile(name);
}

void TFrameForm::SaveAs1Click() {
    if (!BioMechForm) return;
    QString name = prompt().saveFileName(this, QStringLiteral("Save As"), QString(),
                                         QStringLiteral("Data Analysis File (*.BDF)"));
    if (name.isEmpty()) return;
    // Only a name without a suffix is extended: "walk" becomes "walk.bdf", while "walk.txt" stays
    // as typed.
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".bdf");
    BioMechForm->SaveBDFFIle(name);
    // Reached only when the save did not throw; otherwise the command stays visible and the data
    // stays marked as modified.
    SaveAs1->setVisible(false);
    BioMechForm->Modified = false;
}

void TFrameForm::Exit1Click() {
    // Goes through closeEvent, so a document window can still stop the exit.
    close();
}

void TFrameForm::Tile1Click() {
    m_mdi->tileSubWindows();
}

void TFrameForm::Cascade1Click() {
    m_mdi->cascadeSubWindows();
}

void TFrameForm::SavePreferences1Click() {
    if (prompt().question(this, QStringLiteral("Saving new preferences"),
                          QMessageBox::Yes | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    // The frame saves its own placement, then each window that is open saves its own; absent ones
    // are skipped, and their settings are not touched here.
    SavePreference();
    if (EventForm) EventForm->SavePreference();
    if (BioMechForm) BioMechForm->SavePreference();
    if (DVForm) DVForm->SavePreference();
}

void TFrameForm::Video1Click() {
    // The item's tick has already toggled.
    if (DVForm) DVForm->widget()->setVisible(Video1->isChecked());
}

void TFrameForm::Contents1Click() {
    // Created on first use and kept, so a later call shows the same window again. Without a guide
    // it stays hidden and only the message appears.
    if (!m_help) m_help = new HelpWindow;
    if (!m_help->showContents()) {
        prompt().message(this, QStringLiteral("The user guide is not installed."));
        return;
    }
    m_help->show();
    m_help->raise();
}

HelpWindow* TFrameForm::helpWindow() const {
    return m_help;
}

void TFrameForm::About1Click() {
    TAboutBox box(this);
    prompt().execDialog(&box);
}

// ---- placement

void TFrameForm::SavePreference() {
    auto s = OpenSettings();
    s->beginGroup(kGroup);
    WritePlacement(*s, this);
}

void TFrameForm::GetPreference() {
    // Without a stored group the frame keeps the size and place it already has.
    if (!GroupExists(kGroup)) return;
    auto s = OpenSettings();
    s->beginGroup(kGroup);
    // A value missing from the group keeps the frame's own.
    int top = y(), left = x(), h = height(), w = width();
    if (const auto v = ReadInt(*s, QStringLiteral("Top"))) top = *v;
    if (const auto v = ReadInt(*s, QStringLiteral("Left"))) left = *v;
    if (const auto v = ReadInt(*s, QStringLiteral("Height"))) h = *v;
    if (const auto v = ReadInt(*s, QStringLiteral("Width"))) w = *v;
    // Shrink the frame so that it ends at the screen's edges.
    if (const QScreen* screen = this->screen()) {
        const QRect r = screen->geometry();
        // Size gives way, not position. With left 1500, width 675 and a screen 1920 wide, the
        // right edge would be at 2175, so the width becomes 420.
        if (left + w > r.width()) w = r.width() - left;
        if (top + h > r.height()) h = r.height() - top;
    }
    move(left, top);
    resize(w, h);
    // Applied after move and resize, so that a maximised frame has the stored bounds to return to.
    if (const auto state = ReadInt(*s, QStringLiteral("WindowState")))
        setWindowState(WindowStateFromValue(*state));
}

void TFrameForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first showing restores the placement; later ones leave the frame where the user has
    // put it.
    if (!m_placementRestored) {
        m_placementRestored = true;
        GetPreference();
    }
}

void TFrameForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        const auto* e = static_cast<QWindowStateChangeEvent*>(event);
        // Restored from the minimised state: the video window comes back too.
        if ((e->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized) &&
            DVForm)
            DVForm->FormActivate();
    }
}

void TFrameForm::closeEvent(QCloseEvent* event) {
    // Every document window is asked first; one Cancel keeps the program running.
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        // close() returns false when the form refuses. Windows closed earlier in the loop are
        // already gone by then and do not come back.
        if (!sub->close()) {
            event->ignore();
            return;
        }
    }
    // A sub-window still in the list after the loop also keeps the frame open.
    if (!m_mdi->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    // By default Qt ends the program when the last visible window closes, so these two may not
    // stay on screen after the frame.
    if (DVForm) DVForm->widget()->hide();
    if (m_help) m_help->close();
    event->accept();
}

bool TFrameForm::eventFilter(QObject* watched, QEvent* event) {
    // The frame sees every key before the controls in it: what the menus' shortcuts left goes to
    // the video window's key map.
    // The frame sees every key before the controls in it. What the menus' shortcuts left goes to
    // the active task-analysis window's key map, which hands on what it does not use, or else
    // straight to the video window's.
    if (event->type() == QEvent::KeyPress && !QApplication::activeModalWidget()) {
        // An application-wide filter also sees objects that are not widgets, and widgets of other
        // windows. The cast and the window() test leave those, such as an open menu or the help
        // window, to their normal handling.
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this && !isTextEntry(w)) {
            auto* key = static_cast<QKeyEvent*>(event);
            QMdiSubWindow* active = m_mdi->activeSubWindow();
            if (EventForm && active && active->widget() == EventForm) {
                RunGuarded(this, [&] { EventForm->FormKeyDown(key); });
                // Returning true ends the key's way here even when FormKeyDown had no use for it,
                // so the focused control does not receive it.
                return true;
            }
            // Without a video window the key falls through to the normal handling below.
            if (DVForm) {
                DVForm->FormKeyDown(key);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace zuka
