#pragma once
// The video a document was coded on. Kept in the settings store (group "DocumentVideos", keyed by
// the document's path) by a path relative to the document's folder, so that a folder holding both
// can be moved or copied to another machine; the document file itself does not change.

#include <QString>

namespace zuka {

// `video` is the one `document` is coded on; an empty video forgets it.
void RememberDocumentVideo(const QString& document, const QString& video);
// The video to open with `document`: the one remembered, when it is there, else a video beside
// it with the same name (lift.mdf3 and lift.mp4, as the examples come); empty when there is none.
QString DocumentVideo(const QString& document);

} // namespace zuka
