#include "frame/aboutbox.h"
#include "frame/frameform.h"
#include "video/dvform.h"

#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    // Answered before any window system is needed.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("zukascope " ZUKA_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("TNZUKA"));
    QApplication::setApplicationName(QStringLiteral("Zukascope Task Analysis Program"));
    // libmpv refuses to run unless numbers in the C library read with a point; the program takes
    // the user's decimal separator from QLocale instead.
    std::setlocale(LC_NUMERIC, "C");

    // The splash: the About box, shown at once for five seconds or until a key or a click.
    zuka::TAboutBox splash;
    splash.showAsSplash(5000);

    // The video window is the program's clock; the frame creates it as it starts.
    zuka::TFrameForm frame([] { return new zuka::TDVForm; });
    frame.show();
    frame.OfferRecovery();
    frame.ProcessCommandLine(QApplication::arguments().mid(1));
    return app.exec();
}
