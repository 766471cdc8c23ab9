#include "core/windows1252.h"
#include "frame/text_codec.h"

#include <string>

#include <QString>

#include <gtest/gtest.h>

namespace {

std::string everyByte(int rounds)
{
    std::string all;
    for (int round = 0; round < rounds; ++round) {
        for (int b = 0; b < 256; ++b)
            all.push_back(static_cast<char>(b));
    }
    return all;
}

// A text held in two pieces (the two sides of the area's gap) reads as one, whichever byte lies at
// the seam and wherever the seam falls in the converter's blocks.
TEST(TextCodec, TwoPiecesReadAsOneTextAtEverySeam)
{
    const std::string all = everyByte(1);
    for (std::size_t seam = 0; seam <= 70; ++seam) {
        const std::string whole = all.substr(0x70, 70);
        const QString text =
            ToQString(std::string_view(whole).substr(0, seam), std::string_view(whole).substr(seam));
        ASSERT_EQ(text.size(), 70);
        for (qsizetype i = 0; i < text.size(); ++i)
            ASSERT_EQ(text[i], QChar(cp1252::toUnicode(static_cast<unsigned char>(whole[i]))))
                << "seam " << seam << ", character " << i;
    }
}

TEST(TextCodec, EveryByteComesBackThroughQString)
{
    const std::string all = everyByte(4);
    for (std::size_t from = 0; from < 17; ++from) {
        const std::string bytes = all.substr(from);
        EXPECT_EQ(FromQString(ToQString(bytes)), bytes) << "from " << from;
    }
}

// The UTF-8 made straight from the bytes is Qt's UTF-8 of their text, for every byte (0 and the
// undefined ones included), wherever a byte above 0x7F falls in the eight-byte steps of ASCII, and
// wherever the seam between two pieces falls.
TEST(TextCodec, Utf8FromTheBytesIsTheUtf8OfTheirText)
{
    std::string ascii(40, 'a');
    const std::string all = everyByte(2) + ascii + "\x80" + ascii + std::string(1, '\0') + ascii;
    for (std::size_t from = 0; from < 17; ++from) {
        const std::string_view bytes = std::string_view(all).substr(from);
        for (std::size_t seam : {std::size_t(0), std::size_t(5), bytes.size() / 2, bytes.size()}) {
            EXPECT_EQ(ToUtf8(bytes.substr(0, seam), bytes.substr(seam)), ToQString(bytes).toUtf8())
                << "from " << from << ", seam " << seam;
        }
    }
    EXPECT_EQ(ToUtf8(std::string_view("\0", 1)), QByteArray("\0", 1));
    EXPECT_TRUE(ToUtf8({}).isEmpty());
}

TEST(TextCodec, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach)
{
    EXPECT_EQ(FromQString(QString::fromUtf8("a\u20ACb\u4E2D\U0001F600\u00FF")),
              "a\x80"
              "b??\xFF");
}

} // namespace
