#include "core/windows1252.h"

#include <string>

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

} // namespace
