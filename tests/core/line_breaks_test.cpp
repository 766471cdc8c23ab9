#include "core/line_breaks.h"
#include "core/windows1252.h"
#include "tests/support/bytes.h"
#include "tests/support/vector_loops.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct NormalizeRow
{
    const char *name;
    std::string input;
    std::string output;
};

void PrintTo(const NormalizeRow &row, std::ostream *os)
{
    *os << row.name;
}

const NormalizeRow kRows[] = {
    {"Empty", "", ""},
    {"NoBreaks", "abc", "abc"},
    {"LoneLf", bytes({97, 10, 98}), bytes({97, 13, 10, 98})},
    {"LoneCr", bytes({97, 13, 98}), bytes({97, 13, 10, 98})},
    {"LfCr", bytes({97, 10, 13, 98}), bytes({97, 13, 10, 13, 10, 98})},
    {"CrCrLf", bytes({97, 13, 13, 10, 98}), bytes({97, 13, 10, 13, 10, 98})},
    {"CrLast", bytes({97, 13}), bytes({97, 13, 10})},
    {"LfLast", bytes({97, 10}), bytes({97, 13, 10})},
    {"CrLfUnchanged", bytes({97, 13, 10, 98}), bytes({97, 13, 10, 98})},
    {"CrOnly", bytes({13}), bytes({13, 10})},
    {"LfOnly", bytes({10}), bytes({13, 10})},
    {"LfLfLf", bytes({10, 10, 10}), bytes({13, 10, 13, 10, 13, 10})},
    {"CrCrCr", bytes({13, 13, 13}), bytes({13, 10, 13, 10, 13, 10})},
    {"ZeroBytesCopied", bytes({0, 97, 0, 10, 0}), bytes({0, 97, 0, 13, 10, 0})},
    {"ByteOrderMarkText", bytes({255, 254, 65, 0, 66, 0}), bytes({255, 254, 65, 0, 66, 0})},
    {"CipherTextWithLoneBreaks", bytes({10, 13}), bytes({13, 10, 13, 10})},
    {"HighBytesAndControls", bytes({0xFA, 9, 0x7F, 0x85, 10}), bytes({0xFA, 9, 0x7F, 0x85, 13, 10})},
};

class NormalizeTable : public testing::TestWithParam<NormalizeRow>
{
};

// Measured, then normalised by the streaming normaliser into room of exactly that length, in one
// part. A guard byte after the room shows a write past its end.
std::string normalisedInPlace(const std::string &in)
{
    const std::size_t length = NormalizedLength(in);
    std::string out(length + 1, '#');
    LineBreakNormaliser normaliser;
    const std::span<char> room(out.data(), length);
    const LineBreakNormaliser::Step step = normaliser.put(in, room);
    const std::size_t made = step.written + normaliser.finish(room.subspan(step.written));
    if (out.back() != '#')
        return "<written past the end>";
    if (step.read != in.size() || made != length)
        return "<did not fit its measured length>";
    out.pop_back();
    return out;
}

TEST_P(NormalizeTable, GivesCrLfForEveryBreak)
{
    EXPECT_EQ(NormalizeLineBreaks(GetParam().input), GetParam().output);
    EXPECT_EQ(normalisedInPlace(GetParam().input), GetParam().output);
    // The shortcut the loader takes: a text it says is normalised comes back unchanged.
    EXPECT_EQ(HasOnlyCrLfBreaks(GetParam().input), GetParam().output == GetParam().input);
}

INSTANTIATE_TEST_SUITE_P(Examples, NormalizeTable, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<NormalizeRow> &info) { return info.param.name; });

// A plain reference of the rule, byte by byte, for texts long enough to cross the scan windows.
std::string reference(const std::string &in)
{
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\r') {
            out += "\r\n";
            if (i + 1 < in.size() && in[i + 1] == '\n')
                ++i;
        } else if (in[i] == '\n') {
            out += "\r\n";
        } else {
            out += in[i];
        }
    }
    return out;
}

struct LongRow
{
    const char *name;
    std::size_t size;
    std::size_t breakEvery; // 0: no breaks
    const char *breakBytes;
};

void PrintTo(const LongRow &row, std::ostream *os)
{
    *os << row.name;
}

const LongRow kLongRows[] = {
    {"NoBreaksAcrossWindows", 300000, 0, ""},
    {"LfLines", 300000, 81, "\n"},
    {"CrLfLines", 300000, 81, "\r\n"},
    {"CrLines", 300000, 81, "\r"},
    {"BreaksOnWindowEdges", 4 * 65536 + 3, 65536, "\r"},
    {"CrLfSplitAcrossWindowEdge", 4 * 65536 + 3, 65535, "\r\n"},
    {"SparseLfCr", 500000, 100000, "\n\r"},
};

class NormalizeLong : public testing::TestWithParam<LongRow>
{
};

TEST_P(NormalizeLong, MatchesTheByteByByteRule)
{
    const LongRow &row = GetParam();
    std::string in;
    in.reserve(row.size);
    while (in.size() < row.size) {
        if (row.breakEvery && in.size() % row.breakEvery == row.breakEvery - 1)
            in += row.breakBytes;
        else
            in.push_back(static_cast<char>('a' + in.size() % 26));
    }
    const std::string expected = reference(in);
    EXPECT_EQ(NormalizeLineBreaks(in), expected);
    EXPECT_EQ(normalisedInPlace(in), expected);
    EXPECT_EQ(HasOnlyCrLfBreaks(in), expected == in);
}

INSTANTIATE_TEST_SUITE_P(Long, NormalizeLong, testing::ValuesIn(kLongRows),
                         [](const testing::TestParamInfo<LongRow> &info) { return info.param.name; });

TEST(NormalizeLineBreaks, RandomBytesMatchTheRule)
{
    // Mostly CR and LF so that every pairing occurs; fixed seed keeps failures reproducible.
    std::uint32_t state = 12345;
    for (int round = 0; round < 200; ++round) {
        std::string in;
        const std::size_t n = round * 37 % 1000;
        for (std::size_t i = 0; i < n; ++i) {
            state = state * 1664525u + 1013904223u;
            const unsigned r = state >> 24;
            in.push_back(r < 80 ? '\r' : r < 160 ? '\n' : static_cast<char>(r));
        }
        ASSERT_EQ(NormalizeLineBreaks(in), reference(in)) << "round " << round;
        ASSERT_EQ(normalisedInPlace(in), reference(in)) << "round " << round;
    }
}

// Converting characters with their breaks mended in one pass gives what encoding and then
// normalising give, wherever the pass's blocks end: each row puts its pair of characters just before
// and at every multiple of 1024 characters, so that a block of any power of two from 1 Ki to 64 Ki
// ends between them.
struct EncodeRow
{
    const char *name;
    char16_t before; // the character just before each seam
    char16_t at; // and the one at it
};

void PrintTo(const EncodeRow &row, std::ostream *os)
{
    *os << row.name;
}

const EncodeRow kEncodeRows[] = {
    {"CrLfAcrossTheSeam", u'\r', u'\n'},
    {"LoneCrBeforeTheSeam", u'\r', u'x'},
    {"LoneLfAfterTheSeam", u'x', u'\n'},
    {"TwoCrAcrossTheSeam", u'\r', u'\r'},
    {"LfCrAcrossTheSeam", u'\n', u'\r'},
    {"SurrogatePairAcrossTheSeam", 0xD83D, 0xDE00},
    {"LoneHighSurrogateBeforeTheSeam", 0xD83D, u'\r'},
    {"CharacterOutsideTheCodePage", 0x4E2D, u'\n'},
};

class EncodeWithBreaks : public testing::TestWithParam<EncodeRow>
{
};

TEST_P(EncodeWithBreaks, MatchesEncodingThenNormalising)
{
    std::u16string text;
    for (std::size_t i = 0; i < 70000; ++i)
        text.push_back(static_cast<char16_t>(i % 3 == 0 ? 0xE9 : 'a' + i % 26)); // é among letters
    for (std::size_t seam = 1024; seam < text.size(); seam += 1024) {
        text[seam - 1] = GetParam().before;
        text[seam] = GetParam().at;
    }
    for (const std::u16string &whole : {text, text + GetParam().before}) { // and once more at the end
        const std::string expected = NormalizeLineBreaks(cp1252::encode(whole));
        EXPECT_EQ(EncodeWithCrLfBreaks(whole), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Seams, EncodeWithBreaks, testing::ValuesIn(kEncodeRows),
                         [](const testing::TestParamInfo<EncodeRow> &info) { return info.param.name; });

TEST(EncodeWithCrLfBreaks, ShortTextsOfEveryBreakKind)
{
    for (const std::u16string &text :
         {std::u16string(), std::u16string(u"\r"), std::u16string(u"\n"),
          std::u16string(u"a\r\nb\rc\nd\r\r\n\n\r"), std::u16string(u"\u20AC\r\n\u0152")}) {
        EXPECT_EQ(EncodeWithCrLfBreaks(text), NormalizeLineBreaks(cp1252::encode(text)));
    }
    EXPECT_EQ(EncodeWithCrLfBreaks(u"\u4E2D", '#'), "#");
}

// The streaming normaliser fed `in` in parts of `partSize` bytes into room of `roomSize` bytes,
// the room handed on (appended to the result) each time put() stops. A guard byte after the room
// shows a write past its end.
std::string streamed(const std::string &in, std::size_t partSize, std::size_t roomSize, VectorLoop loop)
{
    LineBreakNormaliser normaliser(false, loop);
    std::vector<char> room(roomSize + 1, '#');
    const std::span<char> given(room.data(), roomSize);
    std::string out;
    for (std::size_t at = 0; at < in.size(); at += partSize) {
        std::string_view part = std::string_view(in).substr(at, partSize);
        while (!part.empty()) {
            const LineBreakNormaliser::Step step = normaliser.put(part, given);
            if (room.back() != '#')
                return "<written past the room>";
            if (step.read == 0)
                return "<stopped with room for two bytes>";
            out.append(room.data(), step.written);
            part.remove_prefix(step.read);
        }
    }
    out.append(room.data(), normaliser.finish(given));
    return out;
}

// Texts in which every pairing of breaks falls on every part and room boundary.
std::string streamingText(const char *shape)
{
    std::string text;
    std::uint32_t state = 777;
    for (std::size_t i = 0; i < 700; ++i) {
        state = state * 1664525u + 1013904223u;
        const unsigned r = state >> 24;
        if (std::string_view(shape) == "mixed")
            text.push_back(r < 70 ? '\r' : r < 140 ? '\n' : static_cast<char>('a' + r % 26));
        else if (std::string_view(shape) == "loneCr")
            text.push_back('\r');
        else if (std::string_view(shape) == "lfLines")
            text.push_back(i % 9 == 8 ? '\n' : 'x');
        else
            text += i % 9 == 8 ? "\r\n" : "y";
    }
    return text;
}

class StreamingNormaliser : public testing::TestWithParam<VectorLoop>
{
};

// Parts from one byte to past two vector chunks, room from the two bytes one byte can make to a
// part's worst case: a CR at the end of a part or of a room must wait for the next byte.
TEST_P(StreamingNormaliser, GivesTheWholeTextRuleWherePartsAndRoomEnd)
{
    for (const char *shape : {"mixed", "loneCr", "lfLines", "crLfLines"}) {
        const std::string in = streamingText(shape);
        const std::string expected = reference(in);
        for (std::size_t partSize : {1, 2, 3, 63, 64, 65, 129, 700}) {
            for (std::size_t roomSize : {std::size_t(2), std::size_t(3), std::size_t(127), std::size_t(130),
                                         LineBreakNormaliser::roomFor(partSize)}) {
                ASSERT_EQ(streamed(in, partSize, roomSize, GetParam()), expected)
                    << shape << ": parts of " << partSize << ", room of " << roomSize;
            }
        }
    }
}

// A part that fits its room exactly is taken whole; one byte less of room stops before the byte
// that needs it, having written nothing of it.
TEST_P(StreamingNormaliser, StopsBeforeTheByteTheRoomCannotHold)
{
    const std::string in(200, '\r');
    std::string room(2 * in.size() + 1, '#');
    {
        LineBreakNormaliser normaliser(false, GetParam());
        const auto step = normaliser.put(in, {room.data(), 2 * in.size() - 1});
        EXPECT_EQ(step.read, in.size());
        EXPECT_EQ(step.written, 2 * in.size() - 1) << "the last CR's LF waits";
        EXPECT_TRUE(normaliser.waiting());
        EXPECT_EQ(normaliser.finish({room.data(), 0}), 0u) << "no room for the LF";
        EXPECT_TRUE(normaliser.waiting());
    }
    {
        LineBreakNormaliser normaliser(false, GetParam());
        room.assign(room.size(), '#');
        const auto step = normaliser.put(in, {room.data(), 2 * in.size() - 2});
        EXPECT_EQ(step.read, in.size() - 1);
        EXPECT_EQ(step.written, 2 * in.size() - 3);
        EXPECT_EQ(room[2 * in.size() - 2], '#');
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, StreamingNormaliser, testing::ValuesIn(AvailableVectorLoops()),
                         VectorLoopTestName());

TEST(StreamingNormaliser, TextThatEndedWithACrElsewhereGoesOnFromIt)
{
    std::string room(8, '#');
    LineBreakNormaliser afterCr(true);
    const auto step = afterCr.put("\nx\r", room);
    EXPECT_EQ(room.substr(0, step.written), "\nx\r");
    LineBreakNormaliser again(true);
    const auto lone = again.put("x", room);
    EXPECT_EQ(room.substr(0, lone.written), "\nx");
}

// Every scan loop this processor can run, not only the one the functions above pick.
class FindLineBreakLoops : public testing::TestWithParam<VectorLoop>
{
};

// Ranges of every length past two 64-byte steps, at every start offset within a vector, with the
// first break at every position, behind a break that lies just before the range: each vector
// edge and each tail length is crossed.
TEST_P(FindLineBreakLoops, FindTheFirstBreakOfTheRangeOnly)
{
    std::string text(200, 'a');
    for (std::size_t offset = 0; offset < 4; ++offset) {
        for (std::size_t length = 0; length <= 130; ++length) {
            for (std::size_t at = 0; at <= length; ++at) {
                for (char brk : {'\r', '\n'}) {
                    std::fill(text.begin(), text.end(), 'a');
                    const char *begin = text.data() + 8 + offset;
                    const char *end = begin + length;
                    text[7 + offset] = '\n';
                    if (at < length) {
                        text[8 + offset + at] = brk;
                        text[8 + offset + length - 1] = '\r'; // a later break is not the first
                    }
                    text[8 + offset + length] = '\r'; // right past the end: not in the range
                    const char *found = FindLineBreak(GetParam(), begin, end);
                    ASSERT_EQ(found - begin, static_cast<std::ptrdiff_t>(at))
                        << "offset " << offset << " length " << length << " at " << at;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, FindLineBreakLoops,
                         testing::ValuesIn(AvailableVectorLoopsUpTo(VectorLoop::Avx2)), VectorLoopTestName());

} // namespace
