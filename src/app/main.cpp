#include "app/aboutbox.h"
#include "app/frameform.h"

#include <QApplication>
#include <clocale>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("TNZUKA"));
    QApplication::setApplicationName(QStringLiteral("Zukascope Task Analysis Program"));
    // libmpv refuses to run unless numbers in the C library read with a point; the program takes
    // the user's decimal separator from QLocale instead.
    std::setlocale(LC_NUMERIC, "C");

    // The splash: the About box, shown at once for five seconds or until a key or a click.
    zuka::TAboutBox splash;
    splash.showAsSplash(5000);

    zuka::TFrameForm frame;
    frame.show();
    frame.ProcessCommandLine(QApplication::arguments().mid(1));
    return app.exec();
}
