#pragma once
// File names made from user texts (labels, channel names) for files written without a dialog.

#include <QString>

namespace zuka {

// Blanks the characters a file name cannot hold: \ / : * ? " < > |
QString CleanFileName(const QString& name);

} // namespace zuka
