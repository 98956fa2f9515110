/*
 * Asks which records to process and for a file name prefix, then writes the magnitude files into
 * one folder and reports their number on the status line. MagnitudeReport runs the whole sequence:
 * dialog, folder, check of the output names, writing. Cancelling ends it before a name is checked
 * or a file written.
 */
#include "reports/magnitudereportform.h"

#include "app/statusline.h"
#include "frame/openinputs.h"
#include "frame/prompts.h"
#include "reports/reportform.h"
#include "taskdoc/bkevent.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zuka {

// The document is read here for its record labels and not kept. Rows follow the order of the
// labels, so checkedRecords() can return row numbers as record indices.
TMagnitudeReportForm::TMagnitudeReportForm(const TBKEvent& MA, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Magnitude Report"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Check Records to Process")));
    RecordCheckList = new QListWidget;
    RecordCheckList->setObjectName(QStringLiteral("RecordCheckList"));
    for (const QString& label : MA.RecordLabels()) {
        auto* item = new QListWidgetItem(label, RecordCheckList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    v->addWidget(RecordCheckList);
    v->addWidget(new QLabel(QStringLiteral("Out FIle Prefix")));
    OutFilePrefixEdit = new QLineEdit;
    OutFilePrefixEdit->setObjectName(QStringLiteral("OutFilePrefixEdit"));
    v->addWidget(OutFilePrefixEdit);
    auto* buttons = new QHBoxLayout;
    OkBtn = new QPushButton(QStringLiteral("Ok"));
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    v->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

QList<int> TMagnitudeReportForm::checkedRecords() const {
    QList<int> out;
    for (int i = 0; i < RecordCheckList->count(); ++i)
        if (RecordCheckList->item(i)->checkState() == Qt::Checked) out << i;
    return out;
}

// The text is passed on as typed, neither trimmed nor checked for being empty.
QString TMagnitudeReportForm::prefix() const {
    return OutFilePrefixEdit->text();
}

void MagnitudeReport(QWidget* parent, const TBKEvent& MA) {
    TMagnitudeReportForm form(MA, parent);
    if (prompt().execDialog(&form) != QDialog::Accepted) return;
    // Beside the document; a document not saved yet writes them in the current folder.
    const QString folder =
        MA.MAFFileName.isEmpty() ? QDir::currentPath() : QFileInfo(MA.MAFFileName).absolutePath();
    // Every file is checked before any is written: none may land on the document or the data.
    const QStringList document =
        MA.MAFFileName.isEmpty() ? QStringList() : QStringList{MA.MAFFileName};
    // This loop runs to its end before the writing starts, so an exception from a later name
    // leaves no earlier file behind. With no record ticked it does nothing.
    for (int r : form.checkedRecords())
        CheckOutputOfWindow(QDir(folder).filePath(MagnitudeFileName(MA, r, form.prefix())),
                            document);
    const QStringList written =
        WriteMagnitudeFiles(MA, form.checkedRecords(), form.prefix(), folder);
    // The folder is filled in last, so a percent sign and digit in its name are not taken for a
    // place marker.
    SetStatusText(2, QStringLiteral("%1 magnitude files written to %2")
                         .arg(written.size())
                         .arg(QDir::toNativeSeparators(folder)));
}

} // namespace zuka
