#pragma once
// Sets a file's times an hour back, as if it had lain there for long.

#include <QFile>
#include <QString>
#include <ctime>
#include <sys/time.h>

namespace zuka::test {

inline bool AgeFile(const QString& path, std::time_t seconds = 3600) {
    const std::time_t then = std::time(nullptr) - seconds;
    const struct timeval t[2] = {{then, 0}, {then, 0}};
    return ::utimes(QFile::encodeName(path).constData(), t) == 0;
}

} // namespace zuka::test
