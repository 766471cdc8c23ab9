// What the large steps cost in memory touched for the first time, read as the growth of the resident
// set (the honest count of first touches, whatever the page size): a cipher action done again
// writes over the text it replaces, a text replaced again takes the block of the one replaced
// before, and a paste of the area's own copy touches only the new block it builds.
#include "core/text/block_pool.h"
#include "core/text/text_model.h"
#include "tests/support/resident_memory.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using Pos = TextModel::Pos;

constexpr Pos kMiB = Pos(1) << 20;
// Sparse marks, so that the index's own memory stays far below what the tests look for.
constexpr LineIndex::Spacing kSparse {1024, 1 << 20};

// Lines of 80 bytes of `letter` and their CR LF.
TextStorage lines(Pos size, char letter = 'a')
{
    TextStorage storage(size);
    char *bytes = storage.data();
    std::memset(bytes, letter, static_cast<std::size_t>(size));
    for (Pos at = 80; at + 1 < size; at += 82) {
        bytes[at] = '\r';
        bytes[at + 1] = '\n';
    }
    return storage;
}

ByteTransform adding(int key)
{
    return [key](const char *from, char *to, std::size_t size) {
        std::transform(from, from + size, to, [key](char byte) { return static_cast<char>(byte + key); });
    };
}

TEST(FirstTouch, ACipherActionDoneAgainWritesOverTheTextItReplaces)
{
    constexpr Pos kSize = 64 * kMiB;
    TextModel plain(TextModel::kDefaultCapacity, kSparse);
    TextModel cipher(TextModel::kDefaultCapacity, kSparse);
    plain.takeText(lines(kSize));
    ASSERT_TRUE(cipher.takeTransformOf(plain, adding(3)));

    const std::size_t grown = PeakGrowth([&] { ASSERT_TRUE(cipher.takeTransformOf(plain, adding(5))); });

    EXPECT_LT(grown, static_cast<std::size_t>(kSize / 8))
        << "the cipher text was made in memory touched for the first time";
    EXPECT_EQ(cipher.at(0), static_cast<unsigned char>('a' + 5));
    EXPECT_EQ(cipher.at(80), static_cast<unsigned char>('\r' + 5));
}

// Where the old text cannot be written over (a load reads the file before it knows the text), the
// new one takes the block that the text replaced the time before let go of.
TEST(FirstTouch, ATextReplacedAgainTakesTheBlockOfTheOneReplacedBefore)
{
    constexpr Pos kSize = 64 * kMiB;
    BlockPool::instance().releaseAll();
    TextModel model(TextModel::kDefaultCapacity, kSparse);
    ASSERT_TRUE(model.takeText(lines(kSize, 'a')));
    ASSERT_TRUE(model.takeText(lines(kSize, 'b'))); // lets go of the first text's block

    const std::size_t grown = PeakGrowth([&] { ASSERT_TRUE(model.takeText(lines(kSize, 'c'))); });

    EXPECT_LT(grown, static_cast<std::size_t>(kSize / 8))
        << "the new text went into memory touched for the first time";
    EXPECT_EQ(model.at(kSize - 3), 'c');
}

TEST(FirstTouch, APasteOfTheAreasOwnCopyTouchesOnlyTheNewText)
{
    constexpr Pos kSize = 32 * kMiB;
    TextModel model(TextModel::kDefaultCapacity, kSparse);
    model.takeText(lines(kSize));
    model.selectAll();
    const TextSnapshot copy = model.snapshot(0, kSize);
    const Pos middle = kSize / 2 / 82 * 82; // a line start: the paste mends no break
    model.setCaret(middle);

    const std::size_t grown = PeakGrowth([&] { ASSERT_TRUE(model.insertSnapshot(copy)); });

    // The new text's block, and nothing besides beyond a little.
    EXPECT_LE(grown, static_cast<std::size_t>(2 * kSize + 2 * kSize / 8))
        << "the pasted bytes were gathered into fresh memory before they were copied in";
    ASSERT_EQ(model.size(), 2 * kSize);
    const auto [first, second] = copy.pieces();
    EXPECT_EQ(first.size() + second.size(), static_cast<std::size_t>(kSize));
    EXPECT_TRUE(model.equals(std::string(first.substr(0, middle)) + std::string(first)
                             + std::string(first.substr(middle))));
}

TEST(FirstTouch, ADeletionOfAllOfTheTextCopiesNoneOfIt)
{
    constexpr Pos kSize = 32 * kMiB;
    TextModel model(TextModel::kDefaultCapacity, kSparse);
    model.takeText(lines(kSize));
    model.selectAll();

    const std::size_t grown = PeakGrowth([&] { ASSERT_TRUE(model.removeSelection()); });

    EXPECT_LT(grown, static_cast<std::size_t>(kSize / 8)) << "the removed bytes were copied for the undo";
    EXPECT_EQ(model.size(), 0);
    EXPECT_EQ(model.lastChangeRemoved().size(), static_cast<std::size_t>(kSize));
    ASSERT_TRUE(model.undo());
    EXPECT_EQ(model.size(), kSize);
    EXPECT_EQ(model.at(80), '\r');
}

// A session's large steps one after the other, each with whether it may map memory anew, and the
// memory that the blocks of text hold after each: never more than 2.1 times the texts held (the
// areas' and the copy's), nothing once they are all gone.
struct SessionStep
{
    const char *name;
    bool mapsAnew; // whether the step may take memory the process never touched
    std::function<void()> run;
};

TEST(FirstTouch, ASessionHoldsNoMoreThanTwiceItsTextsAndMapsAnewOnlyWhatItMustHold)
{
    constexpr Pos kSize = 64 * kMiB;
    BlockPool &pool = BlockPool::instance();
    pool.releaseAll();
    TextModel plain(TextModel::kDefaultCapacity, kSparse);
    TextModel cipher(TextModel::kDefaultCapacity, kSparse);
    std::optional<TextSnapshot> copy;
    const SessionStep steps[] = {
        {"Open", true,
         [&] {
             plain.takeText(lines(kSize, 'a'));
         }},
        {"Encipher", true,
         [&] {
             cipher.takeTransformOf(plain, adding(3));
         }},
        {"EncipherWithAnotherKey", false,
         [&] {
             cipher.takeTransformOf(plain, adding(5));
         }},
        {"OpenAnother", true,
         [&] {
             plain.takeText(lines(kSize, 'b'));
         }},
        {"EncipherIt", false,
         [&] {
             cipher.takeTransformOf(plain, adding(3));
         }},
        {"CopyAllOfItThenType", false,
         [&] {
             copy = cipher.snapshot(0, cipher.size());
             cipher.insert("typed");
         }},
        {"CopySomethingElse", false,
         [&] {
             copy = cipher.snapshot(0, 10);
         }},
        {"ClearTheCipherText", false,
         [&] {
             cipher.setText("");
         }},
        {"OpenAThird", false,
         [&] {
             plain.takeText(lines(kSize, 'c'));
         }},
        {"ClearTheText", false,
         [&] {
             plain.setText("");
             copy.reset();
         }},
    };
    for (const SessionStep &step : steps) {
        const std::size_t fresh = pool.freshBytes();
        step.run();
        EXPECT_EQ(pool.freshBytes() > fresh, step.mapsAnew) << step.name;
        const std::size_t texts =
            static_cast<std::size_t>(plain.size() + cipher.size() + (copy ? copy->size() : 0));
        EXPECT_LE(pool.inUseBytes() + pool.keptBytes(), texts * 21 / 10) << step.name;
    }
    EXPECT_EQ(pool.inUseBytes() + pool.keptBytes(), 0u);
}

} // namespace
