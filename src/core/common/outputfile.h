#pragma once
// What a name given as an output is, and whether it may be written, checked before any work is
// done. zukatool and the windows both ask here, so every output follows the same rules:
// - a regular file (or a name not yet taken) is written atomically through AtomicFileWriter;
// - a symbolic link writes the file it points to, and stays a link;
// - a character device, a FIFO (or /dev/stdout and the like) is written into as a stream;
// - a directory, a block device and a socket are refused;
// - an output that is the same file as one of the command's inputs is refused, also when the
//   names differ (links, "./" prefixes): device and inode decide. Standard output is checked
//   against the inputs the same way.

#include <QString>
#include <QStringList>

namespace zuka {

// Why `output` cannot be written by a command that reads `inputs`; empty when it can. The message
// names the output (and the input it would destroy). Nothing is created or changed.
QString OutputProblem(const QString& output, const QStringList& inputs = {});

// The part of OutputProblem that keeps a command from writing over what it reads: why `output`
// is one of `inputs` (the same device and inode, links followed), naming both; empty when it is
// none of them or does not exist yet.
QString SameFileProblem(const QString& output, const QStringList& inputs);

// The same check for the process's standard output, which a shell may have pointed at an input
// (`>> doc.mdf3`, `1<> doc.mdf3`): why writing it would destroy one of `inputs`, else empty.
QString StandardOutputProblem(const QStringList& inputs);

// OutputProblem as a FileError.
void CheckOutput(const QString& output, const QStringList& inputs = {});

// True when `path` names something that is written as a stream rather than replaced: a character
// device, a FIFO, or a regular file reached through /dev/stdout, /dev/fd/N or /proc/.../fd/N.
bool IsStreamOutput(const QString& path);

// The name a write to `path` lands on: the file at the end of its symbolic links (also when that
// file is not made yet, through any number of links), else `path` itself. Empty when the links
// go round in a loop.
QString LandingName(const QString& path);

} // namespace zuka
