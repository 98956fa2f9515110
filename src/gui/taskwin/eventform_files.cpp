// The task-analysis window as a document window: loading and saving, the close question, recent
// files, printing and preferences.

#include "app/documentvideo.h"
#include "app/settings.h"
#include "app/timebasestore.h"
#include "common/errors.h"
#include "common/numtext.h"
#include "common/textfile.h"
#include "frame/documentwindow.h"
#include "frame/prompts.h"
#include "frame/windows.h"
#include "taskwin/eventform.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScopeGuard>
#include <QSplitter>

namespace zuka {

namespace {

const QString kGroup = QStringLiteral("EventFrame");

const QStringList& saveFilters() {
    static const QStringList filters = {
        QStringLiteral("Motion Analysis Data File (*.MDF3)"),
        QStringLiteral("Motion Analysis Template File (*.MDT)"),
        QStringLiteral("Motion Analysis Data File v2.92 (*.MDF)"),
        QStringLiteral("Motion Analysis Template File v2.92  (*.MDT)"),
    };
    return filters;
}

QString withExtension(const QString& name, const QString& ext) {
    const QFileInfo fi(name);
    const QString base =
        fi.suffix().isEmpty() ? name : name.left(name.size() - fi.suffix().size() - 1);
    return base + ext;
}

} // namespace

void TEventForm::setCaption() {
    // "[*]" shows as "*" while the document has unsaved changes.
    const QString name = RecoveredFrom.isEmpty()
                             ? QFileInfo(PathName).fileName()
                             : QStringLiteral("Recovered: ") + QFileInfo(RecoveredFrom).fileName();
    const QString caption = QStringLiteral("Task Analysis - [*]") + name;
    setWindowTitle(caption);
    if (auto* sub = subWindow()) sub->setWindowTitle(caption);
    ShowUnsavedMark(this, Modified);
}

void TEventForm::StartDocument(TBKEvent&& doc, const QString& pathName) {
    MA = std::move(doc);
    PathName = pathName;
    AdoptDocumentTimeBase(savedPath());
    ShownTimeBase = CurrentTimeBase();
    setCaption();
    m_selection.record = 0;
    LoadRecordLabels();
    LoadEventLabels(m_selection.record);
    m_selection.heldFrame = -1;
    SelectFirstLabel->clear();
    SearchCursor = -1;
    LoopDone = true;
    markSaved();
    ZoomComboBox->setCurrentIndex(ZoomIndex);
    ReDrawBKPlot = true;
    History.clear();
    UpdateUndoActions();
}

void TEventForm::StartRecovered(const QString& originalPath) {
    RecoveredFrom = originalPath == u"Untitled" ? QString() : originalPath;
    // Nothing of it is saved: undo never reaches a state called saved.
    m_saved = TBKEvent();
    Modified = true;
    setCaption();
}

bool TEventForm::Open(const QString& AFileName) {
    if (!MA.Open(AFileName, UserDecimalSeparator())) return false;
    AdoptDocumentTimeBase(AFileName);
    ShownTimeBase = CurrentTimeBase();
    LoadRecordLabels();
    LoadEventLabels(m_selection.record);
    markSaved();
    SelectFirstLabel->clear();
    PathName = AFileName;
    setCaption();
    History.clear();
    UpdateUndoActions();
    return true;
}

void TEventForm::warnCodePageLosses(bool document, bool oldVersion) {
    // Said before the write, so the user knows what the file will hold; the save goes on (the
    // names read back with "?" where the characters were).
    const QString lost = FormatCodePageLosses(MA.NamesLostInCodePage(document, oldVersion));
    if (!lost.isEmpty()) prompt().message(this, lost, MessageKind::Warning);
}

void TEventForm::Save(const QString& AFileName) {
    warnCodePageLosses(true, false);
    MA.Save(AFileName, UserDecimalSeparator());
    MA.MAFFileName = AFileName; // the reports name the file it was saved as
    PathName = AFileName;
    rememberWithDocument();
    setCaption();
}

void TEventForm::SaveOldVersion(const QString& AFileName) {
    warnCodePageLosses(true, true);
    MA.SaveOldVersion(AFileName);
    MA.MAFFileName = AFileName;
    PathName = AFileName;
    rememberWithDocument();
    setCaption();
}

// The rate and the video go with the document's name, new or not.
void TEventForm::rememberWithDocument() {
    RememberRate(PathName, CurrentTimeBase());
    if (DVForm && !DVForm->videoFile().isEmpty())
        RememberDocumentVideo(PathName, DVForm->videoFile());
}

QString TEventForm::savedPath() const {
    return PathName == u"Untitled" ? QString() : PathName;
}

// Where Save As starts: a recovered document at the place it was recovered from, a saved one at
// its file, a new one beside the video it is coded on, named after it.
QString TEventForm::offeredName() const {
    if (!RecoveredFrom.isEmpty()) return RecoveredFrom;
    if (!savedPath().isEmpty()) return savedPath();
    const QString video = DVForm ? DVForm->videoFile() : QString();
    if (video.isEmpty()) return {};
    const QFileInfo v(video);
    return v.absoluteDir().filePath(v.completeBaseName() + QStringLiteral(".MDF3"));
}

void TEventForm::OpenDefault(const QString& AFileName) {
    MA.OpenDefault(AFileName, UserDecimalSeparator());
    LoadRecordLabels();
    LoadEventLabels(m_selection.record);
}

void TEventForm::SaveDefault(const QString& AFileName) {
    warnCodePageLosses(false, false);
    MA.SaveDefault(AFileName, UserDecimalSeparator());
}

void TEventForm::SaveDefaultOldVersion(const QString& AFileName) {
    warnCodePageLosses(false, true);
    MA.SaveDefaultOldVersion(AFileName);
}

void TEventForm::BackupFile(const QString& FileName) {
    // The previous version is copied, not moved, so the file stays in place until the new one has
    // been written whole over it.
    // The copy replaces the old backup whole or not at all, so a crash or a full disk part-way
    // never leaves the user without one; a missing original has nothing to back up.
    if (!QFileInfo::exists(FileName)) return;
    CopyFileAtomically(FileName, withExtension(FileName, QStringLiteral(".MD~")));
}

void TEventForm::Save1Click() {
    if (PathName == u"Untitled") {
        SaveAs1Click();
        return;
    }
    BackupFile(PathName);
    Save(PathName);
    markSaved();
    if (FrameForm) FrameForm->AddRecentFile(PathName);
    MRUDisplay();
}

void TEventForm::SaveAs1Click() {
    QString filter = saveFilters().first();
    const QString name = prompt().saveFileName(this, QStringLiteral("Save As"), offeredName(),
                                               saveFilters().join(QStringLiteral(";;")), &filter);
    if (name.isEmpty()) return;
    switch (std::max<qsizetype>(0, saveFilters().indexOf(filter))) {
    case 0:
        PathName = withExtension(name, QStringLiteral(".MDF3"));
        setCaption();
        Save1Click();
        break;
    case 1:
        SaveDefault(withExtension(name, QStringLiteral(".MDT")));
        break;
    case 2:
        PathName = withExtension(name, QStringLiteral(".MDF"));
        setCaption();
        BackupFile(PathName);
        SaveOldVersion(PathName);
        markSaved();
        if (FrameForm) FrameForm->AddRecentFile(PathName);
        MRUDisplay();
        break;
    default:
        SaveDefaultOldVersion(withExtension(name, QStringLiteral(".MDT")));
        break;
    }
}

bool TEventForm::FormCloseQuery() {
    if (m_closeAgreed) return true;
    return AskToSaveChanges(
        this, Modified, PathName, [this] { Save1Click(); }, [this] { return Modified; });
}

void TEventForm::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    if (EventForm == this) EventForm = nullptr;
    DocumentWindowClosed();
}

void TEventForm::replaceAfterAnswer(const std::function<void()>& replace) {
    if (!FormCloseQuery()) return;
    // The user has answered for this document; the frame's replacement does not ask again. The
    // replacement may fail (a damaged file) and leave this window open: it asks again next time.
    const QPointer<TEventForm> self(this);
    m_closeAgreed = true;
    const auto reset = qScopeGuard([&self] {
        if (self) self->m_closeAgreed = false;
    });
    replace();
}

void TEventForm::Open1Click() {
    replaceAfterAnswer([] {
        if (FrameForm) FrameForm->Open1Click();
    });
}

void TEventForm::MRUClick(int index) {
    replaceAfterAnswer([index] {
        if (FrameForm) FrameForm->MRUOpen(index);
    });
}

void TEventForm::MRUDisplay() {
    ShowRecentFiles(MRU, MRUSeparator, FrameForm ? FrameForm->recentFiles() : QStringList());
}

void TEventForm::PrinterSetup1Click() {
    prompt().printerSetup(this, &m_printer);
}

void TEventForm::Print1Click() {
    if (!prompt().printDialog(this, &m_printer)) return;
    // A picture of the whole window, scaled to the page with its proportions kept.
    const QPixmap picture = grab();
    QPainter p;
    if (!p.begin(&m_printer))
        throw Error(QStringLiteral("Cannot start printing: the printer is not available"));
    const QRect page = p.viewport();
    QSize size = picture.size();
    size.scale(page.size(), Qt::KeepAspectRatio);
    p.drawPixmap(QRect(QPoint(0, 0), size), picture);
    p.end();
}

void TEventForm::SavePreference() {
    auto s = OpenSettings();
    s->beginGroup(kGroup);
    WritePlacement(*s, subWindow() ? static_cast<QWidget*>(subWindow()) : this);
    s->setValue(QStringLiteral("ZoomIndex"), ZoomIndex);
    s->setValue(QStringLiteral("RecordSplitter"), RecordPanel->width());
    s->setValue(QStringLiteral("EventSplitter"), EventPanel->width());
    s->setValue(QStringLiteral("AnnotationPanelVisible"), !AnnotationPanel->isHidden() ? 1 : 0);
}

void TEventForm::GetPreference() {
    if (!GroupExists(kGroup)) return;
    auto s = OpenSettings();
    s->beginGroup(kGroup);
    // A value missing from the group keeps the window's own.
    m_storedGeometry = ReadBounds(*s);
    if (const auto state = ReadInt(*s, QStringLiteral("WindowState")))
        m_storedState = WindowStateFromValue(*state);
    if (const auto zoom = ReadInt(*s, QStringLiteral("ZoomIndex"))) {
        // Only the low 8 bits are kept; a level past the nine zooms reads as the first.
        const int z = *zoom & 0xff;
        ZoomIndex = static_cast<quint8>(z < 9 ? z : 0);
    }
    const auto recordWidth = ReadInt(*s, QStringLiteral("RecordSplitter"));
    const auto eventWidth = ReadInt(*s, QStringLiteral("EventSplitter"));
    if (recordWidth) RecordSplitter->setSizes({*recordWidth, std::max(1, 400 - *recordWidth)});
    if (eventWidth) EventSplitter->setSizes({400, *eventWidth});
    // A visible panel comes back through the menu command, which also checks its item.
    if (const auto annotations = ReadBool(*s, QStringLiteral("AnnotationPanelVisible"));
        annotations && *annotations && !Annotation1->isChecked())
        Annotation1Click();
}

} // namespace zuka
