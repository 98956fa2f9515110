#pragma once
// The program's single windows, reached through these references only. Each document window
// empties its reference when it is destroyed.

#include <QString>
#include <QStringList>

class QKeyEvent;
class QMdiArea;
class QWheelEvent;
class QWidget;

namespace zuka {

class TBKEvent;
class TEventForm;
enum class ReportKind;
class TBioMechForm;
struct ReportTable;

// What the other windows need of the video window, the program's clock.
class VideoWindow {
public:
    virtual ~VideoWindow() = default;
    virtual QWidget* widget() = 0;
    // The frame last shown, as a number and as eight digits.
    virtual int CurrentVideoFrameInt() const = 0;
    virtual QString CurrentVideoFrame() const = 0;
    // Seeks the video to a frame.
    virtual void VideoSearch(int frame) = 0;
    // The video window's key map; it consumes every key it is given.
    virtual void FormKeyDown(QKeyEvent* event) = 0;
    // One frame forward per notch turned towards the user, one back per notch away.
    virtual void FormMouseWheel(QWheelEvent* event) = 0;
    // Reads the player's frame and state anew, so that a command acts where the video is going: the
    // frame last asked for while a seek is on its way (quick steps), else the picture on screen.
    virtual void UpdateCurrentVideoFrameMode() {}
    virtual void VideoPlayCmd() {}
    virtual void VideoPauseCmd() {}
    virtual bool isPlaying() const { return false; }
    // Confines playback to frames start..stop (0 and 0 lift it).
    virtual void OpenPlayerAtFramePositions(int start, int stop) {
        (void)start;
        (void)stop;
    }
    virtual void FormActivate() {}
    virtual void GetPreference() {}
    virtual void SavePreference() {}
    // The video on show; empty when none.
    virtual QString videoFile() const { return {}; }
    // Opens a video as the window's own Open does (the recovery opens the one the work was coded
    // on again).
    virtual void openVideo(const QString& path) { (void)path; }
    // Takes the frame step and the picture memory from the settings store anew (Preferences).
    virtual void applyPlayerSettings() {}
};

// What the other windows ask of the main frame.
// What the task-analysis window has chosen: the record and the element row of its lists (-1 and
// empty labels when none), the element that row codes (kNullEvent for the Null entry, -1 none),
// and the frame Escape holds for the next element (-1 none).
struct TaskSelection {
    int record = -1;
    QString recordLabel;
    int elementRow = -1;
    QString elementLabel;
    int element = -1;
    int heldFrame = -1;
};

class FrameWindow {
public:
    virtual ~FrameWindow() = default;
    virtual QWidget* widget() = 0;
    // The MDI area the document, report and measurement windows live in.
    virtual QMdiArea* mdiArea() const = 0;
    // Opens a file by its kind; a missing file is reported.
    virtual void OpenFile(const QString& FileName) = 0;
    // Replaces the task-analysis window (after its close question) with one on FileName, or on a
    // new untitled document when FileName is empty.
    virtual void NewEventForm(const QString& FileName) = 0;
    // File > New: 0 a task-analysis document, 2 a data-analysis document.
    virtual void NewFileClick(int tag) = 0;
    virtual void Open1Click() = 0;
    virtual void Exit1Click() = 0;
    // The data-analysis window's "Save As...".
    virtual void SaveAs1Click() = 0;
    // Shows or hides that item: it shows while the data window holds unsaved edits.
    virtual void SetSaveAsVisible(bool visible) { (void)visible; }
    // The task-analysis window's document and the record and element chosen in its lists (-1 and
    // empty labels when none is chosen); `doc` is null while there is no such window.
    struct TaskAnalysisChoice {
        const TBKEvent* doc = nullptr;
        QString pathName;
        int record = -1;
        QString recordLabel;
        int event = -1;
        QString eventLabel;
    };
    virtual TaskAnalysisChoice TaskAnalysis() const { return {}; }
    // Recent files: four paths, entry 0 the newest, an empty entry a free slot.
    virtual QStringList recentFiles() const = 0;
    virtual void AddRecentFile(const QString& path) = 0;
    virtual void MRUOpen(int index) = 0;
    // A document window has closed or changed: the frame refreshes its recent-file items.
    virtual void MRUDisplay() = 0;
    // A report on a record of the document, in a new report window (after its settings).
    virtual void RunReport(ReportKind kind, int record, const TBKEvent& doc) = 0;
    // The magnitude report: asks for records and prefix, then writes its files.
    virtual void RunMagnitudeReport(const TBKEvent& doc) = 0;
    // A finished table (a study result) in a new report window; `inputs` are the files it was
    // made from, which the window's Save As never writes over.
    virtual void ShowResultTable(const ReportTable& table, const QStringList& inputs) {
        (void)table;
        (void)inputs;
    }
    // A measurement window on the picture on the clipboard: frame `frame` of `videoFile`.
    virtual void OpenMeasurementWindow(int frame, const QString& videoFile) = 0;
};

extern FrameWindow* FrameForm;
extern TEventForm* EventForm;
extern TBioMechForm* BioMechForm;
extern VideoWindow* DVForm;

// The folder of the default templates ZUKA.DEF and ZUKA_E.DEF, ending in a separator.
extern QString HomeDir;

} // namespace zuka
