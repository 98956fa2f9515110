// The study results in report windows: agreement with a second coding and exposure measures.

#include "app/timebasestore.h"
#include "common/errors.h"
#include "common/numtext.h"
#include "frame/prompts.h"
#include "reports/agreement.h"
#include "reports/exposure.h"
#include "reports/exposureform.h"
#include "reports/reportform.h"

#include <QFileInfo>

namespace zuka {

// Compares the open record file (A) with a second one from disk (B). Leaving either prompt returns
// true before the window or its inputs have changed; unusable input throws instead.
bool TReportForm::AgreementReport(int CurList, const TBKEvent& MA) {
    (void)CurList; // every record is compared
    const QString other = prompt().openFileName(
        this, QStringLiteral("Second Coding (B) to Compare"),
        QFileInfo(MA.MAFFileName).absolutePath(),
        QStringLiteral("Task Analysis (*.mdf3 *.MDF3 *.mdf *.MDF *.maf *.MAF);;All files (*)"));
    if (other.isEmpty()) return true;
    QString text = QString::number(kDefaultAgreementTolerance);
    if (!prompt().inputBox(this, QStringLiteral("Agreement"),
                           QStringLiteral("Tolerance in frames:"), text))
        return true;
    // "2.5" and "-1" are both refused, while 0 is accepted. The throw lies outside the try below,
    // so it goes to the caller.
    int tolerance = 0;
    if (!TryStrToInt(text, tolerance) || tolerance < 0)
        throw ConvertError(
            QStringLiteral("'%1' is not a tolerance in frames (a whole number from 0)").arg(text));
    TBKEvent B;
    bool valid = false;
    try {
        valid = B.Open(other, UserDecimalSeparator());
    } catch (const ConvertError&) {
        // The failed attempt may have filled part of B, so a fresh object takes the second
        // attempt, this time with a point as separator. A ConvertError from that attempt is passed
        // on.
        B = TBKEvent();
        valid = B.Open(other, u'.');
    }
    if (!valid) throw Error(QStringLiteral("%1 is an invalid Motion Analysis File").arg(other));
    // Added only after B was read, so a file that failed to open is not listed among the inputs.
    m_inputs << other;
    const std::vector<AgreementRow> rows = Agreement(MA, B, std::nullopt, tolerance);
    fill(AgreementTable(rows, MA.MAFFileName, other, tolerance, UserDecimalSeparator()));
    return false;
}

bool TReportForm::ExposureReport(int CurList, const TBKEvent& MA) {
    // The dialog lives on the stack, which lets its choices be read after it has closed.
    TExposureForm dialog(MA, CurList, CurrentTimeBase(), this);
    if (prompt().execDialog(&dialog) != QDialog::Accepted) return true;
    const int record = dialog.record();
    const std::vector<int> exertions = dialog.exertions();
    if (exertions.empty()) throw Error(QStringLiteral("Tick the elements that are exertions"));
    const TimeBase tb = dialog.timeBase();
    const ExposureResult r = Exposure(MA, record, exertions, dialog.startTC(), dialog.endTC(), tb);
    fill(ExposureTable(MA, record, r, exertions, dialog.startTC(), dialog.endTC(), tb,
                       UserDecimalSeparator()));
    return false;
}

// Replaces the list of inputs, where AgreementReport appends to it.
void TReportForm::ShowTable(const ReportTable& t, const QStringList& inputs) {
    m_inputs = inputs;
    fill(t);
}

} // namespace zuka
