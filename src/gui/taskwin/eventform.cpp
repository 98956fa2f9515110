/*
 * Runs the task analysis window: record and element lists beside a timeline of coloured bars that
 * follows the video. A 50 ms timer drives UpdateForm, which finds the current breakpoint and moves
 * the cursor; code that changes the zoom, size or data sets ReDrawBKPlot, and the next pass
 * redraws the picture. The bars live in the bitmap BKBitMap, and both cursors are XORed onto it,
 * so a second identical stroke removes one. What the user has chosen is held in m_selection, and
 * the lists are set from it with their signals blocked. FormShow must have created the bitmap
 * before anything can be drawn.
 */
#include "taskwin/eventform.h"

#include "app/timebasestore.h"
#include "common/numtext.h"
#include "frame/documentwindow.h"
#include "frame/objectnames.h"
#include "frame/prompts.h"
#include "frame/windows.h"
#include "reports/reporttables.h"
#include "taskdoc/bkedit.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

namespace zuka {

// Seconds across the whole timeline per zoom step. The array runs parallel to ZoomCaptions, whose
// order fills the combo box, so ZoomIndex picks from both; a step added or moved in one has to be
// matched in the other.
const int TEventForm::ZoomSeconds[9] = {1, 5, 15, 30, 60, 300, 900, 1800, 3600};
const char* const TEventForm::ZoomCaptions[9] = {
    " 1 Sec ", " 5 Sec", " 15 Sec", " 30 Sec", " 1 Min", " 5 Min", " 15 Min", " 30 Min", " 1 Hour"};

namespace {

constexpr int kRecordItemHeight = 30; // the same pitch as the timeline bands
constexpr int kEventItemHeight = 18;

// The red part sits in the lowest byte, the reverse of QRgb: 0xFF8040 gives red 0x40, green 0x80
// and blue 0xFF.
QColor toQColor(TColor c) {
    return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
}

// "1: Left Hand": the record's number and name, 30 pixels high beside its bar.
class RecordDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        p->setPen(selected ? option.palette.highlightedText().color()
                           : option.palette.text().color());
        p->setFont(option.font);
        // The number comes from the row and is not part of the item's text, so that text can serve
        // as the record's label in showSelection.
        const QString text =
            QStringLiteral("%1: %2").arg(index.row() + 1).arg(index.data().toString());
        p->drawText(option.rect.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // A fixed height, whatever the font, keeps each name level with its bar;
        // syncTimelineScroll relies on the same pitch when it turns a row into pixels.
        return {QStyledItemDelegate::sizeHint(option, index).width(), kRecordItemHeight};
    }
};

// A 20 x 17 swatch in the element's colour with its hot key, then the element's name.
class EventDelegate : public QStyledItemDelegate {
public:
    // Keeps the form to look up colours and hot keys while painting, as the list items carry just
    // a name. The rows are taken to belong to the form's selected record, so list and selection
    // must change together.
    EventDelegate(const TEventForm* form, QObject* parent)
        : QStyledItemDelegate(parent), m_form(form) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        QImage swatch(20, 17, QImage::Format_RGB32);
        {
            // The inner block ends this painter before the finished swatch is drawn onto the list.
            QPainter s(&swatch);
            QFont font(QStringLiteral("Arial"));
            font.setPointSize(8);
            font.setBold(true);
            s.setFont(font);
            const TBKEvent& MA = m_form->document();
            const int r = m_form->selection().record;
            const bool isNull = index.row() == NullRow(MA, r);
            QString label;
            if (isNull) {
                swatch.fill(Qt::white);
                s.fillRect(swatch.rect(), QBrush(Qt::black, Qt::BDiagPattern));
                s.setPen(Qt::black);
                // QPainter's one-pixel pen adds a pixel to each dimension, so 19 by 16 frames the
                // full 20 by 17 swatch.
                s.drawRect(0, 0, 19, 16);
                label = QStringLiteral(" . ");
            } else {
                const QColor c = toQColor(MA.EventColor(r, index.row()));
                swatch.fill(c);
                s.setPen(Qt::white);
                label = TEventForm::HotKeyLabel(MA.EventKey(r, index.row()));
            }
            s.setPen(isNull ? Qt::black : Qt::white);
            s.drawText(QRect(5, 1, 15, 16), Qt::AlignLeft | Qt::AlignTop, label);
        }
        p->drawImage(option.rect.left() + 1, option.rect.top() + 1, swatch);
        p->setPen(selected ? option.palette.highlightedText().color()
                           : option.palette.text().color());
        p->drawText(option.rect.adjusted(22, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data().toString());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kEventItemHeight};
    }

private:
    const TEventForm* m_form;
};

// Created without a parent; the button gets one when its layout places it on the panel.
QToolButton* speedButton(const QString& text, const QString& hint) {
    auto* b = new QToolButton;
    b->setText(text);
    b->setToolTip(hint);
    b->setFixedSize(28, 28);
    return b;
}

} // namespace

TimelineImage::TimelineImage(const QImage& bitmap, QWidget* parent)
    : QWidget(parent), m_bitmap(bitmap) {
    setCursor(Qt::CrossCursor);
    // Promises Qt that paintEvent covers every pixel, so Qt does not erase first and the moving
    // cursor does not flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TimelineImage::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // White goes down first to keep that promise where the widget reaches beyond the bitmap. The
    // bitmap follows at one to one, with the exposed rectangle serving as both target and source.
    p.fillRect(event->rect(), Qt::white);
    p.drawImage(event->rect().topLeft(), m_bitmap, event->rect());
}

void TimelineImage::mousePressEvent(QMouseEvent* event) {
    // The event belongs to Qt and lives only during this call, so a receiver must use it at once
    // and not through a queued connection.
    emit mouseDown(event);
}

// Gives the text for the swatch: 97 becomes "#1", 65 becomes "A", and 0, no key, gives an empty
// string.
QString TEventForm::HotKeyLabel(uint16_t key) {
    if (key >= 96 && key <= 105) return QStringLiteral("#%1").arg(key - 96); // the keypad digits
    if (key == 0) return {};
    return QString(QChar(key));
}

// The timer is started after the widgets and menus are built, because UpdateForm uses FrameIndex,
// AnnotationPanel and the timeline without testing for null.
TEventForm::TEventForm(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Task Analysis"));
    setMinimumWidth(590);
    buildLayout();
    buildMenus();
    GetPreference();
    EventFormTimer = new QTimer(this);
    EventFormTimer->setInterval(50); // ms
    connect(EventFormTimer, &QTimer::timeout, this,
            [this] { RunGuarded(this, [this] { UpdateForm(); }); });
    EventFormTimer->start();
    // The controls by name, for tests and tools that drive the window as a user does.
    NameObjects({
        {FrameIndex, "frameNumber"},
        {ZoomComboBox, "zoom"},
        {ListLblListBox, "records"},
        {EventLblListBox, "elements"},
        {SelectFirstLabel, "heldMark"},
        {BKWindScrollBox, "timelineScroll"},
        {BKWindImage, "timeline"},
        {RecordSplitter, "recordSplitter"},
        {AssignButton, "assign"},
        {DeleteButton, "delete"},
        {PrevButton, "previous"},
        {LoopBtn, "loop"},
        {NextButton, "next"},
        {AnnotationPanel, "annotationPanel"},
        {AnnotationEdit, "annotation"},
        {AnnotationInsertBtn, "insertAnnotation"},
        {File1, "fileMenu"},
        {Record1, "recordMenu"},
        {Event1, "eventMenu"},
        {Breakpoint1, "breakpointMenu"},
        {Reports1, "reportsMenu"},
        {UndoLast1, "undo"},
        {Redo1, "redo"},
        {Loop1, "loopItem"},
        {Annotation1, "annotationItem"},
    });
}

TEventForm::~TEventForm() {
    // No further pass may start while the parts it reads are being taken down.
    EventFormTimer->stop();
    // The annotation field's handlers run on its focus changes; it goes while the window is whole.
    delete AnnotationPanel;
    AnnotationPanel = nullptr;
    // Cleared only if it still points here, so closing an older window leaves the pointer to a
    // newer one alone.
    if (EventForm == this) EventForm = nullptr;
}

// Builds two nested splitters: records and timeline on the left, elements and command buttons on
// the right. The annotation panel goes below them, hidden. Signals are connected last, when the
// widgets they touch exist.
void TEventForm::buildLayout() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    EventSplitter = new QSplitter(Qt::Horizontal);
    EventSplitter->setHandleWidth(8);
    outer->addWidget(EventSplitter, 1);

    // The records, the zoom and the timeline.
    auto* mainRecordPanel = new QWidget;
    auto* mainLayout = new QVBoxLayout(mainRecordPanel);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    auto* topPanel = new QWidget;
    topPanel->setFixedHeight(28);
    auto* top = new QHBoxLayout(topPanel);
    top->setContentsMargins(4, 2, 4, 2);
    top->addWidget(new QLabel(QStringLiteral("Records")));
    top->addSpacing(40);
    top->addWidget(new QLabel(QStringLiteral("Frame#:")));
    FrameIndex = new QLabel(QStringLiteral("00000000"));
    QFont bold = FrameIndex->font();
    bold.setBold(true);
    FrameIndex->setFont(bold);
    top->addWidget(FrameIndex);
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("Zoom")));
    ZoomComboBox = new QComboBox;
    for (const char* caption : ZoomCaptions)
        ZoomComboBox->addItem(QString::fromLatin1(caption));
    top->addWidget(ZoomComboBox);
    mainLayout->addWidget(topPanel);

    RecordSplitter = new QSplitter(Qt::Horizontal);
    RecordSplitter->setHandleWidth(8);
    RecordPanel = new QWidget;
    auto* recordLayout = new QVBoxLayout(RecordPanel);
    recordLayout->setContentsMargins(0, 0, 0, 0);
    ListLblListBox = new QListWidget;
    ListLblListBox->setItemDelegate(new RecordDelegate(ListLblListBox));
    ListLblListBox->setUniformItemSizes(true);
    ListLblListBox->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    ListLblListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    recordLayout->addWidget(ListLblListBox);
    TimeBarPanel = new QWidget;
    auto* barLayout = new QVBoxLayout(TimeBarPanel);
    barLayout->setContentsMargins(0, 0, 0, 0);
    BKWindScrollBox = new QScrollArea;
    BKWindScrollBox->setFrameShape(QFrame::NoFrame);
    BKWindScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    BKWindScrollBox->setBackgroundRole(QPalette::Base);
    BKWindScrollBox->setStyleSheet(QStringLiteral("QScrollArea { background: white; }"));
    BKWindScrollBox->verticalScrollBar()->setSingleStep(kBandPitch);
    // The image keeps the size FormResize gives it, which may be taller than the viewport; that
    // extra height is what the box scrolls through.
    BKWindScrollBox->setWidgetResizable(false);
    BKWindImage = new TimelineImage(BKBitMap);
    BKWindScrollBox->setWidget(BKWindImage);
    barLayout->addWidget(BKWindScrollBox);
    RecordSplitter->addWidget(RecordPanel);
    RecordSplitter->addWidget(TimeBarPanel);
    RecordSplitter->setStretchFactor(1, 1);
    RecordSplitter->setSizes({103, 300});
    mainLayout->addWidget(RecordSplitter, 1);
    EventSplitter->addWidget(mainRecordPanel);

    // The elements of the current record and the five command buttons.
    EventPanel = new QWidget;
    EventPanel->setMinimumWidth(160);
    auto* eventLayout = new QVBoxLayout(EventPanel);
    eventLayout->setContentsMargins(0, 0, 0, 0);
    eventLayout->setSpacing(0);
    auto* eventTop = new QWidget;
    eventTop->setFixedHeight(26);
    auto* eventTopLayout = new QHBoxLayout(eventTop);
    eventTopLayout->setContentsMargins(4, 2, 4, 2);
    eventTopLayout->addWidget(new QLabel(QStringLiteral("Events")));
    eventTopLayout->addStretch();
    SelectFirstLabel = new QLabel;
    SelectFirstLabel->setAlignment(Qt::AlignCenter);
    SelectFirstLabel->setFixedWidth(20);
    eventTopLayout->addWidget(SelectFirstLabel);
    eventLayout->addWidget(eventTop);
    EventLblListBox = new QListWidget;
    EventLblListBox->setItemDelegate(new EventDelegate(this, EventLblListBox));
    EventLblListBox->setUniformItemSizes(true);
    eventLayout->addWidget(EventLblListBox, 1);
    auto* buttons = new QWidget;
    buttons->setFixedHeight(33);
    auto* buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(2, 2, 2, 2);
    AssignButton = speedButton(QStringLiteral("+"), QStringLiteral("Assign Selected Event"));
    DeleteButton = speedButton(QStringLiteral("-"), QStringLiteral("Delete Current Breakpoint"));
    PrevButton = speedButton(QStringLiteral("<"), QStringLiteral("Goto Previous Event Breakpoint"));
    LoopBtn = speedButton(QStringLiteral("@"), QStringLiteral("Loop Current Event Element"));
    LoopBtn->setCheckable(true);
    NextButton = speedButton(QStringLiteral(">"), QStringLiteral("Goto Next Event Breakpoint"));
    for (QToolButton* b : {AssignButton, DeleteButton, PrevButton, LoopBtn, NextButton})
        buttonLayout->addWidget(b);
    buttonLayout->addStretch();
    eventLayout->addWidget(buttons);
    EventSplitter->addWidget(EventPanel);
    EventSplitter->setStretchFactor(0, 1);
    EventSplitter->setSizes({400, 175});

    AnnotationPanel = new QWidget;
    AnnotationPanel->hide();
    outer->addWidget(AnnotationPanel);

    // The activated signal comes from a user's choice and not from setCurrentIndex, so setting the
    // zoom in code does not pull the focus to the record list.
    connect(ZoomComboBox, &QComboBox::activated, this, [this] { ZoomComboBoxChange(); });
    // The lists tell what the user chose; what they show is set from the selection with their
    // signals blocked.
    connect(ListLblListBox, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ListLblListBoxChange(ListLblListBox->row(item)); });
    // Covers moves by keyboard, while itemClicked above also catches a click on the row already
    // current, where no row change is reported. A click on another row passes through both.
    connect(ListLblListBox, &QListWidget::currentRowChanged, this,
            [this](int row) { recordRowChanged(row); });
    // setElementRow changes only the stored selection; showSelection then brings the labels into
    // line with it.
    connect(EventLblListBox, &QListWidget::currentRowChanged, this, [this](int row) {
        setElementRow(row);
        showSelection();
    });
    connect(BKWindImage, &TimelineImage::mouseDown, this,
            [this](QMouseEvent* e) { BKWindImageMouseDown(e); });
    // Dragging a handle changes the timeline's width without resizing this window, so resizeEvent
    // would not run; the bitmap is refitted from here.
    connect(RecordSplitter, &QSplitter::splitterMoved, this, [this] { FormResize(); });
    connect(EventSplitter, &QSplitter::splitterMoved, this, [this] { FormResize(); });
    // The bars follow the record list when it scrolls.
    connect(ListLblListBox->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int row) { syncTimelineScroll(row); });
}

void TEventForm::buildMenus() {
    File1 = new QMenu(QStringLiteral("&File"), this);
    QMenu* newMenu = File1->addMenu(QStringLiteral("&New"));
    newMenu->addAction(QStringLiteral("Task Analysis"), this, [] {
        if (FrameForm) FrameForm->NewFileClick(0);
    });
    newMenu->addAction(QStringLiteral("Data Analysis"), this, [] {
        if (FrameForm) FrameForm->NewFileClick(2);
    });
    File1->addAction(QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O), this,
                     [this] { RunGuarded(this, [this] { Open1Click(); }); });
    Save1 = File1->addAction(QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), this,
                             [this] { RunGuarded(this, [this] { Save1Click(); }); });
    SaveAs1 = File1->addAction(QStringLiteral("Save &As..."), this,
                               [this] { RunGuarded(this, [this] { SaveAs1Click(); }); });
    File1->addAction(QStringLiteral("&Set As Default Task Analysis"));
    File1->addAction(QStringLiteral("Printer Setup..."), this, [this] { PrinterSetup1Click(); });
    File1->addAction(QStringLiteral("Print..."), QKeySequence(Qt::CTRL | Qt::Key_P), this,
                     [this] { RunGuarded(this, [this] { Print1Click(); }); });
    // The index is captured by value, so each entry keeps its own slot after the loop has ended.
    for (int i = 0; i < 4; ++i)
        MRU[i] = File1->addAction(QString(), this,
                                  [this, i] { RunGuarded(this, [this, i] { MRUClick(i); }); });
    MRUSeparator = File1->addSeparator();
    File1->addAction(QStringLiteral("E&xit"), this, [] {
        if (FrameForm) FrameForm->Exit1Click();
    });
    for (QAction* a : File1->actions())
        a->setShortcutContext(Qt::WindowShortcut);

    Reports1 = new QMenu(QStringLiteral("Re&ports"), this);
    // The actions below store a copy of this lambda, since the local one is gone when buildMenus
    // returns. Record and document are read at the click, not now; with no records or no frame
    // window the click does nothing.
    const auto report = [this](ReportKind kind) {
        if (MA.RecordCount() == 0 || !FrameForm) return;
        FrameForm->RunReport(kind, m_selection.record, MA);
    };
    Reports1->addAction(QStringLiteral("&Time Study..."), this,
                        [report] { report(ReportKind::TimeStudy); });
    Reports1->addAction(QStringLiteral("&Frequency..."), this,
                        [report] { report(ReportKind::Frequency); });
    Reports1->addAction(QStringLiteral("&Breakpoint..."), this,
                        [report] { report(ReportKind::RawTime); });
    Reports1->addAction(QStringLiteral("&Durations ..."), this,
                        [report] { report(ReportKind::Duration); });
    Reports1->addAction(QStringLiteral("&Agreement..."), this,
                        [report] { report(ReportKind::Agreement); });
    Reports1->addAction(QStringLiteral("&Exposure..."), this,
                        [report] { report(ReportKind::Exposure); });
    Reports1->addAction(QStringLiteral("&Magnitude..."), this, [this] {
        RunGuarded(this, [this] {
            if (FrameForm) FrameForm->RunMagnitudeReport(MA);
        });
    });
    buildEditMenus();
    buildLabelCommands();
    buildAnnotationPanel();
    // The menus are shown in the frame's menu bar; their shortcuts work while this window is.
    addActions(File1->actions());
    MRUDisplay();
}

QList<QMenu*> TEventForm::mergedMenus() const {
    return {File1, Record1, Event1, Breakpoint1, Reports1};
}

// Null when the direct parent is not an MDI sub-window.
QMdiSubWindow* TEventForm::subWindow() const {
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

int TEventForm::currentFrame() const {
    return DVForm ? DVForm->CurrentVideoFrameInt() : 0;
}

// ---- the polling cycle

void TEventForm::UpdateForm() {
    // Comes first because a changed rate sets ReDrawBKPlot, which UpDateEventWindow then acts on
    // in the same pass.
    followTimeBase();
    UpdateUndoActions();
    ShowUnsavedMark(this, Modified);
    UpDateEventWindow();
    LoopEvent();
    if (AnnotationPanel->isVisible()) AnnotationUpdate();
}

void TEventForm::followTimeBase() {
    const TimeBase tb = CurrentTimeBase();
    // Most passes end here. Without the comparison the rate would be remembered and the timeline
    // redrawn twenty times a second.
    if (tb == ShownTimeBase) return;
    ShownTimeBase = tb;
    RememberRate(savedPath(), tb); // a document not saved yet takes it along when it is
    ReDrawBKPlot = true;
}

void TEventForm::UpDateEventWindow() {
    FrameIndex->setText(DVForm ? DVForm->CurrentVideoFrame() : QStringLiteral("00000000"));
    GetCurrentBK();
    UpDateTimeLine();
}

void TEventForm::GetCurrentBK() {
    // A document without records has no current breakpoint.
    const int r = m_selection.record;
    // -1 stands for no current breakpoint.
    CurBKIndex = MA.IsRecord(r) ? MA.GetBKIndex(r, currentFrame()) : -1;
}

// Turns a frame into a pixel column: with BKStart 100 and BKStep 4, frame 110 lies at column 40.
// Frames before the window give negative columns, which the painter clips. The difference is taken
// in 64 bits, so frames far apart do not overflow it.
int TEventForm::xOf(long long t) const {
    return static_cast<int>(RoundHalfEven(static_cast<long double>(t - BKStart) * BKStep));
}

void TEventForm::SetUpEventWindow(int CurFrame) {
    // Frames per screen at the video's rate, so that "1 Min" shows a minute of any video.
    const double seconds = ZoomSeconds[ZoomIndex < 9 ? ZoomIndex : 0];
    // At least two frames, so the division below has no zero divisor and the window reaches one
    // frame to either side of the current one.
    const int F = std::max(2, static_cast<int>(std::lround(CurrentTimeBase().frames(seconds))));
    // At 30 frames a second, "5 Sec" gives F = 150; a bitmap 600 pixels wide then has BKStep 4,
    // and the window runs from 75 frames before CurFrame to 75 after, which puts the cursor at
    // column 300.
    BKStep = static_cast<double>(BKBitMap.width()) / F;
    BKStart = CurFrame - F / 2;
    BKEnd = CurFrame + F / 2;
}

// Has two paths. The full one recentres the window on the current frame and draws everything, when
// the video has left the window or a redraw was asked for; the other just moves the cursor over
// bars already drawn.
void TEventForm::UpDateTimeLine() {
    const int f = currentFrame();
    if (f > BKEnd || f < BKStart || ReDrawBKPlot) {
        // The scale must be set before anything is drawn, since xOf depends on it, and the cursor
        // comes after the bars, since they would paint over it.
        SetUpEventWindow(f);
        ReDrawBKPlot = false;
        ClearEventWindow();
        // A marker drawn on the old picture is gone with it.
        SearchCursor = -1;
        DrawTimeLine();
        BKCursor = xOf(f);
        DrawCursor(BKCursor, Qt::red);
        BKPrevCursor = BKCursor;
        BKWindImage->update();
        return;
    }
    BKCursor = xOf(f);
    // Standing still (paused), nothing is drawn and nothing repainted: the program sleeps.
    if (BKCursor == BKPrevCursor && BKCursor != SearchCursor) return;
    // A second XOR stroke at the old column restores the bars beneath. It works only while
    // BKPrevCursor names the column that was really drawn last.
    DrawCursor(BKPrevCursor, Qt::red);
    // The video has reached the marked place, so the marker is taken away. SearchCursor is set
    // here, so the call takes its removing branch and ignores the 0.
    if (BKCursor == SearchCursor) DrawSearchCursor(0);
    DrawCursor(BKCursor, Qt::red);
    // Repaints just the strip between the two columns: a move from 40 to 44 covers x = 40 with
    // width 5, both ends included.
    BKWindImage->update(QRect(std::min(BKCursor, BKPrevCursor), 0,
                              std::abs(BKCursor - BKPrevCursor) + 1, BKBitMap.height()));
    BKPrevCursor = BKCursor;
}

void TEventForm::ClearEventWindow() {
    BKBitMap.fill(Qt::white);
}

// XOR makes drawing and erasing the same call: red on white leaves 0x00FFFF, and red again brings
// back 0xFFFFFF. A caller must therefore erase with the same column and colour it drew with,
// unless the bitmap has been cleared in between.
void TEventForm::DrawCursor(int X, QColor C) {
    if (BKBitMap.isNull()) return;
    QPainter p(&BKBitMap);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(C);
    p.drawLine(X, 0, X, BKBitMap.height() - 1);
}

void TEventForm::DrawTimeLine() {
    if (BKBitMap.isNull()) return;
    QPainter p(&BKBitMap);
    const int width = BKBitMap.width();
    // Rectangles exclude their right and bottom edges: x1..x2-1, y1..y2-1.
    const auto outline = [&p](int x1, int y1, int x2, int y2, QColor pen) {
        // An empty or reversed span draws nothing. For x1 = 10 and x2 = 15 the width passed on is
        // 4, and the one-pixel pen makes that columns 10 to 14.
        if (x2 - x1 < 1) return;
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
    };
    const auto filled = [&](int x1, int y1, int x2, int y2, QColor fill) {
        if (x2 - x1 < 1) return;
        p.fillRect(x1, y1, x2 - x1, y2 - y1, fill);
        // A colour the white background would swallow gets a dark edge instead of the white one.
        outline(x1, y1, x2, y2, NearBackground(fill) ? QColor(64, 64, 64) : QColor(Qt::white));
    };
    // The last frame drawn in pixel column x or left of it.
    const auto lastFrameAt = [this](int x) {
        // Starts from an estimate and corrects it against xOf, as rounding may put the edge a
        // frame off. With BKStart 0, BKStep 0.4 and x = 10 the estimate is 26; xOf(26) is 10 and
        // xOf(27) is 11, so 26 stands.
        long long t = BKStart + static_cast<long long>(std::floor((x + 0.5) / BKStep));
        while (xOf(t + 1) <= x)
            ++t;
        while (t > BKStart && xOf(t) > x)
            --t;
        return t;
    };
    // Bars one or two pixels wide are all edge: a filled bar shows as its white outline, an
    // outlined one as black. A run of them is drawn as one rectangle per colour, which is what
    // drawing each would leave (a zoomed-out hour holds ten breakpoints per pixel).
    int runFrom = 0, runTo = 0; // pixel columns runFrom..runTo-1
    QColor runColour;
    int runY1 = 0, runY2 = 0;
    const auto flush = [&] {
        // Paints the pending run, if there is one, and then marks it empty by making both ends
        // equal. Calling it with nothing pending does no harm.
        if (runTo > runFrom) p.fillRect(runFrom, runY1, runTo - runFrom, runY2 - runY1, runColour);
        runTo = runFrom;
    };
    const auto narrow = [&](int x1, int x2, int y1, int y2, QColor colour) {
        // A gap or a change of colour ends the run; otherwise it grows. White bars at 5..6 and
        // 6..8 become one rectangle from 5 to 8.
        if (runTo > runFrom && (runTo != x1 || runColour != colour)) flush();
        if (runTo <= runFrom) {
            runFrom = x1;
            runColour = colour;
            runY1 = y1;
            runY2 = y2;
        }
        runTo = x2;
    };
    // The list and the document can differ in length while one of them is being reloaded; bars are
    // drawn only for rows both have.
    const int records = std::min<int>(ListLblListBox->count(), MA.RecordCount());
    for (int i = 0; i < records; ++i) {
        const int y1 = kBandPitch * i, y2 = y1 + kBandHeight;
        const TBKList& l = *MA.BKEvent(i);
        if (l.isEmpty()) {
            // The side edges fall outside the bitmap, so an empty record shows as an open band
            // without ends.
            outline(-1, y1, width + 1, y2, Qt::black);
            continue;
        }
        // Only the breakpoints of the visible span, found by binary search. A damaged string
        // (only a damaged file holds one; the user was told at opening) is passed over: the bar
        // before it runs on to the next readable breakpoint.
        const int last = static_cast<int>(l.Count()) - 1;
        const auto readable = [&l, last](int k, int& t, int& e) {
            // Moves k to the next entry whose fields can be read and leaves them in t and e. A
            // result of last + 1 means there is none, which the loop below takes as its end.
            while (k <= last && !l.at(k).fields(t, e))
                ++k;
            return k;
        };
        int t = 0, ev = 0;
        const int first = readable(0, t, ev);
        // One entry further on each side is taken in, so bars that cross the window's edges are
        // drawn too. Both indexes are held within the list.
        const int c = std::max(0, MA.GetBKIndex(i, BKStart) - 1);
        const int d = std::min<int>(MA.GetBKIndex(i, BKEnd) + 1, last);
        int k = readable(c, t, ev);
        int xk = xOf(t);
        while (k <= d) {
            if (k == first)
                outline(-1, y1, xk, y2, Qt::black); // the stretch before the first breakpoint
            int tNext = 0, evNext = 0;
            int next = readable(k + 1, tNext, evNext);
            // The last bar has no successor and runs to the right edge, with its own end just out
            // of sight.
            const int xNext = next > last ? width + 1 : xOf(tNext);
            // Jumps straight to the last breakpoint in this column instead of walking through them
            // all. t and ev are reloaded for it, while xk stays. Taking the larger index
            // guarantees that k moves forward.
            if (xNext == xk) {
                // Breakpoints sharing this pixel column draw nothing but the last of them.
                next = std::max(next, MA.GetBKIndex(i, static_cast<int>(lastFrameAt(xk))));
                k = readable(next, t, ev);
                continue;
            }
            // The Null element, and a number that names no element of the record, show outlined.
            const bool plain =
                ev == kNullEvent || ev < 0 || (ev < kNullEvent && ev >= MA.CountEventInfo(i));
            if (xNext - xk <= 2) {
                narrow(xk, xNext, y1, y2, plain ? QColor(Qt::black) : QColor(Qt::white));
            } else {
                // The narrow bars waiting to the left are painted before the wide one, which keeps
                // the drawing order from left to right.
                flush();
                if (plain)
                    outline(xk, y1, xNext, y2, Qt::black);
                else
                    filled(xk, y1, xNext, y2, toQColor(MA.EventColor(i, ev)));
            }
            // The successor has already been read and becomes the current bar, so each entry is
            // decoded once on this path.
            k = next;
            t = tNext;
            ev = evNext;
            xk = xNext;
        }
        // A run must not outlast its record, because the next band lies at another height.
        flush();
    }
}

void TEventForm::DrawSearchCursor(int X) {
    // Works as a switch. Without a marker, a click sets one and sends the video to that frame;
    // with one, the click only removes it, and X is not used.
    if (SearchCursor == -1) {
        // The reverse of xOf: with BKStart 100 and BKStep 4, a click at 200 means frame 150.
        const long long F = RoundHalfEven(X / BKStep) + BKStart;
        // On the cursor's own column there is nothing to mark, and a marker there would stay
        // behind when the cursor moves on.
        if (xOf(F) != BKPrevCursor) {
            // Stores the frame's own column rather than the clicked one. At BKStep 4 a click at
            // 201 rounds to the frame at 200; the cursor will arrive at 200, and UpDateTimeLine
            // compares for equality to clear the marker.
            SearchCursor = xOf(F);
            DrawCursor(SearchCursor, Qt::blue);
            BKWindImage->update();
        }
        if (DVForm) DVForm->VideoSearch(static_cast<int>(F));
    } else {
        DrawCursor(SearchCursor, Qt::blue);
        SearchCursor = -1;
        BKWindImage->update();
    }
}

void TEventForm::BKWindImageMouseDown(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Holds for Shift alone; with a further modifier the click still searches.
        if (event->modifiers() == Qt::ShiftModifier) return;
        DrawSearchCursor(static_cast<int>(event->position().x()));
    } else if (event->button() == Qt::RightButton) {
        RunGuarded(this, [this] {
            AssignEvent();
            ZoomComboBox->setFocus();
        });
    }
}

// ---- lists

void TEventForm::LoadRecordLabels() {
    // Clearing the list would otherwise report row -1, and recordRowChanged would drop the
    // selected record in the middle of the reload.
    const QSignalBlocker block(ListLblListBox);
    ListLblListBox->clear();
    ListLblListBox->addItems(MA.RecordLabels());
    // A name cut at the list's edge shows whole as the item's tip; the list widens to the
    // longest name, up to two fifths of the records and bars.
    int longest = 0;
    for (int i = 0; i < ListLblListBox->count(); ++i) {
        QListWidgetItem* item = ListLblListBox->item(i);
        // Measured in the form RecordDelegate paints, number included, as the bare name would come
        // out too narrow.
        const QString shown = QStringLiteral("%1: %2").arg(i + 1).arg(item->text());
        item->setToolTip(shown);
        longest = std::max(longest, ListLblListBox->fontMetrics().horizontalAdvance(shown));
    }
    const int need = 2 + longest + 8 + ListLblListBox->frameWidth() * 2 +
                     ListLblListBox->verticalScrollBar()->sizeHint().width();
    QList<int> sizes = RecordSplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (sizes.size() == 2 && total > 0 && sizes[0] < need) {
        // With 103 and 397 pixels and a need of 260, the cap is 500 * 2 / 5 = 200, giving 200 and
        // 300. The test that follows means the list is widened here but not narrowed, which
        // respects a wider setting made by the user.
        const int wanted = std::min(need, total * 2 / 5);
        if (wanted > sizes[0]) {
            sizes[1] = total - wanted;
            sizes[0] = wanted;
            RecordSplitter->setSizes(sizes);
            // setSizes does not emit splitterMoved, so the bitmap has to be fitted to the narrower
            // timeline by hand.
            FormResize();
        }
    }
    // A record the document no longer has is chosen no more.
    if (m_selection.record >= ListLblListBox->count()) m_selection.record = -1;
    // The rebuilt list has lost its current row; this puts the highlight back and refreshes the
    // stored labels.
    showSelection();
}

// Lists the elements of a record with "Null" as the last row. m_selection.record must already be
// RecordIndex, because setElementRow and the delegate look up the Null row through the selection.
void TEventForm::LoadEventLabels(int RecordIndex) {
    const QSignalBlocker blockElements(EventLblListBox);
    EventLblListBox->clear();
    if (MA.IsRecord(RecordIndex)) {
        for (int k = 0; k < MA.CountEventInfo(RecordIndex); ++k) {
            EventLblListBox->addItem(MA.EventName(RecordIndex, k));
            EventLblListBox->item(k)->setToolTip(MA.EventName(RecordIndex, k));
        }
    }
    EventLblListBox->addItem(QStringLiteral("Null"));
    const int elements = EventLblListBox->count() - 1;
    // A selected Null entry becomes the last element; a record without elements selects nothing.
    const int e = m_selection.element;
    // Carries the chosen element over to the new list. With four elements, 1 stays 1, 7 becomes 3,
    // and -1 stays no choice; with none the result is -1.
    setElementRow(e < elements - 1 ? e : elements - 1);
    showSelection();
}

void TEventForm::setElementRow(int row) {
    m_selection.elementRow = row;
    // The row and the element number differ only for Null, whose row depends on how many elements
    // the record has, while kNullEvent is the same for all records. A row of -1 is kept as no
    // element.
    m_selection.element = row >= 0 && row == NullRow(MA, m_selection.record) ? kNullEvent : row;
}

void TEventForm::showSelection() {
    {
        // setCurrentRow would otherwise call the handlers, and they call this method again. The
        // braces release the blockers as soon as both rows are set.
        const QSignalBlocker blockRecords(ListLblListBox), blockElements(EventLblListBox);
        if (ListLblListBox->currentRow() != m_selection.record)
            ListLblListBox->setCurrentRow(m_selection.record);
        if (EventLblListBox->currentRow() != m_selection.elementRow)
            EventLblListBox->setCurrentRow(m_selection.elementRow);
    }
    // The labels are copied from the list items, so the lists have to be loaded before this runs.
    // A row of -1 has no item and gives an empty label.
    const QListWidgetItem* record = ListLblListBox->item(m_selection.record);
    m_selection.recordLabel = record ? record->text() : QString();
    const QListWidgetItem* element = EventLblListBox->item(m_selection.elementRow);
    m_selection.elementLabel = element ? element->text() : QString();
    // A record without elements lists no Null row: the Null its full stop chooses (and codes)
    // shows no row.
    if (!element) m_selection.elementRow = -1;
}

// A row that is already selected is ignored, which spares a reload of its elements; a negative row
// means the list has no current record.
void TEventForm::recordRowChanged(int row) {
    if (row < 0) {
        m_selection.record = -1;
        showSelection();
    } else if (row != m_selection.record) {
        ListLblListBoxChange(row);
    }
}

void TEventForm::UpdateEventForm() {
    // Records come first, as loading them may drop a selection the document no longer has; the
    // elements are then loaded for what is left.
    LoadRecordLabels();
    LoadEventLabels(m_selection.record);
    ReDrawBKPlot = true;
    // Draws at once instead of waiting for the timer's next pass.
    UpDateEventWindow();
}

void TEventForm::ListLblListBoxChange(int row) {
    {
        // Unblocked, clear() would report row -1 and reset the stored element, which
        // LoadEventLabels still needs to carry the choice over to the new record.
        const QSignalBlocker blockElements(EventLblListBox);
        EventLblListBox->clear();
    }
    // Must precede LoadEventLabels, which works out the Null row from the selected record.
    m_selection.record = row;
    if (MA.IsRecord(row) && MA.CountEventInfo(row) > 0)
        LoadEventLabels(row);
    else
        setElementRow(-1);
    showSelection();
    // When the records overflow, the bitmap is one band taller than they are (FormResize), so the
    // last bar can scroll level with the last record.
    setFocus();
    ZoomComboBox->setFocus();
}

void TEventForm::ZoomComboBoxChange() {
    // With nothing chosen the index is -1, which becomes 255 in eight bits; SetUpEventWindow takes
    // that as the first step.
    ZoomIndex = static_cast<quint8>(ZoomComboBox->currentIndex());
    ReDrawBKPlot = true;
    ListLblListBox->setFocus();
}

void TEventForm::syncTimelineScroll(int row) {
    // The record list scrolls by whole items, so its scroll value is the top row: at a pitch of
    // 30, row 3 moves the bars to pixel 90.
    BKWindScrollBox->verticalScrollBar()->setValue(kBandPitch * row);
}

// ---- sizing

void TEventForm::FormShow() {
    const QSize size = BKWindScrollBox->viewport()->size();
    // At least one pixel each way, since an image of size zero would be null and the drawing
    // methods would return at once.
    BKBitMap = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    BKBitMap.fill(Qt::white);
    BKWindImage->resize(BKBitMap.size());
    ReDrawBKPlot = true;
}

void TEventForm::FormResize() {
    const int records = MA.RecordCount();
    const int viewportHeight = BKWindScrollBox->viewport()->height();
    // Ten records at a pitch of 30 need 300 pixels; in a list 250 high the bitmap becomes 330, one
    // band more than the records. When they fit, it just fills the viewport.
    const int h = kBandPitch * records > ListLblListBox->height()
                      ? kBandPitch * records + kBandPitch
                      : viewportHeight;
    const int w = BKWindScrollBox->viewport()->width();
    // A collapsed timeline keeps its previous bitmap rather than getting a null one.
    if (w < 1 || h < 1) return;
    // A new image is allocated only for a new size, but the redraw is requested in either case,
    // because the number of records may have changed.
    if (BKBitMap.size() != QSize(w, h)) {
        BKBitMap = QImage(w, h, QImage::Format_RGB32);
        BKBitMap.fill(Qt::white);
    }
    BKWindImage->resize(BKBitMap.size());
    ReDrawBKPlot = true;
}

void TEventForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TEventForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // FormShow creates the bitmap at the viewport's size, and FormResize then makes it taller if
    // the records need more room.
    FormShow();
    FormResize();
}

void TEventForm::wheelEvent(QWheelEvent* event) {
    // The wheel steers the video window, not this one; accepting the event keeps it from
    // travelling on to the parent.
    if (DVForm) DVForm->FormMouseWheel(event);
    event->accept();
}

void TEventForm::FormActivate() {
    MRUDisplay();
    Save1->setVisible(true);
    SaveAs1->setVisible(true);
    ZoomComboBox->setFocus();
}

// Hands out a copy, so a caller's selection stays as it was when the user chooses something else.
TaskSelection TEventForm::selection() const {
    return m_selection;
}

void TEventForm::ShowAnnotations(bool show) {
    // Acts through the menu item's own handler, and only if its tick differs, so asking for the
    // state already shown changes nothing.
    if (Annotation1->isChecked() != show) Annotation1Click();
}

QWidget* TEventForm::keyboardHome() const {
    // The same box that takes the focus on activation, after a record is chosen and after a right
    // click on the timeline.
    return ZoomComboBox;
}

} // namespace zuka
