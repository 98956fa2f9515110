#pragma once
// TFrameForm: the main frame. It lives from start to exit and holds the document windows (the
// task-analysis window, the data-analysis window, reports) as child windows; the video window
// floats above it. It opens files by their extension, keeps the recent files, and owns the status
// line along its bottom edge.

#include "frame/windows.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QKeyEvent;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QTimer;

namespace zuka {

class HelpWindow;
class KeyRouter;
class RecoveryStore;

class TFrameForm : public QMainWindow, public FrameWindow {
    Q_OBJECT
public:
    // `makeVideoWindow` creates the video window at start-up (none when empty).
    explicit TFrameForm(std::function<VideoWindow*()> makeVideoWindow = {},
                        QWidget* parent = nullptr);
    ~TFrameForm() override;

    QWidget* widget() override { return this; }
    QMdiArea* mdiArea() const override { return m_mdi; }
    QStringList recentFiles() const override { return RecentFiles; }

    void OpenFile(const QString& FileName) override;
    void NewEventForm(const QString& FileName) override;
    // Opens the first argument (the program's name is not among them); further ones are ignored.
    void ProcessCommandLine(const QStringList& arguments);
    void MRUOpen(int index) override;
    void MRUDisplay() override;
    void RunReport(ReportKind kind, int record, const TBKEvent& doc) override;
    void RunMagnitudeReport(const TBKEvent& doc) override;
    void ShowResultTable(const ReportTable& table, const QStringList& inputs) override;
    void OpenMeasurementWindow(int frame, const QString& videoFile) override;
    void AddRecentFile(const QString& path) override;

    void NewFileClick(int tag) override;
    void Open1Click() override;
    void SaveAs1Click() override;
    void SetSaveAsVisible(bool visible) override;
    TaskAnalysisChoice TaskAnalysis() const override;
    void Exit1Click() override;
    // The user guide's window once Help > Contents has made it, else null.
    HelpWindow* helpWindow() const;

    // Writes a copy of the modified task-analysis document for recovery (every minute, or as
    // often as "AutosaveInterval" in the MainFrame group says in seconds; 0 turns it off).
    void Autosave();
    // At start: offers, one by one, the work that runs which did not end cleanly left behind.
    void OfferRecovery();

    // The session's state as a crash should find it: the recent files and the placement of the
    // frame and the document windows, written to the settings store (atomically) when they
    // change. Moves and resizes are gathered for a moment, then written at once.
    void WriteSessionState();
    bool sessionStatePending() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void NewBioMechForm(const QString& FileName);
    void SavePreference();
    void GetPreference();
    // A key typed in the frame: the active document window's key map takes it, or else the video
    // window's.
    void FormKeyDown(QKeyEvent* key);
    void Tile1Click();
    // The task window above the data window, both the full width of the work area, the task
    // window as tall as its records need (at most half), the plot below it; false (nothing done)
    // unless both are open.
    bool TileTaskAndData();
    void Cascade1Click();
    void SavePreferences1Click();
    // Edit > Preferences...: the dialog, then the values applied at once and kept.
    void Preferences1Click();
    void Video1Click();
    void Contents1Click();
    void About1Click();
    bool replaceEventForm(TBKEvent&& doc, const QString& pathName);
    void buildMenus();
    void buildStatusLine();
    void rebuildMenuBar();
    void fillWindowList();
    QMdiSubWindow* addChild(QWidget* child);
    // The task-analysis or data-analysis window in front, if any.
    QWidget* activeDocument() const;
    // Where the keyboard rests in the active document window.
    QWidget* keyboardHome() const;

    QMdiArea* m_mdi = nullptr;
    QList<QAction*> m_windowListActions;
    QPointer<HelpWindow> m_help;
    bool m_placementRestored = false;
    QString m_startDir; // the current folder when the program started
    std::unique_ptr<RecoveryStore> m_recovery;
    QTimer* m_autosaveTimer = nullptr;
    QTimer* m_sessionTimer = nullptr;
    void startSessionWatch();
    void noteSessionChange(QObject* watched, QEvent* event);
    KeyRouter* m_keys = nullptr;

    // Exactly four paths, entry 0 the newest; an empty entry is a free slot.
    QStringList RecentFiles;

    QLabel* StatusLabel1 = nullptr;
    QLabel* StatusLabel2 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    QMenu* File1;
    QMenu* Edit1;
    QMenu* Windows1;
    QMenu* Help1;
    QAction* Open1;
    QAction* SaveAs1;
    QAction* MRU[4];
    QAction* MRUSeparator;
    QAction* Video1;
};

} // namespace zuka
