#include "core/text/undo_history.h"

#include <algorithm>
#include <utility>

bool UndoHistory::continuesRun(const Step &edit) const
{
    // Only at the end of the history: after an undo every edit starts a step of its own.
    if (!m_coalesce || m_done != m_steps.size() || m_done == 0 || edit.kind == EditKind::Other)
        return false;
    const Step &last = m_steps[m_done - 1];
    if (last.kind != edit.kind)
        return false;
    switch (edit.kind) {
    case EditKind::Typing:
        // Typed right after the bytes the run typed, replacing nothing.
        return edit.removed.empty() && last.pos + static_cast<Pos>(last.inserted.size()) == edit.pos;
    case EditKind::DeleteBack:
        // Deleted the bytes right before the run's: the run now starts at the edit.
        return edit.inserted.empty() && edit.pos + static_cast<Pos>(edit.removed.size()) == last.pos;
    case EditKind::DeleteForward:
        // Deleted the bytes that came after the run's, which now stand where it starts.
        return edit.inserted.empty() && edit.pos == last.pos;
    case EditKind::Other:
        break;
    }
    return false;
}

UndoHistory::Pending UndoHistory::begin(Step edit)
{
    Pending pending;
    if (continuesRun(edit)) {
        // Joined before the text changes, so that a failure to grow the step changes nothing.
        Step &last = m_steps[m_done - 1];
        pending.merged = true;
        pending.insertedBefore = last.inserted.size();
        pending.removedBefore = last.removed.size();
        if (edit.kind == EditKind::Typing)
            last.inserted.append(edit.inserted);
        else if (edit.kind == EditKind::DeleteBack)
            last.removed.insert(0, edit.removed);
        else
            last.removed.append(edit.removed);
        pending.step = std::move(edit);
        return pending;
    }
    // Room for the step now, so that adding it after the text has changed cannot fail. The room
    // doubles when it runs out: grown one step at a time, every new step would move all before it.
    if (m_steps.capacity() < m_done + 1)
        m_steps.reserve(std::max<std::size_t>(m_done + 1, 2 * m_steps.capacity()));
    pending.step = std::move(edit);
    return pending;
}

std::string_view UndoHistory::commit(Pending &pending) noexcept
{
    const Step &edit = pending.step;
    if (pending.merged) {
        Step &last = m_steps[m_done - 1];
        const std::string_view removed = last.removed;
        m_coalesce = true;
        switch (edit.kind) {
        case EditKind::DeleteBack:
            last.pos = edit.pos;
            return removed.substr(0, edit.removed.size());
        case EditKind::DeleteForward:
            return removed.substr(removed.size() - edit.removed.size());
        case EditKind::Typing:
        case EditKind::Other:
            break;
        }
        return {};
    }
    m_coalesce = edit.kind != EditKind::Other;
    m_steps.resize(m_done); // a new edit drops what could be redone
    m_steps.push_back(std::move(pending.step));
    m_done = m_steps.size();
    return m_steps.back().removedBytes();
}

void UndoHistory::abandon(Pending &pending) noexcept
{
    if (!pending.merged)
        return;
    Step &last = m_steps[m_done - 1];
    // Only shortened back, which never allocates.
    last.inserted.resize(pending.insertedBefore);
    if (pending.step.kind == EditKind::DeleteBack)
        last.removed.erase(0, last.removed.size() - pending.removedBefore);
    else
        last.removed.resize(pending.removedBefore);
}

void UndoHistory::undone() noexcept
{
    --m_done;
    m_coalesce = false;
}

void UndoHistory::redone() noexcept
{
    ++m_done;
    m_coalesce = false;
}

void UndoHistory::clear() noexcept
{
    std::vector<Step>().swap(m_steps);
    m_done = 0;
    m_coalesce = false;
}
