// The task-analysis window's timeline through the real window, offscreen, on a document of
// 10 records x 100,000 breakpoints (one every 10 frames, about 9 hours of video each): the
// polling tick when nothing moved, the tick that moves the cursor one frame, and the full redraw
// at every zoom level.

#include "app/settings.h"
#include "frame/frameform.h"
#include "frame/windows.h"
#include "gui/frame/fakevideowindow.h"
#include "taskwin/eventform.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <clocale>
#include <memory>

using namespace zuka;

namespace {

constexpr int kRecords = 10, kBreakpoints = 100000, kSpacing = 10;

QByteArray bigDocument() {
    QByteArray doc = "Motion Analysis File 3\r\n" + QByteArray::number(kRecords) + "\r\n";
    for (int r = 0; r < kRecords; ++r)
        doc += "Record " + QByteArray::number(r) + "|N\r\n";
    for (int r = 0; r < kRecords; ++r) {
        doc += "3\r\nA\t255\t65\t0.000\tkg\r\nB\t65280\t66\t0.000\tkg\r\nC\t16711680\t67\t0."
               "000\tkg\r\n";
        doc += QByteArray::number(kBreakpoints) + "\r\n";
        for (int k = 0; k < kBreakpoints; ++k) {
            // Elements in turn, with a Null now and then; records offset from each other.
            const int event = (k + r) % 7 == 0 ? 99 : (k + r) % 3;
            doc += QByteArray::number(k * kSpacing + r).rightJustified(8, '0') + ' ' +
                   QByteArray::number(event).rightJustified(2, ' ') + "\r\n";
        }
    }
    return doc;
}

struct Window {
    QTemporaryDir dir;
    test::FakeVideoWindow* video = nullptr;
    std::unique_ptr<TFrameForm> frame;
    TEventForm* form = nullptr;

    Window() {
        UseSettingsFile(dir.filePath("settings.ini"));
        frame = std::make_unique<TFrameForm>([this] { return video = new test::FakeVideoWindow; });
        frame->resize(1200, 700);
        frame->show();
        const QString path = dir.filePath("big.mdf3");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bigDocument()) < 0 || !f.flush()) std::abort();
        f.close();
        frame->OpenFile(path);
        form = EventForm;
        form->subWindow()->resize(1000, 300);
        QCoreApplication::processEvents();
        video->frame = kBreakpoints * kSpacing / 2;
        setZoom(0);
    }
    ~Window() {
        if (form->isModified()) form->Save1Click(); // closing asks nothing
        frame.reset();
        UseSettingsFile({});
    }
    // The zoom chosen from the zoom box (again: the timeline is drawn afresh at the next tick).
    void chooseZoom(int zoom) {
        auto* box = form->findChild<QComboBox*>(QStringLiteral("zoom"));
        if (!box) std::abort();
        box->setCurrentIndex(zoom);
        emit box->activated(zoom);
    }
    void setZoom(int zoom) {
        chooseZoom(zoom);
        form->UpdateForm();
    }
};

Window& window() {
    // Made once and kept to the end of the process: a static object would be destroyed after
    // the application object, and a window must not outlive it.
    static Window* w = new Window;
    return *w;
}

void TimelineTickNoChange(benchmark::State& state) {
    Window& w = window();
    w.setZoom(3);
    for (auto _ : state)
        w.form->UpdateForm();
}
BENCHMARK(TimelineTickNoChange)->Unit(benchmark::kMicrosecond);

void TimelineTickCursorMove(benchmark::State& state) {
    Window& w = window();
    w.setZoom(3); // 30 seconds across: 900 frames
    const int centre = kBreakpoints * kSpacing / 2;
    int step = 0;
    for (auto _ : state) {
        // Back and forth inside the span, so that every tick moves the cursor and none redraws.
        w.video->frame = centre - 200 + (step++ % 400);
        w.form->UpdateForm();
    }
    w.video->frame = centre;
}
BENCHMARK(TimelineTickCursorMove)->Unit(benchmark::kMicrosecond);

void TimelineFullRedraw(benchmark::State& state) {
    Window& w = window();
    const int zoom = static_cast<int>(state.range(0));
    w.setZoom(zoom);
    for (auto _ : state) {
        w.chooseZoom(zoom);
        w.form->UpdateForm();
    }
    state.SetLabel(TEventForm::ZoomCaptions[zoom]);
    // At the default 30 pictures a second.
    state.counters["frames_across"] = TEventForm::ZoomSeconds[zoom] * 30;
}
BENCHMARK(TimelineFullRedraw)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

} // namespace
