/*
 * Builds the data window's dialogs in code and hands back what the user typed or chose as plain
 * text and row numbers; turning these into values or exports is left to the caller. Each
 * constructor lays out its fields and closes the layout with the shared okCancel buttons.
 * TSetEquationForm needs a second step, CreateSetEquationWindow, before channelInput has a channel
 * to return. The batch dialogs read their lists through SelectedRows, so a row number stands for a
 * channel or element index.
 */
#include "data/biomechdialogs.h"

#include "common/numtext.h"
#include "data/biomechdata.h"
#include "frame/windows.h"
#include "taskdoc/bkevent.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zuka {

namespace {
QDialogButtonBox* okCancel(QDialog* d) {
    auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    b->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    b->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    b->button(QDialogButtonBox::Ok)->setDefault(true);
    QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return b;
}

// The dialog's size must be settled before this call, since half of it is taken off the frame's
// centre: a frame at x 0 and 1000 wide has its centre at 499, so a dialog 330 wide starts at 499 -
// 165 = 334. Without a frame the dialog is not moved.
void centreOverFrame(QDialog* d) {
    if (FrameForm && FrameForm->widget()) {
        const QRect f = FrameForm->widget()->geometry();
        d->move(f.center() - QPoint(d->width() / 2, d->height() / 2));
    }
}

} // namespace

// Goes through the rows by index, so the result rises whatever the order of the clicks: choosing
// row 4 and then row 1 gives {1, 4}. Nothing chosen gives an empty vector.
std::vector<int> SelectedRows(const QListWidget* list) {
    std::vector<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) rows.push_back(i);
    return rows;
}

TSetEquationForm::TSetEquationForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Set Equation"));
    // Asks for a title bar without a close button, which leaves OK, Cancel and the Escape key as
    // the ways out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedWidth(330);
    setMinimumHeight(200);
    resize(330, 400);
    auto* v = new QVBoxLayout(this);
    ScrollBox = new QScrollArea;
    ScrollContents = new QWidget;
    ScrollBox->setWidget(ScrollContents);
    v->addWidget(ScrollBox, 1);
    v->addWidget(okCancel(this));
    centreOverFrame(this);
}

// Call it once per dialog: it installs the layout of ScrollContents and appends to Channel, and
// channelInput relies on position i in Channel being channel i. A document without channels leaves
// an empty scroll box.
void TSetEquationForm::CreateSetEquationWindow(const TBiomechData& BA) {
    const QChar sep = UserDecimalSeparator();
    // Laid out by their texts, so that no label touches its field at any text size.
    auto* column = new QVBoxLayout(ScrollContents);
    for (int i = 0; i < BA.MaxCh; ++i) {
        TChannelRec c;
        c.GB = new QGroupBox(QStringLiteral("Channel %1").arg(i), ScrollContents);
        c.GB->setObjectName(QStringLiteral("Channel%1").arg(i));
        auto* grid = new QGridLayout(c.GB);
        grid->setHorizontalSpacing(8);
        // Puts a label in column `col` and its field in the next one, `span` columns wide. Name
        // and unit span columns 1 to 3, so that slope (columns 0 and 1) and intercept (columns 2
        // and 3) can share row 1.
        const auto row = [&](int r, int col, const QString& text, const QString& value, int span) {
            grid->addWidget(new QLabel(text, c.GB), r, col);
            auto* e = new QLineEdit(value, c.GB);
            grid->addWidget(e, r, col + 1, 1, span);
            return e;
        };
        c.NameEdit = row(0, 0, QStringLiteral("Name:"), BA.ChannelName(i), 3);
        c.SlopeShown = Real48Text(BA.ChannelData[std::size_t(i)].slope, sep);
        c.SlopeEdit = row(1, 0, QStringLiteral("Slope:"), c.SlopeShown, 1);
        c.InterceptShown = Real48Text(BA.ChannelData[std::size_t(i)].intercept, sep);
        c.InterceptEdit = row(1, 2, QStringLiteral("Intercept:"), c.InterceptShown, 1);
        c.UnitEdit = row(2, 0, QStringLiteral("Unit:"), BA.ChannelUnitName(i), 3);
        // A long number shows its leading digits; the tooltip shows it whole.
        for (QLineEdit* e : {c.SlopeEdit, c.InterceptEdit}) {
            e->setCursorPosition(0);
            e->setToolTip(e->text());
        }
        c.NameEdit->setObjectName(QStringLiteral("NameEdit"));
        c.SlopeEdit->setObjectName(QStringLiteral("SlopeEdit"));
        c.InterceptEdit->setObjectName(QStringLiteral("InterceptEdit"));
        c.UnitEdit->setObjectName(QStringLiteral("UnitEdit"));
        column->addWidget(c.GB);
        Channel.push_back(c);
    }
    column->addStretch();
    ScrollBox->setWidgetResizable(true);
}

// Slope and intercept are compared as text with what was first shown, not as numbers: "0.5"
// retyped as "0.50" counts as edited, while a change typed back to "0.5" does not. A field the
// user emptied gives an empty string, not an unset value. An index outside the channels throws
// std::out_of_range.
TSetEquationForm::TChannelInput TSetEquationForm::channelInput(int i) const {
    const TChannelRec& c = Channel.at(std::size_t(i));
    TChannelInput in;
    in.name = c.NameEdit->text();
    if (c.SlopeEdit->text() != c.SlopeShown) in.slope = c.SlopeEdit->text();
    if (c.InterceptEdit->text() != c.InterceptShown) in.intercept = c.InterceptEdit->text();
    in.unit = c.UnitEdit->text();
    return in;
}

TReSyncForm::TReSyncForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("ReSync Video/Data"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    auto* v = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Video Sync Frame")), 0, 0);
    VidSyncEdit = new QLineEdit;
    VidSyncEdit->setObjectName(QStringLiteral("VidSyncEdit"));
    g->addWidget(VidSyncEdit, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Data Sync Frame")), 1, 0);
    DataSyncEdit = new QLineEdit;
    DataSyncEdit->setObjectName(QStringLiteral("DataSyncEdit"));
    g->addWidget(DataSyncEdit, 1, 1);
    v->addLayout(g);
    v->addWidget(okCancel(this));
    // Double-clicks go to the line edits themselves, so the dialog has to watch both for
    // eventFilter to see them.
    VidSyncEdit->installEventFilter(this);
    DataSyncEdit->installEventFilter(this);
    adjustSize();
    // The size is frozen after adjustSize has measured the fields, and before centreOverFrame uses
    // it.
    setFixedSize(size());
    centreOverFrame(this);
}

QString TReSyncForm::videoSyncText() const {
    return VidSyncEdit->text();
}

QString TReSyncForm::dataSyncText() const {
    return DataSyncEdit->text();
}

bool TReSyncForm::eventFilter(QObject* watched, QEvent* event) {
    // A double-click takes the video's current frame.
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == VidSyncEdit || watched == DataSyncEdit)) {
        static_cast<QLineEdit*>(watched)->setText(DVForm ? DVForm->CurrentVideoFrame()
                                                         : QStringLiteral("00000000"));
        // Consumes the double-click, as the line edit would otherwise go on to select a word in
        // the text just set.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

TBatchNonSegmentForm::TBatchNonSegmentForm(const QStringList& channels, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Batch Non-Segmented Processing"));
    auto* v = new QVBoxLayout(this);
    ChannelListBox = new QListWidget;
    ChannelListBox->setObjectName(QStringLiteral("ChannelListBox"));
    ChannelListBox->setSelectionMode(QAbstractItemView::MultiSelection);
    ChannelListBox->addItems(channels);
    v->addWidget(ChannelListBox, 1);
    v->addWidget(okCancel(this));
}

std::vector<int> TBatchNonSegmentForm::selectedChannels() const {
    return SelectedRows(ChannelListBox);
}

// The document is kept by reference and read again at each change of record, so it must outlive
// the dialog.
TBatchDataForm::TBatchDataForm(const TBKEvent& doc, const QStringList& channels, QWidget* parent)
    : QDialog(parent), m_doc(doc) {
    setWindowTitle(QStringLiteral("Batch Data Processing"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Select Elements to be included in Batch Processing")));
    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("FileName Prefix")), 0, 0);
    Edit1 = new QLineEdit;
    Edit1->setObjectName(QStringLiteral("Edit1"));
    g->addWidget(Edit1, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Record Element")), 1, 0);
    RecordCB = new QComboBox;
    RecordCB->setObjectName(QStringLiteral("RecordCB"));
    RecordCB->addItems(doc.RecordLabels());
    g->addWidget(RecordCB, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Event Element")), 2, 0);
    EventLB = new QListWidget;
    EventLB->setObjectName(QStringLiteral("EventLB"));
    EventLB->setSelectionMode(QAbstractItemView::MultiSelection);
    g->addWidget(EventLB, 3, 0);
    g->addWidget(new QLabel(QStringLiteral("Channel")), 2, 1);
    ChannelLB = new QListWidget;
    ChannelLB->setObjectName(QStringLiteral("ChannelLB"));
    ChannelLB->setSelectionMode(QAbstractItemView::MultiSelection);
    ChannelLB->addItems(channels);
    g->addWidget(ChannelLB, 3, 1);
    v->addLayout(g, 1);
    v->addWidget(okCancel(this));
    connect(RecordCB, &QComboBox::currentIndexChanged, this, [this] { RecordCBChange(); });
    if (RecordCB->count() > 0) RecordCB->setCurrentIndex(0);
    // Filling an empty combo box already selects row 0, so the setCurrentIndex above changes
    // nothing and sends no signal. Without this direct call the element list would stay empty
    // until the user picked another record.
    RecordCBChange();
}

QString TBatchDataForm::prefix() const {
    return Edit1->text();
}

int TBatchDataForm::record() const {
    return RecordCB->currentIndex();
}

QString TBatchDataForm::recordLabel() const {
    return RecordCB->currentText();
}

std::vector<int> TBatchDataForm::selectedEvents() const {
    return SelectedRows(EventLB);
}

std::vector<int> TBatchDataForm::selectedChannels() const {
    return SelectedRows(ChannelLB);
}

// Clearing first drops the choices made for the previous record. Elements are added from index 0
// without gaps, which lets selectedEvents use row numbers as element indexes. With no record
// chosen (-1) the list stays empty.
void TBatchDataForm::RecordCBChange() {
    EventLB->clear();
    const int r = RecordCB->currentIndex();
    if (r < 0) return;
    for (int e = 0; e < m_doc.CountEventInfo(r); ++e)
        EventLB->addItem(m_doc.EventName(r, e));
}

} // namespace zuka
