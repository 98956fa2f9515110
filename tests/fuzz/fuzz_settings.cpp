// Reads arbitrary bytes as the settings file: every value the program reads at start-up comes back
// as a value or as nothing, and the recent-file list always has four entries.

#include "app/settings.h"

#include <QDir>
#include <QFile>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace zuka;

namespace {

// The folder is made on the first call and kept for the whole process, so every input reuses one
// path.
const QString& settingsPath() {
    static const QString path = [] {
        const char* base = QDir("/dev/shm").exists() ? "/dev/shm" : "/tmp";
        std::string tmpl = std::string(base) + "/zukafuzz-ini-XXXXXX";
        // mkdtemp writes the chosen name over the X's in tmpl itself, so the path is built from
        // tmpl afterwards.
        if (!mkdtemp(tmpl.data())) std::abort();
        return QString::fromStdString(tmpl) + QStringLiteral("/Zukascope.ini");
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        QFile f(settingsPath());
        // Truncate drops what a longer earlier input left, and the inner scope closes the file so
        // that all bytes are written before the settings are opened.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        if (f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    UseSettingsFile(settingsPath());
    for (const char* group :
         {"MainFrame", "EventFrame", "DVFrame", "BioMechFrame", "Directory", "MRUFiles"})
        (void)GroupExists(QString::fromLatin1(group));
    {
        auto s = OpenSettings();
        for (const char* group : {"MainFrame", "EventFrame", "DVFrame", "BioMechFrame"}) {
            s->beginGroup(QString::fromLatin1(group));
            for (const char* name : {"Left", "Top", "Width", "Height", "State", "Visible"}) {
                const auto v = ReadInt(*s, QString::fromLatin1(name));
                if (v && QString::fromLatin1(name) == QLatin1String("State"))
                    (void)WindowStateFromValue(*v);
                (void)ReadBool(*s, QString::fromLatin1(name));
            }
            // As the windows read their placement.
            const int left = ReadPixels(*s, QStringLiteral("Left")).value_or(0);
            // A value that cannot be read counts as 0, so an empty file asks FitOnScreens to place
            // a rectangle of zero size at the origin.
            const int top = ReadPixels(*s, QStringLiteral("Top")).value_or(0);
            const int width = ReadPixels(*s, QStringLiteral("Width")).value_or(0);
            const int height = ReadPixels(*s, QStringLiteral("Height")).value_or(0);
            (void)FitOnScreens(QRect(left, top, width, height),
                               {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)});
            // Groups nest: without this the next beginGroup would look under MainFrame/EventFrame
            // and miss the values of EventFrame.
            s->endGroup();
        }
        (void)s->allKeys();
    }
    (void)ReadLastDir();
    (void)ReadLastVideoDir();
    QStringList recent;
    LoadRecentFiles(recent);
    // The abort turns a wrong length into a crash, which the fuzzer reports together with the
    // input.
    if (recent.size() != 4) std::abort();
    return 0;
}
