// The data window's exports, and its scaling and re-synchronisation commands.

#include "app/statusline.h"
#include "app/timebasestore.h"
#include "common/errors.h"
#include "common/numtext.h"
#include "common/tablewriter.h"
#include "data/bdfexport.h"
#include "data/bdftables.h"
#include "data/biomechdialogs.h"
#include "data/biomechform.h"
#include "frame/openinputs.h"
#include "frame/prompts.h"
#include "frame/windows.h"
#include "taskdoc/bkevent.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>

namespace zuka {

namespace {
// Writes the open data file's channels to disk, over a range of frames or along task-analysis
// events, singly or in batches, and edits its scaling and start frame in memory. The export
// commands settle range, names and header first and do the writing inside runExport, which raises
// Exporting and disables the controls meanwhile. The progress callback lets Qt handle events
// during the writing, so those guards keep a second export or a scaling change from starting in
// the middle. Scaling and re-synchronisation change BA and set Modified; they do not write the
// data file themselves.
const QString kExportFilter =
    QStringLiteral("Biomechanical Data Files (*.BDF);;Biomechanical Analysis Files (*.BAF);;"
                   "Biomechanical Text Files (*.BTF);;Biomechanical Segmented File (*.BSF);;") +
    TableFormatFilter(TableFormat::Csv) + QStringLiteral(";;") +
    TableFormatFilter(TableFormat::Xlsx);
} // namespace

// Here filterIndex counts the ";;" parts of kExportFilter from 0, so 2 preselects the text files
// and 3 the segmented ones. The dialog writes the filter finally picked back into chosen. An
// extension is added only to a name without one: "trial" becomes "trial.csv" under the CSV filter
// and "trial.BTF" when the caller passed BTF, while "trial.txt" is kept. Returns false when the
// dialog gives no name.
bool TBioMechForm::saveAsFilter(QString& name, int filterIndex, const QString& extension) {
    QString chosen = kExportFilter.split(QStringLiteral(";;")).value(filterIndex);
    name =
        prompt().saveFileName(this, QStringLiteral("Save As"), QString(), kExportFilter, &chosen);
    if (name.isEmpty()) return false;
    // A spreadsheet filter chosen in the dialog gives its own extension.
    const QString ext = chosen.contains(QStringLiteral("*.csv"))    ? QStringLiteral("csv")
                        : chosen.contains(QStringLiteral("*.xlsx")) ? QStringLiteral("xlsx")
                                                                    : extension;
    if (QFileInfo(name).suffix().isEmpty()) name += u'.' + ext;
    return true;
}

void TBioMechForm::setExportControlsEnabled(bool enabled) {
    for (QAction* a : {CreateNonSegment1, NonSegBatch, CreateSegmentData, CreateSegmentDataBatch,
                       SetScaling1, ResyncVideoData1})
        a->setEnabled(enabled);
    ChannelComboBox->setEnabled(enabled);
}

void TBioMechForm::runExport(const std::function<void()>& work) {
    // This check has to come before the flag is raised, because a nested call must not reach the
    // clean-up below and clear the flag of the export still running.
    checkNotExporting();
    Exporting = true;
    setExportControlsEnabled(false);
    // The destructor lowers the flag and enables the controls on a normal return and on an
    // exception alike. Because done is declared outside the try block, the catch clears the status
    // while the controls are still disabled.
    struct Done {
        TBioMechForm* f;
        ~Done() {
            f->Exporting = false;
            f->setExportControlsEnabled(true);
        }
    } done{this};
    try {
        work();
    } catch (...) {
        ClearStatus();
        throw;
    }
}

TBDCallBack TBioMechForm::exportProgress() {
    // The callback holds a bare pointer to the form, so it must not outlive it. Handling events
    // here keeps the progress visible during a long write, and it also means that user input can
    // run between two steps of an export.
    return [this](int p, const QString& t) {
        ShowDataProgress(p, t);
        QCoreApplication::processEvents();
    };
}

// Turns the current selection into a checked range. A drag from frame 250 back to 100 is passed on
// as 100 to 250; the sub-frames of the selection are not used. A refused range throws, while a
// warning is shown and the export goes on. Callers read range.ranged, not SelectAvail, to learn
// whether the result is limited to a part.
ExportRange TBioMechForm::exportRange() {
    const bool selected = SelectAvail;
    // A selection dragged from right to left ends where it started.
    const ExportRange range =
        CheckNonSegmentRange(*BA, selected, std::min(SelectRangeStart, SelectRangeEnd),
                             std::max(SelectRangeStart, SelectRangeEnd));
    if (!range.ok()) throw Error(range.error);
    if (!range.warning.isEmpty()) prompt().message(this, range.warning, MessageKind::Warning);
    return range;
}

void TBioMechForm::CreateNonSegment1Click() {
    checkNotExporting();
    // The range first: a selection that gives nothing to write is refused before any dialog.
    const ExportRange range = exportRange();
    const bool selected = range.ranged;
    const int64_t start = range.start, end = range.end;
    QString name;
    if (!saveAsFilter(name, 2, QStringLiteral("BTF"))) return;
    CheckOutputOfWindow(name);
    const TZKTHeaderInfo header =
        NonSegmentHeader(QFileInfo(PathName).fileName(), ChannelEntry(*BA, m_view.channel()),
                         unitText(), selected, start, end);
    // The channel and filters are read once, before the writing starts, so events handled by the
    // progress callback cannot switch them halfway through the file.
    const int ch = m_view.channel();
    const FilterFlags flags = m_view.filters();
    const auto text = [&](const QString& path, QChar sep) {
        CreateNonSegmentFile(path, *BA, ch, range.span(), header, flags, sep, exportProgress(),
                             CurrentTimeBase());
    };
    // The path, not the dialog's filter, decides the format, so a typed extension counts. Plain
    // text goes straight to the chosen name with the user's decimal separator. For a table,
    // WriteDataExportTable supplies the path the text is written to, and the numbers there use a
    // point whatever the user's separator is.
    runExport([&] {
        const TableFormat format = TableFormatFromPath(name);
        if (format == TableFormat::Text)
            text(name, UserDecimalSeparator());
        else
            WriteDataExportTable(format, name, DataExportKind::NonSegmented, header.Line[2],
                                 ValueHeading(header.Line[2], unitText()),
                                 [&](const QString& path) { text(path, u'.'); });
    });
}

void TBioMechForm::NonSegBatchClick() {
    checkNotExporting();
    const ExportRange range = exportRange();
    // The list holds one entry for each channel in channel order, so a channel number from the
    // dialog is also the index of its entry.
    QStringList entries;
    for (int i = 0; i < BA->MaxCh; ++i)
        entries << ChannelEntry(*BA, i);
    TBatchNonSegmentForm dialog(entries, this);
    if (prompt().execDialog(&dialog) != QDialog::Accepted) return;
    const std::vector<int> channels = dialog.selectedChannels();
    const bool selected = range.ranged;
    const int64_t start = range.start, end = range.end;
    const FilterFlags flags = m_view.filters();
    // All names are checked before the first file is written; an exception here ends the command
    // with no file of the batch begun.
    for (int ch : channels)
        CheckOutputOfWindow(BatchNonSegmentFileName(entries.value(ch)));
    int written = 0;
    runExport([&] {
        for (int ch : channels) {
            const QString entry = entries.value(ch);
            // The unit is worked out for each channel from its own unit name and the shared
            // filters. The text from unitText() used by the single export would not follow the
            // loop.
            const TZKTHeaderInfo header = NonSegmentHeader(
                QFileInfo(PathName).fileName(), entry,
                ChannelUnitText(BA->ChannelUnitName(ch), flags), selected, start, end);
            CreateNonSegmentFile(BatchNonSegmentFileName(entry), *BA, ch, range.span(), header,
                                 flags, UserDecimalSeparator(), exportProgress(),
                                 CurrentTimeBase());
            // Counted after the file is finished. If a file fails, runExport passes the exception
            // on and the status line below is not reached.
            ++written;
        }
    });
    SetStatusText(2, QStringLiteral("%1 files written to %2")
                         .arg(written)
                         .arg(QDir::toNativeSeparators(QDir::currentPath())));
}

// An empty string from NoSamplesToExport means there is something to write; otherwise its text
// becomes the error shown to the user.
void TBioMechForm::refuseWithoutSamples() const {
    if (const QString none = NoSamplesToExport(*BA); !none.isEmpty()) throw Error(none);
}

void TBioMechForm::CreateSegmentDataClick() {
    checkNotExporting();
    if (!FrameForm) return;
    // Refused before any dialog, as the non-segmented export is.
    refuseWithoutSamples();
    const FrameWindow::TaskAnalysisChoice task = FrameForm->TaskAnalysis();
    if (!task.doc) return;
    QString name;
    if (!saveAsFilter(name, 3, QStringLiteral("BSF"))) return;
    CheckOutputOfWindow(name);
    if (task.record < 0) throw ListIndexError(task.record);
    if (task.event < 0) throw ListIndexError(task.event);
    // The export works on a copy: the task-analysis window stays usable while it runs.
    TBKEvent doc;
    // The record and event numbers taken from the window index this clone as well, so it has to be
    // made before events can run and change the document.
    task.doc->Clone(doc);
    const TZKTHeaderInfo header =
        SegmentHeader(QFileInfo(task.pathName).fileName(), QFileInfo(PathName).fileName(),
                      task.recordLabel, task.eventLabel, ChannelEntry(*BA, m_view.channel()));
    const int ch = m_view.channel();
    const FilterFlags flags = m_view.filters();
    // Takes the path as a parameter so that the same writer serves both cases below: the chosen
    // name for plain text, or the path WriteDataExportTable supplies for a table.
    const auto text = [&](const QString& path) {
        CreateSegmentFile(path, doc, *BA, header, task.event, task.record, ch, flags,
                          exportProgress(), CurrentTimeBase());
    };
    runExport([&] {
        const TableFormat format = TableFormatFromPath(name);
        if (format == TableFormat::Text)
            text(name);
        else
            WriteDataExportTable(format, name, DataExportKind::Segmented,
                                 header.Line[5] + u' ' + header.Line[4],
                                 ValueHeading(header.Line[5], unitText()), text);
    });
}

void TBioMechForm::CreateSegmentDataBatchClick() {
    checkNotExporting();
    if (!FrameForm) return;
    refuseWithoutSamples();
    const FrameWindow::TaskAnalysisChoice task = FrameForm->TaskAnalysis();
    if (!task.doc) return;
    TBKEvent doc;
    // Cloned before the dialog opens, because the dialog lists the events of this copy. The record
    // and event numbers it returns are then used on the very same copy for names and contents.
    task.doc->Clone(doc);
    QStringList entries;
    for (int i = 0; i < BA->MaxCh; ++i)
        entries << ChannelEntry(*BA, i);
    TBatchDataForm dialog(doc, entries, this);
    if (prompt().execDialog(&dialog) != QDialog::Accepted) return;
    const std::vector<int> events = dialog.selectedEvents();
    const std::vector<int> channels = dialog.selectedChannels();
    const QString prefix = dialog.prefix();
    const int record = dialog.record();
    // Nothing is written unless there is at least one event, one channel, a prefix and a chosen
    // record; the command then ends without a message.
    if (events.empty() || channels.empty() || prefix.isEmpty() || record < 0) return;
    const QString recordLabel = dialog.recordLabel();
    const FilterFlags flags = m_view.filters();
    // This builds the same names as the writing loop below, so the two must change together. Each
    // event is paired with each channel: 3 events and 2 channels give 6 files.
    for (int e : events)
        for (int ch : channels)
            CheckOutputOfWindow(BatchSegmentFileName(prefix, recordLabel, doc.EventName(record, e),
                                                     entries.value(ch)));
    int written = 0;
    runExport([&] {
        for (int e : events) {
            const QString eventName = doc.EventName(record, e);
            for (int ch : channels) {
                const TZKTHeaderInfo header = SegmentHeader(
                    QFileInfo(task.pathName).fileName(), QFileInfo(PathName).fileName(),
                    recordLabel, eventName, entries.value(ch));
                CreateSegmentFile(
                    BatchSegmentFileName(prefix, recordLabel, eventName, entries.value(ch)), doc,
                    *BA, header, e, record, ch, flags, exportProgress(), CurrentTimeBase());
                ++written;
            }
        }
    });
    SetStatusText(2, QStringLiteral("%1 files written to %2")
                         .arg(written)
                         .arg(QDir::toNativeSeparators(QDir::currentPath())));
}

// ---- scaling and re-synchronisation

void TBioMechForm::SetScaling1Click() {
    checkNotExporting();
    TSetEquationForm dialog(this);
    dialog.CreateSetEquationWindow(*BA);
    if (prompt().execDialog(&dialog) != QDialog::Accepted) return;
    const QChar sep = UserDecimalSeparator();
    // Applies the accepted dialog to BA channel by channel. Name and unit are stored for every
    // channel, slope and intercept only where the dialog returns a text for them. With no channels
    // the loop does not run and the file is not marked as modified.
    for (int i = 0; i < dialog.channelCount(); ++i) {
        const TSetEquationForm::TChannelInput c = dialog.channelInput(i);
        BA->SetChannelName(i, c.name);
        // An unedited value stays exactly as stored; an edited one is read as typed.
        if (c.slope) BA->SetChannelSlope(i, StrToFloat(*c.slope, sep));
        if (c.intercept) BA->SetChannelIntercept(i, StrToFloat(*c.intercept, sep));
        BA->SetChannelUnitName(i, c.unit);
        if (FrameForm) FrameForm->SetSaveAsVisible(true);
        Modified = true;
    }
    // The channel list and unit names on screen are refreshed last, since they have to show what
    // the loop has just stored.
    LoadChannelNames();
    UpDateUnitNames();
}

void TBioMechForm::ResyncVideoData1Click() {
    checkNotExporting();
    TReSyncForm dialog(this);
    if (prompt().execDialog(&dialog) != QDialog::Accepted) return;
    // Both texts are converted before BA is touched, so a conversion that throws leaves the start
    // frame as it was.
    const int v = StrToInt(dialog.videoSyncText());
    const int d = StrToInt(dialog.dataSyncText());
    // Moves the start of the data by the distance between the two sync frames. With video 500 and
    // data 480 a start of 100 becomes 120; with the values swapped it becomes 80. The change adds
    // to the present start, so a second use builds on the first.
    BA->DataStartTC += v - d;
    if (FrameForm) FrameForm->SetSaveAsVisible(true);
    Modified = true;
    prompt().message(
        this, QStringLiteral("Changes will not take effect until file is saved and reopened"),
        MessageKind::Information);
}

} // namespace zuka
