/*
 * Reads and writes the per-user INI store and works out where windows go. Functions that are not
 * handed a QSettings open one, enter a group and release it on return; the state they share is the
 * override path, which picks the file for later openings. The recent-file list belongs to the
 * caller, who loads it, reorders it and saves it in separate calls. The placement functions are
 * plain arithmetic on rectangles and do not touch the store.
 */
#include "app/settings.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace zuka {

namespace {

// A static inside a function is built on first use, so it is ready even for a call made during
// static initialisation.
QString& overridePath() {
    static QString path;
    return path;
}

const QString kDirectory = QStringLiteral("Directory");
const QString kMRUFiles = QStringLiteral("MRUFiles");
const QString kVideoPlayer = QStringLiteral("VideoPlayer");
const QString kPictureMemory = QStringLiteral("PictureMemoryMB");
constexpr int64_t kMiB = 1024 * 1024;

QString readString(const QString& group, const QString& name) {
    auto s = OpenSettings();
    s->beginGroup(group);
    // A missing value comes back as an empty string, so callers cannot tell it from a stored empty
    // one.
    return s->value(name).toString();
}

void writeString(const QString& group, const QString& name, const QString& value) {
    auto s = OpenSettings();
    s->beginGroup(group);
    s->setValue(name, value);
}

} // namespace

// The caller owns the object; its destructor writes out pending changes.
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

std::optional<int> ReadInt(QSettings& s, const QString& name) {
    if (!s.contains(name)) return std::nullopt;
    bool ok = false;
    const int v = s.value(name).toInt(&ok);
    // Text that is not wholly a number, such as "12px", counts as missing rather than as 0.
    return ok ? std::optional<int>(v) : std::nullopt;
}

std::optional<int> ReadPixels(QSettings& s, const QString& name) {
    constexpr int kLimit = 1000000; // pixels; far beyond any desktop, far below the int range
    const auto v = ReadInt(s, name);
    if (!v) return v;
    return std::clamp(*v, -kLimit, kLimit);
}

std::optional<bool> ReadBool(QSettings& s, const QString& name) {
    // Booleans are read as numbers: 0 is false, anything else true, and the word "true" in the
    // file counts as missing.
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

std::optional<int64_t> ReadPictureMemory() {
    auto s = OpenSettings();
    s->beginGroup(kVideoPlayer);
    const auto mib = ReadInt(*s, kPictureMemory);
    if (!mib || *mib < 0) return std::nullopt;
    return int64_t(*mib) * kMiB;
}

void WritePictureMemory(int64_t bytes) {
    auto s = OpenSettings();
    s->beginGroup(kVideoPlayer);
    // Whole MiB, rounded up so that a small budget is not stored as none.
    const int64_t mib = std::max<int64_t>(bytes, 0) / kMiB + (bytes % kMiB > 0 ? 1 : 0);
    // Capped before narrowing to int. 1,500,000 bytes become 1 + 1 = 2 MiB; a negative budget
    // becomes 0, its remainder not being above 0.
    s->setValue(kPictureMemory, int(std::min<int64_t>(mib, std::numeric_limits<int>::max())));
}

void LoadRecentFiles(QStringList& list) {
    auto s = OpenSettings();
    s->beginGroup(kMRUFiles);
    // Appends without clearing, so the list has to come in empty to end with four entries.
    for (int i = 0; i < 4; ++i)
        list.append(s->value(QString::number(i)).toString());
}

void SaveRecentFiles(const QStringList& list) {
    auto s = OpenSettings();
    s->beginGroup(kMRUFiles);
    // value() gives an empty string past the end, so a short list also clears the older slots.
    for (int i = 0; i < 4; ++i)
        s->setValue(QString::number(i), list.value(i));
}

QString CanonicalPath(const QString& path) {
    if (path.isEmpty()) return path;
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath(); // empty when the file does not exist
    // Without a file, links stay unresolved, so a path through a link can change its result, and
    // its PathKey, once the file exists.
    return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

QString PathKey(const QString& path) {
    return QString::fromLatin1(CanonicalPath(path).toUtf8().toHex());
}

void AddRecentFile(QStringList& list, const QString& given) {
    const QString path = CanonicalPath(given);
    // Entries match only in canonical form. With A, B, C, D, adding C gives C, A, B, D, and adding
    // E gives E, A, B, C. The list is not saved here; that takes SaveRecentFiles.
    list.removeAll(path);
    while (list.size() > 3)
        list.removeLast();
    // Padding to three keeps the total at four after the prepend.
    while (list.size() < 3)
        list.append(QString());
    list.prepend(path);
    WriteLastDir(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}

namespace {

constexpr int kTitleBarHeight = 24; // pixels of a window's top edge that must stay on a screen
constexpr int kGrabWidth = 60;      // pixels of its title bar that must be there to drag it by

bool titleBarOn(const QRect& outer, const QRect& screen) {
    const QRect bar(outer.left(), outer.top(), outer.width(),
                    std::min(outer.height(), kTitleBarHeight));
    const QRect common = bar.intersected(screen);
    // The bar needs its full height and 60 pixels of width, or all of a narrower window, on this
    // one screen; parts on two screens are not added up.
    return common.height() == bar.height() && common.width() >= std::min(bar.width(), kGrabWidth);
}

// Squared distance between a rectangle's centre and the nearest point of a screen.
long long distanceTo(const QRect& outer, const QRect& screen) {
    const QPoint c = outer.center();
    // At most one difference is positive: on a screen spanning 0 to 1919, a centre at 2019 gives
    // 100 and one at 500 gives 0. 64 bits hold the squares of far-off positions.
    const long long dx = std::max({screen.left() - c.x(), 0, c.x() - screen.right()});
    const long long dy = std::max({screen.top() - c.y(), 0, c.y() - screen.bottom()});
    return dx * dx + dy * dy;
}

} // namespace

QRect FitOnScreens(const QRect& outer, const QList<QRect>& screens) {
    if (screens.isEmpty()) return outer;
    QRect r = outer;
    const QRect* home = nullptr;
    for (const QRect& s : screens)
        if (titleBarOn(r, s)) {
            home = &s;
            break;
        }
    if (!home) {
        home = &screens.first();
        // The strict comparison keeps the earlier screen on a tie.
        for (const QRect& s : screens)
            if (distanceTo(r, s) < distanceTo(r, *home)) home = &s;
        const QRect& s = *home;
        // The outer max lets the left edge win when the window is too wide. On a screen spanning 0
        // to 1919, a window 800 wide at 3000 moves to 1120; one 2500 wide would get -580 and is
        // put at 0. The + 1 is there because QRect::right() is the last pixel inside.
        r.moveLeft(std::max(s.left(), std::min(r.left(), s.right() + 1 - r.width())));
        r.moveTop(std::max(s.top(), std::min(r.top(), s.bottom() + 1 - r.height())));
    }
    // Cut at the right and bottom edges of the screen it stands on, unless another screen
    // continues it there.
    const auto onAScreen = [&](QPoint p) {
        return std::any_of(screens.begin(), screens.end(),
                           [p](const QRect& s) { return s.contains(p); });
    };
    // One corner stands for the whole edge. setRight keeps the left edge and shrinks the width.
    if (r.right() > home->right() && !onAScreen(QPoint(r.right(), r.top())))
        r.setRight(home->right());
    if (r.bottom() > home->bottom() && !onAScreen(QPoint(r.left(), r.bottom())))
        r.setBottom(home->bottom());
    return r;
}

FirstRunPlacement FirstRunLayout(const QRect& workArea, int videoMinWidth) {
    // Two fifths of the width for the video (640 pixels of a 1600-pixel screen show a 16:9
    // picture at 640 x 360), the rest for the documents.
    const int videoWidth =
        std::min(workArea.width(), std::max(videoMinWidth, workArea.width() * 2 / 5));
    FirstRunPlacement p;
    p.frame =
        QRect(workArea.left(), workArea.top(), workArea.width() - videoWidth, workArea.height());
    // right() is the frame's last pixel, so + 1 makes the windows touch without overlapping.
    p.video = QRect(p.frame.right() + 1, workArea.top(), videoWidth, workArea.height());
    return p;
}

int WindowStateValue(Qt::WindowStates s) {
    // Minimised is tested first, so a window with both flags is stored as 1.
    if (s & Qt::WindowMinimized) return 1;
    if (s & Qt::WindowMaximized) return 2;
    return 0;
}

Qt::WindowStates WindowStateFromValue(int v) {
    if (v == 1) return Qt::WindowMinimized;
    if (v == 2) return Qt::WindowMaximized;
    // Unknown values open as a normal window.
    return Qt::WindowNoState;
}

} // namespace zuka
