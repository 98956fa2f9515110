#pragma once
// zukatool bdf: biomechanical data files on the command line.

#include <QStringList>

// The usage lines of the bdf commands, for zukatool's usage text.
#define ZUKA_TOOL_BDF_USAGE                                                                        \
    "  zukatool bdf info FILE\n"                                                                   \
    "      Shows a data file's version, channels, samples per frame and frames.\n"                 \
    "  zukatool bdf values FILE --channel C --from F --to G [--fps R]\n"                           \
    "      Prints channel C from frame F to the first sample of frame G: frame, sub-frame and\n"   \
    "      engineering value, tab-separated, one sample a line.\n"                                 \
    "  zukatool bdf export FILE -o OUT [--channel C] [--range START END] [--smooth LIST]\n"        \
    "                      [--derivative | --double-derivative] [--fps R]\n"                       \
    "      Writes the non-segmented text analysis file of channel C (default 0). LIST is a\n"      \
    "      comma-separated choice of the smoothers 1, 2 and 3.\n"                                  \
    "  zukatool bdf segment FILE DOC -o OUT --record R --event E [--channel C] [--smooth LIST]\n"  \
    "                       [--derivative | --double-derivative] [--fps R]\n"                      \
    "      Writes the segmented text analysis file of channel C cut at the breakpoints of\n"       \
    "      element E of record R (both from 0) of the task-analysis document DOC.\n"               \
    "      R: pictures per second of the video, a number with a point, more than 0 and less\n"     \
    "      than 1000 (default 30); derivatives are per second at ChInt * R samples a second.\n"    \
    "      --format text|csv|xlsx: the text analysis file (default), a CSV file (UTF-8, comma,\n"  \
    "      point; one row a sample under a heading row) or an XLSX workbook.\n"                    \
    "  zukatool bdf save FILE OUT [--name C=TEXT] [--unit C=TEXT] [--slope C=VALUE]\n"             \
    "                    [--intercept C=VALUE] [--resync V D]\n"                                   \
    "      Saves FILE with the edits, in the order given, as OUT. --resync moves the data's\n"     \
    "      start by V - D frames.\n"

namespace zuka::tool {

// args: everything after "bdf". Returns the exit code: 0 done, 1 a file could not be read or
// written or holds no valid data, 2 wrong usage.
int bdfCommand(const QStringList& args);

} // namespace zuka::tool
