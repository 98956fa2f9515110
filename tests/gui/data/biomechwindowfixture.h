#pragma once
// A main frame with a data window on a data file written for the test, the fake video window as
// its clock, and helpers that act as the user does.

#include "core/data/bdffixture.h"
#include "data/biomechdata.h"
#include "data/biomechform.h"
#include "gui/frame/framefixture.h"

#include <QApplication>
#include <QFile>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include "common/errors.h"

namespace zuka::test {

// A file's bytes, or "<missing>" when it is not there (a test compares it whole).
inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline bdftest::Bytes6 real48(double v) {
    const Real48 r = DoubleToReal48(v);
    bdftest::Bytes6 b;
    std::copy(r.begin(), r.end(), b.begin());
    return b;
}

// `sets` sample sets whose every channel holds `value` (raw).
inline bdftest::BdfFile constantFile(int sets, uint16_t value, uint16_t chInt = 2,
                                     int startTC = 0) {
    bdftest::BdfFile f;
    f.chInt = chInt;
    f.startTC = startTC;
    f.samples.assign(std::size_t(sets) * f.channels.size(), value);
    return f;
}

struct DataWindow {
    FrameFixture fx;
    QString path;
    TBioMechForm* form = nullptr;

    explicit DataWindow(const bdftest::BdfFile& file, int imageWidth = 0) {
        path = fx.dir.filePath("trial.bdf");
        EXPECT_TRUE(file.write(path));
        fx.frame->OpenFile(path);
        form = BioMechForm;
        EXPECT_NE(form, nullptr);
        if (form && imageWidth > 0) setImageWidth(imageWidth);
    }
    // Sizes the window so that the plot is `w` pixels wide.
    void setImageWidth(int w) {
        QWidget* sub = form->parentWidget();
        for (int i = 0; i < 4 && form->Image1->width() != w; ++i) {
            sub->resize(sub->width() + w - form->Image1->width(), std::max(sub->height(), 507));
            QApplication::processEvents();
        }
        EXPECT_EQ(form->Image1->width(), w);
    }
    // The video shows `frame` and the window's timer ticks.
    void tick(int frame) {
        fx.video->frame = frame;
        form->UpdateBioMechForm();
    }
    // The mouse moves over the plot (with `buttons` held).
    void move(QPoint p, Qt::MouseButtons buttons = {}, Qt::KeyboardModifiers mods = {}) {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), form->Image1->mapToGlobal(QPointF(p)),
                      Qt::NoButton, buttons, mods);
        QApplication::sendEvent(form->Image1, &e);
    }
    QRgb pixel(int x, int y) const { return form->DBitMap.pixel(x, y) & 0xffffff; }
    QPoint at(int x, int y = 5) const { return QPoint(x, y); }
};

constexpr QRgb kWhite = 0xffffff, kBlack = 0x000000, kCyan = 0x00ffff, kYellow = 0xffff00;

} // namespace zuka::test
