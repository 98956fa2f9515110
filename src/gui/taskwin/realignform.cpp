/*
 * Asks for a video frame and a data frame and hands both back as plain text. The caller runs the
 * dialog and, once it is accepted, reads the two text methods while the dialog object still
 * exists.
 */
#include "taskwin/realignform.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace zuka {

TReAlignVideoForm::TReAlignVideoForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Re-Align Video"));
    auto* form = new QFormLayout(this);
    // Both fields start at "0", so an untouched field still yields a number.
    VideoFrameEdit = new QLineEdit(QStringLiteral("0"));
    DataFrameEdit = new QLineEdit(QStringLiteral("0"));
    form->addRow(QStringLiteral("Video Frame"), VideoFrameEdit);
    form->addRow(QStringLiteral("Data Frame"), DataFrameEdit);
    auto* buttons = new QHBoxLayout;
    ReAlignBtn = new QPushButton(QStringLiteral("ReAlign"));
    ReAlignBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"));
    buttons->addStretch();
    buttons->addWidget(ReAlignBtn);
    buttons->addWidget(CancelBtn);
    form->addRow(buttons);
    // Accepts whatever was typed: the text is not parsed or checked here, so that is left to the
    // caller.
    connect(ReAlignBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    VideoFrameEdit->setObjectName(QStringLiteral("videoFrame"));
    DataFrameEdit->setObjectName(QStringLiteral("dataFrame"));
    ReAlignBtn->setObjectName(QStringLiteral("reAlign"));
    CancelBtn->setObjectName(QStringLiteral("cancel"));
}

QString TReAlignVideoForm::videoFrameText() const {
    return VideoFrameEdit->text();
}

QString TReAlignVideoForm::dataFrameText() const {
    return DataFrameEdit->text();
}

} // namespace zuka
