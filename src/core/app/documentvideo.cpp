#include "app/documentvideo.h"

#include "app/settings.h"

#include <QDir>
#include <QFileInfo>

namespace zuka {

namespace {

const QString kGroup = QStringLiteral("DocumentVideos");

// The extensions the video window opens, in the order a video beside a document is looked for.
const char* const kVideoExtensions[] = {"mp4", "mov", "m4v", "mkv", "avi", "mpg", "mpeg", "wmv"};

} // namespace

void RememberDocumentVideo(const QString& document, const QString& video) {
    if (document.isEmpty()) return;
    const auto s = OpenSettings();
    s->beginGroup(kGroup);
    if (video.isEmpty()) {
        s->remove(PathKey(document));
        return;
    }
    const QDir folder = QFileInfo(CanonicalPath(document)).absoluteDir();
    s->setValue(PathKey(document), folder.relativeFilePath(CanonicalPath(video)));
}

QString DocumentVideo(const QString& document) {
    if (document.isEmpty()) return {};
    const QFileInfo doc(CanonicalPath(document));
    const QDir folder = doc.absoluteDir();
    const auto s = OpenSettings();
    s->beginGroup(kGroup);
    const QString kept = s->value(PathKey(document)).toString();
    if (!kept.isEmpty()) {
        const QString path = QDir::cleanPath(folder.absoluteFilePath(kept));
        if (QFileInfo(path).isFile()) return path;
    }
    // Letter case as the folder has it: "Lift.MP4" beside "lift.mdf3" is found too.
    const QStringList names = folder.entryList(QDir::Files);
    for (const char* ext : kVideoExtensions) {
        const QString wanted = doc.completeBaseName() + u'.' + QLatin1StringView(ext);
        for (const QString& name : names)
            if (name.compare(wanted, Qt::CaseInsensitive) == 0) return folder.filePath(name);
    }
    return {};
}

} // namespace zuka
