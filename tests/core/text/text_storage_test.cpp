/*
 * Checks that a text storage keeps its bytes when it is cut short and then grown, once for a small
 * block and once for one past the huge-page size.
 */
#include "core/text/text_block.h"
#include "core/text/text_storage.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

using Pos = TextStorage::Pos;

struct ResizeRow
{
    const char *name;
    Pos size;
};

void PrintTo(const ResizeRow &row, std::ostream *os)
{
    *os << row.name;
}

// A heap block and one mapped from the kernel.
const ResizeRow kResizeRows[] = {
    {"Small", 1000},
    {"LargerThanAHugePage", static_cast<Pos>(TextBlock::kHugeBlock) + 12345},
};

class Resize : public testing::TestWithParam<ResizeRow>
{
};

// A reader sizes its storage by a guess and cuts or grows it to what it read.
TEST_P(Resize, ShortensInPlaceAndGrowsWithTheBytesItHeld)
{
    const Pos size = GetParam().size;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // The odd factor makes each 256 neighbouring bytes all different, so bytes that were shifted
    // or lost show up in the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 131 + 7);

    TextStorage storage(size);
    std::memcpy(storage.data(), bytes.data(), bytes.size());
    const char *where = storage.data();
    storage.resize(size / 2);
    EXPECT_EQ(storage.data(), where) << "shortening moved the bytes";
    EXPECT_EQ(storage.view(), std::string_view(bytes).substr(0, bytes.size() / 2));

    // Grows well past the first allocation. Only the first half is compared, since the bytes
    // beyond the earlier cut have no promised value.
    storage.resize(size * 3);
    ASSERT_EQ(storage.size(), size * 3);
    EXPECT_EQ(storage.view().substr(0, bytes.size() / 2),
              std::string_view(bytes).substr(0, bytes.size() / 2));
}

INSTANTIATE_TEST_SUITE_P(Sizes, Resize, testing::ValuesIn(kResizeRows),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
