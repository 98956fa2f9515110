#include "tool/toolframe.h"

#include <cstdio>

namespace zuka::tool {

int frameCommand(const QStringList&) {
    std::fputs("zukatool: frame is not available in this build\n", stderr);
    return 2;
}

} // namespace zuka::tool
