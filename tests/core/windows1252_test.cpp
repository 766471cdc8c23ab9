#include "core/windows1252.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

TEST(Windows1252, EveryByteHasACharacterThatMapsBack)
{
    for (int b = 0; b < 256; ++b) {
        const char16_t ch = cp1252::toUnicode(static_cast<unsigned char>(b));
        const auto back = cp1252::fromUnicode(ch);
        ASSERT_TRUE(back.has_value()) << "byte " << b;
        EXPECT_EQ(*back, b);
    }
}

struct CharRow
{
    const char *name;
    int byte;
    char16_t ch;
};

void PrintTo(const CharRow &row, std::ostream *os)
{
    *os << row.name;
}

const CharRow kRows[] = {
    {"Euro", 0x80, u'\u20AC'},         {"Undefined81", 0x81, u'\u0081'},
    {"Ellipsis", 0x85, u'\u2026'},     {"Undefined8D", 0x8D, u'\u008D'},
    {"Undefined8F", 0x8F, u'\u008F'},  {"Undefined90", 0x90, u'\u0090'},
    {"LeftQuote", 0x93, u'\u201C'},    {"TradeMark", 0x99, u'\u2122'},
    {"Undefined9D", 0x9D, u'\u009D'},  {"YDiaeresis", 0x9F, u'\u0178'},
    {"NoBreakSpace", 0xA0, u'\u00A0'}, {"UAcute", 0xFA, u'\u00FA'},
    {"CCedilla", 0xE7, u'\u00E7'},     {"Nul", 0x00, u'\0'},
    {"Delete", 0x7F, u'\u007F'},
};

class CharTable : public testing::TestWithParam<CharRow>
{
};

TEST_P(CharTable, MapsBothWays)
{
    EXPECT_EQ(cp1252::toUnicode(static_cast<unsigned char>(GetParam().byte)), GetParam().ch);
    EXPECT_EQ(cp1252::fromUnicode(GetParam().ch), GetParam().byte);
}

INSTANTIATE_TEST_SUITE_P(Characters, CharTable, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<CharRow> &info) { return info.param.name; });

TEST(Windows1252, CharactersOutsideTheCodePageAreNotRepresentable)
{
    // C1 controls other than the five undefined bytes, and characters beyond the page.
    for (char32_t ch : {U'\u0080', U'\u0085', U'\u009F', U'\u0100', U'\u2028', U'\uFFFD', U'\U0001F600'})
        EXPECT_FALSE(cp1252::fromUnicode(ch).has_value()) << static_cast<unsigned>(ch);
}

TEST(Windows1252, EncodeReplacesWhatItCannotHoldWithOneByteEach)
{
    // "ç", a CJK character, an emoji (a surrogate pair) and a lone surrogate.
    const std::u16string text = u"\u00E7\u4E2D\U0001F600\xD800x";
    EXPECT_EQ(cp1252::encode(text), "\xE7???x");
}

TEST(Windows1252, DecodeThenEncodeGivesBackEveryByte)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(cp1252::encode(cp1252::decode(all)), all);
}

// The class of every byte, one character each, row 0xN0 holding bytes 0xN0..0xNF:
// U a capital, l a small letter with a capital, c a letter without the other case, d a digit or
// the underscore, ^ a control, ? undefined, . anything else.
constexpr const char *kClassGrid[16] = {
    "^^^^^^^^^^^^^^^^", // 0x00
    "^^^^^^^^^^^^^^^^", // 0x10
    "................", // 0x20
    "dddddddddd......", // 0x30
    ".UUUUUUUUUUUUUUU", // 0x40
    "UUUUUUUUUUU....d", // 0x50
    ".lllllllllllllll", // 0x60
    "lllllllllll....^", // 0x70
    ".?.c......U.U?U?", // 0x80
    "?.........l.l?lU", // 0x90
    "..........c.....", // 0xA0
    ".....c....c.....", // 0xB0
    "UUUUUUUUUUUUUUUU", // 0xC0
    "UUUUUUU.UUUUUUUc", // 0xD0
    "llllllllllllllll", // 0xE0
    "lllllll.llllllll", // 0xF0
};

char classOf(int byte)
{
    return kClassGrid[byte / 16][byte % 16];
}

TEST(Windows1252Classes, EveryByteIsInItsClass)
{
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const char cls = classOf(b);
        const bool letter = cls == 'U' || cls == 'l' || cls == 'c';
        EXPECT_EQ(cp1252::isLetter(byte), letter) << "byte " << b;
        EXPECT_EQ(cp1252::isWordByte(byte), letter || cls == 'd') << "byte " << b;
        EXPECT_EQ(cp1252::isControl(byte), cls == '^') << "byte " << b;
        EXPECT_EQ(cp1252::isUndefined(byte), cls == '?') << "byte " << b;
    }
}

TEST(Windows1252Classes, CaseMapsCapitalsAndSmallLettersOntoEachOther)
{
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const unsigned char lower = cp1252::toLower(byte);
        const unsigned char upper = cp1252::toUpper(byte);
        switch (classOf(b)) {
        case 'U':
            EXPECT_EQ(classOf(lower), 'l') << "byte " << b;
            EXPECT_EQ(cp1252::toUpper(lower), byte) << "byte " << b;
            EXPECT_EQ(upper, byte) << "byte " << b;
            break;
        case 'l':
            EXPECT_EQ(classOf(upper), 'U') << "byte " << b;
            EXPECT_EQ(cp1252::toLower(upper), byte) << "byte " << b;
            EXPECT_EQ(lower, byte) << "byte " << b;
            break;
        default:
            EXPECT_EQ(lower, byte) << "byte " << b;
            EXPECT_EQ(upper, byte) << "byte " << b;
        }
    }
}

struct CaseRow
{
    const char *name;
    int upper;
    int lower;
};

void PrintTo(const CaseRow &row, std::ostream *os)
{
    *os << row.name;
}

// The pairs that are not 0x20 apart, and the edges of the ranges that are.
const CaseRow kCaseRows[] = {
    {"SCaron", 0x8A, 0x9A}, {"OeLigature", 0x8C, 0x9C},
    {"ZCaron", 0x8E, 0x9E}, {"YDiaeresis", 0x9F, 0xFF},
    {"A", 'A', 'a'},        {"Z", 'Z', 'z'},
    {"AGrave", 0xC0, 0xE0}, {"Thorn", 0xDE, 0xFE},
};

class CasePairs : public testing::TestWithParam<CaseRow>
{
};

TEST_P(CasePairs, MapBothWays)
{
    EXPECT_EQ(cp1252::toLower(static_cast<unsigned char>(GetParam().upper)), GetParam().lower);
    EXPECT_EQ(cp1252::toUpper(static_cast<unsigned char>(GetParam().lower)), GetParam().upper);
}

INSTANTIATE_TEST_SUITE_P(Pairs, CasePairs, testing::ValuesIn(kCaseRows),
                         [](const testing::TestParamInfo<CaseRow> &info) { return info.param.name; });

// ---- whole buffers ----
// The bulk conversions work a block at a time and fall back to one character at a time in a block
// that needs the table; each case puts the interesting character at every position of a text
// longer than a few blocks, so that it lands at the start, the middle and the end of a block and
// in the tail after the last whole block.

std::u16string decodedOneByOne(std::string_view bytes)
{
    std::u16string out;
    for (char b : bytes)
        out.push_back(cp1252::toUnicode(static_cast<unsigned char>(b)));
    return out;
}

TEST(Windows1252Bulk, DecodesEveryByteAtEveryPositionOfABlock)
{
    constexpr std::size_t kLength = 53; // three blocks of 16 and a tail
    for (int b = 0; b < 256; ++b) {
        for (std::size_t at = 0; at < kLength; ++at) {
            std::string bytes(kLength, 'q');
            bytes[at] = static_cast<char>(b);
            bytes[kLength - 1 - at] = static_cast<char>(0x80 + b % 32); // a second one, from the table
            ASSERT_EQ(cp1252::decode(bytes), decodedOneByOne(bytes)) << "byte " << b << " at " << at;
        }
    }
}

TEST(Windows1252Bulk, DecodesEveryLengthUpToSomeBlocks)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    for (std::size_t from = 0; from < 20; ++from) {
        for (std::size_t length = 0; from + length <= 70; ++length) {
            const std::string_view bytes = std::string_view(all).substr(0x70 + from, length);
            std::u16string out(length + 1, u'#'); // the unit after the end must stay as it was
            cp1252::decodeInto(bytes, out.data());
            EXPECT_EQ(out.substr(0, length), decodedOneByOne(bytes)) << from << "+" << length;
            EXPECT_EQ(out[length], u'#') << from << "+" << length;
        }
    }
}

// A character of each kind the encoder tells apart, with what it becomes.
struct EncodeRow
{
    const char *name;
    std::u16string text;
    std::string bytes;
};

void PrintTo(const EncodeRow &row, std::ostream *os)
{
    *os << row.name;
}

const EncodeRow kEncodeRows[] = {
    {"Ascii", u"z", "z"},
    {"Latin1", u"\u00E7", "\xE7"},
    {"NoBreakSpace", u"\u00A0", "\xA0"},
    {"YDiaeresisAtFF", u"\u00FF", "\xFF"},
    {"EuroFromTheTable", u"\u20AC", "\x80"},
    {"TradeMarkFromTheTable", u"\u2122", "\x99"},
    {"SCaronFromTheTable", u"\u0160", "\x8A"},
    {"UndefinedByteKept", u"\u008D", "\x8D"},
    {"OtherC1ControlReplaced", u"\u0085", "?"},
    {"BeyondThePageReplaced", u"\u4E2D", "?"},
    {"JustAboveFFReplaced", u"\u0100", "?"},
    {"SurrogatePairIsOneCharacter", u"\U0001F600", "?"},
    {"LoneHighSurrogate", std::u16string(1, char16_t(0xD83D)), "?"},
    {"LoneLowSurrogate", std::u16string(1, char16_t(0xDE00)), "?"},
    {"LowThenHighAreTwo", {char16_t(0xDE00), char16_t(0xD83D)}, "??"},
};

class Windows1252Encode : public testing::TestWithParam<EncodeRow>
{
};

TEST_P(Windows1252Encode, GivesTheSameByteAtEveryPosition)
{
    const EncodeRow &row = GetParam();
    constexpr std::size_t kLength = 53;
    for (std::size_t at = 0; at + row.text.size() <= kLength; ++at) {
        std::u16string text(kLength - row.text.size(), u'q');
        text.insert(at, row.text);
        std::string expected(kLength - row.text.size(), 'q');
        expected.insert(at, row.bytes);
        std::string out(kLength + 1, '#');
        const std::size_t written = cp1252::encodeInto(text, out.data());
        EXPECT_EQ(out.substr(0, written), expected) << "at " << at;
        EXPECT_EQ(out.substr(written), std::string(kLength + 1 - written, '#')) << "at " << at;
    }
    // A high surrogate as the very last unit has no partner.
    EXPECT_EQ(cp1252::encode(std::u16string(40, u'q') + char16_t(0xD800)), std::string(40, 'q') + "?");
}

INSTANTIATE_TEST_SUITE_P(Characters, Windows1252Encode, testing::ValuesIn(kEncodeRows),
                         [](const testing::TestParamInfo<EncodeRow> &info) { return info.param.name; });

TEST(Windows1252Bulk, EveryByteComesBackAtEveryOffset)
{
    std::string all;
    for (int round = 0; round < 3; ++round) {
        for (int b = 0; b < 256; ++b)
            all.push_back(static_cast<char>(b));
    }
    for (std::size_t from = 0; from < 32; ++from) {
        const std::string bytes = all.substr(from);
        ASSERT_EQ(cp1252::encode(cp1252::decode(bytes)), bytes) << "from " << from;
    }
}

} // namespace

// Texts handed over in parts: every byte, runs of one-, two- and three-byte characters, and
// blocks long enough for the eight-at-a-time road.
struct PartsRow
{
    const char *name;
    std::string bytes;
};

void PrintTo(const PartsRow &row, std::ostream *os)
{
    *os << row.name;
}

std::string everyByte()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

const PartsRow kPartsRows[] = {
    {"EveryByte", everyByte()},
    {"Ascii", std::string(100, 'a')},
    {"ThreeByteCharacters", std::string(40, '\x80')},
    {"TwoByteCharacters", std::string(40, '\xE9')},
    {"Mixed", std::string("ab\x80\xE9\0c\x9D\x99", 8) + std::string(20, 'z') + "\x85\r\n"},
};

class Utf8Parts : public testing::TestWithParam<PartsRow>
{
};

// Whatever the part's room, the parts joined are the whole text's UTF-8, each part within its room
// and ending between characters, and no part is empty while bytes are left.
TEST_P(Utf8Parts, JoinedGiveTheWholeTextsUtf8)
{
    const std::string &bytes = GetParam().bytes;
    std::string whole(3 * bytes.size(), '\0');
    whole.resize(static_cast<std::size_t>(cp1252::encodeUtf8Into(bytes, whole.data()) - whole.data()));
    for (std::size_t capacity : {3, 4, 5, 7, 8, 9, 16, 17, 64, 1000}) {
        std::string joined;
        std::string part(capacity + 8, '#'); // past the room stays untouched
        std::size_t at = 0;
        while (at < bytes.size()) {
            const cp1252::EncodedPart done =
                cp1252::encodeUtf8Part(std::string_view(bytes).substr(at), part.data(), capacity);
            ASSERT_GT(done.read, 0U) << "room " << capacity << " at " << at;
            ASSERT_LE(done.written, capacity);
            ASSERT_EQ(part.substr(capacity), std::string(8, '#')) << "room " << capacity;
            // Ends between characters: the part is the UTF-8 of the bytes it read.
            std::string alone(3 * done.read, '\0');
            alone.resize(static_cast<std::size_t>(
                cp1252::encodeUtf8Into(std::string_view(bytes).substr(at, done.read), alone.data())
                - alone.data()));
            ASSERT_EQ(part.substr(0, done.written), alone) << "room " << capacity << " at " << at;
            joined += alone;
            at += done.read;
        }
        EXPECT_EQ(joined, whole) << "room " << capacity;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, Utf8Parts, testing::ValuesIn(kPartsRows),
                         [](const testing::TestParamInfo<PartsRow> &info) { return info.param.name; });

TEST(Windows1252Utf8Parts, ARoomTooSmallForTheNextCharacterReadsNothing)
{
    char out[2] = {'#', '#'};
    const cp1252::EncodedPart done = cp1252::encodeUtf8Part("\x80", out, 2); // the euro sign: three bytes
    EXPECT_EQ(done.read, 0U);
    EXPECT_EQ(done.written, 0U);
    EXPECT_EQ(std::string(out, 2), "##");
    EXPECT_EQ(cp1252::encodeUtf8Part("a\xE9", out, 2).read, 1U); // "a" fits, the two bytes of é do not
}

TEST(Windows1252Latin1, EveryByteIsItselfUnlessLatin1LacksItsCharacter)
{
    const std::string bytes = everyByte();
    std::string out(bytes.size(), '\0');
    cp1252::encodeLatin1Into(bytes, out.data());
    for (int b = 0; b < 256; ++b) {
        const bool lacking = b >= 0x80 && b <= 0x9F && !cp1252::isUndefined(static_cast<unsigned char>(b));
        EXPECT_EQ(static_cast<unsigned char>(out[static_cast<std::size_t>(b)]), lacking ? '?' : b)
            << "byte " << b;
    }
}
