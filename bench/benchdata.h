// A data file for the benchmarks that open the data window.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cmath>

namespace zukabench {

// A version-3 file at `path`: 4 channels "A".."D" with slope 1, 4 sample sets per frame,
// `minutes` of a sine wave. Returns false when it could not be written.
inline bool WriteSineDataFile(const QString& path, int minutes) {
    QByteArray b;
    b.append(char(11));
    b.append("BioMechFil3", 11);
    b.append(char(4));
    b.append(char(4));
    b.append(char(0));
    for (int c = 0; c < 4; ++c) {
        QByteArray rec(94, '\0');
        rec[0] = 1;
        rec[1] = char('A' + c);
        rec[82] = char(0x81); // slope 1.0
        b.append(rec);
    }
    b.append(QByteArray(4, '\0'));
    const int sets = minutes * 60 * 30 * 4;
    for (int s = 0; s < sets; ++s)
        for (int c = 0; c < 4; ++c) {
            const int v = 1000 + int(800 * std::sin(s / 200.0 + c));
            b.append(char(v & 0xff));
            b.append(char(v >> 8));
        }
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(b) == b.size() && f.flush();
}

} // namespace zukabench
