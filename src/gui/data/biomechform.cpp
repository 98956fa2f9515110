/*
 * Shows one channel of a data file as a wave that follows the video's current frame, with
 * read-outs, summary statistics, smoothing and derivatives. A 50 ms timer drives the drawing:
 * UpdateBioMechForm reads the video frame and Plot either rebuilds the picture or just moves the
 * cursor in it. Most handlers only change state and raise RedrawPlot, RefreshPlot or
 * AmpRescaleFlag, which the next Plot takes up and clears. The wave is read through m_view, which
 * works on BA and must be told with Opened() after BA opens a file. The cursor is XORed into
 * DBitMap, so it has to be taken out with the position it was drawn at.
 */
#include "data/biomechform.h"

#include "app/settings.h"
#include "app/statusline.h"
#include "app/timebasestore.h"
#include "common/errors.h"
#include "common/numtext.h"
#include "data/bdfexport.h"
#include "data/conditioning.h"
#include "frame/documentwindow.h"
#include "frame/objectnames.h"
#include "frame/prompts.h"
#include "frame/windows.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace zuka {

namespace {

// A row of controls as high as its texts need, never lower than `height` (its height at the
// usual text size): with larger text the row grows instead of cutting its labels.
void fitHeight(QWidget* row, int height) {
    // With a Fixed vertical policy the row takes no spare height, which leaves that to the plot,
    // the one widget added to the window's layout with a stretch.
    row->setMinimumHeight(height);
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}
// Both GetPreference and SavePreference use this settings group; under another name, settings
// already saved would no longer be found.
const QString kGroup = QStringLiteral("BioMechFrame");

// A sunken read-out at least `width` pixels wide, and wider whenever its text needs more.
class SunkenLabel : public QLabel {
public:
    SunkenLabel(const QString& text, int width) : QLabel(text), m_width(width) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    QSize minimumSizeHint() const override { return atLeast(QLabel::minimumSizeHint()); }
    QSize sizeHint() const override { return atLeast(QLabel::sizeHint()); }

private:
    // Applied to both size hints, since a layout consults the minimum as well as the preferred
    // size. With m_width 90, a text 60 wide gives 90 and a text 120 wide gives 120.
    QSize atLeast(QSize s) const { return {std::max(s.width(), m_width), s.height()}; }
    int m_width;
};

QLabel* sunken(const QString& text, int width) {
    return new SunkenLabel(text, width);
}
} // namespace

// ---- the plot control

TBioMechImage::TBioMechImage(TBioMechForm* form) : m_form(form) {
    setObjectName(QStringLiteral("Image1"));
    setCursor(Qt::CrossCursor);
    // Move events arrive with no button held too, not just during a drag.
    setMouseTracking(true);
    // Tells Qt not to clear the background before painting, which avoids flicker; paintEvent must
    // therefore cover the whole exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(10, 10);
    // A click on the plot takes the keyboard from the fields below it, for the video's keys.
    setFocusPolicy(Qt::ClickFocus);
}

// Copies the exposed part of DBitMap pixel for pixel and draws nothing of its own. The white fill
// comes first because the widget can be larger than the picture, as with the 1 by 1 picture the
// constructor makes.
void TBioMechImage::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), Qt::white);
    p.drawImage(event->rect().topLeft(), m_form->DBitMap, event->rect());
}

void TBioMechImage::resizeEvent(QResizeEvent*) {
    m_form->FormResize();
}

void TBioMechImage::mousePressEvent(QMouseEvent* event) {
    RunGuarded(m_form, [&] { m_form->Image1MouseDown(event); });
}

void TBioMechImage::mouseMoveEvent(QMouseEvent* event) {
    RunGuarded(m_form, [&] { m_form->Image1MouseMove(event); });
}

void TBioMechImage::mouseReleaseEvent(QMouseEvent* event) {
    RunGuarded(m_form, [&] { m_form->Image1MouseUp(event); });
}

void TBioMechImage::wheelEvent(QWheelEvent* event) {
    m_form->FormMouseWheel(event);
}

// ---- the window

TBioMechForm::TBioMechForm(QWidget* parent)
    : QWidget(parent), BA(std::make_unique<TBiomechData>()), m_view(*BA) {
    setWindowTitle(QStringLiteral("Data Analysis"));
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(516, 300);
    resize(580, 507);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* top = new QWidget;
    fitHeight(top, 49);
    auto* th = new QHBoxLayout(top);
    th->addWidget(new QLabel(QStringLiteral("Cursor Frame:")));
    FrameNum = sunken(QStringLiteral("00000000.000"), 90);
    FrameNum->setObjectName(QStringLiteral("FrameNum"));
    FrameNum->installEventFilter(this);
    th->addWidget(FrameNum);
    th->addWidget(new QLabel(QStringLiteral(" Time Scale")));
    // Nine entries, indexes 0 to 8. ZoomComboBoxChange and GetPreference hold ZoomIndex to that
    // range with literal limits, and ZoomScaleFrame hands the same index to m_view, so a change to
    // this list has to be carried through to all of them.
    ZoomComboBox = new QComboBox;
    for (const char* z :
         {"0.1 sec", "1 sec", "5 sec", "15 sec", "30 sec", "1 min", "2 min", "3 min", "5 min"})
        ZoomComboBox->addItem(QString::fromLatin1(z));
    ZoomComboBox->setCurrentIndex(ZoomIndex);
    th->addWidget(ZoomComboBox);
    th->addWidget(new QLabel(QStringLiteral("Cursor Value :")));
    DataValue = sunken(QStringLiteral("0.000"), 70);
    th->addWidget(DataValue);
    UnitLabel = new QLabel;
    th->addWidget(UnitLabel);
    th->addStretch();
    v->addWidget(top);

    Image1 = new TBioMechImage(this);
    v->addWidget(Image1, 1);

    ChannelPanel = new QWidget;
    fitHeight(ChannelPanel, 55);
    auto* ch = new QHBoxLayout(ChannelPanel);
    auto* chanBox = new QVBoxLayout;
    chanBox->addWidget(new QLabel(QStringLiteral(" Channel Description")));
    ChannelComboBox = new QComboBox;
    ChannelComboBox->setMinimumWidth(140);
    ChannelComboBox->installEventFilter(this);
    chanBox->addWidget(ChannelComboBox);
    ch->addLayout(chanBox);
    auto* mouseBox = new QGridLayout;
    mouseBox->addWidget(new QLabel(QStringLiteral("Mouse Frame")), 0, 0);
    CurCursorLbl = sunken(QString(), 80);
    mouseBox->addWidget(CurCursorLbl, 0, 1);
    mouseBox->addWidget(new QLabel(QStringLiteral("Mouse  Value :")), 1, 0);
    MouseDataValue = sunken(QString(), 70);
    mouseBox->addWidget(MouseDataValue, 1, 1);
    UnitLabel2 = new QLabel;
    mouseBox->addWidget(UnitLabel2, 1, 2);
    ch->addLayout(mouseBox);
    ch->addWidget(new QLabel(QStringLiteral("Scale")));
    AmpUpDown = new QSpinBox;
    AmpUpDown->setRange(1, 32000);
    AmpUpDown->setValue(50);
    AmpUpDown->setGroupSeparatorShown(false);
    // valueChanged comes with each keystroke, so typing 120 into an empty field passes through 1
    // and 12 and the plot follows on the way.
    AmpUpDown->setKeyboardTracking(true);
    // The spin box's own editor receives the mouse and key events over the number, so the event
    // filter has to sit on it and not on the spin box.
    AmpEdit = AmpUpDown->findChild<QLineEdit*>();
    AmpEdit->installEventFilter(this);
    ch->addWidget(AmpUpDown);
    UnitLabel3 = new QLabel;
    ch->addWidget(UnitLabel3);
    ch->addStretch();
    v->addWidget(ChannelPanel);

    // As high and wide as its texts: the window widens when a value with its unit needs more.
    SummaryPanel = new QWidget;
    auto* sh = new QHBoxLayout(SummaryPanel);
    auto* range = new QVBoxLayout;
    range->addWidget(new QLabel(QStringLiteral("Selection Range")));
    auto* ends = new QHBoxLayout;
    SelectStartLbl = sunken(QString(), 70);
    SelectEndLbl = sunken(QString(), 70);
    SelectStartLbl->installEventFilter(this);
    SelectEndLbl->installEventFilter(this);
    ends->addWidget(SelectStartLbl);
    ends->addWidget(new QLabel(QStringLiteral("to")));
    ends->addWidget(SelectEndLbl);
    range->addLayout(ends);
    sh->addLayout(range);
    auto* summary = new QGroupBox(QStringLiteral("Summary"));
    auto* sg = new QGridLayout(summary);
    sg->setContentsMargins(4, 0, 4, 0);
    sg->setVerticalSpacing(0);
    MeanLbl = new QLabel;
    SDLbl = new QLabel;
    MaxLbl = new QLabel;
    MinLbl = new QLabel;
    DurationLbl = new QLabel;
    RMSLbl = new QLabel;
    sg->addWidget(MeanLbl, 0, 0);
    sg->addWidget(SDLbl, 1, 0);
    sg->addWidget(MaxLbl, 0, 1);
    sg->addWidget(MinLbl, 1, 1);
    sg->addWidget(DurationLbl, 0, 2);
    sg->addWidget(RMSLbl, 1, 2);
    sh->addWidget(summary, 1);
    SummaryPanel->hide();
    v->addWidget(SummaryPanel);

    SmoothPanel = new QWidget;
    fitHeight(SmoothPanel, 35);
    auto* smh = new QHBoxLayout(SmoothPanel);
    smh->setContentsMargins(2, 0, 2, 0);
    auto* smooth = new QGroupBox(QStringLiteral("Smoothing"));
    auto* smg = new QHBoxLayout(smooth);
    smg->setContentsMargins(4, 0, 4, 0);
    SmoothCheckBox = new QCheckBox(QStringLiteral("Smooth"));
    Smooth2CheckBox = new QCheckBox(QStringLiteral("Smooth2"));
    Smooth3CheckBox = new QCheckBox(QStringLiteral("Smooth3"));
    OriginalWaveCheckBox = new QCheckBox(QStringLiteral("Display Original Wave (In Green)"));
    // Bound to clicked, which setChecked in code does not send; a program-made change of a box
    // must call takeSwitches itself.
    for (QCheckBox* c : {SmoothCheckBox, Smooth2CheckBox, Smooth3CheckBox, OriginalWaveCheckBox}) {
        smg->addWidget(c);
        connect(c, &QCheckBox::clicked, this, [this] { ConditioningCheckBoxClick(); });
    }
    smh->addWidget(smooth);
    SmoothPanel->hide();
    v->addWidget(SmoothPanel);

    FilterPanel = new QWidget;
    fitHeight(FilterPanel, 35);
    auto* fh = new QHBoxLayout(FilterPanel);
    fh->setContentsMargins(2, 0, 2, 0);
    auto* filters = new QGroupBox(QStringLiteral("Filters"));
    auto* fg = new QGridLayout(filters);
    fg->setContentsMargins(4, 0, 4, 0);
    DerivativeRadio = new QRadioButton(QStringLiteral("Derivative"));
    DoubleDerivativeRadio = new QRadioButton(QStringLiteral("Double-Derivative"));
    DerivativeRadio->setChecked(true);
    fg->addWidget(DerivativeRadio, 0, 0);
    fg->addWidget(DoubleDerivativeRadio, 0, 1);
    fg->setColumnStretch(2, 1);
    for (QRadioButton* r : {DerivativeRadio, DoubleDerivativeRadio})
        connect(r, &QRadioButton::clicked, this,
                [this] { RunGuarded(this, [this] { FilterGroupClick(); }); });
    fh->addWidget(filters);
    FilterPanel->hide();
    v->addWidget(FilterPanel);

    // The Data menu, shown in the frame's menu bar while this window is active.
    Data1 = new QMenu(QStringLiteral("&Data"), this);
    ExportData1 = Data1->addMenu(QStringLiteral("&Export Data"));
    NonSegmented1 = ExportData1->addMenu(QStringLiteral("Non Segmented"));
    CreateNonSegment1 = NonSegmented1->addAction(
        QStringLiteral("Single"), this, Guarded(this, &TBioMechForm::CreateNonSegment1Click));
    NonSegBatch = NonSegmented1->addAction(QStringLiteral("Batch..."), this,
                                           Guarded(this, &TBioMechForm::NonSegBatchClick));
    Segmented1 = ExportData1->addMenu(QStringLiteral("Segmented"));
    CreateSegmentData = Segmented1->addAction(QStringLiteral("Single"), this,
                                              Guarded(this, &TBioMechForm::CreateSegmentDataClick));
    CreateSegmentDataBatch =
        Segmented1->addAction(QStringLiteral("Batch..."), this,
                              Guarded(this, &TBioMechForm::CreateSegmentDataBatchClick));
    // Segmented export needs the task-analysis window for its elements. The entry starts disabled
    // and is set again from EventForm in FormActivate and each time the Data menu opens.
    Segmented1->setEnabled(false);
    Data1->addSeparator();
    SetScaling1 = Data1->addAction(QStringLiteral("&Data Scaling..."), this,
                                   Guarded(this, &TBioMechForm::SetScaling1Click));
    ResyncVideoData1 = Data1->addAction(QStringLiteral("&Video/Data Resyncing..."), this,
                                        Guarded(this, &TBioMechForm::ResyncVideoData1Click));
    Data1->addSeparator();
    Summary1 = Data1->addAction(QStringLiteral("Summary Stats"), this,
                                Guarded(this, &TBioMechForm::Summary1Click));
    Filter1 = Data1->addAction(QStringLiteral("Filtering"), this,
                               Guarded(this, &TBioMechForm::Filter1Click));
    Smoothing1 = Data1->addAction(QStringLiteral("Smoothing"), this,
                                  Guarded(this, &TBioMechForm::Smoothing1Click));
    for (QAction* a : {Summary1, Filter1, Smoothing1})
        a->setCheckable(true);
    StatisticsByElement1 =
        Data1->addAction(QStringLiteral("Statistics by &Element..."), this,
                         Guarded(this, &TBioMechForm::StatisticsByElement1Click));
    connect(Data1, &QMenu::aboutToShow, this,
            [this] { Segmented1->setEnabled(EventForm != nullptr); });

    // Picking another entry sends both signals, and the second finds index equal to ZoomIndex and
    // is ignored. currentIndexChanged is needed for changes made by the keyboard or by code.
    connect(ZoomComboBox, &QComboBox::activated, this, [this](int i) { ZoomComboBoxChange(i); });
    connect(ZoomComboBox, &QComboBox::currentIndexChanged, this,
            [this](int i) { ZoomComboBoxChange(i); });
    // Only activated is used, so refilling the box or setting its index in code does not switch
    // the channel. Picking the current channel again does arrive here and fits the amplitude anew.
    connect(ChannelComboBox, &QComboBox::activated, this,
            [this](int i) { RunGuarded(this, [&] { ChannelComboBoxChange(i); }); });
    connect(AmpUpDown, &QSpinBox::valueChanged, this, [this](int v) { AmpEditChange(v); });

    // The controls, menus and actions go by their names, for the tests as for a user's scripts.
    NameObjects({
        {ZoomComboBox, "ZoomComboBox"},
        {DataValue, "DataValue"},
        {UnitLabel, "UnitLabel"},
        {ChannelPanel, "ChannelPanel"},
        {ChannelComboBox, "ChannelComboBox"},
        {CurCursorLbl, "CurCursorLbl"},
        {MouseDataValue, "MouseDataValue"},
        {UnitLabel2, "UnitLabel2"},
        {AmpUpDown, "AmpUpDown"},
        {UnitLabel3, "UnitLabel3"},
        {SummaryPanel, "SummaryPanel"},
        {SelectStartLbl, "SelectStartLbl"},
        {SelectEndLbl, "SelectEndLbl"},
        {MeanLbl, "MeanLbl"},
        {SDLbl, "SDLbl"},
        {MaxLbl, "MaxLbl"},
        {MinLbl, "MinLbl"},
        {DurationLbl, "DurationLbl"},
        {RMSLbl, "RMSLbl"},
        {SmoothPanel, "SmoothPanel"},
        {SmoothCheckBox, "SmoothCheckBox"},
        {Smooth2CheckBox, "Smooth2CheckBox"},
        {Smooth3CheckBox, "Smooth3CheckBox"},
        {OriginalWaveCheckBox, "OriginalWaveCheckBox"},
        {FilterPanel, "FilterPanel"},
        {DerivativeRadio, "DerivativeRadio"},
        {DoubleDerivativeRadio, "DoubleDerivativeRadio"},
        {Data1, "Data1"},
        {ExportData1, "ExportData1"},
        {NonSegmented1, "NonSegmented1"},
        {Segmented1, "Segmented1"},
        {CreateNonSegment1, "CreateNonSegment1"},
        {NonSegBatch, "NonSegBatch"},
        {CreateSegmentData, "CreateSegmentData"},
        {CreateSegmentDataBatch, "CreateSegmentDataBatch"},
        {SetScaling1, "SetScaling1"},
        {ResyncVideoData1, "ResyncVideoData1"},
        {Summary1, "Summary1"},
        {Filter1, "Filter1"},
        {Smoothing1, "Smoothing1"},
        {StatisticsByElement1, "StatisticsByElement1"},
    });

    // A one-pixel picture stands in until FormResize knows the size of the plot, so that code
    // dividing by or looping over its size has something valid. Format_RGB32 matters: the XOR
    // drawing treats each pixel as one QRgb.
    DBitMap = QImage(1, 1, QImage::Format_RGB32);
    DBitMap.fill(Qt::white);
    GetPreference();
    BioMechFormTimer = new QTimer(this);
    BioMechFormTimer->setInterval(50);
    // Runs 20 times a second. Besides the plot it refreshes the unsaved mark, so code that changes
    // the data just has to set Modified.
    connect(BioMechFormTimer, &QTimer::timeout, this, [this] {
        RunGuarded(this, [this] {
            UpdateBioMechForm();
            ShowUnsavedMark(this, Modified);
        });
    });
    BioMechFormTimer->start();
}

// The global pointer is cleared only when it names this window, since another data window may have
// taken its place by now.
TBioMechForm::~TBioMechForm() {
    BioMechFormTimer->stop();
    if (BioMechForm == this) BioMechForm = nullptr;
}

QList<QMenu*> TBioMechForm::mergedMenus() const {
    return {Data1};
}

QWidget* TBioMechForm::keyboardHome() const {
    return Image1;
}

// Without a video window the plot stands at frame 0.
int TBioMechForm::currentFrame() const {
    return DVForm ? DVForm->CurrentVideoFrameInt() : 0;
}

// ---- file

void TBioMechForm::Open(const QString& AFileName) {
    // Checked before BA is touched, so a refused open leaves the present file as it was.
    checkNotExporting();
    try {
        BA->Open(AFileName);
    } catch (const FileError&) {
        // BA may already have changed when the read failed, so the view is brought in line before
        // the error goes on to the caller. The title, PathName and Modified keep their old values
        // on this path, unlike the Error case below, which carries on as an opened window without
        // channels.
        m_view.Opened();
        throw;
    } catch (const Error& e) {
        // Not a data file: the window stays, with no channels and a flat wave.
        prompt().message(this, QString::fromUtf8(e.what()), MessageKind::Warning);
    }
    m_view.Opened();
    {
        const QSignalBlocker block(ChannelComboBox);
        ChannelComboBox->clear();
        for (int i = 0; i < BA->MaxCh; ++i)
            ChannelComboBox->addItem(ChannelEntry(*BA, i));
        if (BA->MaxCh > 0) ChannelComboBox->setCurrentIndex(m_view.channel());
    }
    UpDateUnitNames();
    DCursor = 0;
    // -1 means that no cursor is drawn in the picture, so Plot has none to take out.
    DPrevCursor = -1;
    DYCursor = 0;
    DPrevYCursor = -1;
    SearchCursor = -1;
    Modified = false;
    PathName = AFileName;
    setWindowTitle(QFileInfo(AFileName).fileName());
    SetScaling1->setEnabled(true);
    SelectRangeStart = SelectRangeEnd = 0;
    // Nothing is drawn here: the next Plot places the screen around the current frame and, with
    // AmpRescaleFlag, fits the scale to the new values.
    RedrawPlot = true;
    AmpRescaleFlag = true;
}

// Save, CopyData and WriteClose form one sequence. If one of them throws, WriteCancel ends the
// write, the status line is cleared and the error goes on to the caller. Modified is cleared after
// the try block, so a failed save still counts as unsaved.
void TBioMechForm::SaveBDFFIle(const QString& AFileName) {
    checkNotExporting();
    try {
        BA->Save(AFileName);
        // Progress shows while this window is the active one, as for loading.
        BA->CopyData(m_view.BDCallBack);
        BA->WriteClose();
    } catch (...) {
        BA->WriteCancel();
        ClearStatus();
        throw;
    }
    if (FrameForm) FrameForm->SetSaveAsVisible(false);
    Modified = false;
}

bool TBioMechForm::FormCloseQuery() {
    // A running export refuses the close before the question about unsaved changes is asked.
    if (Exporting) {
        prompt().message(
            this, QStringLiteral("An export is being written. Close the window when it has ended."),
            MessageKind::Information);
        return false;
    }
    return AskToSaveChanges(
        this, Modified, PathName,
        [] {
            if (FrameForm) FrameForm->SaveAs1Click();
        },
        [] { return false; });
}

void TBioMechForm::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    // The window object can outlive its closing, so the timer is stopped here and not just in the
    // destructor; otherwise ticks would go on plotting a closed window.
    BioMechFormTimer->stop();
    FormDeactivate();
    if (BioMechForm == this) {
        BioMechForm = nullptr;
        if (FrameForm) FrameForm->SetSaveAsVisible(false);
    }
    DocumentWindowClosed();
}

// Called ahead of the first change by opening, saving, switching the channel and renaming it, so
// each is refused as a whole and not halfway.
void TBioMechForm::checkNotExporting() const {
    if (Exporting)
        throw Error(QStringLiteral("An export is being written; wait until it has ended."));
}

void TBioMechForm::GetPreference() {
    // With no settings saved yet, the members keep the values they have.
    if (!GroupExists(kGroup)) return;
    auto s = OpenSettings();
    s->beginGroup(kGroup);
    // Position and state belong to the enclosing window when there is one. SavePreference makes
    // the same choice, so what is written is what gets restored.
    QWidget* w = parentWidget() ? parentWidget() : this;
    if (const auto bounds = ReadBounds(*s)) w->setGeometry(*bounds);
    if (const auto state = ReadInt(*s, QStringLiteral("WindowState")))
        w->setWindowState(WindowStateFromValue(*state));
    // An index outside the time scale list is pulled to its nearest end: 12 becomes 8 and -3
    // becomes 0.
    if (const auto zoom = ReadInt(*s, QStringLiteral("ZoomIndex")))
        ZoomIndex = static_cast<quint8>(std::clamp(*zoom, 0, 8));
    // ImageY divides by AmpIndex, so zero must not get in; zero and negative values become 50, the
    // start value of the Scale box.
    if (const auto amp = ReadInt(*s, QStringLiteral("AmpIndex"))) AmpIndex = *amp <= 0 ? 50 : *amp;
}

void TBioMechForm::SavePreference() {
    auto s = OpenSettings();
    s->beginGroup(kGroup);
    WritePlacement(*s, parentWidget() ? parentWidget() : this);
    s->setValue(QStringLiteral("ZoomIndex"), ZoomIndex);
    s->setValue(QStringLiteral("AmpIndex"), AmpIndex);
}

// ---- activation and progress

void TBioMechForm::FormActivate() {
    Segmented1->setEnabled(EventForm != nullptr);
    m_view.BDCallBack = statusProgress();
}

void TBioMechForm::FormDeactivate() {
    // During an export the callback is kept, so that progress goes on showing when the user turns
    // to another window.
    if (!Exporting) m_view.BDCallBack = nullptr;
}

TBDCallBack TBioMechForm::statusProgress() {
    return [this](int p, const QString& t) { ShowDataProgress(p, t); };
}

void TBioMechForm::ShowDataProgress(int Percent, const QString& Text) {
    // A negative percentage is the signal that the work has ended, and clears the status line.
    if (Percent < 0) {
        ClearStatus();
        return;
    }
    SetProgress(Percent);
    SetStatusText(2, Text);
}

// ---- layout

void TBioMechForm::FormResize() {
    // Kept to at least 1 by 1, as a zero-sized QImage would be a null image that cannot be drawn
    // on.
    const QSize size = Image1->size().expandedTo(QSize(1, 1));
    if (DBitMap.size() != size) {
        DBitMap = QImage(size, QImage::Format_RGB32);
        DBitMap.fill(Qt::white);
        // The old cursor went with the old picture. XORing it out of the new white one would draw
        // a stray line.
        DPrevCursor = -1;
    }
    RefreshPlot = true;
}

void TBioMechForm::refreshPlot(bool reread) {
    // With `reread` the view drops what it has read, for when the stored values changed; otherwise
    // just the picture is drawn again.
    if (reread) m_view.ReadDataReset();
    RefreshPlot = true;
}

void TBioMechForm::relayout() {
    // Applies the pending layout at once. FormResize would otherwise measure Image1 at its size
    // from before a panel was shown or hidden.
    layout()->activate();
    FormResize();
}

// ---- drawing

int TBioMechForm::ZoomScaleFrame(int Index) const {
    // The result counts samples, not video frames, and follows the time base, so it is asked for
    // anew at each use.
    return m_view.samplesPerScreen(Index, CurrentTimeBase());
}

// Maps values from -AmpIndex to AmpIndex onto the picture's height, with zero in the middle and
// larger values higher up. With height 200 and AmpIndex 50, 0 gives y 100, 25 gives 200 - 150 = 50
// and 50 gives 0. -50 gives 200, one row below the picture, so callers must expect results outside
// it.
int TBioMechForm::ImageY(double Y) const {
    const double H = DBitMap.height();
    return int(H) - RoundPixel(H / 2 * (Y / AmpIndex) + H / 2);
}

// A frame as the read-outs show it: eight digits, or with sub-frames shown the frame and its
// fraction.
QString TBioMechForm::cursorText(int frame, int sub) const {
    // `sub` counts samples within a frame and chInt() is how many a frame has: frame 12 with sub 3
    // of 10 reads as 12.3.
    return SubFrameMode
               ? FormatFixedWidth(frame + double(sub) / chInt(), 8, 3, UserDecimalSeparator())
               : FrameText(frame);
}

int TBioMechForm::AmpScale() const {
    return m_view.ampScale(ZoomScaleFrame(ZoomIndex));
}

// Applying the same mask to the same columns twice restores the picture, which is how lines are
// removed without a redraw. White 0xffffffff with mask 0x00ff0000 becomes 0xff00ffff, and again
// 0xffffffff. The ends may come in either order and are cut to the picture; a range wholly outside
// it changes nothing.
void TBioMechForm::xorColumns(int x0, int x1, QRgb mask) {
    if (x0 > x1) std::swap(x0, x1);
    x0 = std::max(x0, 0);
    x1 = std::min(x1, DBitMap.width() - 1);
    if (x0 > x1) return;
    for (int y = 0; y < DBitMap.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(DBitMap.scanLine(y));
        for (int x = x0; x <= x1; ++x)
            row[x] ^= mask;
    }
    Image1->update(x0, 0, x1 - x0 + 1, DBitMap.height());
}

// Draws the cursor, or removes it when called again with the same x and y on the same picture. It
// is a full column plus a bar of 21 pixels, from x - 10 to x + 10, at the height of the value. A y
// outside the picture leaves the bar out both times, so the pair still cancels.
void TBioMechForm::xorCursor(int x, int y) {
    const QRgb red = 0x00ff0000;
    xorColumns(x, x, red);
    if (y >= 0 && y < DBitMap.height()) {
        auto* row = reinterpret_cast<QRgb*>(DBitMap.scanLine(y));
        for (int i = std::max(0, x - 10); i <= std::min(DBitMap.width() - 1, x + 10); ++i)
            row[i] ^= red;
        Image1->update(x - 10, y, 21, 1);
    }
}

void TBioMechForm::UpdateBioMechForm() {
    // The time scale, derivatives and durations follow the video's rate.
    if (CurrentTimeBase() != ShownTimeBase) {
        ShownTimeBase = CurrentTimeBase();
        RedrawPlot = true;
        // A plain wave keeps its heights when the rate changes, but a conditioned one can change
        // with it, so the scale is fitted again just for that. A fit already asked for is kept.
        AmpRescaleFlag = AmpRescaleFlag || m_view.conditioned();
    }
    const int F = currentFrame();
    FrameNum->setText(cursorText(F, SubFrame));
    Plot(F, SubFrame);
}

// Takes one of two ways. If the frame has left the screen or a flag is up, the picture is rebuilt:
// place, load, fit the scale, draw the wave, then the cursor. Otherwise the cursor alone is moved
// by XOR, which keeps the 50 ms ticks cheap.
void TBioMechForm::Plot(int CurFrame, int SubFrame) {
    const int fcnt = ZoomScaleFrame(ZoomIndex);
    const int64_t cur = m_view.indexOf(CurFrame, SubFrame);
    const bool outside = !m_view.shows(CurFrame);
    if (outside || RedrawPlot || RefreshPlot) {
        const int W = DBitMap.width();
        // Pixels per sample: a plot 600 wide showing 300 samples gives 2.0. It stays in force for
        // the cursor moves until the next rebuild.
        DStep = double(W) / fcnt;
        // A refresh alone redraws the screen where it is, unless the frame has left it.
        if (RedrawPlot || outside || !RefreshPlot) {
            // Once the screen moves, the selected band no longer lies over the same samples, so
            // the selection is dropped with it.
            m_view.placeAround(CurFrame, fcnt);
            SelectAvail = false;
            SelectStartLbl->clear();
            SelectEndLbl->clear();
        }
        // Pixel column of the current sample. With the screen starting at frame 100, 10 samples a
        // frame and DStep 0.5, frame 110 with sub-frame 5 is sample 105, and 52.5 rounds to 52.
        DCursor = RoundPixel(((int64_t(CurFrame) - m_view.start()) * chInt() + SubFrame) * DStep);
        DBitMap.fill(Qt::white);
        // Has to follow placeAround, which decides what part is read, and come before the scale
        // fit and the drawing, which use the loaded values.
        m_view.load(fcnt, CurrentTimeBase());
        // A fit for the first data stays pending while the screen shows none, for instance when
        // the video stands before the start of the data, and is done on the first screen that has
        // some.
        if (AmpRescaleFlag || (m_fitFirstData && m_view.showsData())) {
            AmpIndex = std::max(1, AmpScale());
            // Without the blocker the box would send its capped value back through AmpEditChange:
            // a fitted scale of 40000 shows as 32000 in the box but must stay 40000 in AmpIndex.
            const QSignalBlocker block(AmpUpDown);
            AmpUpDown->setValue(std::min(AmpIndex, 32000));
            AmpRescaleFlag = false;
            if (m_view.showsData()) m_fitFirstData = false;
        }

        QPainter p(&DBitMap);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::red, 0));
        p.drawLine(0, ImageY(0), W, ImageY(0));
        std::vector<QPoint> pts(static_cast<std::size_t>(fcnt));
        auto polyline = [&](auto value, const QColor& color) {
            for (int i = 0; i < fcnt; ++i)
                pts[std::size_t(i)] = QPoint(RoundPixel(i * DStep), ImageY(value(i)));
            p.setPen(QPen(color, 0));
            p.drawPolyline(pts.data(), fcnt);
        };
        // The original wave goes first, so that the conditioned one in black lies on top where
        // they meet.
        if (m_view.switches().showsOriginal())
            polyline([&](int i) { return m_view.rawValue(i); }, Qt::green);
        polyline([&](int i) { return ScreenValue(i); }, Qt::black);
        // The painter must be finished before xorCursor writes to the picture's pixels directly.
        p.end();
        DYCursor = ImageY(m_view.valueAt(CurFrame, SubFrame));
        // A marker drawn on the old picture is gone with it.
        SearchCursor = -1;
        xorCursor(DCursor, DYCursor);
        Image1->update();
    } else {
        DCursor = RoundPixel(double(cur) * DStep);
        DYCursor = ImageY(ScreenValue(cur));
        // An unmoved cursor is left alone, so a standing video causes no repainting.
        if (DCursor != DPrevCursor || DYCursor != DPrevYCursor) {
            // The old cursor comes out first, at the position and height it was drawn with. A
            // search marker in the new column is then taken away before the new cursor goes in.
            if (DPrevCursor >= 0) xorCursor(DPrevCursor, DPrevYCursor);
            if (DCursor == SearchCursor) {
                xorColumns(SearchCursor, SearchCursor, 0x000000ff);
                SearchCursor = -1;
            }
            xorCursor(DCursor, DYCursor);
        }
    }
    DataValue->setText(
        FormatFixedWidth(m_view.valueAt(CurFrame, SubFrame), 5, 3, UserDecimalSeparator()));
    // Kept for the next call, which needs exactly these values to take the cursor out again.
    DPrevCursor = DCursor;
    DPrevYCursor = DYCursor;
    RedrawPlot = false;
    RefreshPlot = false;
}

// ---- time scale, amplitude, channels

void TBioMechForm::ZoomComboBoxChange(int index) {
    // The equality test also absorbs the second of the two signals a pick sends, which would
    // otherwise ask for another redraw and so drop the selection.
    if (index < 0 || index > 8 || index == ZoomIndex) return;
    ZoomIndex = quint8(index);
    RedrawPlot = true;
}

void TBioMechForm::AmpEditChange(int value) {
    if (value < 1) value = AmpUpDown->value();
    if (value == AmpIndex) return;
    AmpIndex = value;
    // RefreshPlot and not RedrawPlot: the screen stays where it is and a selection keeps its
    // range.
    RefreshPlot = true;
}

void TBioMechForm::AmpEditDblClick() {
    AmpRescaleFlag = true;
    // AmpRescaleFlag is looked at only while the picture is being rebuilt, so a refresh has to be
    // asked for along with it.
    RefreshPlot = true;
}

QString TBioMechForm::unitText() const {
    // With no channels, as after a file that was not a data file, the unit is empty.
    if (m_view.channel() >= BA->MaxCh) return QString();
    return ChannelUnitText(BA->ChannelUnitName(m_view.channel()), m_view.switches().unitFlags());
}

void TBioMechForm::UpDateUnitNames() {
    const QString u = unitText();
    for (QLabel* l : {UnitLabel, UnitLabel2, UnitLabel3})
        l->setText(u);
}

void TBioMechForm::LoadChannelNames() {
    const QSignalBlocker block(ChannelComboBox);
    ChannelComboBox->clear();
    for (int i = 0; i < BA->MaxCh; ++i)
        ChannelComboBox->addItem(ChannelEntry(*BA, i));
    // Clearing the box loses its current entry, so the channel shown is selected again.
    if (m_view.channel() < BA->MaxCh) ChannelComboBox->setCurrentIndex(m_view.channel());
}

void TBioMechForm::ChannelComboBoxChange(int index) {
    if (index < 0 || index >= BA->MaxCh) return;
    checkNotExporting();
    m_view.setChannel(index);
    UpDateUnitNames();
    if (SelectAvail) invertBand(StartDragCursor, EndDragCursor);
    // Another channel can have quite different values, so the scale is fitted again; RefreshPlot
    // alone keeps the same stretch of time on screen for comparison.
    AmpRescaleFlag = true;
    RefreshPlot = true;
}

void TBioMechForm::EditChannelName() {
    checkNotExporting();
    if (m_view.channel() >= BA->MaxCh) return;
    QString text = ChannelComboBox->currentText();
    // A cancelled prompt leaves the name and the list as they were.
    if (!prompt().inputBox(this, QStringLiteral("Change Channel Name"),
                           QStringLiteral("Enter New Channel Name"), text))
        return;
    BA->SetChannelName(m_view.channel(), text);
    LoadChannelNames();
}

// ---- panels

void TBioMechForm::showSummaryPanel(bool show) {
    SummaryPanel->setVisible(show);
    // The menu entry is set to match the panel in case the panel was shown by code and not by a
    // click on the entry.
    Summary1->setChecked(show);
    relayout();
}

void TBioMechForm::Summary1Click() {
    showSummaryPanel(SummaryPanel->isHidden());
}

void TBioMechForm::Smoothing1Click() {
    const bool show = SmoothPanel->isHidden();
    SmoothPanel->setVisible(show);
    Smoothing1->setChecked(show);
    // Must follow setVisible, since takeSwitches reads whether the panel is hidden: closing the
    // panel turns smoothing off even with its boxes ticked. The relayout after it asks for the
    // redraw.
    takeSwitches();
    relayout();
}

void TBioMechForm::Filter1Click() {
    const bool show = FilterPanel->isHidden();
    FilterPanel->setVisible(show);
    Filter1->setChecked(show);
    if (show) {
        FilterGroupClick(); // takes the switches with the panel shown
    } else {
        takeSwitches();
        UpDateUnitNames();
    }
    relayout();
}

// A derivative has another unit and other magnitudes than the wave itself, so the unit labels are
// rewritten and the scale is fitted again.
void TBioMechForm::FilterGroupClick() {
    takeSwitches();
    UpDateUnitNames();
    ChannelComboBox->setFocus();
    AmpRescaleFlag = true;
    RefreshPlot = true;
}

void TBioMechForm::takeSwitches() {
    ConditioningSwitches s;
    // isHidden tells whether the panel itself was hidden. isVisible would also be false while the
    // whole window is not shown, and would switch the conditioning off then.
    s.smoothingShown = !SmoothPanel->isHidden();
    s.filteringShown = !FilterPanel->isHidden();
    s.smooth = SmoothCheckBox->isChecked();
    s.smooth2 = Smooth2CheckBox->isChecked();
    s.smooth3 = Smooth3CheckBox->isChecked();
    s.originalWave = OriginalWaveCheckBox->isChecked();
    s.derivative = DerivativeRadio->isChecked();
    s.doubleDerivative = DoubleDerivativeRadio->isChecked();
    m_view.setSwitches(s);
}

// Unlike the filter choice, smoothing leaves the units and the scale alone, so a plain refresh is
// enough.
void TBioMechForm::ConditioningCheckBoxClick() {
    takeSwitches();
    ChannelComboBox->setFocus();
    RefreshPlot = true;
}

void TBioMechForm::CalcSummary() {
    if (SummaryPanel->isHidden()) return;
    // Compares frame first and sub-frame second, so a range dragged backwards is put in order:
    // start (120, 3) and end (120, 1) change places. The swap is kept in the members, not just
    // used for this calculation.
    if (std::make_pair(SelectRangeEnd, SelectRangeSubFrameEnd) <
        std::make_pair(SelectRangeStart, SelectRangeSubFrameStart)) {
        std::swap(SelectRangeStart, SelectRangeEnd);
        std::swap(SelectRangeSubFrameStart, SelectRangeSubFrameEnd);
    }
    const SummaryStats stats =
        m_view.summary(SelectRangeStart, SelectRangeSubFrameStart, SelectRangeEnd,
                       SelectRangeSubFrameEnd, ZoomScaleFrame(ZoomIndex), CurrentTimeBase());
    const auto labels = SummaryLabels(stats, unitText(), UserDecimalSeparator());
    // The order must match that of the texts from SummaryLabels, as they are paired by position.
    QLabel* targets[6] = {MeanLbl, SDLbl, MaxLbl, MinLbl, DurationLbl, RMSLbl};
    for (int i = 0; i < 6; ++i)
        targets[i]->setText(labels[std::size_t(i)]);
}

int RoundPixel(double v) {
    if (!(v == v)) return 0;
    return int(std::nearbyint(std::clamp(v, -1.0e8, 1.0e8)));
}

void TBioMechForm::StartDocument(const QString& fileName) {
    // Starts from "5 sec"; a saved ZoomIndex read by GetPreference below takes its place.
    ZoomIndex = 2;
    if (!fileName.isEmpty())
        Open(fileName);
    else
        PathName = QStringLiteral("Untitled");
    setWindowTitle(QStringLiteral("Data Analysis - ") + QFileInfo(PathName).fileName());
    if (QWidget* sub = parentWidget()) sub->setWindowTitle(windowTitle());
    Modified = false;
    GetPreference();
    // ZoomIndex already has this value, so the signal it sends changes nothing.
    ZoomComboBox->setCurrentIndex(std::min<int>(ZoomIndex, ZoomComboBox->count() - 1));
    // A change of the box runs AmpEditChange, which brings AmpIndex to the same limits: a saved
    // 40000 becomes 32000 in both.
    AmpUpDown->setValue(std::clamp(AmpIndex, 1, 32000));
    // The first screen of a file that shows data fits its values (the video may stand before
    // them when the file opens): the scale of the last file may show nothing of these.
    m_fitFirstData = !fileName.isEmpty();
    FormActivate();
    // Draws the first screen at once, around frame 1, without waiting for the timer.
    Plot(1, 0);
}

} // namespace zuka
