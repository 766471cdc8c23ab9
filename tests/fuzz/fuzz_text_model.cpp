// Drives the text area's model with an edit script read from the input and checks it, step by
// step, against a plain std::string: content, caret, selection, the line index, that undo
// and redo walk back and forth through the same texts, that snapshots taken of the selection
// (the clipboard's copies) keep their bytes through every later step, pasted back in included,
// and that a cipher action into the model or out of it, over the text held, gives the shifted bytes.
#include "core/exception.h"
#include "core/text/text_model.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Pos = TextModel::Pos;

class Script
{
public:
    Script(const std::uint8_t *data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {}
    bool done() const { return m_at >= m_size; }
    std::uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::string bytes(std::size_t n)
    {
        std::string out;
        while (n-- > 0 && !done())
            out.push_back(static_cast<char>(byte()));
        return out;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// The index's answers against starts counted the plain way: the count, each line's start, the
// line of every position. The starts are read last to first, and positions from the end, so that
// the block the index keeps is not always the one asked about.
void checkLines(const TextModel &model, const std::string &text)
{
    std::vector<Pos> starts {0};
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '\r' && text[i + 1] == '\n')
            starts.push_back(static_cast<Pos>(i + 2));
    }
    check(model.lineCount() == starts.size());
    for (std::size_t line = starts.size(); line-- > 0;)
        check(model.lineStart(line) == starts[line]);
    std::size_t line = starts.size() - 1;
    for (Pos pos = static_cast<Pos>(text.size()); pos >= 0; --pos) {
        while (starts[line] > pos)
            --line;
        check(model.lineOf(pos) == line);
    }
}

void checkCaret(const TextModel &model, const std::string &text)
{
    check(model.caret() <= model.size() && model.anchor() <= model.size());
    // The caret never stands between the CR and the LF of a line break.
    const Pos c = model.caret();
    check(!(c > 0 && c < static_cast<Pos>(text.size()) && text[c - 1] == '\r' && text[c] == '\n'));
}

std::string shifted(std::string text, int key)
{
    for (char &byte : text)
        byte = static_cast<char>(byte + key);
    return text;
}

ByteTransform adding(int key)
{
    return [key](const char *from, char *to, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            to[i] = static_cast<char>(from[i] + key);
    };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Script script(data, size);
    // A small capacity so that the capacity failure is reached too, and marks every two lines and
    // every eight bytes so that short texts have blocks to find lines across and to make again.
    TextModel model(64, LineSpacing {2, 8});
    std::string ref;
    std::string base; // the text undo goes back to: the last whole replacement
    struct Taken
    {
        TextSnapshot snapshot;
        std::string bytes;
    };
    std::vector<Taken> taken; // the last few copies
    TextModel other(64, LineSpacing {2, 8}); // the other area of a cipher action

    while (!script.done()) {
        const std::uint8_t op = script.byte() % 14;
        const std::string before = ref;
        const Pos selStart = model.selectionStart();
        const Pos selEnd = model.selectionEnd();
        const Pos caret = model.caret();
        try {
            switch (op) {
            case 0:
            case 1: { // typing or a paste over the selection
                const std::string inserted = script.bytes(script.byte() % 8);
                const std::string expected = ref.substr(0, selStart) + inserted + ref.substr(selEnd);
                model.insert(inserted, op == 0 ? TextModel::EditKind::Typing : TextModel::EditKind::Other);
                ref = expected;
                break;
            }
            case 2:
                model.setCaret(script.byte() % (ref.size() + 2), script.byte() & 1);
                break;
            case 3:
                model.select(script.byte() % (ref.size() + 1), script.byte() % (ref.size() + 1));
                break;
            case 4: { // Backspace
                std::string expected = ref;
                if (selStart != selEnd)
                    expected.erase(selStart, selEnd - selStart);
                else if (caret >= 2 && ref.compare(caret - 2, 2, "\r\n") == 0)
                    expected.erase(caret - 2, 2);
                else if (caret >= 1)
                    expected.erase(caret - 1, 1);
                model.deleteBackward();
                ref = expected;
                break;
            }
            case 5: { // Delete
                std::string expected = ref;
                if (selStart != selEnd)
                    expected.erase(selStart, selEnd - selStart);
                else if (caret + 2 <= static_cast<Pos>(ref.size()) && ref.compare(caret, 2, "\r\n") == 0)
                    expected.erase(caret, 2);
                else if (caret < static_cast<Pos>(ref.size()))
                    expected.erase(caret, 1);
                model.deleteForward();
                ref = expected;
                break;
            }
            case 6: { // undo then redo is no change; undo all the way reaches the base text
                if (model.canUndo()) {
                    model.undo();
                    check(model.canRedo());
                    model.redo();
                    check(model.text() == ref);
                }
                if (script.byte() % 4 == 0) {
                    while (model.undo()) {}
                    check(model.text() == base);
                    while (model.redo()) {}
                    check(model.text() == ref);
                }
                break;
            }
            case 7: { // a whole replacement, as setText does
                const std::string text = script.bytes(script.byte() % 80);
                const bool changed = model.setText(text);
                check(changed == (text != ref));
                if (changed) {
                    ref = text;
                    base = ref;
                    check(model.caret() == 0 && !model.hasSelection() && !model.canUndo());
                }
                break;
            }
            case 8:
                model.breakCoalescing();
                break;
            case 9:
                model.selectAll();
                check(model.selectedText() == ref);
                break;
            case 10: // a copy of the selection
                if (taken.size() == 3)
                    taken.erase(taken.begin());
                taken.push_back({model.snapshot(selStart, selEnd), model.selectedText()});
                break;
            case 11: { // a paste of one of the copies over the selection
                if (taken.empty())
                    break;
                const Taken &copy = taken[script.byte() % taken.size()];
                const std::string expected = ref.substr(0, selStart) + copy.bytes + ref.substr(selEnd);
                model.insertSnapshot(copy.snapshot);
                ref = expected;
                break;
            }
            case 12: { // a cipher action into the model from the other area, over what it holds
                const std::string text = script.bytes(script.byte() % 80);
                other.setText(text);
                const int key = script.byte();
                const std::string expected = shifted(text, key);
                const bool changed = model.takeTransformOf(other, adding(key));
                check(changed == (expected != ref));
                if (changed) {
                    ref = expected;
                    base = ref;
                    check(model.caret() == 0 && !model.hasSelection() && !model.canUndo());
                }
                break;
            }
            case 13: { // and out of it into the other area, over the last one
                const int key = script.byte();
                const std::string expected = shifted(ref, key);
                other.takeTransformOf(model, adding(key));
                check(other.text() == expected);
                checkLines(other, expected);
                break;
            }
            }
        } catch (const Exception &e) {
            // Only the capacity refuses, and then nothing has changed.
            check(e.message() == "Text exceeds memo capacity");
            ref = before;
        }
        check(static_cast<Pos>(ref.size()) <= model.capacity());
        check(model.text() == ref);
        check(model.equals(ref));
        checkLines(model, ref);
        checkCaret(model, ref);
        for (const Taken &copy : taken) {
            const auto [first, second] = copy.snapshot.pieces();
            check(std::string(first) + std::string(second) == copy.bytes);
        }
    }
    return 0;
}
