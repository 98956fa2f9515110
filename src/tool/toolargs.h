#pragma once
// Checks every zukatool command makes of its arguments before it reads or computes anything.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace zuka::tool {

// True, with the reason on standard error, when `out` cannot be written by a command that reads
// `inputs` (a directory, a missing folder, no permission, the same file as an input...).
bool OutputRefused(const QString& out, const QStringList& inputs);

// True, with the reason on standard error, when standard output is one of `inputs` (a shell's
// `>>` or `1<>` onto a file the command reads).
bool StdoutRefused(const QStringList& inputs);

// True, with the reason on standard error, when `folder` cannot take new files.
bool FolderRefused(const QString& folder);

// A frame number in the full 64-bit range: optional sign, decimal digits, blanks around allowed.
bool ToFrame(const QString& text, int64_t& value);

// Prints "zukatool: TEXT" on standard error.
void PrintError(const QString& text);

} // namespace zuka::tool
