#include "core/text/undo_history.h"

#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Pos = UndoHistory::Pos;
using Kind = EditKind;

// A plain string edited through a history, as the text model does it.
class Document
{
public:
    explicit Document(std::string start)
        : text(std::move(start))
    {}

    // Replaces [pos, pos + removed) with `inserted`; checks the bytes the history says were taken out.
    void edit(Pos pos, Pos removed, const std::string &inserted, Kind kind)
    {
        const std::string taken =
            text.substr(static_cast<std::size_t>(pos), static_cast<std::size_t>(removed));
        const std::string_view said = history.record({pos, taken, inserted, 0, 0, kind, {}, {}},
                                                     [&] { replace(pos, taken.size(), inserted); });
        EXPECT_EQ(said, taken);
    }
    // The same edit, but the text refuses it as a full buffer would.
    void failingEdit(Pos pos, Pos removed, const std::string &inserted, Kind kind)
    {
        const std::string taken =
            text.substr(static_cast<std::size_t>(pos), static_cast<std::size_t>(removed));
        EXPECT_THROW(
            history.record({pos, taken, inserted, 0, 0, kind, {}, {}}, [] { throw std::bad_alloc(); }),
            std::bad_alloc);
    }
    bool undo()
    {
        if (!history.canUndo())
            return false;
        const UndoHistory::Step &step = history.toUndo();
        replace(step.pos, step.inserted.size(), step.removed);
        history.undone();
        return true;
    }
    bool redo()
    {
        if (!history.canRedo())
            return false;
        const UndoHistory::Step &step = history.toRedo();
        replace(step.pos, step.removed.size(), step.inserted);
        history.redone();
        return true;
    }
    // The texts that undoing every step passes through, then redoing them all; the document ends
    // as it was.
    std::vector<std::string> walk()
    {
        std::vector<std::string> texts {text};
        while (undo())
            texts.push_back(text);
        while (redo())
            texts.push_back(text);
        return texts;
    }

    std::string text;
    UndoHistory history;

private:
    void replace(Pos pos, std::size_t count, const std::string &bytes)
    {
        text.replace(static_cast<std::size_t>(pos), count, bytes);
    }
};

struct EditSpec
{
    Pos pos;
    Pos removed;
    std::string inserted;
    Kind kind;
};

struct JoinRow
{
    const char *name;
    EditSpec first;
    // Its position counts in the text that the first edit left: after "x" is put at 2, typing on
    // means position 3. For backspaces the end of the range has to meet the start of the last one,
    // so removing [1, 3) after [3, 4) joins, while [1, 2) does not.
    EditSpec second;
    bool caretMovedBetween;
    bool joined;
};

void PrintTo(const JoinRow &row, std::ostream *os)
{
    *os << row.name;
}

// Both edits are made on "abcdef".
const JoinRow kJoinRows[] = {
    {"TypingRightAfterTyping", {2, 0, "x", Kind::Typing}, {3, 0, "y", Kind::Typing}, false, true},
    {"TypingElsewhere", {2, 0, "x", Kind::Typing}, {5, 0, "y", Kind::Typing}, false, false},
    {"TypingOverBytes", {2, 0, "x", Kind::Typing}, {3, 1, "y", Kind::Typing}, false, false},
    {"TypingAfterACaretMove", {2, 0, "x", Kind::Typing}, {3, 0, "y", Kind::Typing}, true, false},
    {"BackspaceBeforeBackspace", {3, 1, "", Kind::DeleteBack}, {2, 1, "", Kind::DeleteBack}, false, true},
    {"BackspaceOfTwoBytes", {3, 1, "", Kind::DeleteBack}, {1, 2, "", Kind::DeleteBack}, false, true},
    {"BackspaceNotAdjacent", {3, 1, "", Kind::DeleteBack}, {1, 1, "", Kind::DeleteBack}, false, false},
    {"DeleteAtTheSamePlace", {2, 1, "", Kind::DeleteForward}, {2, 1, "", Kind::DeleteForward}, false, true},
    {"DeleteElsewhere", {2, 1, "", Kind::DeleteForward}, {3, 1, "", Kind::DeleteForward}, false, false},
    {"DeleteAfterABackspace", {3, 1, "", Kind::DeleteBack}, {2, 1, "", Kind::DeleteForward}, false, false},
    {"BackspaceAfterTyping", {2, 0, "x", Kind::Typing}, {2, 1, "", Kind::DeleteBack}, false, false},
    {"TypingAfterAPaste", {2, 0, "x", Kind::Other}, {3, 0, "y", Kind::Typing}, false, false},
    {"PasteAfterAPaste", {2, 0, "x", Kind::Other}, {3, 0, "y", Kind::Other}, false, false},
};

class Joining : public testing::TestWithParam<JoinRow>
{
};

TEST_P(Joining, JoinsOnlyAContinuedRun)
{
    const JoinRow &row = GetParam();
    Document doc("abcdef");
    doc.edit(row.first.pos, row.first.removed, row.first.inserted, row.first.kind);
    const std::string afterFirst = doc.text;
    if (row.caretMovedBetween)
        doc.history.breakCoalescing();
    doc.edit(row.second.pos, row.second.removed, row.second.inserted, row.second.kind);
    const std::string afterBoth = doc.text;

    ASSERT_TRUE(doc.undo());
    // One undo reaches the starting text only if both edits share a step, and then nothing is left
    // to undo. Otherwise it stops at the text between the two.
    EXPECT_EQ(doc.text, row.joined ? "abcdef" : afterFirst);
    EXPECT_EQ(doc.history.canUndo(), !row.joined);
    while (doc.redo()) {}
    EXPECT_EQ(doc.text, afterBoth);
}

INSTANTIATE_TEST_SUITE_P(Rules, Joining, testing::ValuesIn(kJoinRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(UndoHistoryRedo, ANewEditDropsWhatCouldBeRedone)
{
    Document doc("abc");
    // The three edits give "1abc", "12abc" and "123abc". Two undos return to "1abc", and the new
    // edit at its end must discard the steps for "2" and "3".
    doc.edit(0, 0, "1", Kind::Other);
    doc.edit(1, 0, "2", Kind::Other);
    doc.edit(2, 0, "3", Kind::Other);
    doc.undo();
    doc.undo();
    EXPECT_EQ(doc.text, "1abc");
    doc.edit(4, 0, "!", Kind::Other);
    EXPECT_FALSE(doc.history.canRedo());
    EXPECT_EQ(doc.walk(), (std::vector<std::string> {"1abc!", "1abc", "abc", "1abc", "1abc!"}));
}

TEST(UndoHistoryRedo, TypingAfterAnUndoStartsAStepOfItsOwn)
{
    Document doc("");
    doc.edit(0, 0, "a", Kind::Typing);
    doc.edit(1, 0, "b", Kind::Typing);
    // Undo and redo bring back "ab" with the next byte due at 2, just where the run stopped.
    // Having been undone and redone, the run is closed all the same, so "c" does not join it.
    doc.undo();
    doc.redo();
    doc.edit(2, 0, "c", Kind::Typing);
    EXPECT_EQ(doc.walk(), (std::vector<std::string> {"abc", "ab", "", "ab", "abc"}));
}

struct FailureRow
{
    const char *name;
    std::vector<EditSpec> before; // made on "abcdef"
    EditSpec failing;
};

void PrintTo(const FailureRow &row, std::ostream *os)
{
    *os << row.name;
}

// The edit fails once on each path: a new step (with steps to redo that must stay), and a join
// of each kind of run.
const FailureRow kFailureRows[] = {
    {"NewStep", {{0, 0, "x", Kind::Other}}, {1, 0, "y", Kind::Other}},
    {"JoiningTyping", {{0, 0, "x", Kind::Typing}}, {1, 0, "y", Kind::Typing}},
    {"JoiningBackspaces", {{4, 1, "", Kind::DeleteBack}}, {3, 1, "", Kind::DeleteBack}},
    {"JoiningDeletes", {{2, 1, "", Kind::DeleteForward}}, {2, 1, "", Kind::DeleteForward}},
};

class FailedEdit : public testing::TestWithParam<FailureRow>
{
};

// When the text cannot take the edit the history is as it was: it walks through the same texts,
// and the same edit made again joins the run (or starts a step) as it would have the first time.
TEST_P(FailedEdit, LeavesTheHistoryAsItWas)
{
    Document doc("abcdef");
    for (const EditSpec &edit : GetParam().before)
        doc.edit(edit.pos, edit.removed, edit.inserted, edit.kind);
    // A copy of text and history together that does not see the failure. Both then get the same
    // edit, and any trace of the failed one would make the two walks differ.
    Document untouched = doc;

    const EditSpec &edit = GetParam().failing;
    doc.failingEdit(edit.pos, edit.removed, edit.inserted, edit.kind);
    EXPECT_EQ(doc.text, untouched.text);
    doc.edit(edit.pos, edit.removed, edit.inserted, edit.kind);
    untouched.edit(edit.pos, edit.removed, edit.inserted, edit.kind);
    EXPECT_EQ(doc.walk(), untouched.walk());
}

TEST(FailedEditAfterUndo, KeepsTheStepsToRedo)
{
    Document doc("abc");
    doc.edit(0, 0, "1", Kind::Other);
    doc.edit(1, 0, "2", Kind::Other);
    doc.undo();
    // An edit that succeeds here would drop the step for "2". After a failure the walk from "1abc"
    // still has to go back to "abc" and forward to "12abc".
    doc.failingEdit(0, 0, "x", Kind::Other);
    EXPECT_TRUE(doc.history.canRedo());
    EXPECT_EQ(doc.walk(), (std::vector<std::string> {"1abc", "abc", "1abc", "12abc"}));
}

INSTANTIATE_TEST_SUITE_P(Paths, FailedEdit, testing::ValuesIn(kFailureRows),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
