#pragma once
// TReportForm: one report of a task-analysis record, its header text above its table, shown as a
// child window of the main frame, printed in a fixed-pitch font or saved as tab-separated text.

#include "reports/reporttables.h"

#include <QMainWindow>
#include <QPrinter>
#include <memory>
#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QPlainTextEdit;
class QSplitter;
class QTableWidget;

namespace zuka {

class TReportSettingForm;

class TReportForm : public QMainWindow {
    Q_OBJECT
public:
    // A new report window inside `area` (a window of its own when there is none), shown at once.
    explicit TReportForm(QMdiArea* area = nullptr);
    ~TReportForm() override;

    // Each asks for the settings, then fills the window; true when the user cancelled.
    bool TimeStudyReport(int CurList, const TBKEvent& MA);
    bool FrequencyReport(int CurList, const TBKEvent& MA);
    bool RawTimeReport(int CurList, const TBKEvent& MA);
    bool DurationReport2(int CurList, const TBKEvent& MA);
    // The study results: agreement of every record with a second coding chosen in a file dialog
    // (MA is coding A), and exposure measures after the exposure dialog. True when cancelled.
    bool AgreementReport(int CurList, const TBKEvent& MA);
    bool ExposureReport(int CurList, const TBKEvent& MA);
    // Shows a finished table (the data window's statistics by element), made from the files
    // `inputs`.
    void ShowTable(const ReportTable& t, const QStringList& inputs);

    // Starts a report the way the Reports menu does: a new window, closed again when the user
    // cancels the settings. Returns the window, or null when cancelled.
    static TReportForm* Run(QMdiArea* area, ReportKind kind, int CurList, const TBKEvent& MA);

    void SaveFile(const QString& FileName) const;
    // The report as printed lines: the header text, then one line per table row.
    QStringList PrintLines() const;
    void Print(QPrinter& printer) const;

    // The frame (sub-window) holding this report, or this window itself.
    QWidget* frameWindow() const;
    const ReportTable& table() const { return m_table; }
    // The files the report was made from, which Save As never writes over (with the files the
    // windows hold open).
    const QStringList& inputs() const { return m_inputs; }

private:
    // The File menu's items (SaveAs1, PrinterSetup1, Print1, Close1 by object name).
    void SaveAs1Click();
    void PrinterSetup1Click();
    void Print1Click();
    void Close1Click();
    bool runSettings(const QStringList& units, int selected, bool listing);
    void fill(const ReportTable& t);
    // Pixels of table column c as printed.
    int columnWidth(int c) const;
    void fitWindowToTable();

    QPlainTextEdit* Memo1;
    QSplitter* Splitter1;
    QTableWidget* ReportGrid;
    TReportSettingForm* ReportSetting;
    QMdiSubWindow* m_sub = nullptr;
    ReportTable m_table;
    QStringList m_inputs;
    std::vector<int> m_shownWidths; // pixels per column as the report set them on screen
    QString m_offeredName;          // what Save As offers: beside the document, named by both
    QPrinter m_printer;
};

// The magnitude report: asks which records and which prefix, then writes one file per record into
// the current folder. A file that cannot be written throws FileError.
void MagnitudeReport(QWidget* parent, const TBKEvent& MA);
// The name a report's Save As offers: "lift time study.txt" beside the document "lift.mdf3"; the
// report's kind alone for a document not saved yet.
QString OfferedReportName(const QString& document, ReportKind kind);

} // namespace zuka
