#pragma once
// A task-analysis window on a document, inside a frame with scripted prompts and a video window
// whose clock the test sets. Every command goes through the window as the user gives it, and the
// document is checked whole after each.

#include "gui/frame/framefixture.h"
#include "taskwin/eventform.h"

#include <QApplication>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace zuka::test {

// A coded document in its task window of 800 x 400, in a frame of 1000 x 700; tick() sets the
// video's clock and runs the window's polling cycle once.
struct TimelineFixture : FrameFixture {
    TEventForm* form = nullptr;
    explicit TimelineFixture(const QByteArray& doc) {
        frame->resize(1000, 700);
        frame->OpenFile(write(QStringLiteral("coded.mdf3"), doc));
        form = EventForm;
        form->subWindow()->resize(800, 400);
        QCoreApplication::processEvents();
    }
    void tick(int frameNumber) {
        video->frame = frameNumber;
        form->UpdateForm();
    }
};

struct TaskWindow : FrameFixture {
    TEventForm* form = nullptr;

    explicit TaskWindow(const QByteArray& doc, const QString& name = QStringLiteral("study.mdf3")) {
        open(doc, name);
    }
    void open(const QByteArray& doc, const QString& name = QStringLiteral("study.mdf3")) {
        frame->resize(1000, 700);
        frame->OpenFile(write(name, doc));
        form = EventForm;
        // Menu shortcuts work in the active window only.
        QApplication::setActiveWindow(frame.get());
        QCoreApplication::processEvents();
        at(0);
    }
    // The video shows frame n, and a polling tick has run.
    void at(int n) {
        video->frame = n;
        form->UpdateForm();
        consistent();
    }
    // A key pressed in the window (its record list unless another widget is named).
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { keyIn(form->ListLblListBox, k, m); }
    void keyIn(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = {}) {
        QTest::keyClick(w, k, m);
        form->UpdateForm();
        consistent();
    }
    void click(QWidget* w, Qt::MouseButton b, Qt::KeyboardModifiers m = {}) {
        QTest::mouseClick(w, b, m);
        form->UpdateForm();
        consistent();
    }
    // The breakpoint strings of a record.
    QStringList bks(int record = 0) const {
        QStringList out;
        const TBKList* l = form->MA.BKEvent(record);
        for (qsizetype i = 0; i < l->Count(); ++i)
            out << l->Strings(i);
        return out;
    }
    void consistent() const { EXPECT_EQ(form->MA.checkConsistency(), u""); }
};

} // namespace zuka::test
