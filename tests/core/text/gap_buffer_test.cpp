#include "core/text/gap_buffer.h"
#include "core/text/text_storage.h"

#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

using Pos = GapBuffer::Pos;

std::string contentOf(const GapBuffer &buffer, Pos from, Pos to)
{
    const auto [first, second] = buffer.pieces(from, to);
    return std::string(first) + std::string(second);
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
        const Pos size = static_cast<Pos>(reference.size());
        const Pos from = pick(size + 1);
        const Pos to = from + pick(std::min<Pos>(size - from, 40) + 1);
        const Pos length = pick(10) == 0 ? pick(20000) : pick(8);
        std::string bytes(static_cast<std::size_t>(length), '\0');
        for (char &c : bytes)
            c = static_cast<char>(rng());
        buffer.replace(from, to, bytes);
        reference.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from), bytes);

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

INSTANTIATE_TEST_SUITE_P(Seeds, RandomReplacements, testing::Values(1u, 2u, 3u, 77u));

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
