#pragma once
// zukatool's commands. Each returns the process exit code: 0 done, 1 a file could not be read or
// written (with a message on standard error), 2 wrong usage (with the usage text).

#include <QStringList>

namespace zuka::tool {

// The whole run of the program: the command, then standard output closed (a failure to write it
// out makes the exit code 1).
int run(const QStringList& args);

// One command as run() does it, leaving standard output open, for a caller that runs many
// commands in one process. Needs a QCoreApplication, as run() does.
int runCommand(const QStringList& args);

} // namespace zuka::tool
