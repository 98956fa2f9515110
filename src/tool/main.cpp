/*
 * Hands the command line, less the program name, to the tool's run function.
 */
#include "toolcommands.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return zuka::tool::run(args);
}
