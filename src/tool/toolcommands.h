#pragma once
// zukatool's commands. Each returns the process exit code: 0 done, 1 a file could not be read or
// written (with a message on standard error), 2 wrong usage (with the usage text).

#include <QStringList>

namespace zuka::tool {

int run(const QStringList& args);

} // namespace zuka::tool
