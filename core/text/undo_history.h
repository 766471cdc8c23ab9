#pragma once

#include "core/text/text_snapshot.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How an edit came about, which decides whether it joins the undo step before it.
enum class EditKind {
    Other, // paste, cut, drop: one undo step each
    Typing, // consecutive typed characters coalesce into one undo step
    DeleteBack, // consecutive Backspaces coalesce
    DeleteForward,
};

// The edits of a text that can be undone and redone, and the rule that joins a run of typing or
// of deleting into one step. It holds no text: the owner applies what it is told to, and the
// history changes only once the text has.
class UndoHistory
{
public:
    using Pos = std::int64_t;

    // One edit, or one run of them: at pos, `removed` was replaced with `inserted`.
    struct Step
    {
        Pos pos = 0;
        std::string removed;
        std::string inserted;
        Pos anchorBefore = 0; // the selection before the step, given back by its undo
        Pos caretBefore = 0;
        EditKind kind = EditKind::Other;
        // The inserted bytes when a snapshot holds them in one piece instead of `inserted` (a
        // paste of the program's own copy from another text): shared, not copied. Only a step of
        // kind Other has one, so no run ever grows it.
        TextSnapshot insertedShared;
        // The same for the removed bytes: a long removal of kind Other keeps a snapshot of them, in
        // one piece, instead of a copy.
        TextSnapshot removedShared;

        std::string_view insertedBytes() const
        {
            return insertedShared.size() > 0 ? insertedShared.pieces().first : std::string_view(inserted);
        }
        std::string_view removedBytes() const
        {
            return removedShared.size() > 0 ? removedShared.pieces().first : std::string_view(removed);
        }
    };

    // Records an edit: `apply` makes it in the text. A Typing, DeleteBack or DeleteForward edit
    // that continues the run of the step before it joins that step; any other starts a new step,
    // and the steps that could be redone go. Strong guarantee: when making room or `apply` throws,
    // the history is as it was. Gives the bytes the edit took out, valid until the next change.
    template<typename Apply>
    std::string_view record(Step edit, Apply &&apply)
    {
        Pending pending = begin(std::move(edit));
        try {
            apply();
        } catch (...) {
            abandon(pending);
            throw;
        }
        return commit(pending);
    }

    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < m_steps.size(); }
    // The step that undo reverts and that redo makes again; only while canUndo() / canRedo().
    const Step &toUndo() const { return m_steps[m_done - 1]; }
    const Step &toRedo() const { return m_steps[m_done]; }
    // Told once the text has been changed back or again; either ends the current run.
    void undone() noexcept;
    void redone() noexcept;

    // Ends the current run, so that the next edit starts a new step (the caret moved).
    void breakCoalescing() noexcept { m_coalesce = false; }
    // Forgets every step and gives their memory back.
    void clear() noexcept;

private:
    // What begin() did, for commit() or abandon() to finish or take back.
    struct Pending
    {
        Step step; // a new step, or the edit that extends the last one
        bool merged = false;
        std::size_t insertedBefore = 0; // the last step's sizes before a merge
        std::size_t removedBefore = 0;
    };

    bool continuesRun(const Step &edit) const;
    Pending begin(Step edit);
    std::string_view commit(Pending &pending) noexcept;
    void abandon(Pending &pending) noexcept;

    std::vector<Step> m_steps;
    std::size_t m_done = 0; // steps [0, m_done) are applied; the rest can be redone
    bool m_coalesce = false;
};
