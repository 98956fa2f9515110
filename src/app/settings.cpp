/*
 * Reads and writes the per-user settings through short-lived QSettings objects: each OpenSettings
 * call builds a new one, and its destructor flushes whatever was set. The path held by
 * overridePath is the only state shared between calls, and a change to it affects only stores
 * opened afterwards. ReadInt and ReadBool work on a store whose group the caller has already
 * begun, while the folder and recent-file functions open the store and pick their group
 * themselves.
 */
#include "app/settings.h"

#include <QDir>
#include <QFileInfo>

namespace zuka {

namespace {

QString& overridePath() {
    static QString path;
    return path;
}

const QString kDirectory = QStringLiteral("Directory");
const QString kMRUFiles = QStringLiteral("MRUFiles");

QString readString(const QString& group, const QString& name) {
    auto s = OpenSettings();
    s->beginGroup(group);
    return s->value(name).toString();
}

void writeString(const QString& group, const QString& name, const QString& value) {
    auto s = OpenSettings();
    s->beginGroup(group);
    s->setValue(name, value);
}

} // namespace

std::unique_ptr<QSettings> OpenSettings() {
    if (!overridePath().isEmpty())
        return std::make_unique<QSettings>(overridePath(), QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("TNZUKA"), QStringLiteral("Zukascope"));
}

void UseSettingsFile(const QString& path) {
    overridePath() = path;
}

bool GroupExists(const QString& group) {
    return OpenSettings()->childGroups().contains(group);
}

// A value that is present but does not parse as an integer counts as missing too, so ReadBool also
// returns nothing for it.
std::optional<int> ReadInt(QSettings& s, const QString& name) {
    if (!s.contains(name)) return std::nullopt;
    bool ok = false;
    const int v = s.value(name).toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

std::optional<bool> ReadBool(QSettings& s, const QString& name) {
    const auto v = ReadInt(s, name);
    if (!v) return std::nullopt;
    return *v != 0;
}

QString ReadLastDir() {
    return readString(kDirectory, QStringLiteral("LastDir"));
}
void WriteLastDir(const QString& folder) {
    writeString(kDirectory, QStringLiteral("LastDir"), folder);
}
QString ReadLastVideoDir() {
    return readString(kDirectory, QStringLiteral("LastVideoDir"));
}
void WriteLastVideoDir(const QString& folder) {
    writeString(kDirectory, QStringLiteral("LastVideoDir"), folder);
}

void LoadRecentFiles(QStringList& list) {
    auto s = OpenSettings();
    s->beginGroup(kMRUFiles);
    // Appends to what the list already holds, so only an empty list ends up with exactly four
    // entries; a missing key adds an empty one.
    for (int i = 0; i < 4; ++i)
        list.append(s->value(QString::number(i)).toString());
}

void SaveRecentFiles(const QStringList& list) {
    auto s = OpenSettings();
    s->beginGroup(kMRUFiles);
    // value(i) gives an empty string past the end, so a short list still overwrites all four keys
    // and no old entry survives.
    for (int i = 0; i < 4; ++i)
        s->setValue(QString::number(i), list.value(i));
}

void AddRecentFile(QStringList& list, const QString& path) {
    // Room is made before the path goes in, so the size ends at four: A, B, C, D with C reopened
    // becomes C, A, B, D; with a new E it becomes E, A, B, C.
    list.removeAll(path);
    while (list.size() > 3)
        list.removeLast();
    while (list.size() < 3)
        list.append(QString());
    list.prepend(path);
    WriteLastDir(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}

// Minimised is tested first, so a window that is both minimised and maximised is stored as 1.
int WindowStateValue(Qt::WindowStates s) {
    if (s & Qt::WindowMinimized) return 1;
    if (s & Qt::WindowMaximized) return 2;
    return 0;
}

Qt::WindowStates WindowStateFromValue(int v) {
    if (v == 1) return Qt::WindowMinimized;
    if (v == 2) return Qt::WindowMaximized;
    return Qt::WindowNoState;
}

} // namespace zuka
