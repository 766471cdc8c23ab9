#include "core/exception.h"
#include "core/text/text_model.h"
#include "tests/core/text/line_starts.h"
#include "tests/support/bytes.h"
#include "tests/support/row_name.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Pos = TextModel::Pos;
using Kind = TextModel::EditKind;

// A plain std::string with the area's rules written the simple way: whole snapshots for undo.
class Reference
{
public:
    // Text and selection travel together, so restoring a snapshot also puts back the caret and
    // anchor that went with that text.
    struct State
    {
        std::string text;
        Pos anchor = 0;
        Pos caret = 0;
    };

    State now;
    std::string lastRemoved; // by the last edit (not undo or redo)

    void setText(const std::string &t)
    {
        // Equal text is not a change: caret, undo history and an open typing run all stay.
        // Different text puts the caret at 0 and cannot be undone.
        if (t == now.text)
            return;
        now = {t, 0, 0};
        m_undo.clear();
        m_redo.clear();
        m_coalesce = false;
    }
    // Clamps the position, then steps back to before the CR if it falls inside a CR LF pair: in
    // "a\r\nb", position 2 becomes 1. Without `extend` the anchor follows and the selection
    // collapses.
    void setCaret(Pos pos, bool extend)
    {
        pos = std::clamp<Pos>(pos, 0, size());
        if (inside(pos))
            --pos;
        now.caret = pos;
        if (!extend)
            now.anchor = pos;
        // Ends the run even when the caret lands where it already was, so the next typed byte
        // starts its own undo step.
        m_coalesce = false;
    }
    void insert(const std::string &b, Kind kind)
    {
        if (selected() && kind == Kind::Typing)
            m_coalesce = false;
        edit(std::min(now.anchor, now.caret), std::max(now.anchor, now.caret), b, kind);
    }
    // A selection goes as a single edit of kind Other, which neither joins a run nor lets a later
    // edit join it.
    void deleteBackward()
    {
        if (selected())
            return edit(std::min(now.anchor, now.caret), std::max(now.anchor, now.caret), "", Kind::Other);
        Pos c = now.caret;
        // A whole CR LF goes at once: in "a\r\nb" with the caret at 3, `from` is 1. At caret 0 the
        // max gives 0, so the range is empty and edit() returns without a change.
        Pos from =
            c >= 2 && now.text[c - 1] == '\n' && now.text[c - 2] == '\r' ? c - 2 : std::max<Pos>(c - 1, 0);
        edit(from, c, "", Kind::DeleteBack);
    }
    void deleteForward()
    {
        if (selected())
            return edit(std::min(now.anchor, now.caret), std::max(now.anchor, now.caret), "", Kind::Other);
        Pos c = now.caret;
        // The bound on c + 1 comes first, so neither index runs past the text. At the end of the
        // text `to` equals `c`, which edit() treats as nothing to do.
        Pos to = c + 1 < size() && now.text[c] == '\r' && now.text[c + 1] == '\n' ? c + 2
                                                                                  : std::min(c + 1, size());
        edit(c, to, "", Kind::DeleteForward);
    }
    void undo()
    {
        if (m_undo.empty())
            return;
        now = m_undo.back().before;
        m_redo.push_back(m_undo.back());
        m_undo.pop_back();
        // Typing right after an undo must open a new step; without this it could be merged into a
        // step recorded before the one just undone.
        m_coalesce = false;
    }
    void redo()
    {
        if (m_redo.empty())
            return;
        now = m_redo.back().after;
        m_undo.push_back(m_redo.back());
        m_redo.pop_back();
        m_coalesce = false;
    }

private:
    Pos size() const { return static_cast<Pos>(now.text.size()); }
    bool selected() const { return now.anchor != now.caret; }
    // True between the CR and the LF of one pair, where the caret may not stand. The range tests
    // come first because both neighbours are read.
    bool inside(Pos p) const { return p > 0 && p < size() && now.text[p - 1] == '\r' && now.text[p] == '\n'; }

    // The one place that changes the text outside setText, undo and redo. It decides whether the
    // edit continues the current run, applies it, places the caret and notes where the next edit
    // must touch to continue.
    void edit(Pos from, Pos to, const std::string &b, Kind kind)
    {
        // An empty edit returns before any state is touched, so it neither clears the redo steps
        // nor ends a run.
        if (from == to && b.empty())
            return;
        // A run continues only with the same kind of edit at the place where the last one stopped.
        // Typing "a" at 0 leaves m_end at 1, so "b" typed at 1 joins. A backspace must end at
        // m_end, because it eats leftwards; a forward delete must start there, because the text
        // closes up to the same position.
        const bool merge = m_coalesce && kind == m_kind
            && ((kind == Kind::Typing && from == to && from == m_end)
                || (kind == Kind::DeleteBack && b.empty() && to == m_end)
                || (kind == Kind::DeleteForward && b.empty() && from == m_end));
        if (!merge) {
            // `after` is filled in once the edit is done. A merge needs no clearing of m_redo:
            // undo and redo both reset m_coalesce, so while a run is open there is nothing to
            // redo.
            m_undo.push_back({now, {}});
            m_redo.clear();
        }
        lastRemoved = now.text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
        now.text.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from), b);
        // A CR inserted right before an LF makes a pair around the caret, which then moves past
        // it. With "\r" put at 1 in "a\nb", c is 2, between the two, and becomes 3.
        Pos c = from + static_cast<Pos>(b.size());
        if (inside(c))
            ++c;
        now.anchor = now.caret = c;
        // On a merge only `after` moves on. `before` still holds the state at the start of the
        // run, so one undo takes the whole run back.
        m_undo.back().after = now;
        m_coalesce = kind != Kind::Other;
        m_kind = kind;
        // Taken from the inserted bytes, not from the caret. When the caret was pushed past an LF
        // the two differ, and the next typed byte starts a new step.
        m_end = kind == Kind::Typing ? from + static_cast<Pos>(b.size()) : from;
    }

    struct Step
    {
        State before;
        State after;
    };
    std::vector<Step> m_undo;
    std::vector<Step> m_redo;
    bool m_coalesce = false;
    Kind m_kind = Kind::Other;
    // Where the next edit has to touch for the run to go on; it has meaning only while m_coalesce
    // is set.
    Pos m_end = 0;
};

void expectSame(const TextModel &model, const Reference &ref, int step)
{
    ASSERT_EQ(model.text(), ref.now.text) << "step " << step;
    ASSERT_EQ(model.caret(), ref.now.caret) << "step " << step;
    ASSERT_EQ(model.anchor(), ref.now.anchor) << "step " << step;
    const std::vector<Pos> starts = lineStartsOf(ref.now.text);
    // The counts are compared before the loop, so that lineStart is not asked for a line the model
    // does not have.
    ASSERT_EQ(model.lineCount(), starts.size()) << "step " << step;
    for (std::size_t i = 0; i < starts.size(); ++i)
        ASSERT_EQ(model.lineStart(i), starts[i]) << "step " << step << " line " << i;
}

class RandomEdits : public testing::TestWithParam<unsigned>
{
};

// Every step of a long seeded script is compared, lines included, so a fault shows where it starts.
TEST_P(RandomEdits, MatchReferenceString)
{
    // The standard fixes the sequence of std::mt19937 for a given seed, and the plain modulo below
    // adds nothing that depends on the library, so a failing step can be reached again from its
    // seed.
    std::mt19937 rng(GetParam());
    auto pick = [&](int n) {
        return static_cast<int>(rng() % static_cast<unsigned>(n));
    };
    // CR and LF are listed twice each, so 4 of the 11 entries are break bytes. Pairs, lone halves
    // and edits that split or join a pair then turn up often.
    const std::string alphabet = bytes({'a', 'b', ' ', '\t', '\r', '\n', '\r', '\n', 0xE9, 0x7F, '.'});
    // The length runs from 0 to maxLen, both included, so empty insertions are tried too. About
    // one byte in 40 is a zero byte.
    auto randomBytes = [&](int maxLen) {
        std::string s;
        for (int i = pick(maxLen + 1); i > 0; --i)
            s.push_back(pick(40) == 0 ? '\0'
                                      : alphabet[static_cast<std::size_t>(pick(int(alphabet.size())))]);
        return s;
    };
    TextModel model;
    Reference ref;
    for (int step = 0; step < 4000; ++step) {
        const Pos size = model.size();
        // Read before the action, to tell afterwards whether an edit really changed the text.
        const auto revision = model.revision();
        const int action = pick(12);
        switch (action) {
        case 0:
        case 1: {
            // Gives -1 to size + 1, one step outside the text at either end, so clamping is
            // exercised as well.
            const Pos p = pick(int(size) + 3) - 1;
            const bool extend = pick(3) == 0;
            model.setCaret(p, extend);
            ref.setCaret(p, extend);
            break;
        }
        case 2:
        case 3:
        case 4: {
            const std::string b = randomBytes(1);
            model.insert(b, Kind::Typing);
            ref.insert(b, Kind::Typing);
            break;
        }
        case 5: {
            const std::string b = randomBytes(12);
            model.insert(b, Kind::Other);
            ref.insert(b, Kind::Other);
            break;
        }
        case 6:
            model.deleteBackward();
            ref.deleteBackward();
            break;
        case 7:
            model.deleteForward();
            ref.deleteForward();
            break;
        case 8:
        case 9:
            model.undo();
            ref.undo();
            break;
        case 10:
            model.redo();
            ref.redo();
            break;
        case 11:
            // Only about one step in 240 gets here, since replacing the text empties the undo
            // history and would keep it short. A third of these set the text the model already
            // holds, which must leave caret and history alone.
            if (pick(20) == 0) {
                const std::string b = pick(3) == 0 ? model.text() : randomBytes(60);
                model.setText(b);
                ref.setText(b);
            }
            break;
        }
        expectSame(model, ref, step);
        // Only insertions and deletions are compared, because the reference does not update
        // lastRemoved on undo, redo or setText. An edit that left the revision as it was removed
        // nothing new to compare.
        if (action >= 2 && action <= 7 && model.revision() != revision) {
            ASSERT_EQ(model.lastChangeRemoved(), ref.lastRemoved) << "step " << step;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomEdits, testing::Values(1u, 2u, 3u, 42u, 1234u, 99991u));

struct RoundTripRow
{
    const char *name;
    std::string bytes;
};

void PrintTo(const RoundTripRow &row, std::ostream *os)
{
    *os << row.name;
}

// Past the size from which storage is mapped from the kernel in huge-page blocks.
std::string largerThanAHugePage()
{
    std::string s;
    // Adds whole chunks until the size is past the limit by a margin, so the result is at least
    // that long and ends in a line break.
    while (s.size() < TextBlock::kHugeBlock + 12345)
        s += everyByte() + "\r\n";
    return s;
}

// The small rows check that only a CR directly followed by an LF ends a line. In CrCrLf the second
// CR pairs with the LF, so the starts are 0 and 4; LfCr and the lone bytes stay on one line. Rows
// must not be empty, as the storage test reads the first byte.
const RoundTripRow kRoundTrips[] = {
    {"EveryByteFrom0To255", everyByte()},
    {"LargerThanAHugePage", largerThanAHugePage()},
    {"LoneCr", bytes({'a', 13, 'b'})},
    {"LoneLf", bytes({'a', 10, 'b'})},
    {"CrCrLf", bytes({'a', 13, 13, 10, 'b'})},
    {"LfCr", bytes({'a', 10, 13, 'b'})},
    {"CrLast", bytes({'a', 13})},
    {"LfFirst", bytes({10, 'a'})},
    {"OnlyBreaks", bytes({13, 10, 13, 10})},
};

class RoundTrip : public testing::TestWithParam<RoundTripRow>
{
};

TEST_P(RoundTrip, TextGivesBackExactlyWhatWasSet)
{
    TextModel model;
    // A new model is empty and no row is, so this has to report a change.
    ASSERT_TRUE(model.setText(GetParam().bytes));
    EXPECT_EQ(model.text(), GetParam().bytes);
    EXPECT_EQ(model.lineCount(), lineStartsOf(GetParam().bytes).size());
}

// Content made in place, as a load or a cipher action makes it: in storage sized too large and
// cut to size, and in storage that had to grow while it was filled.
TEST_P(RoundTrip, StorageIsTakenAsItWasFilled)
{
    const std::string &bytes = GetParam().bytes;
    const auto size = static_cast<Pos>(bytes.size());
    TextStorage shrunk(size + 100);
    std::memcpy(shrunk.data(), bytes.data(), bytes.size());
    shrunk.resize(size);
    // Only the first byte is written before the growth, so resize has to carry it over. The rest
    // is filled in afterwards at its final place.
    TextStorage grown(1);
    grown.data()[0] = bytes[0];
    grown.resize(size);
    std::memcpy(grown.data() + 1, bytes.data() + 1, bytes.size() - 1);

    for (TextStorage *storage : {&shrunk, &grown}) {
        TextModel model;
        // Gives the model something to replace, so that leftovers of the old text or its lines
        // would show.
        model.setText("old");
        ASSERT_TRUE(model.takeText(std::move(*storage)));
        EXPECT_EQ(model.text(), bytes);
        EXPECT_EQ(model.lineCount(), lineStartsOf(bytes).size());
        EXPECT_EQ(model.caret(), 0);
        // Typing at the start goes into the room before the bytes.
        model.insert("x", Kind::Typing);
        EXPECT_EQ(model.text(), "x" + bytes);
    }
}

TEST(TextModelStorage, EqualContentChangesNothing)
{
    TextModel model;
    model.setText("same\r\ntext");
    model.select(2, 3);
    const auto revision = model.revision();
    // The content is exactly 10 bytes: four letters, the CR LF and four letters. A size that was
    // off would make the texts differ and the test pointless.
    TextStorage storage(10);
    std::memcpy(storage.data(), "same\r\ntext", 10);
    EXPECT_FALSE(model.takeText(std::move(storage)));
    EXPECT_EQ(model.revision(), revision);
    EXPECT_EQ(model.anchor(), 2);
    EXPECT_EQ(model.caret(), 3);
}

INSTANTIATE_TEST_SUITE_P(Bytes, RoundTrip, testing::ValuesIn(kRoundTrips),
                         [](const auto &info) { return std::string(info.param.name); });

class Replacement : public testing::Test
{
protected:
    void SetUp() override
    {
        model.setText("hello\r\nworld");
        // A selection across the line break with neither end at 0, so a reset of the caret or the
        // anchor can be seen.
        model.select(2, 9);
    }
    TextModel model;
};

TEST_F(Replacement, EqualTextChangesNothing)
{
    const auto revision = model.revision();
    EXPECT_FALSE(model.setText("hello\r\nworld"));
    EXPECT_EQ(model.revision(), revision);
    EXPECT_EQ(model.anchor(), 2);
    EXPECT_EQ(model.caret(), 9);
}

TEST_F(Replacement, KeepsEveryByteZeroIncludedAndResetsCaret)
{
    // The length is given because the literal holds zero bytes, and a view built from the pointer
    // alone would stop after "ab". The one CR LF gives two lines, the second starting at 6.
    const std::string_view text("ab\0c\r\n\0", 7);
    EXPECT_TRUE(model.setText(text));
    EXPECT_EQ(model.text(), text);
    EXPECT_EQ(model.lineCount(), 2u);
    EXPECT_FALSE(model.setText(text));
    EXPECT_EQ(model.caret(), 0);
    EXPECT_FALSE(model.hasSelection());
    EXPECT_FALSE(model.canUndo());
}

TEST_F(Replacement, TooLongTextThrowsAndLeavesEverythingAsItWas)
{
    // With room for 8 bytes, nine are too many for setText, and six more on top of "abxcd" would
    // make 11. The undo that follows shows that the step for "x" outlived both failures.
    TextModel small(8);
    small.setText("abcd");
    small.setCaret(2);
    small.insert("x", Kind::Typing);
    EXPECT_THROW(small.setText("123456789"), Exception);
    EXPECT_THROW(small.insert("123456"), Exception);
    EXPECT_EQ(small.text(), "abxcd");
    EXPECT_EQ(small.caret(), 3);
    EXPECT_TRUE(small.undo());
    EXPECT_EQ(small.text(), "abcd");
    try {
        small.setText("123456789");
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "Text exceeds memo capacity");
    }
}

// Bytes handed over whole: a long insertion keeps them as its undo record, a short one copies
// them; either way the model, its lines and its undo and redo are those of the same insertion
// made from a view.
struct OwnedInsertRow
{
    const char *name;
    std::size_t length;
    Pos selectFrom;
    Pos selectTo;
};

void PrintTo(const OwnedInsertRow &row, std::ostream *os)
{
    *os << row.name;
}

const OwnedInsertRow kOwnedInserts[] = {
    {"ShortAtTheCaret", 10, 3, 3},
    {"JustBelowTheKeepingLength", 4095, 3, 3},
    {"LongAtTheCaret", 100000, 3, 3},
    {"LongOverASelection", 100000, 1, 7},
};

class OwnedInsert : public testing::TestWithParam<OwnedInsertRow>
{
};

TEST_P(OwnedInsert, IsTheSameEditAsAnInsertOfAView)
{
    std::string bytes;
    // `i` counts pieces, not bytes: six letters and then a CR LF, 8 bytes in each round of seven
    // pieces.
    for (std::size_t i = 0; bytes.size() < GetParam().length; ++i)
        bytes += i % 7 == 6 ? std::string("\r\n") : std::string(1, static_cast<char>('a' + i % 26));
    // The last pair can overshoot by one byte. For 4095, 511 rounds give 4088, six letters 4094
    // and the pair 4096, so the cut leaves a CR at the end without its LF.
    bytes.resize(GetParam().length);
    TextModel viewed;
    TextModel owned;
    for (TextModel *model : {&viewed, &owned}) {
        model->setText("0123\r\n456789");
        model->select(GetParam().selectFrom, GetParam().selectTo);
    }
    ASSERT_TRUE(viewed.insert(bytes));
    // Hands over a copy, since `bytes` is what the other model was given and both must receive the
    // same content.
    ASSERT_TRUE(owned.insertOwned(std::string(bytes)));
    EXPECT_EQ(owned.text(), viewed.text());
    EXPECT_EQ(owned.caret(), viewed.caret());
    EXPECT_EQ(owned.lineCount(), viewed.lineCount());
    // Undo and redo are checked against the texts themselves, so the record kept from the owned
    // bytes has to reproduce them in full.
    ASSERT_TRUE(owned.undo());
    EXPECT_EQ(owned.text(), "0123\r\n456789");
    ASSERT_TRUE(owned.redo());
    EXPECT_EQ(owned.text(), viewed.text());
}

INSTANTIATE_TEST_SUITE_P(Table, OwnedInsert, testing::ValuesIn(kOwnedInserts),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(OwnedInsert, TooLongThrowsAndLeavesEverythingAsItWas)
{
    TextModel small(5000);
    small.setText("abcd");
    small.setCaret(2);
    // 5000 bytes would fit an empty model; together with the four already there they do not.
    EXPECT_THROW(small.insertOwned(std::string(5000, 'x')), Exception);
    EXPECT_EQ(small.text(), "abcd");
    EXPECT_EQ(small.caret(), 2);
    EXPECT_FALSE(small.canUndo());
}

struct CaretRow
{
    const char *name;
    std::string text;
    Pos from;
    // The move under test as a member pointer, so one test body serves all directions and both
    // character and word moves.
    Pos (TextModel::*move)(Pos) const;
    Pos expected;
};

void PrintTo(const CaretRow &row, std::ostream *os)
{
    *os << row.name;
}

// A word move to the right passes the run it starts in and then the blanks: in "abc  def" from 0
// it passes 3 letters and 2 blanks to 5. To the left it passes blanks first, then the run. A line
// break is a stop of its own: in "abc\r\ndef" position 1 goes to 3, and only the next move crosses
// to 5.
const CaretRow kCaretMoves[] = {
    {"RightStepsOverCrLf", "a\r\nb", 1, &TextModel::nextPosition, 3},
    {"LeftStepsOverCrLf", "a\r\nb", 3, &TextModel::previousPosition, 1},
    {"RightStopsAfterLoneCr", "a\rb", 1, &TextModel::nextPosition, 2},
    {"LeftStopsBeforeLoneLf", "a\nb", 2, &TextModel::previousPosition, 1},
    {"LeftOverLfCrIsTwoSteps", "a\n\rb", 3, &TextModel::previousPosition, 2},
    {"WordRightSkipsWordAndBlanks", "abc  def", 0, &TextModel::wordRight, 5},
    {"WordRightStopsAtLineEnd", "abc\r\ndef", 1, &TextModel::wordRight, 3},
    {"WordRightCrossesBreak", "abc\r\ndef", 3, &TextModel::wordRight, 5},
    {"WordLeftToWordStart", "abc  def", 7, &TextModel::wordLeft, 5},
    {"WordLeftOverBlanks", "abc  def", 5, &TextModel::wordLeft, 0},
    {"WordLeftFromLineStartToPreviousEnd", "abc\r\ndef", 5, &TextModel::wordLeft, 3},
    {"WordLeftStopsAtLineStart", "abc\r\n  def", 7, &TextModel::wordLeft, 5},
    {"AccentedLettersAreWordBytes", bytes({'a', 0xE7, 0xE3, 'o', ' ', 'x'}), 0, &TextModel::wordRight, 5},
    {"PunctuationIsItsOwnRun", "ab..cd", 0, &TextModel::wordRight, 2},
};

class CaretMoves : public testing::TestWithParam<CaretRow>
{
};

TEST_P(CaretMoves, LandOnTheExpectedPosition)
{
    TextModel model;
    model.setText(GetParam().text);
    EXPECT_EQ((model.*GetParam().move)(GetParam().from), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Moves, CaretMoves, testing::ValuesIn(kCaretMoves),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TextModelCaret, NeverStandsBetweenCrAndLf)
{
    TextModel model;
    model.setText("a\r\nb");
    model.setCaret(2);
    EXPECT_EQ(model.caret(), 1);
    // Text that ends in a CR put before an LF makes a break; the caret goes after it.
    model.setText("a\nb");
    model.setCaret(1);
    model.insert("\r");
    EXPECT_EQ(model.lineCount(), 2u);
    EXPECT_EQ(model.caret(), 3);
}

TEST(TextModelWords, DoubleClickRuns)
{
    auto run = [](Pos from, Pos to) {
        return std::pair<Pos, Pos>(from, to);
    };
    TextModel model;
    // Positions: "one" 0 to 2, blank 3, "two" 4 to 6, first break 7 and 8, the empty line's break
    // 9 and 10, "x" at 11.
    model.setText("one two\r\n\r\nx");
    EXPECT_EQ(model.wordAt(1), run(0, 3));
    EXPECT_EQ(model.wordAt(3), run(3, 4)); // the blank between
    EXPECT_EQ(model.wordAt(7), run(4, 7)); // at the line end: the word before
    EXPECT_EQ(model.wordAt(9), run(9, 9)); // an empty line
}

struct UndoRow
{
    const char *name;
    std::vector<std::string> typed; // each entry typed one byte at a time; "|" moves the caret to 0
    std::string expectedAfterOneUndo;
};

void PrintTo(const UndoRow &row, std::ostream *os)
{
    *os << row.name;
}

const UndoRow kUndoRows[] = {
    {"TypingIsOneStep", {"hello"}, ""},
    {"CaretMoveStartsNewStep", {"abc", "|", "xy"}, "abc"},
};

class UndoCoalescing : public testing::TestWithParam<UndoRow>
{
};

TEST_P(UndoCoalescing, UndoesTheLastRun)
{
    TextModel model;
    for (const std::string &run : GetParam().typed) {
        if (run == "|") {
            // Moving the caret closes the run, so in the second row "xy" is a step of its own: the
            // text is "xyabc" and one undo leaves "abc".
            model.setCaret(0);
            continue;
        }
        for (char c : run)
            model.insert(std::string(1, c), Kind::Typing);
    }
    model.undo();
    EXPECT_EQ(model.text(), GetParam().expectedAfterOneUndo);
}

INSTANTIATE_TEST_SUITE_P(Runs, UndoCoalescing, testing::ValuesIn(kUndoRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TextModelUndo, BackspacesCoalesceAndRestoreTheSelection)
{
    TextModel model;
    model.setText("abcdef");
    // Selects "bc". Typing X gives "aXdef", and the two backspaces give "adef" and "def". The
    // backspaces form one step and the typing another, whose undo also has to bring back the
    // selection from 1 to 3.
    model.select(1, 3);
    model.insert("X", Kind::Typing);
    model.deleteBackward();
    model.deleteBackward();
    EXPECT_EQ(model.text(), "def");
    model.undo();
    EXPECT_EQ(model.text(), "aXdef");
    model.undo();
    EXPECT_EQ(model.text(), "abcdef");
    EXPECT_EQ(model.anchor(), 1);
    EXPECT_EQ(model.caret(), 3);
    model.redo();
    model.redo();
    EXPECT_EQ(model.text(), "def");
}

// An edit that joins a typing run and then fails leaves the run as it was: undo takes back what
// was typed before it, and typing goes on joining it.
TEST(TextModelUndo, AFailedEditInARunLeavesTheRunAsItWas)
{
    TextModel small(8);
    small.setText("abcd");
    small.setCaret(2);
    small.insert("x", Kind::Typing);
    // "abxcd" holds 5 bytes and 6 more pass the limit of 8. The edit is of the same kind and at
    // the end of the run, so it would have joined it.
    EXPECT_THROW(small.insert("123456", Kind::Typing), Exception);
    small.insert("y", Kind::Typing);
    EXPECT_EQ(small.text(), "abxycd");
    EXPECT_EQ(small.lastChangeRemoved(), "");
    EXPECT_TRUE(small.undo());
    EXPECT_EQ(small.text(), "abcd");
    // Undo counts as a change too: it took out "xy" in one piece, which shows that "y" joined the
    // step of "x".
    EXPECT_EQ(small.lastChangeRemoved(), "xy");
    EXPECT_FALSE(small.canUndo());
}

// A paste of the area's own copy into the same area, on each road the buffer takes: a fresh block
// (the copy only read from the old one, which it then keeps), in place away from the copied bytes,
// and in place over them (the copy moves its bytes out first). Every row checks the text after the
// paste, its undo and its redo, and the copy's bytes after each.
constexpr Pos kOwnText = 60000;

// Bytes that differ from their neighbours, so that a byte put in the wrong place shows.
std::string variedText(Pos size)
{
    std::string text(static_cast<std::size_t>(size), '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(i * 131 % 251);
    return text;
}

// Where two texts first differ, for a failure message instead of the texts themselves.
std::string firstDifference(const std::string &a, const std::string &b)
{
    const auto differs = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at "
        + std::to_string(differs - a.begin());
}

struct OwnPasteRow
{
    const char *name;
    // Bytes deleted before the copy, which leaves their room in the gap there.
    Pos removedFrom;
    Pos removedTo;
    Pos copyFrom;
    Pos copyTo;
    Pos pasteFrom; // the selection the copy replaces
    Pos pasteTo;
};

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

// The text is set with a few KiB of room before it (kOwnRoom, as a replacement leaves it).
constexpr Pos kOwnRoom = 4096;

const OwnPasteRow kOwnPastes[] = {
    {"AllOfItAtTheEnd", 0, 0, 0, kOwnText, kOwnText, kOwnText},
    {"AllOfItInTheMiddle", 0, 0, 0, kOwnText, kOwnText / 2, kOwnText / 2},
    {"AllOfItOverAllOfIt", 0, 0, 0, kOwnText, 0, kOwnText},
    {"PartOverItself", 0, 0, 10000, 20000, 10000, 20000},
    {"PartWithRoomBeforeItsBytes", 0, 30000, 5000, 15000, 0, 0},
    {"PartWithRoomAfterItsBytes", 0, 30000, 5000, 15000, 20000, 20000},
    {"PartWithRoomOverItsOwnStart", 0, 30000, 5000, 15000, 5000, 6000},
    {"PartWithRoomOverTheTextAfterIt", 0, 30000, 5000, 15000, 14000, 29000},
    // The gap holds just the copy's size after its bytes, and the paste before them moves them
    // into where they stood.
    {"PartBeforeItsBytesWithRoomOfItsSize", 40000, 40000 + 10000 - kOwnRoom, 25000, 35000, 20000, 20000},
};

class OwnCopyPaste : public testing::TestWithParam<OwnPasteRow>
{
};

TEST_P(OwnCopyPaste, GivesEveryByteOnEveryRoadAndBackAgain)
{
    const OwnPasteRow &row = GetParam();
    std::string text = variedText(kOwnText);
    TextModel model;
    model.setText(text);
    if (row.removedTo > row.removedFrom) {
        model.select(row.removedFrom, row.removedTo);
        model.removeSelection();
        text.erase(static_cast<std::size_t>(row.removedFrom),
                   static_cast<std::size_t>(row.removedTo - row.removedFrom));
    }
    const auto slice = [](const std::string &from, Pos begin, Pos end) {
        return from.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
    };
    const std::string copied = slice(text, row.copyFrom, row.copyTo);
    const TextSnapshot copy = model.snapshot(row.copyFrom, row.copyTo);
    const auto copyHolds = [&] {
        const auto [first, second] = copy.pieces();
        return std::string(first) + std::string(second) == copied;
    };
    std::string pasted = text;
    pasted.replace(static_cast<std::size_t>(row.pasteFrom),
                   static_cast<std::size_t>(row.pasteTo - row.pasteFrom), copied);

    model.select(row.pasteFrom, row.pasteTo);
    ASSERT_EQ(model.insertSnapshot(copy), true);
    EXPECT_TRUE(model.equals(pasted)) << firstDifference(model.text(), pasted);
    EXPECT_EQ(model.caret(), row.pasteFrom + static_cast<Pos>(copied.size()));
    EXPECT_TRUE(copyHolds());

    ASSERT_TRUE(model.undo());
    EXPECT_TRUE(model.equals(text)) << firstDifference(model.text(), text);
    EXPECT_EQ(model.lastChangeRemoved(), copied);
    ASSERT_TRUE(model.redo());
    EXPECT_TRUE(model.equals(pasted)) << firstDifference(model.text(), pasted);
    EXPECT_TRUE(copyHolds());

    // Edits afterwards move the bytes around the copy; it keeps them.
    model.setCaret(0);
    model.insert("typed");
    model.select(model.size() - 100, model.size());
    model.removeSelection();
    EXPECT_TRUE(copyHolds());
}

INSTANTIATE_TEST_SUITE_P(Table, OwnCopyPaste, testing::ValuesIn(kOwnPastes), RowName());

// A cipher action over the area's old text: written in its own block where nothing else needs the
// old bytes, in a new one otherwise, and never when the result is what the area holds.
constexpr Pos kShifted = 50000;

struct TransformRow
{
    const char *name;
    std::function<void(TextModel &target, std::optional<TextSnapshot> &copy)> before; // on the target
    Pos sourceSize;
    int key;
    bool inPlace; // written over the old text, in its block
    bool changes;
};

// A plain text shifted by `key`: shifted by 5, every 41 bytes end in a CR LF.
std::string shiftedText(Pos size, int key)
{
    std::string text(static_cast<std::size_t>(size), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int plain = i % 41 == 39 ? '\r' - 5 : i % 41 == 40 ? '\n' - 5 : 'a' + static_cast<int>(i % 26);
        text[i] = static_cast<char>(plain + key);
    }
    return text;
}

const TransformRow kTransforms[] = {
    {"AgainWithAnotherKey", [](TextModel &, std::optional<TextSnapshot> &) {}, kShifted, 5, true, true},
    {"AgainWithTheSameKey", [](TextModel &, std::optional<TextSnapshot> &) {}, kShifted, 3, true, false},
    {"AShorterText", [](TextModel &, std::optional<TextSnapshot> &) {}, kShifted - 1000, 5, true, true},
    {"ATextOfLessThanHalfTheBlock", [](TextModel &, std::optional<TextSnapshot> &) {}, kShifted / 3, 5, false,
     true},
    {"ALongerText", [](TextModel &, std::optional<TextSnapshot> &) {}, kShifted + 1, 5, false, true},
    {"AfterAnEditMovedTheGap", [](TextModel &t, std::optional<TextSnapshot> &) { t.insert("typed"); },
     kShifted, 5, false, true},
    {"WhileACopySharesTheOldText",
     [](TextModel &t, std::optional<TextSnapshot> &copy) { copy = t.snapshot(100, 200); }, kShifted, 5, false,
     true},
    {"AfterACopyWasLetGo", [](TextModel &t, std::optional<TextSnapshot> &) { (void)t.snapshot(0, kShifted); },
     kShifted, 5, true, true},
};

class TransformOver : public testing::TestWithParam<TransformRow>
{
};

TEST_P(TransformOver, WritesTheOldBlockOnlyWhereNothingElseNeedsItsBytes)
{
    const TransformRow &row = GetParam();
    const auto shift = [](int key) {
        return [key](const char *from, char *to, std::size_t size) {
            for (std::size_t i = 0; i < size; ++i)
                to[i] = static_cast<char>(from[i] + key);
        };
    };
    TextModel plain(TextModel::kDefaultCapacity, {4, 256});
    TextModel target(TextModel::kDefaultCapacity, {4, 256});
    plain.setText(shiftedText(kShifted, 0));
    ASSERT_TRUE(target.takeTransformOf(plain, shift(3)));
    std::optional<TextSnapshot> copy;
    row.before(target, copy);
    const std::string copied = copy ? std::string(copy->pieces().first) : std::string();
    const std::string old = target.text();
    target.setCaret(10);
    const char *block = target.pieces(0, target.size()).first.data();
    const auto revision = target.revision();
    plain.setText(shiftedText(row.sourceSize, 0));

    EXPECT_EQ(target.takeTransformOf(plain, shift(row.key)), row.changes);

    const std::string expected = row.changes ? shiftedText(row.sourceSize, row.key) : old;
    EXPECT_TRUE(target.equals(expected)) << firstDifference(target.text(), expected);
    EXPECT_EQ(target.pieces(0, target.size()).first.data() == block, row.inPlace);
    EXPECT_EQ(target.revision() != revision, row.changes);
    EXPECT_EQ(target.caret(), row.changes ? 0 : 10);
    EXPECT_FALSE(row.changes && target.canUndo());
    const std::vector<Pos> starts = lineStartsOf(expected);
    ASSERT_EQ(target.lineCount(), starts.size());
    for (std::size_t line = 0; line < starts.size(); line += 97)
        EXPECT_EQ(target.lineStart(line), starts[line]) << "line " << line;
    if (copy) {
        EXPECT_EQ(std::string(copy->pieces().first), copied) << "the copy lost its bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TransformOver, testing::ValuesIn(kTransforms), RowName());

// A long removal keeps its bytes as a snapshot where they lie instead of a copy: on each road (in
// place, the bytes left in the gap; a fresh block; bytes typed over them later) the text, the
// removed bytes the notice gives, and undo and redo all the way back stay right.
constexpr Pos kRemovalText = 60000;

struct RemovalRow
{
    const char *name;
    Pos typedFirst; // where 10 bytes are typed before the selection is made, moving the gap; -1 for none
    Pos from;
    Pos to;
    Pos replacedBy; // bytes the selection is replaced with
    Pos typedAfter; // bytes typed at the caret afterwards, over the gap
};

const RemovalRow kRemovals[] = {
    {"AllOfIt", -1, 0, kRemovalText, 0, 0},
    {"TheMiddle", -1, 20000, 40000, 0, 0},
    {"TheMiddleThenTypingOverItsBytes", -1, 20000, 40000, 0, 30000},
    {"AcrossTheGap", 30000, 20000, 40000, 0, 0},
    {"ReplacedByAFewBytes", -1, 10000, 30000, 3, 0},
    {"ReplacedByMoreThanTheGapHolds", -1, 10000, 15000, 30000, 0},
    {"AtTheEndThenTypingOverItsBytes", -1, 50000, kRemovalText, 0, 20000},
};

class LongRemoval : public testing::TestWithParam<RemovalRow>
{
};

TEST_P(LongRemoval, KeepsItsBytesForTheNoticeAndForUndo)
{
    const RemovalRow &row = GetParam();
    std::string text = variedText(kRemovalText);
    TextModel model;
    model.setText(text);
    if (row.typedFirst >= 0) {
        model.setCaret(row.typedFirst);
        model.insert("0123456789", Kind::Typing);
        text.insert(static_cast<std::size_t>(row.typedFirst), "0123456789");
        model.breakCoalescing();
    }
    const std::string original = text;
    const std::string removed =
        text.substr(static_cast<std::size_t>(row.from), static_cast<std::size_t>(row.to - row.from));
    const std::string replacement(static_cast<std::size_t>(row.replacedBy), 'r');
    std::string edited = text;
    edited.replace(static_cast<std::size_t>(row.from), static_cast<std::size_t>(row.to - row.from),
                   replacement);

    model.select(row.from, row.to);
    ASSERT_TRUE(model.insert(replacement));
    EXPECT_TRUE(model.equals(edited)) << firstDifference(model.text(), edited);
    EXPECT_EQ(model.lastChangeRemoved(), removed);
    std::string typed = edited;
    if (row.typedAfter > 0) {
        const std::string bytes(static_cast<std::size_t>(row.typedAfter), 't');
        model.insert(bytes);
        typed.insert(static_cast<std::size_t>(row.from + row.replacedBy), bytes);
        EXPECT_TRUE(model.equals(typed)) << firstDifference(model.text(), typed);
        ASSERT_TRUE(model.undo());
    }

    ASSERT_TRUE(model.undo());
    EXPECT_TRUE(model.equals(original)) << firstDifference(model.text(), original);
    EXPECT_EQ(model.selectionStart(), row.from);
    EXPECT_EQ(model.selectionEnd(), row.to);
    ASSERT_TRUE(model.redo());
    EXPECT_TRUE(model.equals(edited)) << firstDifference(model.text(), edited);
    EXPECT_EQ(model.lastChangeRemoved(), removed);
    if (row.typedAfter > 0) {
        ASSERT_TRUE(model.redo());
        EXPECT_TRUE(model.equals(typed)) << firstDifference(model.text(), typed);
    }
    while (model.undo()) {}
    const std::string first =
        row.typedFirst >= 0 ? text.erase(static_cast<std::size_t>(row.typedFirst), 10) : text;
    EXPECT_TRUE(model.equals(first)) << firstDifference(model.text(), first);
}

INSTANTIATE_TEST_SUITE_P(Table, LongRemoval, testing::ValuesIn(kRemovals), RowName());

} // namespace
