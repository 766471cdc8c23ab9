#pragma once

#include "frame/file_dialog.h"

#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include <QString>

// Answers every file dialog from a queue while it lives: each run takes the next answer, one use
// each, and cancels once they have run out; each run is recorded.
class DialogAnswers
{
public:
    struct Run
    {
        const FileDialog *dialog;
        QString proposed; // the FileName the dialog opened with
    };

    // The next dialog to run gets `chosen` (nothing: cancelled).
    void push(std::optional<QString> chosen) { m_answers.push_back(std::move(chosen)); }
    const std::vector<Run> &runs() const { return m_runs; }

private:
    std::optional<QString> answer(const FileDialog &dialog)
    {
        m_runs.push_back({&dialog, dialog.FileName});
        if (m_answers.empty())
            return std::nullopt;
        std::optional<QString> next = std::move(m_answers.front());
        m_answers.pop_front();
        return next;
    }

    std::deque<std::optional<QString>> m_answers;
    std::vector<Run> m_runs;
    // Last, so that it ends first and no dialog is answered from a queue already gone.
    FileDialog::ScopedTestAnswer m_scope {[this](const FileDialog &dialog) {
        return answer(dialog);
    }};
};
