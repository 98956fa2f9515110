// The timeline of a densely coded document, zoomed in and out: every pixel is what drawing each
// breakpoint's bar in turn would leave (bars narrower than a pixel, one or two pixels wide, and
// wider, mixed).

#include "gui/frame/framefixture.h"
#include "gui/taskwin/taskwindowfixture.h"
#include "taskwin/eventform.h"

#include <QComboBox>
#include <QMdiSubWindow>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace zuka;
using namespace zuka::test;

namespace {

// Two records; gaps from 1 to 40 frames between breakpoints, elements A, B, Null and an unknown
// number in turn; a third record without breakpoints.
QByteArray denseDocument(std::vector<std::vector<std::pair<int, int>>>& bks) {
    std::mt19937 random(7);
    QByteArray doc = "Motion Analysis File 3\r\n3\r\nOne|N\r\nTwo|N\r\nNone|N\r\n";
    bks.assign(3, {});
    for (int r = 0; r < 2; ++r) {
        doc += "2\r\nA\t255\t65\t0.000\tkg\r\nB\t65280\t66\t0.000\tkg\r\n3000\r\n";
        int t = 5 + r;
        for (int k = 0; k < 3000; ++k) {
            const int events[] = {0, 1, 99, 0, 1, 7};
            const int e = events[random() % 6];
            bks[r].emplace_back(t, e);
            doc += QByteArray::number(t).rightJustified(8, '0') + ' ' +
                   QByteArray::number(e).rightJustified(2, ' ') + "\r\n";
            t += 1 + int(random() % (k % 3 == 0 ? 40 : 4));
        }
    }
    doc += "0\r\n0\r\n";
    return doc;
}

// Each bar drawn on its own, as the window would without merging.
// `size` is the timeline's and `cursor` the column of the frame shown.
QImage eachBar(const TEventForm* f, const std::vector<std::vector<std::pair<int, int>>>& bks,
               QSize size, int cursor) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    const int width = img.width();
    auto x = [f](long long t) { return f->xOf(t); };
    auto outline = [&](int x1, int y1, int x2, int y2, QColor pen) {
        if (x2 - x1 < 1) return;
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
    };
    for (int i = 0; i < 3; ++i) {
        const int y1 = TEventForm::kBandPitch * i, y2 = y1 + TEventForm::kBandHeight;
        const auto& l = bks[size_t(i)];
        if (l.empty()) {
            outline(-1, y1, width + 1, y2, Qt::black);
            continue;
        }
        outline(-1, y1, x(l[0].first), y2, Qt::black);
        for (size_t k = 0; k < l.size(); ++k) {
            const int x1 = x(l[k].first);
            const int x2 = k + 1 == l.size() ? width + 1 : x(l[k + 1].first);
            if (x2 - x1 < 1) continue;
            const int e = l[k].second;
            if (e < f->document().CountEventInfo(i)) {
                const TColor c = f->document().EventColor(i, e);
                p.fillRect(x1, y1, x2 - x1, y2 - y1,
                           QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff));
                outline(x1, y1, x2, y2, Qt::white);
            } else {
                outline(x1, y1, x2, y2, Qt::black);
            }
        }
    }
    p.end();
    // The red cursor, drawn over the bars by exclusive or.
    QPainter c(&img);
    c.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    c.setPen(Qt::red);
    c.drawLine(cursor, 0, cursor, img.height() - 1);
    return img;
}

} // namespace

TEST(EventFormTimeline, DenseDocumentAtEveryZoomDrawsWhatEachBarWould) {
    FrameFixture fx;
    fx.frame->resize(1000, 700);
    std::vector<std::vector<std::pair<int, int>>> bks;
    fx.frame->OpenFile(fx.write("dense.mdf3", denseDocument(bks)));
    TEventForm* f = EventForm;
    f->subWindow()->resize(800, 300);
    QCoreApplication::processEvents();
    for (int zoom = 0; zoom < 9; ++zoom) {
        for (int at : {3, 500, 20011, 39000}) {
            SCOPED_TRACE("zoom " + std::to_string(zoom) + " frame " + std::to_string(at));
            // Chosen anew for each frame: the timeline is drawn afresh around it.
            chooseZoom(f, zoom);
            fx.video->frame = at;
            f->UpdateForm();
            const QImage shown = timelinePicture(f);
            ASSERT_FALSE(shown.isNull());
            const QImage want = eachBar(f, bks, shown.size(), f->xOf(at));
            int wrong = 0, firstX = -1, firstY = -1;
            for (int y = 0; y < want.height(); ++y)
                for (int x = 0; x < want.width(); ++x)
                    if ((want.pixel(x, y) & 0xFFFFFF) != (shown.pixel(x, y) & 0xFFFFFF)) {
                        if (wrong++ == 0) firstX = x, firstY = y;
                    }
            EXPECT_EQ(wrong, 0) << "first at " << firstX << "," << firstY;
        }
    }
}

// Paused, the window's ticks find nothing changed and repaint nothing, so that a program left
// paused sleeps; the next frame repaints the cursor again.
TEST(EventFormTimeline, TicksWithNothingChangedRepaintNothing) {
    TimelineFixture fx(kCodedTimeline);
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } count;
    QWidget* line = timeline(fx.form);
    fx.tick(25);
    QCoreApplication::processEvents();
    line->installEventFilter(&count);
    for (int i = 0; i < 20; ++i) {
        fx.tick(25);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(count.paints, 0);
    fx.tick(26);
    QCoreApplication::processEvents();
    EXPECT_GT(count.paints, 0);
}
