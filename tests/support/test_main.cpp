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

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <memory>

int main(int argc, char** argv) {
    // Offscreen also when the test list is read at build time; a display given on purpose stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The tests never touch the user's own folders: settings, recovery copies and the video index
    // cache go to a folder of the run's own, which a child process of a test (and zukatool run
    // by one) shares through the environment.
    std::unique_ptr<QTemporaryDir> home;
    if (qEnvironmentVariableIsEmpty("ZUKA_TEST_HOME")) {
        home = std::make_unique<QTemporaryDir>();
        if (!home->isValid()) return 1;
        qputenv("ZUKA_TEST_HOME", home->path().toUtf8());
    }
    const QByteArray root = qgetenv("ZUKA_TEST_HOME");
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("XDG_DATA_HOME", root + "/data");
    TestApplication app(argc, argv);
    // libmpv refuses to start under a decimal comma; Qt has just set the locale from the system.
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
