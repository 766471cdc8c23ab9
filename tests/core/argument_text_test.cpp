#include "core/argument_text.h"
#include "tests/support/row_name.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

struct ArgumentRow
{
    const char *name;
    std::string bytes;
    std::u16string text;
};

const ArgumentRow kRows[] = {
    {"Empty", "", u""},
    {"Ascii", "--plain=a.txt", u"--plain=a.txt"},
    {"TwoByteUtf8", "caf\xC3\xA9", u"caf\u00E9"},
    {"ThreeByteUtf8", "\xE2\x82\xAC", u"\u20AC"},
    {"FourByteUtf8IsAPair", "\xF0\x9F\x94\x91", u"\U0001F511"},
    {"Latin1NameStandsIn", "caf\xE9.vlm", u"caf\xDCE9.vlm"},
    {"StrayContinuationByte", "a\x80", u"a\xDC80"},
    {"OverlongSlash", "\xC0\xAF", u"\xDCC0\xDCAF"},
    {"EncodedSurrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
    {"BeyondUnicode", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
    {"CutShortAtTheEnd", "a\xE2\x82", u"a\xDCE2\xDC82"},
    {"StandInAfterAnOption", "--cipher=\xFF", u"--cipher=\xDCFF"},
};

class ArgumentText : public testing::TestWithParam<ArgumentRow>
{
};

TEST_P(ArgumentText, ReadsValidUtf8AndStandsInForEveryOtherByte)
{
    EXPECT_EQ(::ArgumentText(GetParam().bytes), GetParam().text);
}

TEST_P(ArgumentText, GivesTheBytesBackExactly)
{
    EXPECT_EQ(ArgumentBytes(::ArgumentText(GetParam().bytes)), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Table, ArgumentText, testing::ValuesIn(kRows), RowName());

TEST(ArgumentBytes, WritesALoneSurrogateOfItsOwnAsTheReplacementCharacter)
{
    EXPECT_EQ(ArgumentBytes(u"a\xD800"
                            u"b\xDC10"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
}

} // namespace
