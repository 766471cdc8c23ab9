#include "core/text/block_pool.h"
#include "tests/support/row_name.h"
#include "tests/support/run_as.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr std::size_t kPage = kHugePage;

// Which kept block a new one takes: the smallest that holds it and is at most twice its length;
// with none, the shorter kept blocks go back.
struct TakeRow
{
    const char *name;
    std::vector<std::size_t> kept; // in huge pages, given back in this order
    std::size_t asked; // in huge pages
    int takes; // the index in `kept` of the block taken, -1 for a new mapping
};

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

const TakeRow kTakeRows[] = {
    {"TheSameLength", {8}, 8, 0},
    {"ALongerOneTrimmed", {12}, 8, 0},
    {"TheSmallestThatHoldsIt", {16, 9}, 8, 1},
    {"NoneShorterThanAsked", {7}, 8, -1},
    {"NoneShorterThanAskedNorTooLong", {7, 17}, 8, -1},
    {"NoneMoreThanTwiceAsLong", {17}, 8, -1},
    {"TwiceAsLongAtMost", {16}, 8, 0},
};

class BlockPoolTake : public testing::TestWithParam<TakeRow>
{
};

TEST_P(BlockPoolTake, ReusesTheBlockThatFitsBest)
{
    const TakeRow &row = GetParam();
    BlockPool pool;
    // Blocks in use beside them, so that the kept ones stay within the bytes in use.
    const BlockPool::Mapping held = pool.take(64 * kPage);
    std::vector<BlockPool::Mapping> given;
    for (const std::size_t pages : row.kept) {
        given.push_back(pool.take(pages * kPage));
        std::memset(given.back().data, 'k', given.back().length);
    }
    for (const BlockPool::Mapping &mapping : given)
        pool.give(mapping);
    const std::size_t fresh = pool.freshBytes();

    const BlockPool::Mapping taken = pool.take(row.asked * kPage);

    EXPECT_EQ(taken.length, row.asked * kPage);
    if (row.takes < 0) {
        EXPECT_EQ(pool.freshBytes(), fresh + taken.length);
        // Those shorter than the new block went back before it was mapped.
        std::size_t longer = 0;
        for (const std::size_t pages : row.kept)
            longer += pages > row.asked ? pages * kPage : 0;
        EXPECT_EQ(pool.keptBytes(), longer);
    } else {
        EXPECT_EQ(taken.data, given[static_cast<std::size_t>(row.takes)].data);
        EXPECT_EQ(pool.freshBytes(), fresh) << "a kept block was mapped anew";
        // What was left of the kept block beyond the new one went back to the system.
        std::size_t keptBefore = 0;
        for (const std::size_t pages : row.kept)
            keptBefore += pages * kPage;
        EXPECT_EQ(pool.keptBytes(), keptBefore - given[static_cast<std::size_t>(row.takes)].length);
        EXPECT_EQ(taken.data[0], 'k');
    }
    std::memset(taken.data, 't', taken.length); // all of it is the caller's
    pool.give(taken);
    pool.give(held);
}

INSTANTIATE_TEST_SUITE_P(Table, BlockPoolTake, testing::ValuesIn(kTakeRows), RowName());

// The pool never keeps more bytes than the blocks in use hold, nor more than kKeptBlocks blocks;
// the oldest kept goes first.
TEST(BlockPoolBounds, KeepsNoMoreThanTheBlocksInUseHold)
{
    BlockPool pool;
    const BlockPool::Mapping text = pool.take(8 * kPage);
    const BlockPool::Mapping old = pool.take(8 * kPage);
    pool.give(old);
    EXPECT_EQ(pool.keptBytes(), 8 * kPage) << "the block a replaced text let go of is kept";

    const BlockPool::Mapping larger = pool.take(20 * kPage);
    pool.give(larger);
    EXPECT_EQ(pool.keptBytes(), 0u) << "28 pages kept beside 8 in use";

    pool.give(text);
    EXPECT_EQ(pool.inUseBytes(), 0u);
    EXPECT_EQ(pool.keptBytes(), 0u) << "blocks kept with no text in use";
}

TEST(BlockPoolBounds, KeepsTheNewestBlocksOnly)
{
    BlockPool pool;
    const BlockPool::Mapping text = pool.take(64 * kPage);
    std::vector<BlockPool::Mapping> freed;
    for (std::size_t i = 0; i < BlockPool::kKeptBlocks + 1; ++i)
        freed.push_back(pool.take(2 * kPage));
    for (const BlockPool::Mapping &mapping : freed)
        pool.give(mapping);
    EXPECT_EQ(pool.keptBytes(), BlockPool::kKeptBlocks * 2 * kPage);
    // The oldest went back to the system.
    std::vector<char *> taken;
    for (std::size_t i = 0; i < BlockPool::kKeptBlocks; ++i)
        taken.push_back(pool.take(2 * kPage).data);
    EXPECT_EQ(pool.keptBytes(), 0u);
    for (char *data : taken)
        EXPECT_NE(data, freed.front().data);
    for (char *data : taken)
        pool.give({data, 2 * kPage});
    pool.give(text);
}

// A kept block waits kKeepFor at most; releaseExpired() gives back those that waited that long.
TEST(BlockPoolTime, GivesBackWhatWaitedItsTime)
{
    BlockPool pool;
    const BlockPool::Mapping text = pool.take(16 * kPage);
    const auto start = BlockPool::Clock::now();
    const BlockPool::Mapping older = pool.take(4 * kPage);
    const BlockPool::Mapping newer = pool.take(6 * kPage);
    pool.give(older, start);
    pool.give(newer, start + BlockPool::kKeepFor / 2);

    pool.releaseExpired(start + BlockPool::kKeepFor - std::chrono::milliseconds(1));
    EXPECT_EQ(pool.keptBytes(), 10 * kPage);
    pool.releaseExpired(start + BlockPool::kKeepFor);
    EXPECT_EQ(pool.keptBytes(), 6 * kPage);
    pool.releaseExpired(start + BlockPool::kKeepFor * 3 / 2);
    EXPECT_EQ(pool.keptBytes(), 0u);
    pool.give(text);
}

// Under an address-space limit, in a child of its own: a new block that the system refuses is had
// once the kept blocks have gone back.
TEST(BlockPoolPressure, GivesBackWhatItKeptWhenTheSystemRefusesANewBlock)
{
    if (kAddressSanitized)
        GTEST_SKIP() << "an address-space limit leaves no room for the sanitizer's shadow memory";
    const auto found = InChild([] {
        BlockPool pool;
        const BlockPool::Mapping text = pool.take(128 * kPage);
        pool.give(pool.take(100 * kPage)); // more than twice the block asked for below: stays kept
        const rlim_t limit = MappedBytes() + 2 * kPage; // less than a new block and its alignment
        const rlimit space {limit, limit};
        if (::setrlimit(RLIMIT_AS, &space) != 0)
            return std::string("no limit");
        try {
            const BlockPool::Mapping block = pool.take(2 * kPage);
            std::memset(block.data, 'n', block.length);
            pool.give(block);
        } catch (const std::bad_alloc &) {
            return std::string("refused");
        }
        pool.give(text);
        return std::string("taken");
    });
    EXPECT_EQ(found, "taken");
}

} // namespace
