#pragma once
// zukatool interact DOC A B -o OUT: the document with the interaction record of records A and B
// (counted from 0) added at the end, written in the format OUT's extension names.

#include <QStringList>

namespace zuka::tool {

// The lines of the usage text that describe the command.
#define ZUKATOOL_INTERACT_USAGE                                                                    \
    "  zukatool interact DOC A B -o OUT\n"                                                         \
    "      Adds to DOC's records the interaction record of records A and B (counted from 0)\n"     \
    "      and writes the result to OUT, in the format OUT's extension names (as convert).\n"      \
    "      Refused, with nothing written and exit status 1, when a record has no breakpoints\n"    \
    "      of its elements or the pairs would make more than 99 elements.\n"

// Returns the exit code: 0 written; 1 DOC unreadable, OUT unwritable or the records cannot be
// combined (nothing written); 2 wrong usage.
int interact(const QStringList& args);

} // namespace zuka::tool
