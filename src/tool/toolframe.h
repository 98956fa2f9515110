#pragma once
#include <QStringList>

namespace zuka::tool {

// zukatool frame VIDEO N -o OUT.png
int frameCommand(const QStringList& args);

} // namespace zuka::tool
