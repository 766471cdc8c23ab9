/*
 * Checks the key text rules, the byte shift and the loops that carry it out, mostly from tables
 * whose rows become tests of their own. One key table feeds two tests: the conversion to a number,
 * and the check that turns a text into an accepted key or a message. Small worked shifts follow,
 * then every byte value with every allowed key. The last part calls each byte-adding loop directly
 * at chosen sizes and alignments, with guard bytes around the range to catch stray writes.
 */
#include "cipher/byte_add.h"
#include "cipher/shift_cipher.h"
#include "tests/support/bytes.h"
#include "tests/support/row_name.h"
#include "tests/support/vector_loops.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

// Empty and Invalid are apart because CheckKeyText answers an empty text with a message but throws
// for an invalid one, while KeyTextToInt throws for both.
enum class Outcome { Empty, Invalid, TooSmall, TooLarge, Accepted };

struct KeyRow
{
    const char *name;
    std::string keyText;
    Outcome outcome;
    std::optional<std::int32_t> value; // what KeyTextToInt gives; none where it is not reached or throws
};

// Decimal numbers must fit a signed 32-bit integer, but hexadecimal ones may fill all 32 bits and
// are then read as signed: $FFFFFFFF is -1, and -$FFFFFFFE is -2 negated, so 2, an accepted key.
// Leading spaces are skipped; a tab, a trailing space or a space after the sign is refused. Some
// literals are split because an escape would otherwise take in the digits after it, and the text
// with a zero byte needs its length given.
const KeyRow kKeyRows[] = {
    {"Empty", "", Outcome::Empty, std::nullopt},
    {"LoneMinus", "-", Outcome::Invalid, std::nullopt},
    {"LonePlus", "+", Outcome::Invalid, std::nullopt},
    {"LoneDollar", "$", Outcome::Invalid, std::nullopt},
    {"LoneZeroX", "0x", Outcome::Invalid, std::nullopt},
    {"LoneX", "x", Outcome::Invalid, std::nullopt},
    {"SignThenPrefixOnly", "-$", Outcome::Invalid, std::nullopt},
    {"Zero", "0", Outcome::TooSmall, 0},
    {"MinusZero", "-0", Outcome::TooSmall, 0},
    {"PlusZero", "+0", Outcome::TooSmall, 0},
    {"LeadingZeros", "002", Outcome::Accepted, 2},
    {"One", "1", Outcome::TooSmall, 1},
    {"Two", "2", Outcome::Accepted, 2},
    {"Max", "255", Outcome::Accepted, 255},
    {"AboveMax", "256", Outcome::TooLarge, 256},
    {"Int32Max", "2147483647", Outcome::TooLarge, 2147483647},
    {"Int32MaxPlusOne", "2147483648", Outcome::Invalid, std::nullopt},
    {"Int32Min", "-2147483648", Outcome::TooSmall, INT32_MIN},
    {"Int32MinMinusOne", "-2147483649", Outcome::Invalid, std::nullopt},
    {"HugeDecimal", "99999999999999999999999", Outcome::Invalid, std::nullopt},
    {"ManyLeadingZeros", "0000000000000000000000255", Outcome::Accepted, 255},
    {"Hex7FFFFFFF", "$7FFFFFFF", Outcome::TooLarge, 2147483647},
    {"Hex80000000", "$80000000", Outcome::TooSmall, INT32_MIN},
    {"HexFFFFFFFF", "$FFFFFFFF", Outcome::TooSmall, -1},
    {"HexLeadingZeroFFFFFFFF", "$0FFFFFFFF", Outcome::TooSmall, -1},
    {"Hex33Bits", "$100000000", Outcome::Invalid, std::nullopt},
    {"HexLower", "$ff", Outcome::Accepted, 255},
    {"HexUpper", "$FF", Outcome::Accepted, 255},
    {"HexPlus", "+$FF", Outcome::Accepted, 255},
    {"Hex0xLeadingZeros", "0x00FF", Outcome::Accepted, 255},
    {"HexX", "xFF", Outcome::Accepted, 255},
    {"Hex0X", "0X0002", Outcome::Accepted, 2},
    {"HexBigX", "X100", Outcome::TooLarge, 256},
    {"HexNegative", "-$10", Outcome::TooSmall, -16},
    {"HexNegatedWraps", "-$FFFFFFFE", Outcome::Accepted, 2},
    {"HexNegatedMinStays", "-$80000000", Outcome::TooSmall, INT32_MIN},
    {"HexSignThen0x", "-0x5", Outcome::TooSmall, -5},
    {"LeadingSpace", " 255", Outcome::Accepted, 255},
    {"LeadingSpacesNegative", "  -255", Outcome::TooSmall, -255},
    {"TrailingSpace", "12 ", Outcome::Invalid, std::nullopt},
    {"InnerSpace", "1 2", Outcome::Invalid, std::nullopt},
    {"SpacesOnly", "   ", Outcome::Invalid, std::nullopt},
    {"TwoSigns", "+-1", Outcome::Invalid, std::nullopt},
    {"SpaceAfterSign", "- 5", Outcome::Invalid, std::nullopt},
    {"LeadingTab", "\t12", Outcome::Invalid, std::nullopt},
    {"LeadingNoBreakSpace",
     "\xA0"
     "12",
     Outcome::Invalid, std::nullopt},
    {"LeadingLineBreak", "\r\n12", Outcome::Invalid, std::nullopt},
    {"ZeroZeroX", "00x5", Outcome::Invalid, std::nullopt},
    {"DecimalPoint", "1.0", Outcome::Invalid, std::nullopt},
    {"Exponent", "1e3", Outcome::Invalid, std::nullopt},
    {"TrailingLetter", "3a", Outcome::Invalid, std::nullopt},
    {"HexDigitsWithoutPrefix", "FF", Outcome::Invalid, std::nullopt},
    {"HexBadDigit", "$FG", Outcome::Invalid, std::nullopt},
    {"PrefixAfterSpaceAfterSign", "+ $5", Outcome::Invalid, std::nullopt},
    {"EmbeddedZeroByte",
     std::string("2\0"
                 "5",
                 3),
     Outcome::Invalid, std::nullopt},
};

class KeyTextTable : public testing::TestWithParam<KeyRow>
{
};

TEST_P(KeyTextTable, KeyTextToIntGivesTheValueOrTheConversionFailure)
{
    const KeyRow &row = GetParam();
    // The key check stops at an empty text before converting it; the conversion itself refuses it.
    if (row.outcome == Outcome::Invalid || row.outcome == Outcome::Empty) {
        try {
            KeyTextToInt(row.keyText);
            FAIL() << "no failure for " << row.name;
        } catch (const EConvertError &e) {
            // The message quotes the text as it was given, including spaces, control characters
            // and a zero byte.
            EXPECT_EQ(e.message(), "'" + row.keyText + "' is not a valid integer value");
            // A comparison of C strings, so for the text with a zero byte it covers only the part
            // before that byte.
            EXPECT_STREQ(e.what(), e.message().c_str());
        }
    } else {
        // Guards the dereference below against a row that should have a value but lacks one.
        ASSERT_TRUE(row.value.has_value());
        EXPECT_EQ(KeyTextToInt(row.keyText), *row.value);
    }
}

TEST_P(KeyTextTable, CheckKeyTextGivesTheOutcomeAndItsMessage)
{
    const KeyRow &row = GetParam();
    // Handled first because a throw leaves no result to look at.
    if (row.outcome == Outcome::Invalid) {
        EXPECT_THROW(CheckKeyText(row.keyText), EConvertError);
        return;
    }
    const KeyCheckResult result = CheckKeyText(row.keyText);
    switch (row.outcome) {
    case Outcome::Accepted:
        EXPECT_TRUE(result.accepted());
        EXPECT_EQ(result.key(), *row.value);
        break;
    case Outcome::Empty:
        EXPECT_FALSE(result.accepted());
        EXPECT_EQ(result.message(), "Por Favor Insira a Chave!!!");
        break;
    case Outcome::TooLarge:
        EXPECT_FALSE(result.accepted());
        // 0xFA is "ú" in Windows-1252. The "m" after it is no hexadecimal digit, so the escape
        // ends there without splitting the literal.
        EXPECT_EQ(result.message(), "N\xFAmero deve ser menor que 256!!!");
        break;
    case Outcome::TooSmall:
        EXPECT_FALSE(result.accepted());
        EXPECT_EQ(result.message(), "N\xFAmero deve ser Maior que 1!!!");
        break;
    // Already returned above; the case is here so that the switch names every outcome.
    case Outcome::Invalid:
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(KeyTexts, KeyTextTable, testing::ValuesIn(kKeyRows), RowName());

TEST(KeyTextToInt, FailureQuotesTheKeyTextWithItsSpaces)
{
    try {
        // The trailing space makes this fail, as leading ones alone would be skipped; the message
        // must still show both.
        KeyTextToInt("  12 ");
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "'  12 ' is not a valid integer value");
    }
}

TEST(KeyMessages, AreWindows1252Bytes)
{
    // "ú" is one byte, 0xFA, not the two bytes of UTF-8.
    EXPECT_EQ(std::string(kMsgKeyTooLarge).size(), 32u);
    // Index 1 is the letter after "N". In UTF-8 it would hold 0xC3, the first of two bytes.
    EXPECT_EQ(static_cast<unsigned char>(kMsgKeyTooSmall[1]), 0xFAu);
}

struct ShiftRow
{
    const char *name;
    // Picks the pair of functions under test: ShiftForward and ShiftForwardInto, or ShiftBack and
    // ShiftBackInto.
    bool forward;
    std::string input;
    int key;
    std::string output;
};

// Sums wrap at 256: 0xFF with key 2 gives 257, so 0x01. Key 255 therefore acts as minus one, and
// "N" (0x4E) becomes 0x4D. Line breaks and zero bytes are shifted like the rest. A result of one
// zero byte is built with a count, since a plain "\0" literal would make an empty string.
const ShiftRow kShiftRows[] = {
    {"ForwardAbc", true, "abc", 2, "cde"},
    {"ForwardWrapsFF", true, "\xFF", 2, "\x01"},
    {"ForwardLineBreak", true, "\r\n", 2, "\x0F\x0C"},
    {"ForwardNumero", true, "N\xFAmero", 255, "\x4D\xF9\x6C\x64\x71\x6E"},
    {"ForwardToZero", true, "\xFE", 2, std::string(1, '\0')},
    {"BackCde", false, "cde", 2, "abc"},
    {"BackWraps01", false, "\x01", 2, "\xFF"},
    {"BackLineBreak", false, "\x0F\x0C", 2, "\r\n"},
    {"BackToZero", false, "\x02", 2, std::string(1, '\0')},
    {"ForwardEmpty", true, "", 7, ""},
    {"BackEmpty", false, "", 7, ""},
    {"ForwardKeepsZeroBytes", true, std::string("a\0b", 3), 1,
     std::string("b\x01"
                 "c",
                 3)},
};

class ShiftTable : public testing::TestWithParam<ShiftRow>
{
};

// Shifts into separate storage, for comparison with the in-place result.
std::string shiftedInto(const ShiftRow &row)
{
    // Filled with a visible character, so that a byte the shift leaves unwritten shows up in the
    // comparison.
    std::string out(row.input.size(), '?');
    (row.forward ? ShiftForwardInto : ShiftBackInto)(row.input.data(), out.data(), row.input.size(), row.key);
    return out;
}

TEST_P(ShiftTable, GivesTheWorkedExampleInPlaceAndIntoOtherStorage)
{
    const ShiftRow &row = GetParam();
    const std::string out = row.forward ? ShiftForward(row.input, row.key) : ShiftBack(row.input, row.key);
    EXPECT_EQ(out, row.output);
    EXPECT_EQ(shiftedInto(row), row.output);
}

INSTANTIATE_TEST_SUITE_P(WorkedExamples, ShiftTable, testing::ValuesIn(kShiftRows), RowName());

TEST(Shift, EveryByteWithEveryKeyRoundTripsAndMapsAsTheFormulaSays)
{
    // Read from one byte past a boundary so that the vector loads straddle lines, as most texts do.
    const std::string all = everyByte();
    // The extra character in front only moves the start of the data: reading from data() + 1 gives
    // the same 256 bytes at another alignment.
    const std::string source = "x" + all;
    for (int key = kMinKey; key <= kMaxKey; ++key) {
        const std::string enciphered = ShiftForward(all, key);
        // Checked before the loop below indexes the text up to 255.
        ASSERT_EQ(enciphered.size(), all.size());
        for (int b = 0; b < 256; ++b)
            ASSERT_EQ(static_cast<unsigned char>(enciphered[b]), (b + key) % 256)
                << "byte " << b << " key " << key;
        ASSERT_EQ(ShiftBack(enciphered, key), all) << "key " << key;

        std::string into(all.size(), '?');
        ShiftForwardInto(source.data() + 1, into.data(), all.size(), key);
        ASSERT_EQ(into, enciphered) << "key " << key;
        // Writes over the forward result in the same storage, so the original bytes can only come
        // from this call.
        ShiftBackInto(enciphered.data(), into.data(), all.size(), key);
        ASSERT_EQ(into, all) << "key " << key;
    }
}

// A range of `size` bytes shifted at the given distances past a 64-byte boundary: the vector loops
// store whole aligned vectors with a bytewise head and tail, and stream into other storage from
// kByteAddStreamingFrom bytes on, so each row aims at one of those seams.
struct SpanRow
{
    const char *name;
    std::size_t size;
    std::size_t sourceOffset;
    std::size_t targetOffset;
    bool inPlace; // the target is the source itself; targetOffset is not used
};

// Offsets count from a 64-byte boundary. Twenty bytes from offset 40 end at 60, before the next
// boundary, so the bytewise head does all the work. One byte at 63 ends just on the boundary, and
// 33 bytes are one 32-byte vector and one more. 100003 is 1562 lines of 64 and 35 bytes over,
// which leaves a tail even when aligned. The sizes around kByteAddStreamingFrom test both sides of
// the switch to streaming, and the last row has such a size in place.
const SpanRow kSpanRows[] = {
    {"Empty", 0, 3, 5, false},
    {"OneByteBeforeABoundary", 1, 63, 63, false},
    {"ShorterThanAnSseVector", 15, 1, 2, false},
    {"HeadReachesTheEnd", 20, 40, 40, true},
    {"OneAvxVectorAndOneByte", 33, 0, 0, false},
    {"OneLineLessOneUnaligned", 63, 3, 5, false},
    {"OneLineAndATail", 64 + 31, 0, 0, true},
    {"ManyLinesAligned", 100003, 0, 0, false},
    {"ManyLinesTargetOffByOne", 100003, 0, 1, false},
    {"ManyLinesSourceOffByOne", 100003, 1, 0, false},
    {"ManyLinesBothOffDifferently", 100003, 17, 45, false},
    {"ManyLinesInPlaceUnaligned", 100003, 7, 0, true},
    {"JustBelowStreaming", kByteAddStreamingFrom - 1, 1, 2, false},
    {"StreamedFromTheThreshold", kByteAddStreamingFrom, 0, 0, false},
    {"StreamedUnalignedOddLength", kByteAddStreamingFrom + 67, 5, 9, false},
    {"InPlaceAtAStreamingSize", kByteAddStreamingFrom + 67, 5, 0, true},
};

// Every row through every loop that this processor can run, not only the one the shifts pick.
class ByteAddSpans : public testing::TestWithParam<std::tuple<SpanRow, ByteAddLoop>>
{
};

// 64-byte-aligned room for `size` bytes at `offset` with guard bytes after them.
char *roomAt(std::string &storage, std::size_t size, std::size_t offset)
{
    // At most 64 bytes go to reaching the boundary and 63 to the largest offset in the table, so
    // of the 256 extra bytes at least 129 remain behind the range.
    storage.assign(size + 256, '#');
    const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
    // The step is 1 to 64 bytes, never 0: an address already on a boundary moves on a whole line,
    // so there is a guard byte in front even at offset 0. The pointer holds only while the storage
    // is neither resized nor assigned again.
    return storage.data() + (64 - address % 64) + offset;
}

// The first position where two byte ranges differ, or none.
std::optional<std::size_t> firstDifference(const char *a, const char *b, std::size_t size)
{
    // Finding a position keeps a failure short, where comparing whole strings could print very
    // long ones.
    for (std::size_t i = 0; i < size; ++i)
        if (a[i] != b[i])
            return i;
    return std::nullopt;
}

// Fills a range with a known pattern, adds to it with one loop, and compares the range, the guards
// on both sides and the untouched source. It then adds the complement to get the pattern back.
TEST_P(ByteAddSpans, AddsToEveryByteOfTheRangeAndNothingAroundIt)
{
    const auto &[row, loop] = GetParam();
    // Large enough that many sums pass 255 and must wrap: 100 + 200 is 300, which is stored as 44.
    constexpr unsigned char amount = 200;
    std::string plain(row.size, '\0');
    std::string expected(row.size, '\0');
    for (std::size_t i = 0; i < row.size; ++i) {
        // 131 is odd, so 256 neighbouring bytes all differ (7, 138, 13 and so on), and a vector
        // stored in the wrong place cannot match by chance.
        plain[i] = static_cast<char>(i * 131 + 7); // every byte value, out of step with the vectors
        expected[i] = static_cast<char>(static_cast<unsigned char>(plain[i]) + amount);
    }

    // Declared out here because `source` and `target` point into them until the end of the test.
    std::string sourceStorage, targetStorage;
    char *source = roomAt(sourceStorage, row.size, row.sourceOffset);
    char *target = row.inPlace ? source : roomAt(targetStorage, row.size, row.targetOffset);
    std::copy(plain.begin(), plain.end(), source);
    // The guards to watch are those around the bytes written, which in place are in the source's
    // own storage.
    const std::string &around = row.inPlace ? sourceStorage : targetStorage;
    const std::size_t start = static_cast<std::size_t>(target - around.data());
    // Copied before the addition, since `around` refers to the live storage that the loop writes
    // into.
    const std::string before = around.substr(0, start);
    const std::string after = around.substr(start + row.size);

    AddToEveryByte(loop, source, target, row.size, amount);
    EXPECT_EQ(firstDifference(target, expected.data(), row.size), std::nullopt);
    EXPECT_EQ(around.substr(0, start), before);
    EXPECT_EQ(around.substr(start + row.size), after);
    // In place the source is the target and has rightly changed, so this holds only for separate
    // storage.
    if (!row.inPlace) {
        EXPECT_EQ(firstDifference(source, plain.data(), row.size), std::nullopt) << "the source changed";
    }

    // 256 - 200 is 56, and adding 200 and then 56 adds 256, which leaves a byte as it was. This
    // pass is in place for every row, so the separate-storage rows also run their target's
    // alignment that way.
    AddToEveryByte(loop, target, target, row.size, static_cast<unsigned char>(256 - amount));
    EXPECT_EQ(firstDifference(target, plain.data(), row.size), std::nullopt);
}

// Pairs each of the 16 rows with each loop that AvailableByteAddLoops returns, so the number of
// tests depends on the processor.
INSTANTIATE_TEST_SUITE_P(Ranges, ByteAddSpans,
                         testing::Combine(testing::ValuesIn(kSpanRows),
                                          testing::ValuesIn(AvailableByteAddLoops())),
                         [](const testing::TestParamInfo<std::tuple<SpanRow, ByteAddLoop>> &info) {
                             // Each parameter is a pair, so the name joins the row and the loop;
                             // GoogleTest needs the names to be unique within the suite.
                             return std::string(std::get<0>(info.param).name) + "_"
                                 + testing::PrintToString(std::get<1>(info.param));
                         });

} // namespace
