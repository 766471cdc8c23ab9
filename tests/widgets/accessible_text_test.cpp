// What a screen reader reads of a text area and of the key field, compared with a stock
// QPlainTextEdit and QLineEdit holding the same text. Units are AT-SPI's: a word or sentence runs
// from its start to the start of the next one, a line holds its break, an attribute run holds its
// offset. Words start where the stock line edit starts them (the Unicode rules; the stock edit
// also splits a word at signs such as the comma in "12,5"), sentences and lines where the stock
// edit starts them. Two differences keep the bytes exact: a CR LF pair is two offsets (the stock
// edit makes any line break one), and a 0 byte is the symbol for null.
#include "tests/support/row_name.h"
#include "widgets/key_field.h"
#include "widgets/text_area/text_area.h"

#include <set>
#include <string>
#include <vector>

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

struct TextRow
{
    const char *name;
    std::string bytes; // Windows-1252
};

const TextRow kTextRows[] = {
    {"SpacesAndTabs", "Ola  mundo\tde\t tabs "},
    {"Punctuation", "Bom dia. At\xE9 logo! Sim, 12,5%? (ok) fim"},
    {"CrLfBreaks", "Ola mundo\r\nlinha 2\r\n\r\nfim"},
    {"LoneCrAndLf", "um\rdois\ntr\xEAs\r"},
    {"ZeroBytes", std::string("a\0b c\0\0d", 8)},
    {"Windows1252Letters",
     "A\xE7\xE3o \xE9 f\xE1"
     "cil \x80 5 \xC6on \xFF"},
    {"OneWord", "palavra"},
    {"Empty", ""},
};

QAccessibleTextInterface *textOf(QWidget &widget)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&widget);
    return iface ? iface->textInterface() : nullptr;
}

struct Unit
{
    int start;
    int end;
    QString text;
};

Unit unitAt(QAccessibleTextInterface &text, int offset, QAccessible::TextBoundaryType type)
{
    Unit unit {-1, -1, {}};
    unit.text = text.textAtOffset(offset, type, &unit.start, &unit.end);
    return unit;
}

// The area's text as the stock edit holds it: every line break one "\n". map[i] is where the
// area's offset i stands in it (both offsets of a CR LF pair at its "\n").
struct StockText
{
    QString text;
    std::vector<int> map;
    int back(int stock) const // the first area offset at a stock offset
    {
        for (int i = 0; i < static_cast<int>(map.size()); ++i) {
            if (map[i] >= stock)
                return i;
        }
        return static_cast<int>(map.size()) - 1;
    }
};

StockText stockOf(const QString &shown)
{
    StockText stock;
    for (int i = 0; i < shown.size(); ++i) {
        stock.map.push_back(static_cast<int>(stock.text.size()));
        if (shown[i] == u'\r' && i + 1 < shown.size() && shown[i + 1] == u'\n') {
            stock.map.push_back(static_cast<int>(stock.text.size()));
            ++i;
        }
        stock.text += shown[i] == u'\r' ? QChar(u'\n') : shown[i];
    }
    stock.map.push_back(static_cast<int>(stock.text.size()));
    return stock;
}

// Where a stock control starts its words or sentences: the starts of the units it gives that
// begin with a letter or digit for words (the stock line edit also makes a unit of each run of
// spaces or signs, which AT-SPI does not count as the start of a word), every start for sentences,
// and there the start of every line too (the stock edit ends a sentence at each line, and an empty
// line is a unit it cannot give).
std::set<int> stockStarts(QAccessibleTextInterface &stock, QAccessible::TextBoundaryType type)
{
    std::set<int> starts;
    const QString whole = stock.text(0, stock.characterCount());
    for (int offset = 0; offset < stock.characterCount(); ++offset) {
        const Unit unit = unitAt(stock, offset, type);
        if (unit.end > unit.start
            && (type != QAccessible::WordBoundary || whole.at(unit.start).isLetterOrNumber()))
            starts.insert(unit.start);
        if (type == QAccessible::SentenceBoundary && (offset == 0 || whole.at(offset - 1) == u'\n'))
            starts.insert(offset);
    }
    return starts;
}

// The AT-SPI unit that the stock starts give at an area offset.
std::pair<int, int> expectedUnit(const std::set<int> &starts, const StockText &stock, int offset)
{
    const int count = static_cast<int>(stock.map.size()) - 1;
    const int at = stock.map[offset == count && count > 0 ? offset - 1 : offset];
    int start = 0;
    int end = count;
    for (const int s : starts) {
        if (s <= at)
            start = stock.back(s);
        else {
            end = stock.back(s);
            break;
        }
    }
    return {start, end};
}

class AccessibleText : public testing::TestWithParam<TextRow>
{
protected:
    void SetUp() override
    {
        area.setText(GetParam().bytes);
        access = textOf(area);
        ASSERT_NE(access, nullptr);
        count = access->characterCount();
        stock = stockOf(access->text(0, count));
        plain.setLineWrapMode(QPlainTextEdit::NoWrap);
        plain.setPlainText(stock.text);
        stockPlain = textOf(plain);
        ASSERT_NE(stockPlain, nullptr);
        ASSERT_EQ(stockPlain->text(0, stockPlain->characterCount()), stock.text);
        line.setText(stock.text);
        stockLine = textOf(line);
        ASSERT_NE(stockLine, nullptr);
        ASSERT_EQ(stockLine->text(0, stockLine->characterCount()), stock.text);
    }

    TextArea area;
    QAccessibleTextInterface *access = nullptr;
    int count = 0;
    StockText stock;
    QPlainTextEdit plain;
    QAccessibleTextInterface *stockPlain = nullptr;
    QLineEdit line; // its words are the Unicode rules' units, as a screen reader counts words
    QAccessibleTextInterface *stockLine = nullptr;
};

TEST_P(AccessibleText, EveryUnitAndRunHoldsItsOffset)
{
    for (const auto type : {QAccessible::CharBoundary, QAccessible::WordBoundary,
                            QAccessible::SentenceBoundary, QAccessible::LineBoundary}) {
        for (int offset = 0; offset <= count; ++offset) {
            const Unit unit = unitAt(*access, offset, type);
            EXPECT_LE(unit.start, offset) << "type " << type << " at " << offset;
            EXPECT_TRUE(offset < unit.end || (offset == count && unit.end == count))
                << "type " << type << " at " << offset << " ends at " << unit.end;
            EXPECT_EQ(unit.text, access->text(unit.start, unit.end));
            // The next unit starts where this one ends: the units tile the text.
            int nextStart = -1;
            int nextEnd = -1;
            access->textAfterOffset(offset, type, &nextStart, &nextEnd);
            if (unit.end < count) {
                EXPECT_EQ(nextStart, unit.end) << "type " << type << " at " << offset;
            }
        }
    }
    for (int offset = 0; offset <= count; ++offset) {
        int start = -1;
        int end = -1;
        access->attributes(offset, &start, &end);
        EXPECT_TRUE(start <= offset && (offset < end || end == count))
            << "the attribute run (" << start << ", " << end << ") misses offset " << offset;
    }
}

TEST_P(AccessibleText, WordsAndSentencesStartWhereTheStockControlsStartThem)
{
    for (const auto type : {QAccessible::WordBoundary, QAccessible::SentenceBoundary}) {
        const std::set<int> starts =
            stockStarts(type == QAccessible::WordBoundary ? *stockLine : *stockPlain, type);
        for (int offset = 0; offset <= count; ++offset) {
            const Unit unit = unitAt(*access, offset, type);
            const auto [start, end] = expectedUnit(starts, stock, offset);
            EXPECT_EQ(unit.start, start)
                << "type " << type << " at " << offset << ": '" << unit.text.toStdString() << "'";
            EXPECT_EQ(unit.end, end) << "type " << type << " at " << offset << ": '"
                                     << unit.text.toStdString() << "'";
        }
    }
}

TEST_P(AccessibleText, LinesAndCharactersAreTheStockEditsWithTheBreakKept)
{
    // The area ends a line only at CR LF; a lone CR or LF is a character of its line, where the
    // stock edit starts a new one.
    const QString shown = access->text(0, count);
    const bool loneBreaks = shown.count(u'\r') + shown.count(u'\n') != 2 * shown.count(QLatin1String("\r\n"));
    for (int offset = 0; offset <= count; ++offset) {
        const Unit line = unitAt(*access, offset, QAccessible::LineBoundary);
        if (loneBreaks) {
            EXPECT_EQ(line.text, shown) << "at " << offset;
            continue;
        }
        const Unit stockLine = unitAt(*stockPlain, stock.map[offset], QAccessible::LineBoundary);
        QString withoutBreak = line.text;
        while (withoutBreak.endsWith(u'\n') || withoutBreak.endsWith(u'\r'))
            withoutBreak.chop(1);
        EXPECT_EQ(withoutBreak, stockLine.text) << "at " << offset;
        EXPECT_EQ(line.start, stock.back(stockLine.start)) << "at " << offset;
    }
    for (int offset = 0; offset < count; ++offset) {
        Unit character = unitAt(*access, offset, QAccessible::CharBoundary);
        const Unit stockCharacter = unitAt(*stockPlain, stock.map[offset], QAccessible::CharBoundary);
        const bool pair = character.text == QLatin1String("\r\n");
        EXPECT_EQ(pair ? QStringLiteral("\n") : character.text.replace(u'\r', u'\n'), stockCharacter.text)
            << "at " << offset;
    }
}

// The key field holds one line: its characters and runs are the stock line edit's, its words and
// sentences those of the text area holding the same line.
class AccessibleKeyField : public AccessibleText
{
};

TEST_P(AccessibleKeyField, ReadsAsTheStockLineEditAndTheArea)
{
    const QString line = access->text(0, count);
    KeyField field;
    field.setText(line);
    QLineEdit stockField;
    stockField.setText(line);
    QAccessibleTextInterface *key = textOf(field);
    QAccessibleTextInterface *stockKey = textOf(stockField);
    ASSERT_NE(key, nullptr);
    ASSERT_NE(stockKey, nullptr);
    ASSERT_EQ(key->characterCount(), count);
    EXPECT_EQ(key->text(0, count), stockKey->text(0, count));
    for (int offset = 0; offset <= count; ++offset) {
        for (const auto type : {QAccessible::WordBoundary, QAccessible::SentenceBoundary}) {
            const Unit ours = unitAt(*key, offset, type);
            const Unit areas = unitAt(*access, offset, type);
            EXPECT_EQ(ours.start, areas.start) << "type " << type << " at " << offset;
            EXPECT_EQ(ours.end, areas.end) << "type " << type << " at " << offset;
        }
        // The stock line edit loops for ever on a word or sentence at the end; not on a character.
        if (offset < count) {
            const Unit ours = unitAt(*key, offset, QAccessible::CharBoundary);
            const Unit theirs = unitAt(*stockKey, offset, QAccessible::CharBoundary);
            EXPECT_EQ(ours.text, theirs.text) << "at " << offset;
            EXPECT_EQ(ours.start, theirs.start) << "at " << offset;
        }
        int start = -1;
        int end = -1;
        key->attributes(offset, &start, &end);
        EXPECT_TRUE(start <= offset && (offset < end || end == count)) << "at " << offset;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AccessibleText, testing::ValuesIn(kTextRows), RowName());

std::vector<TextRow> oneLineRows()
{
    std::vector<TextRow> rows;
    for (const TextRow &row : kTextRows) {
        if (row.bytes.find_first_of("\r\n") == std::string::npos)
            rows.push_back(row);
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(OneLine, AccessibleKeyField, testing::ValuesIn(oneLineRows()), RowName());

} // namespace
