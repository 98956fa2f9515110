// Data > Statistics by Element...: the shown channel, conditioned as shown, per element of the
// record chosen in the task-analysis window, in a report window.

#include "app/timebasestore.h"
#include "common/errors.h"
#include "common/numtext.h"
#include "data/bdfexport.h"
#include "data/biomechform.h"
#include "data/conditioning.h"
#include "data/elementstats.h"
#include "frame/windows.h"
#include "taskdoc/bkevent.h"

#include <QFileInfo>

namespace zuka {

namespace {

// Computes statistics of the shown channel for each element of the chosen record and hands them to
// the frame as a result table. The command first makes sure that a data file, a task document and
// a valid record are there, then lets ElementStats fetch samples through a callback that applies
// the window's current filters. The same time base and filters go into the calculation and the
// report header, so the header describes the figures below it. This helper names the active
// filters in a fixed order, such as "Smooth, Derivative", or gives "none".
QString conditioningText(const FilterFlags& f) {
    QStringList parts;
    if (f.Smooth) parts << QStringLiteral("Smooth");
    if (f.Smooth2) parts << QStringLiteral("Smooth2");
    if (f.Smooth3) parts << QStringLiteral("Smooth3");
    if (f.Derivative) parts << QStringLiteral("Derivative");
    if (f.DoubleDerivative) parts << QStringLiteral("Double-Derivative");
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

} // namespace

void TBioMechForm::StatisticsByElement1Click() {
    // Without a frame or an open data file the command does nothing; a missing document or record,
    // which the user can put right, is reported as an error instead.
    if (!FrameForm || !BA || !BA->IsOpen()) return;
    const FrameWindow::TaskAnalysisChoice task = FrameForm->TaskAnalysis();
    if (!task.doc)
        throw Error(QStringLiteral("Open the task-analysis document of this data file first: the "
                                   "statistics follow the elements of its chosen record"));
    // The sign is tested first, so IsRecord is not called with a negative number.
    if (task.record < 0 || !task.doc->IsRecord(task.record))
        throw Error(QStringLiteral("Choose a record in the task-analysis window first"));
    const int ch = m_view.channel();
    const TimeBase tb = CurrentTimeBase();
    const FilterFlags flags = m_view.filters();
    const ChannelSpan span{BA->DataStartTC, BA->ChInt, BA->ChannelSamples(ch)};
    // The document is read in place and not cloned as in the segmented exports, since no progress
    // callback handling events is passed here. ElementStats asks for count samples from first, and
    // the callback fills out with conditioned values.
    const ElementStatsResult r = ElementStats(
        *task.doc, task.record, span,
        [&](int64_t first, int64_t count, float* out) {
            ReadConditioned(*BA, ch, first, count, flags, tb, out);
        },
        tb);
    QStringList header;
    header << QStringLiteral("Statistics by Element")
           << QStringLiteral("Data File : ") + QFileInfo(BA->BDFFileName).fileName()
           << QStringLiteral("Task Analysis : ") + QFileInfo(task.pathName).fileName()
           << QStringLiteral("Record : ") + task.recordLabel
           << QStringLiteral("Channel : ") + ChannelEntry(*BA, ch)
           << QStringLiteral("Unit : ") + unitText()
           << QStringLiteral("Conditioning : ") + conditioningText(flags)
           << QStringLiteral("Frame Rate : %1 frames per second")
                  .arg(tb.shownText().replace(u'.', UserDecimalSeparator()));
    // The line appears only when frames were left out, so a reader can tell that the figures do
    // not cover the whole record.
    if (r.framesOutside > 0)
        header << QStringLiteral("%1 frames of the record lie outside the data file and are left "
                                 "out")
                      .arg(r.framesOutside);
    FrameForm->ShowResultTable(ElementStatsTable(r, header, UserDecimalSeparator()),
                               {BA->BDFFileName, task.pathName});
}

} // namespace zuka
