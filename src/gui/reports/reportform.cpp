/*
 * Shows a report as header text above a grid, and saves or prints it. Run creates the window, lets
 * the settings dialog and a table builder produce a ReportTable, and closes the window again if
 * that was cancelled. fill() keeps a copy of the table: saving and printing take the cell texts
 * from that copy, while the grid serves the screen and tells which columns the user has resized.
 * The window stands alone or inside an MDI sub-window; m_sub is null in the first case, and
 * frameWindow() hides the difference.
 */
#include "reports/reportform.h"

#include "app/statusline.h"

#include "common/errors.h"
#include "common/numtext.h"
#include "common/textfile.h"
#include "frame/openinputs.h"
#include "frame/prompts.h"
#include "reports/reportexport.h"
#include "reports/reportsettingform.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QStyleOptionHeader>
#include <QTableWidget>

#include <algorithm>

namespace zuka {

namespace {

// In print this is 70 / 7 = 10 characters.
constexpr int kColumn0Width = 70; // pixels
constexpr int kPixelsPerPrintedChar = 7;

// The table's top-left cell lives on the corner button, which Qt draws without text.
class CornerText : public QObject {
public:
    // The corner button owns the filter, so the two go together.
    CornerText(QAbstractButton* corner, QString text) : QObject(corner), m_text(std::move(text)) {}
    // Returning true for a paint event keeps the button from painting over the text; other events
    // pass through untouched.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Paint) return false;
        auto* b = static_cast<QAbstractButton*>(o);
        QStyleOptionHeader opt;
        opt.initFrom(b);
        opt.rect = b->rect();
        opt.text = m_text;
        opt.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        opt.position = QStyleOptionHeader::OnlyOneSection;
        QPainter p(b);
        b->style()->drawControl(QStyle::CE_Header, &opt, &p, b);
        return true;
    }
    QString m_text;
};

} // namespace

// The window shows itself and is deleted when closed, so it must be created with new, and a
// pointer to it is good only until then.
TReportForm::TReportForm(QMdiArea* area) {
    setWindowTitle(QStringLiteral("Report Form"));
    setAttribute(Qt::WA_DeleteOnClose);

    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    ReportGrid = new QTableWidget;
    ReportGrid->setObjectName(QStringLiteral("ReportGrid"));
    ReportGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ReportGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Columns are 7 pixels a character wide: a small fixed-pitch font fills them as intended.
    QFont gridFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    gridFont.setPixelSize(11);
    ReportGrid->setFont(gridFont);
    ReportGrid->setTextElideMode(Qt::ElideNone);
    ReportGrid->setWordWrap(false);
    ReportGrid->verticalHeader()->setDefaultSectionSize(QFontMetrics(gridFont).height() + 6);
    // Without this the style's own minimum could keep narrow report columns wider than asked.
    ReportGrid->horizontalHeader()->setMinimumSectionSize(0);
    ReportGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ReportGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ReportGrid->verticalHeader()->setFixedWidth(kColumn0Width);
    ReportGrid->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ReportGrid->horizontalHeader()->setFont(ReportGrid->font());
    ReportGrid->verticalHeader()->setFont(ReportGrid->font());
    Splitter1 = new QSplitter(Qt::Vertical);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(Memo1);
    Splitter1->addWidget(ReportGrid);
    Splitter1->setSizes({137, 384 - 137});
    Splitter1->setStretchFactor(1, 1);
    setCentralWidget(Splitter1);

    // The dialog lives as long as the window, so its settings can still be read after it has
    // closed.
    ReportSetting = new TReportSettingForm(this);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // Saving and printing run under RunGuarded because they can throw, and an exception must not
    // travel through Qt's event loop.
    file->addAction(QStringLiteral("Save &As..."), this,
                    [this] { RunGuarded(this, [this] { SaveAs1Click(); }); })
        ->setObjectName(QStringLiteral("SaveAs1"));
    file->addSeparator();
    file->addAction(QStringLiteral("Printer Setup..."), this, [this] { PrinterSetup1Click(); })
        ->setObjectName(QStringLiteral("PrinterSetup1"));
    file->addAction(QStringLiteral("Print..."), this,
                    [this] { RunGuarded(this, [this] { Print1Click(); }); })
        ->setObjectName(QStringLiteral("Print1"));
    file->addSeparator();
    file->addAction(QStringLiteral("Close"), this, [this] { Close1Click(); })
        ->setObjectName(QStringLiteral("Close1"));

    if (area) {
        // Inside the main frame the menu joins the frame's menu bar while the report is active, as
        // the task-analysis window's menus do: one File menu, also when the report is maximised.
        menuBar()->hide();
        m_sub = area->addSubWindow(this);
        m_sub->setAttribute(Qt::WA_DeleteOnClose);
        m_sub->resize(512, 384 + menuBar()->sizeHint().height());
        m_sub->show();
    } else {
        resize(512, 384);
        show();
    }
}

TReportForm::~TReportForm() = default;

// The widget to close or to use as parent for messages: closing the sub-window takes the report
// inside it along. The cast is needed because the method is const but callers get a widget they
// may change.
QWidget* TReportForm::frameWindow() const {
    return m_sub ? static_cast<QWidget*>(m_sub) : const_cast<TReportForm*>(this);
}

// True means the user accepted. The report methods turn this round and return true for a cancelled
// report.
bool TReportForm::runSettings(const QStringList& units, int selected, bool listing) {
    ReportSetting->setUnits(units, selected);
    if (listing) ReportSetting->showListingGroupsOnly();
    return prompt().execDialog(ReportSetting) == QDialog::Accepted;
}

// Returns true when the settings were cancelled, and the grid is then left unfilled. The table is
// built after the dialog closes, from the settings it still holds.
bool TReportForm::TimeStudyReport(int CurList, const TBKEvent& MA) {
    if (!runSettings(TimeStudyUnits(), DefaultTimeUnit(), false)) return true;
    fill(TimeStudyTable(MA, CurList, ReportSetting->settings(), UserDecimalSeparator()));
    return false;
}

bool TReportForm::FrequencyReport(int CurList, const TBKEvent& MA) {
    if (!runSettings(FrequencyUnits(), DefaultFrequencyUnit(), false)) return true;
    fill(FrequencyTable(MA, CurList, ReportSetting->settings(), UserDecimalSeparator()));
    return false;
}

// The listing reports pass true as the last argument, which reduces the dialog to its listing
// groups before it opens.
bool TReportForm::RawTimeReport(int CurList, const TBKEvent& MA) {
    if (!runSettings(ListingUnits(), DefaultTimeUnit(), true)) return true;
    fill(RawTimeTable(MA, CurList, ReportSetting->settings(), UserDecimalSeparator()));
    return false;
}

bool TReportForm::DurationReport2(int CurList, const TBKEvent& MA) {
    if (!runSettings(ListingUnits(), DefaultTimeUnit(), true)) return true;
    fill(DurationTable(MA, CurList, ReportSetting->settings(), UserDecimalSeparator()));
    return false;
}

// Returns the filled window, or null when nothing came of it. The caller does not own the result,
// since the window deletes itself on closing.
TReportForm* TReportForm::Run(QMdiArea* area, ReportKind kind, int CurList, const TBKEvent& MA) {
    auto* form = new TReportForm(area);
    // The document's file as it was when the report was made: a report saved after its window
    // closed must not land on it either.
    if (!MA.MAFFileName.isEmpty()) form->m_inputs << MA.MAFFileName;
    // Starts as true so that a report broken off by an exception that RunGuarded catches is closed
    // like a cancelled one, not left open and empty.
    bool cancelled = true;
    RunGuarded(form->frameWindow(), [&] {
        switch (kind) {
        case ReportKind::TimeStudy:
            cancelled = form->TimeStudyReport(CurList, MA);
            break;
        case ReportKind::Frequency:
            cancelled = form->FrequencyReport(CurList, MA);
            break;
        case ReportKind::RawTime:
            cancelled = form->RawTimeReport(CurList, MA);
            break;
        case ReportKind::Duration:
            cancelled = form->DurationReport2(CurList, MA);
            break;
        case ReportKind::Agreement:
            cancelled = form->AgreementReport(CurList, MA);
            break;
        case ReportKind::Exposure:
            cancelled = form->ExposureReport(CurList, MA);
            break;
        }
    });
    if (cancelled) {
        form->frameWindow()->close();
        return nullptr;
    }
    form->m_offeredName = OfferedReportName(MA.MAFFileName, kind);
    return form;
}

// Only the last suffix of the document's name is dropped: "/work/day1.old.txt" with a time study
// gives "/work/day1.old time study.txt". Without a document the offer is just "time study.txt",
// with no folder.
QString OfferedReportName(const QString& document, ReportKind kind) {
    QString what;
    switch (kind) {
    case ReportKind::TimeStudy:
        what = QStringLiteral("time study");
        break;
    case ReportKind::Frequency:
        what = QStringLiteral("frequency");
        break;
    case ReportKind::RawTime:
        what = QStringLiteral("breakpoint");
        break;
    case ReportKind::Duration:
        what = QStringLiteral("duration");
        break;
    case ReportKind::Agreement:
        what = QStringLiteral("agreement");
        break;
    case ReportKind::Exposure:
        what = QStringLiteral("exposure");
        break;
    }
    if (document.isEmpty()) return what + QStringLiteral(".txt");
    const QFileInfo doc(document);
    return doc.absoluteDir().filePath(doc.completeBaseName() + u' ' + what +
                                      QStringLiteral(".txt"));
}

// Replaces whatever the window showed before. Row 0 and column 0 of the table become headers, so
// table cell (c, r) sits in the grid at row r - 1, column c - 1.
void TReportForm::fill(const ReportTable& t) {
    m_table = t;
    setWindowTitle(t.caption);
    if (m_sub) m_sub->setWindowTitle(t.caption);
    Memo1->setPlainText(t.header.join(u'\n'));

    // Row 0 and column 0 are the fixed heading cells: the grid's headers.
    ReportGrid->clear();
    // A table of 4 columns and 3 rows needs a grid of 3 by 2. An empty table would give -1, which
    // the lower bound turns into 0.
    ReportGrid->setColumnCount(std::max(0, t.columns - 1));
    ReportGrid->setRowCount(std::max(0, t.rows - 1));
    for (int c = 1; c < t.columns; ++c) {
        auto* item = new QTableWidgetItem(t.cell(c, 0));
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        ReportGrid->setHorizontalHeaderItem(c - 1, item);
    }
    for (int r = 1; r < t.rows; ++r) {
        ReportGrid->setVerticalHeaderItem(r - 1, new QTableWidgetItem(t.cell(0, r)));
        for (int c = 1; c < t.columns; ++c) {
            const QString text = t.cell(c, r);
            if (text.isEmpty()) continue;
            // Numbers come padded on the left: show them right-aligned. The item keeps the text.
            auto* item = new QTableWidgetItem(text);
            item->setTextAlignment((text.startsWith(u' ') ? Qt::AlignRight : Qt::AlignLeft) |
                                   Qt::AlignVCenter);
            ReportGrid->setItem(r - 1, c - 1, item);
        }
    }
    // On screen a column is at least as wide as its heading, and the header column as its
    // widest text; the saved and printed text keeps the report's own widths.
    QHeaderView* columns = ReportGrid->horizontalHeader();
    columns->setDefaultSectionSize(t.defaultColumnWidth);
    // These widths are the mark by which columnWidth() later tells a column the user has dragged
    // from one that was merely widened for its heading.
    m_shownWidths.assign(static_cast<size_t>(ReportGrid->columnCount()), 0);
    for (int c = 0; c < ReportGrid->columnCount(); ++c) {
        const int w = std::max(t.defaultColumnWidth, columns->sectionSizeHint(c));
        ReportGrid->setColumnWidth(c, w);
        m_shownWidths[static_cast<size_t>(c)] = w;
    }
    const QFontMetrics fm(ReportGrid->verticalHeader()->font());
    const int margin = 2 * ReportGrid->style()->pixelMetric(QStyle::PM_HeaderMargin) + 4; // pixels
    int headerWidth = kColumn0Width;
    // Row 0 is included because its first cell is drawn on the corner button, which is as wide as
    // this header.
    for (int r = 0; r < t.rows; ++r)
        headerWidth = std::max(headerWidth, fm.horizontalAdvance(t.cell(0, r)) + margin);
    ReportGrid->verticalHeader()->setFixedWidth(headerWidth);
    // The old text objects go first, so that a second fill does not leave two filters on the
    // button. Deleting a filter object also removes it from the button.
    if (auto* corner = ReportGrid->findChild<QAbstractButton*>()) {
        for (auto* old : corner->findChildren<CornerText*>(Qt::FindDirectChildrenOnly))
            delete old;
        auto* text = new CornerText(corner, t.cell(0, 0));
        corner->installEventFilter(text);
        corner->update();
    }
    if (m_sub) fitWindowToTable();
}

// Needs m_sub, so fill() calls it only for a window inside the MDI area.
void TReportForm::fitWindowToTable() {
    // As large as the memo and the whole table need, as far as the frame's work area allows.
    const QWidget* area = m_sub->mdiArea() ? m_sub->mdiArea()->viewport() : nullptr;
    const int frame = 2 * ReportGrid->frameWidth();
    int tableWidth = ReportGrid->verticalHeader()->width() + frame +
                     ReportGrid->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < ReportGrid->columnCount(); ++c)
        tableWidth += ReportGrid->columnWidth(c);
    int tableHeight = ReportGrid->horizontalHeader()->sizeHint().height() + frame +
                      ReportGrid->horizontalScrollBar()->sizeHint().height();
    for (int r = 0; r < ReportGrid->rowCount(); ++r)
        tableHeight += ReportGrid->rowHeight(r);
    const int memoHeight = Splitter1->sizes().value(0, 137);
    // The window's starting size of 512 by 384 is the lower limit. A memo of 137, a handle of 5
    // and a table of 600 pixels make a height of 742.
    const QSize inside(std::max(512, tableWidth),
                       std::max(384, memoHeight + Splitter1->handleWidth() + tableHeight));
    QSize wanted = inside + (m_sub->size() - size()); // the sub-window's title bar and borders
    QRect bounds(m_sub->pos(), wanted);
    if (area) {
        bounds.setSize(wanted.boundedTo(area->size()));
        // The right and bottom edges are pulled in first, the left and top last, so the title
        // bar's start stays in view. In an area 1000 wide, a window at 300 that wants 900 has its
        // right edge moved from 1199 to 999 and so starts at 100.
        bounds.moveRight(std::min(bounds.right(), area->width() - 1));
        bounds.moveBottom(std::min(bounds.bottom(), area->height() - 1));
        bounds.moveTopLeft(QPoint(std::max(0, bounds.left()), std::max(0, bounds.top())));
    }
    // A maximised or minimised window keeps its state and its size.
    if (!m_sub->isMaximized() && !m_sub->isMinimized()) m_sub->setGeometry(bounds);
}

// Takes a table column number and gives the width for printing. With a report width of 56 and a
// heading that needs 80, the screen shows 80 but 56 is returned; dragged to 100, it returns 100.
// The size test comes first so that the saved width is not read out of bounds.
int TReportForm::columnWidth(int c) const {
    // Column 0 is the fixed header column, which keeps its width. A column that the user has not
    // resized prints at the report's width, however wide its heading is on screen.
    if (c == 0) return kColumn0Width;
    const int w = ReportGrid->columnWidth(c - 1);
    const auto k = static_cast<size_t>(c - 1);
    return k < m_shownWidths.size() && w == m_shownWidths[k] ? m_table.defaultColumnWidth : w;
}

// Writes from the stored table, so column widths changed on screen have no effect on the file.
void TReportForm::SaveFile(const QString& FileName) const {
    // ".csv" and ".xlsx" save the table for spreadsheets; any other name the tab-separated text.
    WriteReportTable(m_table, UserDecimalSeparator(), TableFormatFromPath(FileName), FileName);
}

// The header lines come first and uncut, then the table's rows with the heading row among them. A
// column of 56 pixels has 8 characters: "breakpoint" is cut to "breakpoi", and "12" gets six
// blanks in front. A column narrower than 7 pixels disappears from the print.
QStringList TReportForm::PrintLines() const {
    QStringList lines = Memo1->toPlainText().split(u'\n');
    for (int r = 0; r < m_table.rows; ++r) {
        QString line;
        for (int c = 0; c < m_table.columns; ++c) {
            // "%*.*s": right-aligned and cut to the column's width in characters.
            const int chars = std::max(0, columnWidth(c)) / kPixelsPerPrintedChar;
            line += m_table.cell(c, r).left(chars).rightJustified(chars);
        }
        lines << line;
    }
    return lines;
}

void TReportForm::Print(QPrinter& printer) const {
    QPainter p;
    if (!p.begin(&printer))
        throw Error(QStringLiteral("Cannot start printing: the printer is not available"));
    // The columns are lined up with blanks, so the font must be fixed-pitch; the style hint asks
    // for such a font where Courier is missing.
    QFont font(QStringLiteral("Courier"), 10);
    font.setStyleHint(QFont::TypeWriter);
    p.setFont(font);
    // Measured for the printer, not the screen, so that the line height is in the units the
    // painter draws in.
    const QFontMetrics fm(font, p.device());
    const int lineHeight = fm.lineSpacing();
    const QRect page = p.viewport();
    // drawText takes the baseline, so the first line of a page starts one ascent below the top
    // edge.
    int y = fm.ascent();
    for (const QString& line : PrintLines()) {
        if (y > page.height()) {
            printer.newPage();
            y = fm.ascent();
        }
        p.drawText(0, y, line);
        y += lineHeight;
    }
    if (!p.end()) throw Error(QStringLiteral("The printout could not be finished"));
}

// The suffix is settled before the check, so the name checked is the name written. With the CSV
// filter "report" becomes "report.csv", while "report.dat" stays as typed. A filter text not found
// in the list counts as plain text. An exception from the check leaves before anything is saved.
void TReportForm::SaveAs1Click() {
    const QStringList filters = {TableFormatFilter(TableFormat::Text),
                                 TableFormatFilter(TableFormat::Csv),
                                 TableFormatFilter(TableFormat::Xlsx)};
    QString chosen = filters.first();
    QString name = prompt().saveFileName(this, QStringLiteral("Save As"), m_offeredName,
                                         filters.join(QStringLiteral(";;")), &chosen);
    if (name.isEmpty()) return;
    if (QFileInfo(name).suffix().isEmpty()) {
        const qsizetype f = filters.indexOf(chosen);
        name += u'.' + TableFormatSuffix(f == 1   ? TableFormat::Csv
                                         : f == 2 ? TableFormat::Xlsx
                                                  : TableFormat::Text);
    }
    CheckOutputOfWindow(name, m_inputs);
    SaveFile(name);
    SetStatusText(2, QStringLiteral("Report saved as ") + QDir::toNativeSeparators(name));
}

// The printer belongs to the window, so what is set here is what the Print command starts from.
void TReportForm::PrinterSetup1Click() {
    prompt().printerSetup(this, &m_printer);
}

void TReportForm::Print1Click() {
    if (prompt().printDialog(this, &m_printer)) Print(m_printer);
}

void TReportForm::Close1Click() {
    frameWindow()->close();
}

} // namespace zuka
