// The data window's drawing: a timer tick that finds the frame unchanged, a tick that moves the
// cursor, and a full drawing at "5 min" (36,000 samples at 4 sample sets per frame) with and
// without a fresh read of the five-screen window from the file. Offscreen, through the window.

#include "benchdata.h"
#include "data/biomechform.h"
#include "frame/windows.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <benchmark/benchmark.h>

namespace {

class Clock : public zuka::VideoWindow {
public:
    QWidget* widget() override { return &w; }
    int CurrentVideoFrameInt() const override { return frame; }
    QString CurrentVideoFrame() const override { return QString::number(frame); }
    void VideoSearch(int f) override { frame = f; }
    void FormKeyDown(QKeyEvent*) override {}
    void FormMouseWheel(QWheelEvent*) override {}
    int frame = 0;
    QWidget w;
};

QString writeFile(const QTemporaryDir& dir) {
    const QString path = dir.filePath("bench.bdf");
    zukabench::WriteSineDataFile(path, 60);
    return path;
}

struct Window {
    QTemporaryDir dir;
    Clock clock;
    zuka::TBioMechForm form;
    Window() {
        zuka::DVForm = &clock;
        form.Open(writeFile(dir));
        form.resize(580, 507);
        form.show();
        QApplication::processEvents();
        form.findChild<QComboBox*>(QStringLiteral("ZoomComboBox"))->setCurrentIndex(8);
        clock.frame = 20000;
        form.UpdateBioMechForm();
    }
};

Window& window() {
    // Made once and kept to the end of the process: a static object would be destroyed after
    // the application object, and a window must not outlive it.
    static Window* w = new Window;
    return *w;
}

void BM_TickUnchanged(benchmark::State& state) {
    Window& w = window();
    for (auto _ : state)
        w.form.UpdateBioMechForm();
}
BENCHMARK(BM_TickUnchanged)->Unit(benchmark::kMicrosecond);

void BM_TickCursorMoves(benchmark::State& state) {
    Window& w = window();
    int step = 0;
    for (auto _ : state) {
        w.clock.frame = 20000 + (step++ % 200) * 20;
        w.form.UpdateBioMechForm();
    }
}
BENCHMARK(BM_TickCursorMoves)->Unit(benchmark::kMicrosecond);

void BM_FullDrawing5Min(benchmark::State& state) {
    Window& w = window();
    for (auto _ : state) {
        w.form.refreshPlot();
        w.form.UpdateBioMechForm();
    }
}
BENCHMARK(BM_FullDrawing5Min)->Unit(benchmark::kMillisecond);

void BM_FullDrawing5MinWithRead(benchmark::State& state) {
    Window& w = window();
    for (auto _ : state) {
        w.form.refreshPlot(true);
        w.form.UpdateBioMechForm();
    }
}
BENCHMARK(BM_FullDrawing5MinWithRead)->Unit(benchmark::kMillisecond);

} // namespace
