// A file's bytes made into the text an area takes, part by part: the plain side's line breaks
// mended, the index made as the parts arrive, and the capacity held, wherever the parts end.
#include "core/exception.h"
#include "core/files/text_load.h"
#include "core/part_sizes.h"
#include "core/text/text_model.h"
#include "tests/core/files/file_fixture.h"
#include "tests/support/bytes.h"
#include "tests/support/line_break_rule.h"
#include "tests/support/resident_memory.h"
#include "tests/support/row_name.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

// "" when the texts are equal; otherwise where they first differ, in a few words: a failure on texts
// of megabytes prints this, not the texts (whose difference GoogleTest would work out line by line).
std::string difference(std::string_view made, std::string_view expected)
{
    if (made == expected)
        return "";
    std::size_t at = 0;
    while (at < made.size() && at < expected.size() && made[at] == expected[at])
        ++at;
    return "lengths " + std::to_string(made.size()) + " and " + std::to_string(expected.size())
        + ", first different byte at " + std::to_string(at);
}

// The text and its lines as a model holds them once it takes the load's result: the starts of the
// lines as the index gives them.
struct Loaded
{
    std::string text;
    std::vector<TextModel::Pos> lineStarts;
};

Loaded held(IndexedText &&made)
{
    TextModel model;
    model.takeText(std::move(made));
    Loaded loaded {model.text(), {}};
    for (std::size_t line = 0; line < model.lineCount(); ++line)
        loaded.lineStarts.push_back(model.lineStart(line));
    return loaded;
}

// The starts of the lines of a text whose breaks are CR LF pairs.
std::vector<TextModel::Pos> lineStartsOf(std::string_view text)
{
    std::vector<TextModel::Pos> starts {0};
    for (std::size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n", at + 2))
        starts.push_back(static_cast<TextModel::Pos>(at + 2));
    return starts;
}

// What a read tells the load first: the size the file reports.
enum class Reported { Exactly, Nothing, Less };

std::size_t reportedSize(Reported reported, std::size_t size)
{
    switch (reported) {
    case Reported::Exactly:
        return size;
    case Reported::Nothing:
        return 0; // as files under /proc report
    case Reported::Less:
        return size / 3; // a file that grew after it was looked at
    }
    return size;
}

// The text made of `bytes` handed over in parts of `partSize` bytes.
IndexedText loadInParts(std::string_view bytes, LineBreaks lineBreaks, std::size_t partSize,
                        Reported reported = Reported::Exactly,
                        TextModel::Pos capacity = TextModel::kDefaultCapacity)
{
    TextLoad load(lineBreaks, capacity, LineSpacing {4, 64}); // marks close together: every block is reached
    load.expect(reportedSize(reported, bytes.size()));
    for (std::size_t at = 0; at < bytes.size(); at += partSize)
        load.add(bytes.substr(at, partSize));
    return load.finish();
}

std::string repeated(std::string_view period, std::size_t size)
{
    std::string text;
    while (text.size() < size)
        text += period;
    text.resize(size);
    return text;
}

struct PartsRow
{
    const char *name;
    std::string bytes;
};

const PartsRow kPartsRows[] = {
    {"EmptyText", ""},
    {"CrLfOnly", repeated("abc\r\n", 3000)},
    {"LfLines", repeated("abcdefgh\n", 3000)},
    {"LoneCrsOnly", std::string(3000, '\r')},
    {"LfCrAndCrCrLf", repeated("a\n\rb\r\r\nc", 3000)},
    {"LoneCrAtTheVeryEnd", "a\r\nb\r\nc\r"},
    {"LoneLfFirst", "\nabc\r\n"},
    // More than a read's part of CR LF lines before the first lone break: the text so far stands as
    // it was read, and from there on it is mended.
    {"LoneLfAfterAReadPartOfCrLf", repeated("0123456789\r\n", kReadPart + 5000) + "x\ny\r\nz\r"},
    {"CrOfAPairLastInARead", repeated("ab\r\n", kReadPart - 1) + "\r\n\rq"},
    {"ZeroBytesAndEveryByteValue", everyByte() + everyByte()},
};

class TextLoadParts : public testing::TestWithParam<std::tuple<PartsRow, std::size_t, Reported>>
{
};

TEST_P(TextLoadParts, PlainSideGivesTheWholeTextRuleAndItsLines)
{
    const auto &[row, partSize, reported] = GetParam();
    const std::string expected = WholeTextLineBreakRule(row.bytes);
    const Loaded loaded = held(loadInParts(row.bytes, LineBreaks::Normalise, partSize, reported));
    ASSERT_EQ(difference(loaded.text, expected), "");
    EXPECT_TRUE(loaded.lineStarts == lineStartsOf(expected));
}

TEST_P(TextLoadParts, CipherSideKeepsEveryByte)
{
    const auto &[row, partSize, reported] = GetParam();
    const Loaded loaded = held(loadInParts(row.bytes, LineBreaks::Keep, partSize, reported));
    ASSERT_EQ(difference(loaded.text, row.bytes), "");
    EXPECT_TRUE(loaded.lineStarts == lineStartsOf(row.bytes));
}

std::string partsRowName(const testing::TestParamInfo<TextLoadParts::ParamType> &info)
{
    const char *reported[] = {"Exactly", "Nothing", "Less"};
    return std::string(std::get<0>(info.param).name) + "_Parts" + std::to_string(std::get<1>(info.param))
        + "_Reported" + reported[static_cast<int>(std::get<2>(info.param))];
}

// Parts of one byte (every CR LF pair split), of a few bytes, and as a read gives them.
INSTANTIATE_TEST_SUITE_P(Table, TextLoadParts,
                         testing::Combine(testing::ValuesIn(kPartsRows),
                                          testing::Values(std::size_t(1), std::size_t(7), kReadPart),
                                          testing::Values(Reported::Exactly, Reported::Nothing,
                                                          Reported::Less)),
                         partsRowName);

struct CapacityRow
{
    const char *name;
    LineBreaks lineBreaks;
    std::string bytes;
    TextModel::Pos capacity;
    bool fits;
};

const CapacityRow kCapacityRows[] = {
    {"TextOfTheCapacityFits", LineBreaks::Normalise, "ab\r\ncd", 6, true},
    {"LoneLfTakesTheTextOverIt", LineBreaks::Normalise, "ab\ncd", 5, false},
    {"LoneCrLastTakesTheTextOverIt", LineBreaks::Normalise, "abcd\r", 5, false},
    {"LoneCrLastFitsWithItsLf", LineBreaks::Normalise, "abcd\r", 6, true},
    {"LoneBreaksFitExactly", LineBreaks::Normalise, std::string(3000, '\r'), 6000, true},
    {"LoneBreaksOneByteOver", LineBreaks::Normalise, std::string(3000, '\r'), 5999, false},
    {"CipherSideHoldsTheBytesOnly", LineBreaks::Keep, std::string(3000, '\r'), 3000, true},
    {"CipherSideOneByteOver", LineBreaks::Keep, "abcd", 3, false},
};

class TextLoadCapacity : public testing::TestWithParam<std::tuple<CapacityRow, Reported>>
{
};

TEST_P(TextLoadCapacity, TextOverTheCapacityIsRefused)
{
    const auto &[row, reported] = GetParam();
    std::optional<Loaded> loaded;
    std::string failure;
    try {
        loaded = held(loadInParts(row.bytes, row.lineBreaks, 64, reported, row.capacity));
    } catch (const Exception &refused) {
        failure = refused.message();
    }
    if (row.fits) {
        ASSERT_EQ(failure, "");
        EXPECT_EQ(
            difference(loaded->text,
                       row.lineBreaks == LineBreaks::Keep ? row.bytes : WholeTextLineBreakRule(row.bytes)),
            "");
    } else {
        EXPECT_EQ(failure, "Text exceeds memo capacity");
    }
}

std::string capacityRowName(const testing::TestParamInfo<TextLoadCapacity::ParamType> &info)
{
    return std::string(std::get<0>(info.param).name)
        + (std::get<1>(info.param) == Reported::Exactly ? "_Reported" : "_Unreported");
}

INSTANTIATE_TEST_SUITE_P(Table, TextLoadCapacity,
                         testing::Combine(testing::ValuesIn(kCapacityRows),
                                          testing::Values(Reported::Exactly, Reported::Nothing)),
                         capacityRowName);

// The size a file reports is refused before a byte is read; a text that its breaks take over the
// capacity, at the part that takes it there, before the rest is read.
TEST(TextLoad, TooLongATextIsRefusedBeforeItIsReadWhole)
{
    TextLoad reportedTooMuch(LineBreaks::Normalise, 1000);
    EXPECT_THROW(reportedTooMuch.expect(1001), Exception);

    const std::string loneCrs(1000, '\r'); // 2000 bytes once mended
    TextLoad load(LineBreaks::Normalise, 1500);
    load.expect(loneCrs.size());
    std::size_t handed = 0;
    try {
        for (; handed < loneCrs.size(); handed += 100)
            load.add(std::string_view(loneCrs).substr(handed, 100));
    } catch (const Exception &refused) {
        EXPECT_STREQ(refused.what(), "Text exceeds memo capacity");
    }
    EXPECT_EQ(handed, 700u) << "the part that takes the text past 1500 bytes is the eighth";
}

// A plain text of CR LF lines whose first lone break stands near its end: the text read so far
// moves into the larger room its mending needs, rather than being copied into fresh memory.
TEST(TextLoad, ALoneBreakNearTheEndDoesNotCopyTheTextReadBeforeIt)
{
    const std::string line = std::string(80, 'a') + "\r\n";
    const std::string text = repeated(line, (std::size_t(64) << 20) / line.size() * line.size()) + "end\n";
    TextLoad load(LineBreaks::Normalise, TextModel::kDefaultCapacity);
    IndexedText made;
    const std::size_t grown = PeakGrowth([&] {
        load.expect(text.size());
        for (std::size_t at = 0; at < text.size(); at += kReadPart)
            load.add(std::string_view(text).substr(at, kReadPart));
        made = load.finish();
    });

    EXPECT_LE(grown, text.size() + text.size() / 8) << "the text read before the lone break was copied";
    ASSERT_EQ(made.size(), static_cast<TextStorage::Pos>(text.size() + 1));
    EXPECT_EQ(made.view().substr(text.size() - 8), "aa\r\nend\r\n");
    EXPECT_EQ(made.view().substr(0, line.size()), line);
}

class ReadTextFileTest : public FileTest
{
};

// Longer than several reads' parts, every kind of break among CR LF lines.
TEST_F(ReadTextFileTest, ReadsTheFileAsTheLoadMakesItOnEitherSide)
{
    const std::string bytes =
        repeated("line of text\r\nlone lf\nlone cr\rcr cr lf\r\r\n", 3 * kReadPart + 11);
    writeBytes(path("in"), bytes);
    EXPECT_EQ(
        difference(held(ReadTextFile(path("in"), LineBreaks::Normalise, TextModel::kDefaultCapacity)).text,
                   WholeTextLineBreakRule(bytes)),
        "");
    EXPECT_EQ(
        difference(held(ReadTextFile(path("in"), LineBreaks::Keep, TextModel::kDefaultCapacity)).text, bytes),
        "");
    try {
        ReadTextFile(path("in"), LineBreaks::Normalise, static_cast<TextModel::Pos>(bytes.size()));
        ADD_FAILURE() << "a text longer than the capacity was taken";
    } catch (const FileError &failure) {
        ADD_FAILURE() << failure.message();
    } catch (const Exception &refused) {
        EXPECT_STREQ(refused.what(), "Text exceeds memo capacity");
    }
}

// A file that its lone breaks would take past the capacity is refused before the memory for its
// text is taken; one whose text fits it to the byte is loaded whole. 64 MiB of lone CRs make 128 MiB.
struct CountedRow
{
    const char *name;
    std::string tail; // after the lone CRs
    std::size_t over; // capacity = the text's length - over
};

const CountedRow kCountedRows[] = {
    {"LoneCrsOneByteOver", "", 1},
    {"LoneCrsFitToTheByte", "", 0},
    {"TheLastLoneCrsLfOneByteOver", "end\r", 1},
};

class ReadTextFileCounted : public FileTest, public testing::WithParamInterface<CountedRow>
{
};

TEST_P(ReadTextFileCounted, RefusesATextOverTheCapacityBeforeMakingIt)
{
    const CountedRow &row = GetParam();
    const std::size_t crs = std::size_t(64) << 20;
    std::string bytes(crs, '\r');
    bytes += row.tail;
    writeBytes(path("crs"), bytes);
    const std::size_t made = 2 * crs + row.tail.size() + (row.tail.empty() ? 0 : 1);
    std::string failure;
    std::optional<IndexedText> loaded;
    const std::size_t grown = PeakGrowth([&] {
        try {
            loaded = ReadTextFile(path("crs"), LineBreaks::Normalise,
                                  static_cast<TextModel::Pos>(made - row.over));
        } catch (const Exception &refused) {
            failure = refused.message();
        }
    });
    bytes.clear();
    bytes.shrink_to_fit();
    if (row.over == 0) {
        ASSERT_EQ(failure, "");
        ASSERT_EQ(loaded->size(), static_cast<TextStorage::Pos>(made));
        EXPECT_EQ(loaded->view().find_first_not_of("\r\n"), std::string_view::npos);
    } else {
        EXPECT_EQ(failure, "Text exceeds memo capacity");
        EXPECT_LE(grown, crs / 8) << "the text was made before it was refused";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ReadTextFileCounted, testing::ValuesIn(kCountedRows), RowName());

} // namespace
