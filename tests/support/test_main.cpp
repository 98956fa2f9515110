// The main of the test programs that need a Qt application but no display. Built twice: with
// ZUKA_TEST_WIDGETS for the window tests (a QApplication), without for the player's tests, which
// need pictures (QImage) and an event loop but no widgets (a QGuiApplication).

#ifdef ZUKA_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
    // Offscreen also when the test list is read at build time; a display given on purpose stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);
    // libmpv refuses to start under a decimal comma; Qt has just set the locale from the system.
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
