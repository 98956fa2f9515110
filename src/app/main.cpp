#include "app/frameform.h"

#include <QApplication>
#include <clocale>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("TNZUKA"));
    QApplication::setApplicationName(QStringLiteral("Zukascope Task Analysis"));
    // libmpv refuses to run unless numbers in the C library read with a point; the program takes the
    // user's decimal separator from QLocale instead.
    std::setlocale(LC_NUMERIC, "C");

    zuka::TFrameForm frame;
    frame.show();
    return app.exec();
}
