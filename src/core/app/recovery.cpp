/*
 * Keeps recovery copies of documents in one folder per run and finds those that earlier runs left
 * behind. A lock file tells a live run from a dead one: the first Save takes it, Remove and
 * RemoveAll do nothing without it, and Leftovers passes over folders whose lock it cannot get.
 * Beside each copy stands a description with the same base name, holding the original path, the
 * video path and the time of saving.
 */
#include "app/recovery.h"

#include "common/errors.h"
#include "common/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>

namespace zuka {

namespace {

QString& overrideFolder() {
    static QString folder;
    return folder;
}

const QString kLockName = QStringLiteral("run.lock");
const QString kCopySuffix = QStringLiteral(".mdf3");
const QString kInfoSuffix = QStringLiteral(".ini");

// The argument must end in the copy suffix, which is cut off by length: "a.mdf3" gives "a.ini".
QString infoFileOf(const QString& copy) {
    return copy.left(copy.size() - kCopySuffix.size()) + kInfoSuffix;
}

// Empty here means without copies: a lock file or a stray description does not count and is
// deleted along with the folder.
void removeFolderIfEmpty(const QString& folder) {
    QDir d(folder);
    const QStringList left =
        d.entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden).filter(kCopySuffix);
    if (left.isEmpty()) d.removeRecursively();
}

} // namespace

QString RecoveryFolder() {
    if (!overrideFolder().isEmpty()) return overrideFolder();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/recovery");
}

void UseRecoveryFolder(const QString& folder) {
    overrideFolder() = folder;
}

RecoveryStore::RecoveryStore() {
    // The process number keeps apart two runs started within the same second. Only the name is
    // made here; the folder itself waits for the first Save.
    m_folder = RecoveryFolder() + u'/' +
               QStringLiteral("run-%1-%2")
                   .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss")))
                   .arg(QCoreApplication::applicationPid());
}

// Deletes no copies, so those of a run that ends without RemoveAll remain for Leftovers to find.
RecoveryStore::~RecoveryStore() = default;

bool RecoveryStore::ensureFolder() {
    // m_lock is set only after every step has succeeded, so holding it means the folder was made,
    // and a failed attempt is tried again at the next Save.
    if (m_lock) return true;
    if (!QDir().mkpath(m_folder)) return false;
    auto lock = std::make_unique<QLockFile>(m_folder + u'/' + kLockName);
    // A run holds its lock for as long as it lives; only a dead run's lock can be taken.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) return false;
    m_lock = std::move(lock);
    return true;
}

void RecoveryStore::Save(const QString& slot, const QByteArray& bytes, const QString& originalPath,
                         const QString& videoPath) {
    if (!ensureFolder())
        throw FileError::cannotCreate(m_folder,
                                      QStringLiteral("the recovery folder cannot be made"));
    const QString copy = m_folder + u'/' + slot + kCopySuffix;
    // The description goes first (QSettings writes it whole or not at all), so a copy always has
    // one; a copy without one would still be offered, under "Untitled".
    QSettings info(infoFileOf(copy), QSettings::IniFormat);
    info.beginGroup(QStringLiteral("Recovery"));
    info.setValue(QStringLiteral("OriginalPath"), originalPath);
    info.setValue(QStringLiteral("VideoPath"), videoPath);
    info.setValue(QStringLiteral("SavedAt"),
                  QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    info.endGroup();
    // Forces the write now, so that a failure shows in status() before the copy is written.
    info.sync();
    if (info.status() != QSettings::NoError)
        throw FileError::cannotCreate(infoFileOf(copy), QStringLiteral("it cannot be written"));
    WriteFileAtomically(copy, bytes);
}

void RecoveryStore::Remove(const QString& slot) {
    // Without the lock this object has saved nothing, so there is nothing to remove.
    if (!m_lock) return;
    const QString copy = m_folder + u'/' + slot + kCopySuffix;
    QFile::remove(copy);
    QFile::remove(infoFileOf(copy));
}

void RecoveryStore::RemoveAll() {
    if (!m_lock) return;
    // The lock is given up first because its file lies in the folder about to be deleted, and
    // Windows does not delete a file that is held open. A later Save makes the same folder anew.
    m_lock->unlock();
    m_lock.reset();
    QDir(m_folder).removeRecursively();
}

QList<RecoveredDocument> RecoveryStore::Leftovers() {
    QList<RecoveredDocument> found;
    const QDir root(RecoveryFolder());
    for (const QFileInfo& run : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QLockFile lock(run.filePath() + u'/' + kLockName);
        // Zero turns off expiry by age, so a run left open for days is not taken for a dead one.
        lock.setStaleLockTime(0);
        // A run still going holds its lock (tryLock also takes over a dead run's lock).
        if (!lock.tryLock(0)) continue;
        lock.unlock();
        const QDir d(run.filePath());
        for (const QFileInfo& copy : d.entryInfoList({u'*' + kCopySuffix}, QDir::Files)) {
            RecoveredDocument doc;
            doc.file = copy.filePath();
            // The name and the file's own time stand in when the description is missing or lacks a
            // usable value.
            doc.originalPath = QStringLiteral("Untitled");
            doc.savedAt = copy.lastModified();
            QSettings info(infoFileOf(copy.filePath()), QSettings::IniFormat);
            info.beginGroup(QStringLiteral("Recovery"));
            const QString path = info.value(QStringLiteral("OriginalPath")).toString();
            if (!path.isEmpty()) doc.originalPath = path;
            doc.videoPath = info.value(QStringLiteral("VideoPath")).toString();
            const QDateTime at = QDateTime::fromString(
                info.value(QStringLiteral("SavedAt")).toString(), Qt::ISODateWithMs);
            if (at.isValid()) doc.savedAt = at;
            found << doc;
        }
        // found gathers the copies of all runs, so its last entry shows whether this run added
        // any. If one run gave two copies and the next none, the last entry still lies in the
        // former's folder, and the latter's is removed.
        if (found.isEmpty() || QFileInfo(found.last().file).path() != run.filePath())
            QDir(run.filePath()).removeRecursively(); // a run that left nothing to offer
    }
    std::sort(found.begin(), found.end(),
              [](const RecoveredDocument& a, const RecoveredDocument& b) {
                  // Newest first.
                  return a.savedAt > b.savedAt;
              });
    return found;
}

void RecoveryStore::Discard(const RecoveredDocument& doc) {
    QFile::remove(doc.file);
    QFile::remove(infoFileOf(doc.file));
    // The run's folder goes with its last copy; while others remain, it stays and they are offered
    // again.
    removeFolderIfEmpty(QFileInfo(doc.file).path());
}

} // namespace zuka
