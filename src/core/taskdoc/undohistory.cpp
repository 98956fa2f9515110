/*
 * Keeps whole-document copies in two stacks and moves states between them. A command calls
 * checkpoint first; undo puts the present state on the redo side and takes back the newest
 * differing checkpoint, and redo does the reverse. m_present remembers what the last of these two
 * left, so an edit made since is noticed by comparing content.
 */
#include "taskdoc/undohistory.h"

#include <algorithm>

namespace zuka {

UndoHistory::UndoHistory(int levels) : m_levels(std::max(1, levels)) {}

TBKEvent UndoHistory::copyOf(const TBKEvent& doc) {
    TBKEvent copy;
    doc.Clone(copy);
    return copy;
}

void UndoHistory::restore(TBKEvent& doc, TBKEvent&& level) {
    // The file the document belongs to is not part of its content: a save between the commands
    // keeps its name through undo and redo.
    QString name = std::move(doc.MAFFileName);
    doc = std::move(level);
    doc.MAFFileName = std::move(name);
}

void UndoHistory::setLevels(int levels) {
    m_levels = std::max(1, levels);
    trim();
    // The front holds the redo furthest away, so the nearest ones survive.
    while (static_cast<int>(m_redo.size()) > m_levels)
        m_redo.pop_front();
}

void UndoHistory::trim() {
    while (static_cast<int>(m_undo.size()) > m_levels)
        m_undo.pop_front();
}

void UndoHistory::clear() {
    m_undo.clear();
    m_redo.clear();
    m_present = TBKEvent();
}

void UndoHistory::checkpoint(const TBKEvent& doc) {
    // The command before changed nothing: its checkpoint already holds this state.
    if (!m_undo.empty() && m_undo.back().SameContent(doc)) return;
    m_undo.push_back(copyOf(doc));
    trim();
}

void UndoHistory::dropUnchanged(const TBKEvent& doc) {
    while (!m_undo.empty() && m_undo.back().SameContent(doc))
        m_undo.pop_back();
}

bool UndoHistory::redoValid(const TBKEvent& doc) const {
    return !m_redo.empty() && doc.SameContent(m_present);
}

bool UndoHistory::canUndo(const TBKEvent& doc) const {
    return std::any_of(m_undo.begin(), m_undo.end(),
                       [&](const TBKEvent& level) { return !level.SameContent(doc); });
}

bool UndoHistory::canRedo(const TBKEvent& doc) const {
    return redoValid(doc);
}

bool UndoHistory::undo(TBKEvent& doc) {
    dropUnchanged(doc);
    if (m_undo.empty()) return false;
    // Levels from before a newer edit do not follow from this state, so they go before the push.
    if (!redoValid(doc)) m_redo.clear();
    m_redo.push_back(copyOf(doc));
    restore(doc, std::move(m_undo.back()));
    m_undo.pop_back();
    // Taken after restore: with A edited to B, undo leaves A here, and redo to B is open while the
    // document still equals A.
    m_present = copyOf(doc);
    return true;
}

bool UndoHistory::redo(TBKEvent& doc) {
    if (!redoValid(doc)) {
        m_redo.clear();
        return false;
    }
    m_undo.push_back(copyOf(doc));
    trim();
    restore(doc, std::move(m_redo.back()));
    m_redo.pop_back();
    m_present = copyOf(doc);
    return true;
}

} // namespace zuka
