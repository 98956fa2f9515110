// The main of the benchmarks that drive the real windows: a QApplication offscreen (a display
// given on purpose stays), and numbers read with a point in the C library, as libmpv needs.

#include <QApplication>

#include <benchmark/benchmark.h>

#include <clocale>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
