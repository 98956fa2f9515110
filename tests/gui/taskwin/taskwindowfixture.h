#pragma once
// A task-analysis window on a document, inside a frame with scripted prompts and a video window
// whose clock the test sets. Every command goes through the window as the user gives it, and the
// document is checked whole after each.

#include "gui/frame/framefixture.h"
#include "taskwin/eventform.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace zuka::test {

// The task window's controls, found by name as a user finds them by their place.
inline QListWidget* recordList(TEventForm* form) {
    return child<QListWidget>(form, "records");
}
inline QListWidget* elementList(TEventForm* form) {
    return child<QListWidget>(form, "elements");
}
inline QWidget* timeline(TEventForm* form) {
    return child<QWidget>(form, "timeline");
}
// The timeline as it shows on screen, one pixel a frame column.
inline QImage timelinePicture(TEventForm* form) {
    return timeline(form)->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
// A zoom chosen from the zoom box, as from its list.
inline void chooseZoom(TEventForm* form, int index) {
    auto* zoom = child<QComboBox>(form, "zoom");
    zoom->setCurrentIndex(index);
    emit zoom->activated(index);
}
// The zoom shown chosen again from the zoom box, which draws the timeline afresh (around the frame
// shown) at the next tick.
inline void redrawTimeline(TEventForm* form) {
    chooseZoom(form, child<QComboBox>(form, "zoom")->currentIndex());
}

// "Coded": A (red) from 10, Null from 20, B (green) from 30. "Empty": no breakpoints. Below the
// two bands the timeline is white.
inline const QByteArray kCodedTimeline =
    "Motion Analysis File 3\r\n2\r\nCoded|N\r\nEmpty|N\r\n2\r\nA\t255\t65\t0.000\tkg\r\n"
    "B\t65280\t96\t0.000\tkg\r\n3\r\n00000010  0\r\n00000020 99\r\n00000030  1\r\n0\r\n0\r\n";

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
    int shown = 0; // the frame of the last tick, where the cursor stands
    void tick(int frameNumber) {
        shown = frameNumber;
        video->frame = frameNumber;
        form->UpdateForm();
    }
    // The timeline's colour at a point, without alpha.
    QRgb px(int x, int y) const { return timelinePicture(form).pixel(x, y) & 0xFFFFFF; }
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
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { keyIn(recordList(form), k, m); }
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
        const TBKList* l = form->document().BKEvent(record);
        for (qsizetype i = 0; i < l->Count(); ++i)
            out << l->Strings(i);
        return out;
    }
    void consistent() const { EXPECT_EQ(form->document().checkConsistency(), u""); }
};

} // namespace zuka::test
