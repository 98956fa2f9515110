#pragma once
// A main frame with a data window on a data file written for the test, the fake video window as
// its clock, and helpers that act as the user does and read what the window shows: its controls
// by their names (child<T>(form, "DataValue")) and the plot's pixels as painted.

#include "core/data/bdffixture.h"
#include "data/biomechdata.h"
#include "data/biomechform.h"
#include "gui/frame/framefixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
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
        for (int i = 0; i < 4 && image()->width() != w; ++i) {
            sub->resize(sub->width() + w - image()->width(), std::max(sub->height(), 507));
            QApplication::processEvents();
        }
        EXPECT_EQ(image()->width(), w);
    }
    // The plot control.
    QWidget* image() const { return child<QWidget>(form, "Image1"); }
    // The video shows `frame` and the window's timer ticks.
    void tick(int frame) {
        fx.video->frame = frame;
        form->UpdateBioMechForm();
    }
    // The mouse moves over the plot (with `buttons` held).
    void move(QPoint p, Qt::MouseButtons buttons = {}, Qt::KeyboardModifiers mods = {}) {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), image()->mapToGlobal(QPointF(p)), Qt::NoButton,
                      buttons, mods);
        QApplication::sendEvent(image(), &e);
    }
    // Chooses channel `index` as the user does: opens the channel box's list with a click, walks
    // to the entry with the arrow keys and takes it with Enter.
    void chooseChannel(int index) {
        auto* box = child<QComboBox>(form, "ChannelComboBox");
        QTest::mouseClick(box, Qt::LeftButton);
        QAbstractItemView* list = box->view();
        ASSERT_TRUE(list->isVisible());
        for (int i = box->currentIndex(); i < index; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        for (int i = box->currentIndex(); i > index; --i)
            QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_FALSE(list->isVisible());
        ASSERT_EQ(box->currentIndex(), index);
    }
    // The plot as it is painted on the screen.
    QImage plot() const { return image()->grab().toImage(); }
    QRgb pixel(int x, int y) const { return plot().pixel(x, y) & 0xffffff; }
    // The columns of row y of the plot that show `color`.
    QList<int> columns(QRgb color, int y = 3) const { return columnsOf(plot(), color, y); }
    static QList<int> columnsOf(const QImage& image, QRgb color, int y = 3) {
        QList<int> xs;
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) == color) xs << x;
        return xs;
    }
    QPoint at(int x, int y = 5) const { return QPoint(x, y); }
};

// The plot's colours: the red cursor and the blue search marker are drawn by exclusive-or, so over
// white the cursor shows cyan and the marker yellow; a selected band is inverted.
constexpr QRgb kWhite = 0xffffff, kBlack = 0x000000, kCyan = 0x00ffff, kYellow = 0xffff00;

} // namespace zuka::test
