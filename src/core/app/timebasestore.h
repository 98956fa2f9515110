#pragma once
// Which time base the program works at now, and the rate last used with each document.
//
// The video window sets the current time base when it loads a video (its nominal rate, the
// average rate for a variable-rate file). Without a video, a document brings back the rate last
// used with it (settings group "FrameRates", keyed by the document's path), else 30. Windows read
// CurrentTimeBase() whenever they turn frames into time.

#include "common/timebase.h"

#include <QString>
#include <optional>

namespace zuka {

TimeBase CurrentTimeBase();
void SetCurrentTimeBase(TimeBase tb);

// Whether the current rate came from a loaded video (a document's remembered rate then does not
// replace it).
bool TimeBaseFromVideo();
void SetTimeBaseFromVideo(bool fromVideo);

// The rate last used with the document at `path` (any path form; the canonical path is the key).
std::optional<TimeBase> RememberedRate(const QString& path);
void RememberRate(const QString& path, TimeBase tb);

// Where the Preferences dialog keeps the rate for work without a video.
inline const QString kFrameRateKey = QStringLiteral("MainFrame/FrameRate");
// That rate: the one for a new document, and for a document without a remembered one, when no
// video is loaded (30 when none is set).
TimeBase DefaultTimeBase();
// The rate a document at `path` works at from now on, as it opens or starts: a loaded video's
// (which the document then remembers), else the document's own remembered rate, else the
// default. `path` empty for a document not saved yet.
void AdoptDocumentTimeBase(const QString& path);

} // namespace zuka
