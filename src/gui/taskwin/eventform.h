#pragma once
// TEventForm: the task-analysis window. The records on the left, a timeline of coloured bars in
// the middle (one per record, beside the record list), the event elements of the current record on
// the right. A 50 ms timer polls the video window for the current frame and moves a cursor over
// the timeline; commands change the document and raise ReDrawBKPlot, and the next tick redraws.
// The record, element and held frame chosen are one TaskSelection; the lists show it.

#include "common/timebase.h"
#include "frame/windows.h"
#include "taskdoc/bkevent.h"
#include "taskdoc/undohistory.h"

#include <QImage>
#include <QPointer>
#include <QPrinter>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QMdiSubWindow;
class QMenu;
class QScrollArea;
class QSplitter;
class QTimer;
class QToolButton;

namespace zuka {

class ListDrag;

// BKWindImage: shows the timeline bitmap and takes the clicks on it.
class TimelineImage : public QWidget {
    Q_OBJECT
public:
    explicit TimelineImage(const QImage& bitmap, QWidget* parent = nullptr);

signals:
    void mouseDown(QMouseEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const QImage& m_bitmap;
};

class TEventForm : public QWidget {
    Q_OBJECT
public:
    explicit TEventForm(QWidget* parent = nullptr);
    ~TEventForm() override;

    // ---- what other windows read

    // The document, its file, and whether it holds unsaved changes.
    const TBKEvent& document() const { return MA; }
    const QString& pathName() const { return PathName; }
    bool isModified() const { return Modified; }
    // The file a recovered document was autosaved from; empty once it is saved anew (and for
    // every document not recovered). The caption says "Recovered: NAME" and Save asks where.
    QString recoveredFrom() const { return RecoveredFrom; }
    // The record, element and held frame chosen in this window.
    TaskSelection selection() const;
    // Placement read from the preferences, for the frame to apply to the window's MDI frame.
    std::optional<QRect> storedGeometry() const { return m_storedGeometry; }
    std::optional<Qt::WindowStates> storedState() const { return m_storedState; }
    // The MDI frame around the window, when it has one.
    QMdiSubWindow* subWindow() const;
    // Menus merged into the main frame's menu bar while the window is active.
    QList<QMenu*> mergedMenus() const;
    // The control that takes the keyboard when the window becomes the active one.
    QWidget* keyboardHome() const;
    // The column of frame t on the timeline as last drawn, and the first and last frames it spans
    // (tests read the timeline's pixels at the columns of frames).
    int xOf(long long t) const;
    int firstShownFrame() const { return BKStart; }
    int lastShownFrame() const { return BKEnd; }

    static constexpr int kBandPitch = 30;  // pixels from one record's bar to the next
    static constexpr int kBandHeight = 20; // pixels
    static const int ZoomSeconds[9];       // the time per screen of each zoom caption
    static const char* const ZoomCaptions[9];
    // The label on an element's swatch: keypad digits as "#0".."#9", other keys as their character.
    static QString HotKeyLabel(uint16_t key);
    // True for a bar colour too close to the timeline's white to be seen without an edge (light
    // greys such as (240,240,240)).
    static bool NearBackground(QColor c) {
        return (255 - c.red()) + (255 - c.green()) + (255 - c.blue()) < 90;
    }

    // ---- commands

    // Starts the window on a document the frame has read: the first record, nothing held, no
    // loop, unmodified.
    void StartDocument(TBKEvent&& doc, const QString& pathName);
    // The document was recovered from an autosaved copy of `originalPath`: unsaved, and Save asks
    // where it goes.
    void StartRecovered(const QString& originalPath);
    // The polling cycle: the frame shown, the timeline, the loop, the annotation.
    void UpdateForm();
    // The window's key map; keys it does not consume go on to the video window.
    void FormKeyDown(QKeyEvent* event);
    void FormActivate();
    // Shows or hides the annotation panel, as its menu item does.
    void ShowAnnotations(bool show);

    // Editing and navigation, as the menus, buttons and keys give them.
    void AssignEvent();
    void DeleteCurrentEvent();
    void DeleteCurrentEventNoWarning();
    void ChangeCurrentEvent();
    void ForwardReAlign();
    void BackwardReAlign();
    void GotoPrevEvent(bool MatchEvent);
    void GotoNextEvent(bool MatchEvent);
    void GotoFirstEvent();
    void GotoLastEvent();
    void LoopSet();
    void RecallUndo();
    void Redo();
    void ShiftTime(int RecordIndex);
    void REAlignVideoData1Click();
    void RemoveDuplicateEvents1Click();

    // Records and event labels. Commands take the record and element selected in the lists.
    void GetNewRecordName();
    void GetNewEventName();
    void DeleteRecordLabel();
    void DeleteEventLabel();
    void EditRecordLabel();
    void EditEventLabel();
    void SetDefaultLabels1Click();
    void SetDefaultEvents1Click();
    void AddRandomEventRecord1Click();
    void Annotation1Click();

    // Files.
    bool Open(const QString& AFileName);
    // The document's file, empty while it is "Untitled".
    QString savedPath() const;
    QString offeredName() const;
    void rememberWithDocument();
    void Save(const QString& AFileName);
    void Save1Click();
    void SaveAs1Click();
    void Open1Click();
    void MRUClick(int index);
    void Print1Click();
    void PrinterSetup1Click();
    // The close question while the document is modified; false when the user cancelled.
    bool FormCloseQuery();
    void MRUDisplay();
    void SavePreference();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The document and the states it went through, for undo and redo.
    TBKEvent MA;
    UndoHistory History;
    QString PathName = QStringLiteral("Untitled");
    QString RecoveredFrom;
    bool Modified = false;

    // What is chosen, the window's only record of it: the lists show it, and a click in a list
    // changes it through the list's signal.
    TaskSelection m_selection{0, {}, 0, {}, 0, -1};
    // The element row chosen in the element list of the chosen record; the element it codes
    // follows.
    void setElementRow(int row);
    // The lists show the selection, and its labels are the texts they show.
    void showSelection();
    // A row chosen in a list by the user (-1: none).
    void recordRowChanged(int row);

    // View state.
    int CurBKIndex = -1; // the breakpoint of the chosen record at the frame shown
    quint8 ZoomIndex = 0;
    bool ReDrawBKPlot = true;
    // The time base the timeline was last drawn at; a change redraws it and is remembered for
    // the document.
    TimeBase ShownTimeBase;
    int BKStart = 0, BKEnd = 0; // frames
    double BKStep = 1;          // pixels per frame
    int BKCursor = 0, BKPrevCursor = 0;
    int SearchCursor = -1; // pixel column; -1 when no marker is shown
    bool LoopDone = true;
    int LoopStart = 0, LoopEnd = 0; // frames
    QImage BKBitMap;

    // Controls.
    QLabel* FrameIndex;
    QComboBox* ZoomComboBox;
    QListWidget* ListLblListBox;
    QListWidget* EventLblListBox;
    QLabel* SelectFirstLabel;
    QScrollArea* BKWindScrollBox;
    TimelineImage* BKWindImage;
    QWidget* RecordPanel;
    QWidget* EventPanel;
    QWidget* TimeBarPanel;
    QWidget* AnnotationPanel;
    QSplitter* RecordSplitter;
    QSplitter* EventSplitter;
    QToolButton* AssignButton;
    QToolButton* DeleteButton;
    QToolButton* PrevButton;
    QToolButton* LoopBtn;
    QToolButton* NextButton;
    QTimer* EventFormTimer;

    QMenu* File1;
    QMenu* Record1;
    QMenu* Event1;
    QMenu* Breakpoint1;
    QMenu* Reports1;
    QAction* UndoLast1;
    QAction* Redo1;
    QAction* Loop1;
    QAction* Save1;
    QAction* SaveAs1;
    QAction* MRU[4];
    QAction* MRUSeparator;
    QAction* Annotation1;
    ListDrag* RecordDrag;
    ListDrag* EventDrag;

    // The polling cycle and the timeline.
    // The timeline and the document follow a change of the time base (video loaded, rate set).
    void followTimeBase();
    void UpDateEventWindow();
    void GetCurrentBK();
    void UpDateTimeLine();
    void SetUpEventWindow(int CurFrame);
    void DrawTimeLine();
    void ClearEventWindow();
    void DrawCursor(int X, QColor C);
    void DrawSearchCursor(int X);
    void UpdateEventForm();
    void LoadRecordLabels();
    void LoadEventLabels(int RecordIndex);

    // Handlers.
    void ZoomComboBoxChange();
    // Another record chosen in the record list: its elements are shown.
    void ListLblListBoxChange(int row);
    void BKWindImageMouseDown(QMouseEvent* event);
    void FormResize();
    void FormShow();

    bool FindPrevBKIndex(bool MatchEvent, int& Index);
    bool FindNextBKIndex(bool MatchEvent, int& Index);
    void LoopEvent();
    void SaveUndo();
    // Undo and Redo enabled as the history allows.
    void UpdateUndoActions();

    std::vector<TEventInfoRec> DefaultEvent; // the elements every new record starts with
    // The interaction record of the two records selected in the record list.
    void Interaction();
    void OpenDefaultEvent(const QString& AFileName);
    void SaveDefaultEvent(const QString& AFileName);
    // A record or element dragged from row `from` and dropped on row `target` (-1: below the last).
    void ListLblListBoxDragDrop(int from, int target);
    void EventLblListBoxDragDrop(int from, int target);

    // Work sampling and annotations.
    void RandomIntervalAssignment(int StartTime, int EndTime, int NumInterval);
    bool UpdateAnnoteMsg = true; // false while the analyst edits the annotation field
    int ANCurFrame = 0;          // the frame, record and breakpoint when editing began
    int ANCurList = 0;
    int ANCurBKIndex = -1;
    QLineEdit* AnnotationEdit;
    QPushButton* AnnotationInsertBtn;
    void AnnotationUpdate();
    void AnnotationEditClick();
    void AnnotationInsertBtnClick();

    void SaveOldVersion(const QString& AFileName);
    void OpenDefault(const QString& AFileName);
    void SaveDefault(const QString& AFileName);
    void SaveDefaultOldVersion(const QString& AFileName);
    static void BackupFile(const QString& FileName);
    void GetPreference();
    void setCaption();
    std::optional<QRect> m_storedGeometry;
    std::optional<Qt::WindowStates> m_storedState;

    void buildEditMenus();
    void buildLabelCommands();
    void buildAnnotationPanel();
    // Shows or hides the annotation panel as its menu item's check says.
    void applyAnnotationCheck();
    bool recordListPress(QMouseEvent* event);
    bool eventListPress(QMouseEvent* event);
    QString
        m_unstoredAnnotation; // typed text that found no breakpoint, given back on the next click
    void markChanged();
    // The document as it was last read or saved: undo back to it clears the unsaved mark.
    void markSaved();
    void afterHistoryMove();
    TBKEvent m_saved;
    void buttonPressed(QToolButton* button, Qt::MouseButton mouse, Qt::KeyboardModifiers modifiers);
    void buildLayout();
    void buildMenus();
    void syncTimelineScroll(int row);
    int currentFrame() const;
    void replaceAfterAnswer(const std::function<void()>& replace);
    void warnCodePageLosses(bool document, bool oldVersion);
    QPrinter m_printer;
    bool m_closeAgreed = false; // the user already answered the close question for this replacement
};

} // namespace zuka
