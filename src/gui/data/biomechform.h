#pragma once
// TBioMechForm: the data-analysis window. It shows one channel of a data file as a wave against
// video frames, with a red cursor on the video window's current frame that it polls every 50 ms.
// The wave stands still while the cursor moves across it and is placed anew around the cursor
// when the frame leaves the screen. Conditioning panels, a range selection with its summary, the
// text exports and the scaling and re-synchronisation dialogs hang off its Data menu. What it
// shows (channel, screen, conditioning, samples, summary, read-out) is its DataView; the window
// draws that and hands it the commands of its controls.

#include "common/timebase.h"
#include "data/biomechdata.h"
#include "data/dataview.h"
#include "data/exportrange.h"
#include "data/filters.h"

#include <QImage>
#include <QWidget>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QSpinBox;
class QTimer;

namespace zuka {

// Nearest integer, halves to the even neighbour (the default rounding mode), kept inside a range
// that any pixel arithmetic can take; NaN gives 0.
int RoundPixel(double v);

class TBioMechForm;

// The plot: shows the form's off-screen bitmap and hands mouse events to the form.
class TBioMechImage : public QWidget {
    Q_OBJECT
public:
    explicit TBioMechImage(TBioMechForm* form);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    TBioMechForm* m_form;
};

class TBioMechForm : public QWidget {
    Q_OBJECT
public:
    explicit TBioMechForm(QWidget* parent = nullptr);
    ~TBioMechForm() override;

    // The menus the frame shows while this window is active, after its own File menu.
    QList<QMenu*> mergedMenus() const;
    // The control that takes the keyboard when the window becomes the active one.
    QWidget* keyboardHome() const;

    void Open(const QString& AFileName);
    // Shows `fileName` (empty: an untitled window) at the default zoom and the saved preferences,
    // unmodified. Throws as Open does.
    void StartDocument(const QString& fileName);
    void SaveBDFFIle(const QString& AFileName);
    void SavePreference();
    // A tick of the window's timer: the cursor follows the video's frame, the wave its rate.
    void UpdateBioMechForm();
    // The next tick draws the wave anew where the screen is, with `reread` from samples read
    // from the file again.
    void refreshPlot(bool reread = false);
    bool FormCloseQuery();
    void FormActivate();
    void FormDeactivate();
    // The window's key map; the main frame hands it the keys typed in the window.
    void FormKeyDown(QKeyEvent* event);
    void FormMouseWheel(QWheelEvent* event);

    // What the window shows.
    const DataView& view() const { return m_view; }
    const TBiomechData& data() const { return *BA; }
    const QString& pathName() const { return PathName; }
    // The data were changed (scaling, re-synchronisation) since they were opened or saved.
    bool isModified() const { return Modified; }
    // An export is being written: closing, data edits and a second export wait for its end.
    bool isExporting() const { return Exporting; }
    // A range is selected: the summary and the non-segmented exports take it. Its ends are the
    // frames as typed or dragged (after a drag from right to left the end comes first); a typed
    // end that was refused leaves them as they were, which the labels do not show.
    bool hasSelection() const { return SelectAvail; }
    int selectionStart() const { return SelectRangeStart; }
    int selectionEnd() const { return SelectRangeEnd; }
    // The value drawn for sample i of the screen: conditioned while a conditioning panel shows.
    float ScreenValue(int64_t i) const { return m_view.value(i); }
    // The plot's geometry: its pixels per sample, its amplitude (the value at its top edge; the
    // Scale box shows it up to 32000), the row of value Y at that amplitude, the samples on a
    // screen of time scale `Index` and the automatic amplitude of the screen.
    double pixelsPerSample() const { return DStep; }
    int amplitude() const { return AmpIndex; }
    int ImageY(double Y) const;
    int ZoomScaleFrame(int Index) const;
    int AmpScale() const;
    QString cursorText(int frame, int sub) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    friend class TBioMechImage;

    void GetPreference();
    void Plot(int CurFrame, int SubFrame);
    void CalcSummary();
    void EditChannelName();
    void LoadChannelNames();
    void UpDateUnitNames();
    void ShowDataProgress(int Percent, const QString& Text);
    void FormResize();

    // Handlers.
    void ZoomComboBoxChange(int index);
    void ChannelComboBoxChange(int index);
    void AmpEditChange(int value);
    void AmpEditDblClick();
    void Summary1Click();
    void Filter1Click();
    void Smoothing1Click();
    void FilterGroupClick();
    void ConditioningCheckBoxClick();
    void FrameNumClick();
    void SelectStartLblDblClick();
    void SelectEndLblDblClick();
    void Image1MouseDown(QMouseEvent* event);
    void Image1MouseMove(QMouseEvent* event);
    void Image1MouseUp(QMouseEvent* event);
    void CreateNonSegment1Click();
    void NonSegBatchClick();
    void CreateSegmentDataClick();
    void CreateSegmentDataBatchClick();
    void SetScaling1Click();
    void ResyncVideoData1Click();
    // The shown channel per element of the record chosen in the task-analysis window.
    void StatisticsByElement1Click();

    // Frame and sub-frame under plot x.
    void positionAt(int x, int& frame, int& sub) const;
    // A frame typed for the selection's start (`start` empty) or end, checked against the data:
    // false, with the reason shown, when refused; a frame moved into the data is shown too.
    bool takeTypedFrame(const QString& text, std::optional<int64_t> start, int& frame);
    // The selection (all data when there is none) as a non-segmented export's range: throws with
    // the reason when it gives nothing to write; a range cut to the data is shown first.
    ExportRange exportRange();
    // Throws with the reason when the data file holds no samples, so a segmented export is
    // refused before any dialog.
    void refuseWithoutSamples() const;
    int currentFrame() const;
    void xorColumns(int x0, int x1, QRgb mask);
    void xorCursor(int x, int y);
    void invertBand(int a, int b);
    void showSummaryPanel(bool show);
    void relayout();
    QString unitText() const;
    void checkNotExporting() const;
    // Runs an export: progress on the status line, user input between blocks, and everything
    // that would change the data or close the window held off until it ends.
    void runExport(const std::function<void()>& work);
    void setExportControlsEnabled(bool enabled);
    // Hands the panels' switches to the view after the user changed one.
    void takeSwitches();
    int chInt() const { return m_view.chInt(); }
    // The progress of this window's loading and saving on the status line.
    TBDCallBack statusProgress();
    // An export's progress on the status line, with the user's input and the timer run between
    // its blocks.
    TBDCallBack exportProgress();
    bool saveAsFilter(QString& name, int filterIndex, const QString& extension);

    QImage DBitMap;
    int DCursor = 0, DPrevCursor = -1;   // x of the cursor now and as drawn (-1: none)
    int DYCursor = 0, DPrevYCursor = -1; // y of its tick
    int SearchCursor = -1;               // x of the blue search marker, -1: none
    double DStep = 0;                    // pixels per sample
    int SelectRangeStart = 0, SelectRangeSubFrameStart = 0;
    int SelectRangeEnd = 0, SelectRangeSubFrameEnd = 0;
    int StartDragCursor = 0, CurrentDragCursor = 0, PrevDragCursor = 0, EndDragCursor = 0;
    bool SelectDragging = false;
    bool SelectAvail = false;
    bool AmpRescaleFlag = true;
    bool m_fitFirstData = false; // the next screen that shows data sets the automatic scale
    int SubFrame = 0;
    bool SubFrameMode = false;
    QString PathName;
    std::unique_ptr<TBiomechData> BA;
    bool Modified = false;
    bool RedrawPlot = true;
    TimeBase ShownTimeBase; // the rate of the last drawing; a new one redraws
    bool RefreshPlot = false;
    quint8 ZoomIndex = 2;
    int AmpIndex = 50;
    bool Exporting = false;

    // Controls, named as the window's users know them (their object names too).
    QLabel* FrameNum;
    QComboBox* ZoomComboBox;
    QLabel* DataValue;
    QLabel* UnitLabel;
    TBioMechImage* Image1;
    QWidget* ChannelPanel;
    QComboBox* ChannelComboBox;
    QLabel* CurCursorLbl;
    QLabel* MouseDataValue;
    QLabel* UnitLabel2;
    QSpinBox* AmpUpDown; // its text field is the amplitude edit
    QLineEdit* AmpEdit;
    QLabel* UnitLabel3;
    QWidget* SummaryPanel;
    QLabel* SelectStartLbl;
    QLabel* SelectEndLbl;
    QLabel* MeanLbl;
    QLabel* SDLbl;
    QLabel* MaxLbl;
    QLabel* MinLbl;
    QLabel* DurationLbl;
    QLabel* RMSLbl;
    QWidget* SmoothPanel;
    QCheckBox* SmoothCheckBox;
    QCheckBox* Smooth2CheckBox;
    QCheckBox* Smooth3CheckBox;
    QCheckBox* OriginalWaveCheckBox;
    QWidget* FilterPanel;
    QRadioButton* DerivativeRadio;
    QRadioButton* DoubleDerivativeRadio;
    QTimer* BioMechFormTimer;

    QMenu* Data1;
    QMenu* ExportData1;
    QMenu* NonSegmented1;
    QMenu* Segmented1;
    QAction* CreateNonSegment1;
    QAction* NonSegBatch;
    QAction* CreateSegmentData;
    QAction* CreateSegmentDataBatch;
    QAction* SetScaling1;
    QAction* ResyncVideoData1;
    QAction* Summary1;
    QAction* Filter1;
    QAction* Smoothing1;
    QAction* StatisticsByElement1;

    DataView m_view;
};

} // namespace zuka
