#include "frame/frameform.h"

#include "app/desktoprecent.h"
#include "app/documentvideo.h"
#include "app/recovery.h"
#include "app/settings.h"
#include "app/statusline.h"
#include "common/errors.h"
#include "common/numtext.h"
#include "common/textfile.h"
#include "data/biomechform.h"
#include "frame/aboutbox.h"
#include "frame/documentwindow.h"
#include "frame/helpwindow.h"
#include "frame/keyrouter.h"
#include "frame/openinputs.h"
#include "frame/prompts.h"
#include "frame/statusline_widgets.h"
#include "frame/textfit.h"
#include "frame/windows.h"
#include "reports/reportform.h"
#include "taskdoc/taskfile.h"
#include "taskwin/eventform.h"
#include "video/videoeditform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>

#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace zuka {

FrameWindow* FrameForm = nullptr;
TEventForm* EventForm = nullptr;
TBioMechForm* BioMechForm = nullptr;
VideoWindow* DVForm = nullptr;
QString HomeDir;

namespace {

const QString kGroup = QStringLiteral("MainFrame");

QFrame* bevelledCell(QWidget* content, int width) {
    auto* cell = new QFrame;
    cell->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* l = new QHBoxLayout(cell);
    l->setContentsMargins(2, 1, 2, 1);
    l->addWidget(content);
    if (width > 0) cell->setFixedWidth(width);
    return cell;
}

// The folder of the default templates: the program's own, or the user's data folder when the
// program's folder may not be written.
QString homeFolder() {
    const QString app = QCoreApplication::applicationDirPath();
    if (QFileInfo(app).isWritable()) return app + u'/';
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return data + u'/';
}

} // namespace

TFrameForm::TFrameForm(std::function<VideoWindow*()> makeVideoWindow, QWidget* parent)
    : QMainWindow(parent) {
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
    buildMenus();
    buildStatusLine();
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (sub) {
            if (auto* form = qobject_cast<TEventForm*>(sub->widget())) form->FormActivate();
        }
        // Only the active data window reports progress; Segmented follows the task window.
        if (BioMechForm) {
            if (sub && sub->widget() == BioMechForm)
                BioMechForm->FormActivate();
            else
                BioMechForm->FormDeactivate();
        }
        rebuildMenuBar();
    });

    // FormCreate, in order: the video window, the home folder, the recent files, the status line,
    // the last document folder.
    if (makeVideoWindow) {
        DVForm = makeVideoWindow();
        if (DVForm) {
            // A window of the frame's own, no longer kept on top of everything: the frame's
            // dialogs, help and messages shown after it come above it, and other programs too.
            // (Marked transient for the frame, as a dialog, openbox still raised the frame over
            // it; the first-run layout puts the two side by side.)
            QWidget* w = DVForm->widget();
            if (w->isWindow() && !w->parentWidget())
                w->setParent(this, w->windowFlags() | Qt::Window);
            DVForm->GetPreference();
            w->show();
        }
    }
    Video1->setChecked(true);
    HomeDir = homeFolder();
    LoadRecentFiles(RecentFiles);
    MRUDisplay();
    AttachStatusLine(StatusLabel1, StatusLabel2, ProgressBar1);
    m_recovery = std::make_unique<RecoveryStore>();
    m_autosaveTimer = new QTimer(this);
    connect(m_autosaveTimer, &QTimer::timeout, this, [this] { Autosave(); });
    {
        auto settings = OpenSettings();
        settings->beginGroup(kGroup);
        // Seconds; a day at most, so the milliseconds stay in range.
        const int seconds = std::clamp(
            ReadInt(*settings, QStringLiteral("AutosaveInterval")).value_or(60), 0, 86400);
        if (seconds > 0) m_autosaveTimer->start(seconds * 1000);
    }
    m_startDir = QDir::currentPath();
    const QString last = ReadLastDir();
    if (!last.isEmpty() && QFileInfo(last).isDir()) QDir::setCurrent(last);
    qApp->installEventFilter(this);
    startSessionWatch();
    m_keys = new KeyRouter(
        this, [this](QKeyEvent* key) { FormKeyDown(key); }, [this] { return keyboardHome(); });
}

TFrameForm::~TFrameForm() {
    // Keys and dialogs stop going anywhere before the windows they would go to.
    delete m_keys;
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
    delete m_help;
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
    StatusLabel1->setObjectName(QStringLiteral("StatusLabel1"));
    StatusLabel2->setObjectName(QStringLiteral("StatusLabel2"));
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    h->addWidget(bevelledCell(StatusLabel1, 86));
    h->addWidget(bevelledCell(ProgressBar1, 170));
    h->addWidget(bevelledCell(StatusLabel2, 0), 1);
    static_cast<QVBoxLayout*>(centralWidget()->layout())->addWidget(statusPanel);
}

void TFrameForm::buildMenus() {
    // The menus and items carry their names for the tests, which find them as a user does.
    const auto named = [](auto* object, const char* name) {
        object->setObjectName(QLatin1String(name));
        return object;
    };
    File1 = named(new QMenu(QStringLiteral("&File"), this), "File1");
    QMenu* newMenu = File1->addMenu(QStringLiteral("&New"));
    newMenu->addAction(QStringLiteral("Task Analysis"), this, [this] { NewFileClick(0); });
    newMenu->addAction(QStringLiteral("Data Analysis"), this, [this] { NewFileClick(2); });
    Open1 = File1->addAction(QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O), this,
                             [this] { RunGuarded(this, [this] { Open1Click(); }); });
    File1->addSeparator();
    SaveAs1 = File1->addAction(QStringLiteral("Save As..."), QKeySequence(Qt::CTRL | Qt::Key_S),
                               this, [this] { RunGuarded(this, [this] { SaveAs1Click(); }); });
    SaveAs1->setVisible(false);
    named(Open1, "Open1");
    named(SaveAs1, "SaveAs1");
    File1->addSeparator();
    for (int i = 0; i < 4; ++i) {
        MRU[i] = File1->addAction(QString(), this,
                                  [this, i] { RunGuarded(this, [this, i] { MRUOpen(i); }); });
        MRU[i]->setObjectName(QStringLiteral("MRU%1").arg(i));
    }
    MRUSeparator = named(File1->addSeparator(), "MRUSeparator");
    File1->addAction(QStringLiteral("E&xit"), this, [this] { Exit1Click(); });

    Edit1 = named(new QMenu(QStringLiteral("&Edit"), this), "Edit1");
    named(Edit1->addAction(QStringLiteral("&Preferences..."), this,
                           [this] { RunGuarded(this, [this] { Preferences1Click(); }); }),
          "Preferences1");
    Windows1 = named(new QMenu(QStringLiteral("&Windows"), this), "Windows1");
    named(Windows1->addAction(QStringLiteral("&Tile"), this, [this] { Tile1Click(); }), "Tile1");
    named(Windows1->addAction(QStringLiteral("&Cascade"), this, [this] { Cascade1Click(); }),
          "Cascade1");
    Windows1->addSeparator();
    named(Windows1->addAction(QStringLiteral("Save Preferences"), this,
                              [this] { SavePreferences1Click(); }),
          "SavePreferences1");
    Windows1->addSeparator();
    Video1 = named(Windows1->addAction(QStringLiteral("Video"), this, [this] { Video1Click(); }),
                   "Video1");
    Video1->setCheckable(true);
    connect(Windows1, &QMenu::aboutToShow, this, [this] { fillWindowList(); });

    Help1 = named(new QMenu(QStringLiteral("&Help"), this), "Help1");
    named(Help1->addAction(QStringLiteral("&Contents"), this, [this] { Contents1Click(); }),
          "Contents1");
    Help1->addSeparator();
    named(Help1->addAction(QStringLiteral("About..."), this, [this] { About1Click(); }), "About1");
    rebuildMenuBar();
}

void TFrameForm::rebuildMenuBar() {
    // The active document window's File menu takes the place of the frame's; its other menus stand
    // between File and Windows.
    QMenu* file = File1;
    QList<QMenu*> middle;
    if (QMdiSubWindow* sub = m_mdi->activeSubWindow()) {
        QList<QMenu*> menus;
        if (auto* form = qobject_cast<TEventForm*>(sub->widget())) {
            menus = form->mergedMenus();
        } else if (auto* data = qobject_cast<TBioMechForm*>(sub->widget())) {
            menus = data->mergedMenus();
            menus.prepend(File1);
        } else if (auto* child = qobject_cast<QMainWindow*>(sub->widget())) {
            // A child with a menu bar of its own (a report) shows its menus here instead.
            if (auto* bar = qobject_cast<QMenuBar*>(child->menuWidget()); bar && bar->isHidden())
                for (QAction* a : bar->actions())
                    if (a->menu()) menus << a->menu();
        }
        if (!menus.isEmpty()) {
            file = menus.first();
            middle = menus.mid(1);
        }
    }
    menuBar()->clear();
    menuBar()->addMenu(file);
    menuBar()->addMenu(Edit1);
    for (QMenu* m : middle)
        menuBar()->addMenu(m);
    menuBar()->addMenu(Windows1);
    menuBar()->addMenu(Help1);
}

void TFrameForm::fillWindowList() {
    qDeleteAll(m_windowListActions);
    m_windowListActions.clear();
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList();
    if (subs.isEmpty()) return;
    m_windowListActions << Windows1->addSeparator();
    int n = 1;
    for (QMdiSubWindow* sub : subs) {
        QAction* a = Windows1->addAction(QStringLiteral("&%1 %2").arg(n++).arg(ShownTitle(sub)),
                                         this, [this, sub] { m_mdi->setActiveSubWindow(sub); });
        a->setCheckable(true);
        a->setChecked(sub == m_mdi->activeSubWindow());
        m_windowListActions << a;
    }
}

QMdiSubWindow* TFrameForm::addChild(QWidget* child) {
    QMdiSubWindow* sub = m_mdi->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    GrowWithContents(child);
    return sub;
}

// ---- opening

void TFrameForm::OpenFile(const QString& given) {
    if (!QFileInfo::exists(given)) {
        prompt().message(this, QStringLiteral("File: %1 not found").arg(given));
        return;
    }
    // The document keeps its full path: the current folder changes as the user works, and the
    // recent-file list holds one entry per file however its name was written.
    const QString FileName = CanonicalPath(given);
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
    // Told once, here: the window draws and reports around what was damaged.
    const QString damaged = FormatReadWarnings(task.doc->ReadWarnings);
    if (!replaceEventForm(std::move(*task.doc), task.pathName)) return;
    // The video it was coded on comes with it.
    const bool named = !FileName.isEmpty() && task.pathName != u"Untitled";
    if (const QString video = DocumentVideo(named ? task.pathName : QString());
        DVForm && !video.isEmpty() && CanonicalPath(video) != CanonicalPath(DVForm->videoFile()))
        DVForm->openVideo(video);
    if (!damaged.isEmpty())
        prompt().message(this, QFileInfo(FileName).fileName() + QStringLiteral(": ") + damaged,
                         MessageKind::Warning);
    if (task.notADocument)
        prompt().message(
            this,
            QFileInfo(FileName).fileName() +
                QStringLiteral(" is an invalid Motion Analysis File; Default File Loaded"),
            MessageKind::Warning);
}

bool TFrameForm::replaceEventForm(TBKEvent&& doc, const QString& pathName) {
    if (EventForm) {
        if (!EventForm->FormCloseQuery()) return false;
        QWidget* old =
            EventForm->subWindow() ? static_cast<QWidget*>(EventForm->subWindow()) : EventForm;
        EventForm = nullptr;
        delete old; // at once, so that the new window is the only one
    }
    auto* form = new TEventForm;
    EventForm = form;
    QMdiSubWindow* sub = addChild(form);
    // Without stored placement the window fills the frame's work area.
    sub->setGeometry(form->storedGeometry().value_or(m_mdi->viewport()->rect()));
    sub->show();
    // Asking a window in the normal state for the normal state would put it back to the bounds it
    // had before it was first maximised, which a new window never had.
    if (form->storedState() && *form->storedState() != Qt::WindowNoState)
        sub->setWindowState(*form->storedState());
    form->StartDocument(std::move(doc), pathName);
    return true;
}

// ---- autosave and recovery

void TFrameForm::Autosave() {
    // The copy is written beside nothing of the user's, and the document stays modified.
    try {
        if (EventForm && EventForm->isModified())
            m_recovery->Save(QStringLiteral("task"),
                             EventForm->document().DocumentBytes(false, UserDecimalSeparator()),
                             EventForm->recoveredFrom().isEmpty() ? EventForm->pathName()
                                                                  : EventForm->recoveredFrom(),
                             DVForm ? DVForm->videoFile() : QString());
        else
            m_recovery->Remove(QStringLiteral("task"));
    } catch (const Error& e) {
        // A full disk should not raise a box every minute: the status line says it.
        SetStatusText(1, QStringLiteral("Autosave failed: ") + e.message());
    }
}

void TFrameForm::OfferRecovery() {
    for (const RecoveredDocument& doc : RecoveryStore::Leftovers()) {
        const QString when = QLocale().toString(doc.savedAt.toLocalTime(), QLocale::ShortFormat);
        const auto answer = prompt().question(
            this,
            QStringLiteral("Work on %1 was not saved when the program last ended. A copy was "
                           "autosaved at %2.\n\nRestore it? (No discards the copy; Cancel keeps "
                           "it for the next start.)")
                .arg(doc.originalPath, when),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel) continue;
        // The copy goes once it is restored, refused (No) or found damaged; a restore that did
        // not happen (the question about the open document cancelled, the copy unreadable for
        // now) keeps it for the next start.
        bool done = answer == QMessageBox::No;
        if (answer == QMessageBox::Yes) {
            TBKEvent restored;
            RunGuarded(this, [&] {
                if (!restored.ReadDocument(ReadFileBytes(doc.file), UserDecimalSeparator())) {
                    done = true;
                    throw Error(QStringLiteral("The autosaved copy of %1 is damaged and cannot "
                                               "be restored.")
                                    .arg(doc.originalPath));
                }
                // Restored as a new document with unsaved changes: Save asks where it goes, so
                // the original is never overwritten unasked.
                restored.MAFFileName = doc.originalPath;
                if (replaceEventForm(std::move(restored), QStringLiteral("Untitled"))) {
                    done = true;
                    EventForm->StartRecovered(doc.originalPath);
                    // The video it was coded on, when it is still there.
                    if (DVForm && !doc.videoPath.isEmpty() && QFileInfo::exists(doc.videoPath))
                        DVForm->openVideo(doc.videoPath);
                    Autosave();
                }
            });
        }
        if (done) RecoveryStore::Discard(doc);
    }
}

void TFrameForm::NewBioMechForm(const QString& FileName) {
    if (BioMechForm) {
        if (!BioMechForm->FormCloseQuery()) return;
        QWidget* old = BioMechForm->parentWidget() ? BioMechForm->parentWidget() : BioMechForm;
        BioMechForm = nullptr;
        delete old;
        SaveAs1->setVisible(false);
    }
    if (!FileName.isEmpty() && !QFileInfo::exists(FileName))
        throw FileError::cannotOpen(FileName, QStringLiteral("No such file"));
    auto* form = new TBioMechForm;
    BioMechForm = form;
    QMdiSubWindow* sub = addChild(form);
    sub->resize(580, 507);
    sub->show();
    form->StartDocument(FileName);
    // Below the task window, not over its bars.
    TileTaskAndData();
}

void TFrameForm::ProcessCommandLine(const QStringList& arguments) {
    if (arguments.isEmpty()) return;
    // A relative name is meant from the folder the program was started in, not from the last
    // document folder that start-up made current; the latter is still tried when the former has
    // no such file.
    QString path = arguments.first();
    if (QFileInfo(path).isRelative()) {
        const QString fromStart = QDir(m_startDir).absoluteFilePath(path);
        if (QFileInfo::exists(fromStart)) path = fromStart;
    }
    RunGuarded(this, [&] { OpenFile(path); });
}

void TFrameForm::MRUOpen(int index) {
    const QString entry = RecentFiles.value(index);
    if (!entry.isEmpty()) OpenFile(entry);
}

void TFrameForm::MRUDisplay() {
    ShowRecentFiles(MRU, MRUSeparator, RecentFiles);
    if (EventForm) EventForm->MRUDisplay();
}

void TFrameForm::RunReport(ReportKind kind, int record, const TBKEvent& doc) {
    TReportForm::Run(m_mdi, kind, record, doc);
}

void TFrameForm::RunMagnitudeReport(const TBKEvent& doc) {
    MagnitudeReport(this, doc);
}

void TFrameForm::ShowResultTable(const ReportTable& table, const QStringList& inputs) {
    (new TReportForm(m_mdi))->ShowTable(table, inputs);
}

void TFrameForm::OpenMeasurementWindow(int frame, const QString& videoFile) {
    auto* edit = new TVideoEditForm(frame, videoFile);
    QMdiArea* area = m_mdi;
    QMdiSubWindow* sub = area->addSubWindow(edit);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    edit->FormShow();
    sub->show();
    // A normal window with its title bar, whole inside the work area, even when the active
    // window was maximised (which the area would pass on to the new one) or the frame is
    // larger than the area.
    if (sub->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) sub->showNormal();
    // The whole picture and the tools, with the sub-window's title bar and borders (its contents
    // margins).
    const QMargins chrome = sub->contentsMargins();
    const QSize full =
        edit->wholeSize() + QSize(chrome.left() + chrome.right(), chrome.top() + chrome.bottom());
    sub->setMaximumSize(full);
    // The room left when the area shows its scroll bars, which the other windows may bring.
    const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QSize room = area->viewport()->size();
    if (!area->verticalScrollBar()->isVisible()) room.rwidth() -= bar;
    if (!area->horizontalScrollBar()->isVisible()) room.rheight() -= bar;
    QRect bounds(sub->pos(), full.boundedTo(room));
    bounds.moveRight(std::min(bounds.right(), room.width() - 1));
    bounds.moveBottom(std::min(bounds.bottom(), room.height() - 1));
    bounds.moveTopLeft(QPoint(std::max(0, bounds.left()), std::max(0, bounds.top())));
    sub->setGeometry(bounds);
}

void TFrameForm::AddRecentFile(const QString& path) {
    zuka::AddRecentFile(RecentFiles, path);
    // The desktop's recent files too: the file dialogs add what they open, this adds what comes
    // from the command line, a file manager and the Recent menu.
    AddDesktopRecentFile(path);
    MRUDisplay();
    WriteSessionState();
}

// ---- menu commands

void TFrameForm::NewFileClick(int tag) {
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
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".bdf");
    // Never over the open task-analysis document (saving the data file over itself is a save).
    CheckOutputOfWindow(name, true, false);
    BioMechForm->SaveBDFFIle(name); // unmodified once saved
    SaveAs1->setVisible(false);
}

void TFrameForm::SetSaveAsVisible(bool visible) {
    SaveAs1->setVisible(visible);
}

FrameWindow::TaskAnalysisChoice TFrameForm::TaskAnalysis() const {
    TaskAnalysisChoice c;
    if (!EventForm) return c;
    c.doc = &EventForm->document();
    c.pathName = EventForm->pathName();
    const TaskSelection chosen = EventForm->selection();
    c.record = chosen.record;
    c.recordLabel = chosen.recordLabel;
    c.event = chosen.elementRow;
    c.eventLabel = chosen.elementLabel;
    return c;
}

void TFrameForm::Exit1Click() {
    close();
}

void TFrameForm::Tile1Click() {
    // The task window across the top (the timeline the full width), every other window side by
    // side beneath it: the data window first, then the reports and measurements. Nothing covers
    // another.
    QMdiSubWindow* task = EventForm ? EventForm->subWindow() : nullptr;
    auto* data = BioMechForm ? qobject_cast<QMdiSubWindow*>(BioMechForm->parentWidget()) : nullptr;
    std::vector<QMdiSubWindow*> below;
    if (data) below.push_back(data);
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (sub != task && sub != data && sub->isVisible() && !sub->isMinimized())
            below.push_back(sub);
    if (!task) {
        m_mdi->tileSubWindows();
        return;
    }
    if (below.size() == 1 && below.front() == data) {
        TileTaskAndData();
        return;
    }
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (sub->windowState() & Qt::WindowMaximized) sub->showNormal();
    if (task->isMinimized()) task->showNormal();
    const QRect area = m_mdi->viewport()->rect();
    const int top =
        below.empty() ? area.height()
                      : std::clamp(task->sizeHint().height(), area.height() / 3, area.height() / 2);
    task->setGeometry(QRect(area.left(), area.top(), area.width(), top));
    const int n = int(below.size());
    for (int i = 0; i < n; ++i) {
        const int left = area.left() + area.width() * i / n;
        const int right = area.left() + area.width() * (i + 1) / n;
        below[size_t(i)]->setGeometry(
            QRect(left, area.top() + top, right - left, area.height() - top));
    }
}

void TFrameForm::Cascade1Click() {
    // Each window as large as the work area leaves it, one title bar further down and right
    // than the one before (Qt's own cascade shrinks them to their smallest useful size).
    std::vector<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (sub->isVisible() && !sub->isMinimized()) windows.push_back(sub);
    if (windows.empty()) return;
    const QRect area = m_mdi->viewport()->rect();
    const int step = std::max(16, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
    const int n = int(windows.size());
    const int shift = std::min(step, std::max(0, area.height() / 3 / std::max(1, n - 1)));
    const QSize size(area.width() - shift * (n - 1), area.height() - shift * (n - 1));
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* sub = windows[size_t(i)];
        if (sub->windowState() & Qt::WindowMaximized) sub->showNormal();
        sub->setGeometry(QRect(area.topLeft() + QPoint(shift * i, shift * i), size));
        sub->raise();
    }
}

void TFrameForm::SavePreferences1Click() {
    if (prompt().question(this, QStringLiteral("Saving new preferences"),
                          QMessageBox::Yes | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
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
    const bool created = !m_help;
    if (created) m_help = new HelpWindow(this);
    if (!m_help->showContents()) {
        prompt().message(this, QStringLiteral("The user guide is not installed."));
        return;
    }
    if (created) {
        // Wholly on the screen that holds the frame, in its middle.
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            QRect outer(QPoint(), QSize(760, 620).boundedTo(area.size())); // pixels
            outer.moveCenter(area.center());
            SetOuterBounds(m_help, outer);
        }
    }
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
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
    const QList<QRect> screens = ScreenWorkAreas();
    if (!GroupExists(kGroup)) {
        // A first start: the frame beside the video window, together filling the screen.
        if (!screens.isEmpty())
            SetOuterBounds(this, FirstRunLayout(screens.first(), kVideoMinOuterWidth).frame);
        return;
    }
    auto s = OpenSettings();
    s->beginGroup(kGroup);
    // A value missing from the group keeps the frame's own.
    QRect outer = OuterBounds(this);
    if (const auto v = ReadPixels(*s, QStringLiteral("Top"))) outer.moveTop(*v);
    if (const auto v = ReadPixels(*s, QStringLiteral("Left"))) outer.moveLeft(*v);
    if (const auto v = ReadPixels(*s, QStringLiteral("Height"))) outer.setHeight(*v);
    if (const auto v = ReadPixels(*s, QStringLiteral("Width"))) outer.setWidth(*v);
    // Back onto a screen when it stood on none (another screen layout since), and cut so that it
    // ends at the screen's edges.
    SetOuterBounds(this, FitOnScreens(outer, screens));
    // Never minimised at a start (an older version wrote that state too).
    if (const auto state = ReadInt(*s, QStringLiteral("WindowState")); state && *state != 1)
        setWindowState(WindowStateFromValue(*state));
}

void TFrameForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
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
        if (!sub->close()) {
            event->ignore();
            return;
        }
    }
    if (!m_mdi->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    if (DVForm) DVForm->widget()->hide();
    if (m_help) m_help->close();
    // Every document was saved or given up by its owner: nothing is left to recover.
    m_recovery->RemoveAll();
    event->accept();
}

QWidget* TFrameForm::activeDocument() const {
    // The current one also while a dialog has the keyboard, when the area calls none active.
    QMdiSubWindow* sub = m_mdi->currentSubWindow();
    return sub ? sub->widget() : nullptr;
}

void TFrameForm::FormKeyDown(QKeyEvent* key) {
    QWidget* doc = activeDocument();
    RunGuarded(this, [&] {
        if (EventForm && doc == EventForm)
            EventForm->FormKeyDown(key);
        else if (BioMechForm && doc == BioMechForm)
            BioMechForm->FormKeyDown(key);
        else if (DVForm)
            DVForm->FormKeyDown(key);
    });
}

QWidget* TFrameForm::keyboardHome() const {
    QWidget* doc = activeDocument();
    if (EventForm && doc == EventForm) return EventForm->keyboardHome();
    if (BioMechForm && doc == BioMechForm) return BioMechForm->keyboardHome();
    return nullptr;
}

bool TFrameForm::eventFilter(QObject* watched, QEvent* event) {
    noteSessionChange(watched, event);
    // A window that fills the work area keeps filling it when the area changes size (the window
    // manager sizes the frame after the first document window is in it).
    if (event->type() == QEvent::Resize && watched == m_mdi->viewport()) {
        const QRect before(QPoint(0, 0), static_cast<QResizeEvent*>(event)->oldSize());
        for (QMdiSubWindow* sub : m_mdi->subWindowList())
            if (sub->geometry() == before &&
                !(sub->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
                sub->setGeometry(QRect(QPoint(0, 0), static_cast<QResizeEvent*>(event)->size()));
    }
    // The Video item's tick follows the video window, also when the window manager closes it.
    // (Minimising sends a spontaneous hide and leaves the window visible.)
    if ((event->type() == QEvent::Hide || event->type() == QEvent::Show) && !event->spontaneous() &&
        DVForm && watched == DVForm->widget())
        Video1->setChecked(DVForm->widget()->isVisible());
    return QMainWindow::eventFilter(watched, event);
}

} // namespace zuka
