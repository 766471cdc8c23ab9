// What the large steps cost in memory touched for the first time, read as the growth of the resident
// set (the honest count of first touches, whatever the page size): a cipher action done again takes
// the block of the text it replaced the time before, and a paste of the area's own copy touches
// only the new block it builds.
#include "core/text/block_pool.h"
#include "core/text/text_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using Pos = TextModel::Pos;

constexpr Pos kMiB = Pos(1) << 20;
// Sparse marks, so that the index's own memory stays far below what the tests look for.
constexpr LineIndex::Spacing kSparse {1024, 1 << 20};

std::size_t resident()
{
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    unsigned long size = 0;
    unsigned long pages = 0;
    const int read = std::fscanf(statm, "%lu %lu", &size, &pages);
    std::fclose(statm);
    return read == 2 ? pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// Lines of 80 bytes and their CR LF.
TextStorage lines(Pos size)
{
    TextStorage storage(size);
    char *bytes = storage.data();
    std::memset(bytes, 'a', static_cast<std::size_t>(size));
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

TEST(FirstTouch, ACipherActionDoneAgainTakesTheBlockOfTheTextItReplaced)
{
    constexpr Pos kSize = 64 * kMiB;
    BlockPool::instance().releaseAll();
    TextModel plain(TextModel::kDefaultCapacity, kSparse);
    TextModel cipher(TextModel::kDefaultCapacity, kSparse);
    plain.takeText(lines(kSize));
    ASSERT_TRUE(cipher.takeText(plain.transformed(adding(3))));
    ASSERT_TRUE(cipher.takeText(plain.transformed(adding(5)))); // lets go of the first cipher text

    const std::size_t before = resident();
    IndexedText again = plain.transformed(adding(7));
    const std::size_t grown = resident() - std::min(before, resident());

    EXPECT_LT(grown, static_cast<std::size_t>(kSize / 8))
        << "the cipher text was made in memory touched for the first time";
    ASSERT_TRUE(cipher.takeText(std::move(again)));
    EXPECT_EQ(cipher.at(0), static_cast<unsigned char>('a' + 7));
    EXPECT_EQ(cipher.at(80), static_cast<unsigned char>('\r' + 7));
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

    const std::size_t before = resident();
    ASSERT_TRUE(model.insertSnapshot(copy));
    const std::size_t grown = resident() - std::min(before, resident());

    // The new text's block, and nothing besides beyond a little.
    EXPECT_LE(grown, static_cast<std::size_t>(2 * kSize + 2 * kSize / 8))
        << "the pasted bytes were gathered into fresh memory before they were copied in";
    ASSERT_EQ(model.size(), 2 * kSize);
    const auto [first, second] = copy.pieces();
    EXPECT_EQ(first.size() + second.size(), static_cast<std::size_t>(kSize));
    EXPECT_TRUE(model.equals(std::string(first.substr(0, middle)) + std::string(first)
                             + std::string(first.substr(middle))));
}

} // namespace
