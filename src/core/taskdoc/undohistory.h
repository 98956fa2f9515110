#pragma once
// UndoHistory: the task-analysis window's undo and redo, many levels deep.
//
// Each level is the document as a command found it. The breakpoint lists share their chunks with
// the document and with the other levels (TBKList copies on write), so a level holds what its
// command changed, the chunks it touched and the small record and element lists, never a second
// copy of the breakpoints. A coding command on a record of a million breakpoints costs a level
// about one chunk (1024 breakpoints) and a pointer per chunk of each record.
//
// A command takes a checkpoint before it changes anything, whether or not it then does (a
// cancelled prompt changes nothing); a checkpoint equal to the document is passed over when undo
// looks for the state to go back to, so a cancelled command never costs an undo press.

#include "taskdoc/bkevent.h"

#include <deque>

namespace zuka {

class UndoHistory {
public:
    static constexpr int kDefaultLevels = 100;

    explicit UndoHistory(int levels = kDefaultLevels);

    // The document as a command is about to change it.
    void checkpoint(const TBKEvent& doc);
    // Back to the state before the last command that changed the document; false when there is
    // none (the document is left as it was).
    bool undo(TBKEvent& doc);
    // Forward again over the last undo; false when the document changed since (a new command
    // after an undo ends the way forward) or nothing was undone.
    bool redo(TBKEvent& doc);
    bool canUndo(const TBKEvent& doc) const;
    bool canRedo(const TBKEvent& doc) const;
    // Forgets every level (a new document).
    void clear();

    int levels() const { return m_levels; }
    // At least one level; the oldest levels go first when there are more.
    void setLevels(int levels);
    int undoDepth() const { return static_cast<int>(m_undo.size()); }

private:
    static TBKEvent copyOf(const TBKEvent& doc);
    static void restore(TBKEvent& doc, TBKEvent&& level);
    void trim();
    // Drops checkpoints equal to the document from the top of the undo side.
    void dropUnchanged(const TBKEvent& doc);
    bool redoValid(const TBKEvent& doc) const;

    int m_levels;
    std::deque<TBKEvent> m_undo; // oldest first
    std::deque<TBKEvent> m_redo; // the next redo last
    TBKEvent m_present;          // the document as the last undo or redo left it
};

} // namespace zuka
