// The annotation panel: while the video plays it shows, in red, the annotation of the element
// under the cursor; a click (or Insert) captures the frame, record and breakpoint of that moment
// and lets the analyst type, and Enter or the button stores the text on the captured breakpoint
// although the video may have moved on.

#include "frame/presswatch.h"
#include "frame/prompts.h"
#include "frame/windows.h"
#include "taskdoc/bkrecords.h"
#include "taskwin/eventform.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace zuka {

namespace {

void setTextColour(QLineEdit* edit, QColor colour) {
    QPalette p = edit->palette();
    p.setColor(QPalette::Text, colour);
    edit->setPalette(p);
}

} // namespace

void TEventForm::buildAnnotationPanel() {
    // The label and the button as wide as their texts, the field takes the rest.
    auto* row = new QHBoxLayout(AnnotationPanel);
    row->setContentsMargins(4, 4, 4, 4);
    row->addWidget(new QLabel(QStringLiteral("Annotation"), AnnotationPanel));
    AnnotationEdit = new QLineEdit(AnnotationPanel);
    AnnotationEdit->setReadOnly(true);
    AnnotationEdit->setCursor(Qt::ArrowCursor);
    row->addWidget(AnnotationEdit, 1);
    AnnotationInsertBtn = new QPushButton(QStringLiteral("Insert  Annotation"), AnnotationPanel);
    row->addWidget(AnnotationInsertBtn);
    // A click in the field begins typing. (While the field has the keyboard the application's
    // key router gives it every key.)
    AnnotationEdit->installEventFilter(new PressWatch(AnnotationEdit, [this](QMouseEvent*) {
        RunGuarded(this, [this] { AnnotationEditClick(); });
        return false;
    }));
    connect(AnnotationInsertBtn, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { AnnotationInsertBtnClick(); }); });
    connect(AnnotationEdit, &QLineEdit::returnPressed, this, [this] {
        if (!UpdateAnnoteMsg) RunGuarded(this, [this] { AnnotationInsertBtnClick(); });
    });
}

void TEventForm::AnnotationUpdate() {
    if (!MA.IsRecord(m_selection.record) || !UpdateAnnoteMsg) return;
    const QString text = AnnotationShown(MA, m_selection.record, CurBKIndex,
                                         DVForm ? DVForm->CurrentVideoFrameInt() : 0);
    if (AnnotationEdit->palette().color(QPalette::Text) != Qt::red)
        setTextColour(AnnotationEdit, Qt::red);
    if (AnnotationEdit->text() != text) AnnotationEdit->setText(text);
}

void TEventForm::AnnotationEditClick() {
    // Further clicks while typing only place the text cursor: the moment captured stays the one at
    // which editing began.
    if (!UpdateAnnoteMsg && !AnnotationEdit->isReadOnly()) return;
    GetCurrentBK();
    ANCurFrame = DVForm ? DVForm->CurrentVideoFrameInt() : 0;
    ANCurList = m_selection.record;
    ANCurBKIndex = CurBKIndex;
    setTextColour(AnnotationEdit, palette().color(QPalette::WindowText));
    UpdateAnnoteMsg = false;
    AnnotationEdit->setReadOnly(false);
    AnnotationEdit->setCursor(Qt::IBeamCursor);
    // Text that found no breakpoint last time is given back to be placed anew.
    if (!m_unstoredAnnotation.isEmpty()) {
        AnnotationEdit->setText(m_unstoredAnnotation);
        m_unstoredAnnotation.clear();
    }
}

void TEventForm::AnnotationInsertBtnClick() {
    const QString text = AnnotationEdit->text();
    SaveUndo();
    const bool stored =
        MA.IsRecord(ANCurList) && StoreAnnotation(MA, ANCurList, ANCurBKIndex, ANCurFrame, text);
    AnnotationEdit->setReadOnly(true);
    AnnotationEdit->setCursor(Qt::ArrowCursor);
    if (stored) {
        UpdateAnnoteMsg = true;
        markChanged();
    } else {
        // Nothing to attach it to: the field says so until the next click, which gives the text
        // back.
        m_unstoredAnnotation = text;
        setTextColour(AnnotationEdit, palette().color(QPalette::WindowText));
        AnnotationEdit->setText(
            QStringLiteral("Not stored: no breakpoint at or before frame %1 on this record")
                .arg(ANCurFrame));
    }
    update();
    ZoomComboBox->setFocus();
}

void TEventForm::Annotation1Click() {
    Annotation1->setChecked(!Annotation1->isChecked());
    applyAnnotationCheck();
}

void TEventForm::applyAnnotationCheck() {
    if (Annotation1->isChecked()) {
        AnnotationPanel->show();
        UpdateAnnoteMsg = true;
        m_unstoredAnnotation.clear();
        AnnotationEdit->setReadOnly(true);
    } else {
        AnnotationPanel->hide();
    }
    FormResize();
}

} // namespace zuka
