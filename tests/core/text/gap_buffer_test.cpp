#include "core/text/gap_buffer.h"
#include "core/text/text_storage.h"

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Pos = GapBuffer::Pos;

std::string contentOf(const GapBuffer &buffer, Pos from, Pos to)
{
    const auto [first, second] = buffer.pieces(from, to);
    return std::string(first) + std::string(second);
}

// One edit of any size at a random place, some large enough to outgrow the block, made in both.
void randomReplacement(std::mt19937 &rng, GapBuffer &buffer, std::string &reference)
{
    auto pick = [&](Pos n) {
        return static_cast<Pos>(rng() % static_cast<unsigned>(n));
    };
    const Pos size = static_cast<Pos>(reference.size());
    const Pos from = pick(size + 1);
    const Pos to = from + pick(std::min<Pos>(size - from, 40) + 1);
    const Pos length = pick(10) == 0 ? pick(20000) : pick(8);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    for (char &c : bytes)
        c = static_cast<char>(rng());
    buffer.replace(from, to, bytes);
    reference.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from), bytes);
}

class RandomReplacements : public testing::TestWithParam<unsigned>
{
};

// Edits of every size at random places, some large enough to outgrow the block, against a plain
// string; every read (byte, pieces, copy) is compared over random ranges after each edit.
TEST_P(RandomReplacements, MatchAPlainString)
{
    std::mt19937 rng(GetParam());
    auto pick = [&](Pos n) {
        return static_cast<Pos>(rng() % static_cast<unsigned>(n));
    };
    GapBuffer buffer;
    std::string reference;
    buffer.assign("start");
    reference = "start";
    for (int step = 0; step < 2000; ++step) {
        randomReplacement(rng, buffer, reference);

        ASSERT_EQ(buffer.size(), static_cast<Pos>(reference.size())) << "step " << step;
        const Pos a = pick(buffer.size() + 1);
        const Pos b = a + pick(buffer.size() - a + 1);
        const std::string expected =
            reference.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
        ASSERT_EQ(contentOf(buffer, a, b), expected) << "step " << step;
        std::string copied(expected.size(), '#');
        buffer.copyTo(a, b, copied.data());
        ASSERT_EQ(copied, expected) << "step " << step;
        if (a < buffer.size()) {
            ASSERT_EQ(buffer.at(a), reference[static_cast<std::size_t>(a)]) << "step " << step;
        }
    }
    EXPECT_EQ(contentOf(buffer, 0, buffer.size()), reference);
}

// The same edits with snapshots taken at random steps, some of the whole text, some dropped
// again, some across the gap, and now and then a new text assigned or adopted: every snapshot
// still gives the bytes it was taken with after every step.
TEST_P(RandomReplacements, SnapshotsKeepTheirBytes)
{
    std::mt19937 rng(GetParam());
    auto pick = [&](Pos n) {
        return static_cast<Pos>(rng() % static_cast<unsigned>(n));
    };
    struct Taken
    {
        TextSnapshot snapshot;
        std::string bytes;
    };
    std::vector<Taken> taken;
    auto buffer = std::make_unique<GapBuffer>();
    std::string reference = "start of the text";
    buffer->assign(reference);
    for (int step = 0; step < 1500; ++step) {
        const Pos size = static_cast<Pos>(reference.size());
        if (pick(4) == 0) {
            const bool whole = pick(3) == 0;
            const Pos a = whole ? 0 : pick(size + 1);
            const Pos b = whole ? size : a + pick(size - a + 1);
            taken.push_back({buffer->snapshot(a, b),
                             reference.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a))});
        }
        if (taken.size() > 4)
            taken.erase(taken.begin() + pick(static_cast<Pos>(taken.size())));
        if (pick(50) == 0) {
            reference = std::string(static_cast<std::size_t>(pick(3000)), 'n');
            if (pick(2) == 0) {
                buffer->assign(reference);
            } else {
                TextStorage storage(static_cast<Pos>(reference.size()));
                std::memcpy(storage.data(), reference.data(), reference.size());
                buffer->adopt(std::move(storage));
            }
        } else {
            randomReplacement(rng, *buffer, reference);
        }
        ASSERT_EQ(contentOf(*buffer, 0, buffer->size()), reference) << "step " << step;
        for (const Taken &t : taken) {
            const auto [first, second] = t.snapshot.pieces();
            ASSERT_EQ(std::string(first) + std::string(second), t.bytes) << "step " << step;
        }
    }
    buffer.reset(); // the buffer gone, its block with it unless a snapshot keeps it
    for (const Taken &t : taken) {
        const auto [first, second] = t.snapshot.pieces();
        EXPECT_EQ(std::string(first) + std::string(second), t.bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomReplacements, testing::Values(1u, 2u, 3u, 77u));

// What a snapshot costs: its bytes stay where the buffer holds them, across the gap too, until an
// edit would write over them; a snapshot of most of the block then keeps the block instead. Each
// row takes one and edits the buffer once.
constexpr Pos kCostSize = 100000;
constexpr Pos kCostGap = 50000; // where the gap stands when the snapshot is taken

struct SnapshotCostRow
{
    const char *name;
    Pos from;
    Pos to;
    std::function<void(GapBuffer &buffer)> edit;
    bool stillShared; // whether the snapshot's bytes are still in the buffer's block, none copied
};

void PrintTo(const SnapshotCostRow &row, std::ostream *os)
{
    *os << row.name;
}

const SnapshotCostRow kSnapshotCosts[] = {
    {"TypingAtTheGap", 0, kCostGap, [](GapBuffer &b) { b.replace(kCostGap, kCostGap, "xy"); }, true},
    {"TypingAtTheGapInsideTheBytes", kCostGap - 10, kCostGap + 10,
     [](GapBuffer &b) { b.replace(kCostGap, kCostGap, "xy"); }, true},
    {"TypingBeforeBytesAfterTheGap", kCostGap + 10, kCostGap + 100,
     [](GapBuffer &b) { b.replace(10, 10, "x"); }, true},
    {"DeletingBeforeBytesAfterTheGap", kCostGap + 10, kCostGap + 100,
     [](GapBuffer &b) { b.replace(kCostGap - 100, kCostGap, ""); }, true},
    {"TypingAfterBytesAfterTheGap", kCostGap + 10, kCostGap + 100,
     [](GapBuffer &b) { b.replace(kCostSize, kCostSize, "x"); }, false},
    {"TypingAfterBytesBeforeTheGap", 10, 100, [](GapBuffer &b) { b.replace(kCostSize, kCostSize, "x"); },
     true},
    {"TypingInsideBytesBeforeTheGap", 10, 100, [](GapBuffer &b) { b.replace(50, 50, "x"); }, false},
    {"DeletingTheBytes", 10, 100, [](GapBuffer &b) { b.replace(10, 100, ""); }, true},
    {"TypingOverTheBytes", 10, 100, [](GapBuffer &b) { b.replace(10, 100, "xy"); }, false},
    {"TypingOverAllOfTheText", 0, kCostSize, [](GapBuffer &b) { b.replace(0, kCostSize, "x"); }, true},
    {"TypingAtTheEndOfAllOfTheText", 0, kCostSize, [](GapBuffer &b) { b.replace(kCostSize, kCostSize, "x"); },
     true},
    {"ANewTextAfterAFewBytes", 10, 100, [](GapBuffer &b) { b.assign("new"); }, false},
    {"ANewTextAfterAllOfTheText", 0, kCostSize, [](GapBuffer &b) { b.assign("new"); }, true},
};

class SnapshotCost : public testing::TestWithParam<SnapshotCostRow>
{
};

TEST_P(SnapshotCost, CopiesOnlyWhereTheBufferWritesOverItsBytes)
{
    const SnapshotCostRow &row = GetParam();
    std::string text(static_cast<std::size_t>(kCostSize), ' ');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(i * 7 % 251);
    GapBuffer buffer;
    buffer.assign(text);
    buffer.replace(kCostGap, kCostGap, ""); // only moves the gap
    const auto [before, after] = buffer.pieces(row.from, row.to);
    const TextSnapshot snapshot = buffer.snapshot(row.from, row.to);
    EXPECT_TRUE(snapshot.sharesTextBlock());
    EXPECT_EQ(snapshot.pieces().first.data(), before.data());
    EXPECT_EQ(snapshot.pieces().second.data(), after.data());

    row.edit(buffer);

    EXPECT_EQ(snapshot.sharesTextBlock(), row.stillShared);
    const auto [first, second] = snapshot.pieces();
    EXPECT_EQ(std::string(first) + std::string(second),
              text.substr(static_cast<std::size_t>(row.from), static_cast<std::size_t>(row.to - row.from)));
}

INSTANTIATE_TEST_SUITE_P(Edits, SnapshotCost, testing::ValuesIn(kSnapshotCosts),
                         [](const auto &info) { return std::string(info.param.name); });

// A loaded text is kept where the loader wrote it, and typing at its start fills the room the
// storage kept in front instead of moving the text.
TEST(GapBufferAdopt, KeepsTheStoragesBytesWhereTheyAre)
{
    const std::string text(100000, 'q');
    TextStorage storage(static_cast<Pos>(text.size()));
    std::memcpy(storage.data(), text.data(), text.size());
    const char *where = storage.data();

    GapBuffer buffer;
    buffer.assign("old");
    buffer.adopt(std::move(storage));
    ASSERT_EQ(buffer.size(), static_cast<Pos>(text.size()));
    EXPECT_EQ(buffer.pieces(0, buffer.size()).first.data(), where);

    buffer.replace(0, 0, "typed");
    const auto [typed, rest] = buffer.pieces(0, buffer.size());
    EXPECT_EQ(typed, "typed");
    EXPECT_EQ(rest.data(), where);
    EXPECT_EQ(contentOf(buffer, 0, buffer.size()), "typed" + text);
}

} // namespace
