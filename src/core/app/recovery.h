#pragma once
// Autosaved copies of the documents being worked on, kept apart from the user's files until the
// program closes cleanly, so that work survives a crash, a kill or a power cut.
//
// Each run of the program keeps its copies in a folder of its own under the recovery folder,
// holding a lock file while it runs. A folder whose lock nobody holds any more was left by a run
// that did not end cleanly: its copies are offered at the next start.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

class QLockFile;

namespace zuka {

// The recovery folder: "recovery" in the user's data folder unless a test set another.
QString RecoveryFolder();
void UseRecoveryFolder(const QString& folder);

struct RecoveredDocument {
    QString file;         // the autosaved copy
    QString originalPath; // where the user's document lies, or "Untitled"
    QString videoPath;    // the video the work was coded on; empty when none was open
    QDateTime savedAt;
};

class RecoveryStore {
public:
    // Starts this run's folder; nothing is written before the first Save.
    RecoveryStore();
    ~RecoveryStore();
    RecoveryStore(const RecoveryStore&) = delete;
    RecoveryStore& operator=(const RecoveryStore&) = delete;

    // Writes the copy of the document in `slot` ("task", say) atomically, with where its original
    // lies. Throws FileError when that cannot be done; the previous copy then stays.
    void Save(const QString& slot, const QByteArray& bytes, const QString& originalPath,
              const QString& videoPath = {});
    void Remove(const QString& slot);
    // The program closes cleanly: every copy of this run goes.
    void RemoveAll();

    // The copies left by runs that did not end cleanly, newest first; runs still going are left
    // alone.
    static QList<RecoveredDocument> Leftovers();
    // Deletes a copy, and its run's folder once it holds no more.
    static void Discard(const RecoveredDocument& doc);

private:
    bool ensureFolder();
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace zuka
