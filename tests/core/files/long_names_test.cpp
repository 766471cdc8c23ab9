// Names near the system's limits: every name the system accepts saves, on every road, and leaves
// nothing beside the file.
#include "core/files/save_whole_file.h"
#include "tests/core/files/file_fixture.h"
#include "tests/support/row_name.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

enum class Road { NewFile, Copy, InPlace };

struct LongNameRow
{
    const char *name;
    std::size_t pathLength; // the whole name's length in bytes; 0 for a short folder and a long last part
    std::size_t lastPartLength; // for a short folder
    Road road;
    int refused; // the error number of a name the system refuses, or 0
};

constexpr std::size_t kLongestPath = PATH_MAX - 1; // the system counts the terminating zero

const LongNameRow kLongNameRows[] = {
    {"ALastPartOf255BytesAsANewFile", 0, NAME_MAX, Road::NewFile, 0},
    {"ALastPartOf255BytesReplacedByACopy", 0, NAME_MAX, Road::Copy, 0},
    {"ALastPartOf255BytesWrittenInPlace", 0, NAME_MAX, Road::InPlace, 0},
    {"APathOf4095BytesAsANewFile", kLongestPath, 200, Road::NewFile, 0},
    {"APathOf4095BytesReplacedByACopy", kLongestPath, 200, Road::Copy, 0},
    {"APathOf4095BytesWrittenInPlace", kLongestPath, 200, Road::InPlace, 0},
    {"ALastPartOf256BytesIsRefused", 0, NAME_MAX + 1, Road::NewFile, ENAMETOOLONG},
    {"APathOf4096BytesIsRefused", kLongestPath + 1, 200, Road::Copy, ENAMETOOLONG},
};

class LongName : public FileTest, public testing::WithParamInterface<LongNameRow>
{
};

TEST_P(LongName, SavesWhereTheSystemTakesTheName)
{
    const LongNameRow &row = GetParam();
    // Folders of up to 200 bytes down to where a last part of 100 to 200 bytes makes the whole
    // length.
    std::string folder = dir.path();
    while (row.pathLength > 0 && row.pathLength - folder.size() - 1 > 200) {
        const std::size_t step = std::min<std::size_t>(200, row.pathLength - folder.size() - 1 - 1 - 100);
        folder += "/" + std::string(step, 'd');
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0) << folder.size();
    }
    const std::size_t lastLength =
        row.pathLength > 0 ? row.pathLength - folder.size() - 1 : row.lastPartLength;
    const std::string target = folder + "/" + std::string(lastLength, 'f');
    ASSERT_TRUE(row.pathLength == 0 || target.size() == row.pathLength) << target.size();
    if (row.road != Road::NewFile && !row.refused) {
        writeBytes(target, "old text");
    }
    if (row.road == Road::InPlace) {
        ASSERT_EQ(::link(target.c_str(), (folder + "/second").c_str()), 0);
    }
    const std::vector<std::string> before = entriesOf(folder);
    const ino_t inode = statOf(target).st_ino;

    const std::string said = save(target, bytesOf("new text"));

    if (row.refused) {
        EXPECT_EQ(said, "create " + std::to_string(row.refused) + " " + target);
        EXPECT_EQ(entriesOf(folder), before);
        return;
    }
    EXPECT_EQ(said, "");
    EXPECT_EQ(readBytes(target), "new text");
    std::vector<std::string> expected = before;
    if (row.road == Road::NewFile)
        expected = {std::string(lastLength, 'f')};
    EXPECT_EQ(entriesOf(folder), expected) << "nothing is left beside the file";
    if (row.road != Road::NewFile) {
        EXPECT_EQ(statOf(target).st_ino == inode, row.road == Road::InPlace) << "the road the row names";
    }
    if (row.road == Road::InPlace) {
        EXPECT_EQ(readBytes(folder + "/second"), "new text");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LongName, testing::ValuesIn(kLongNameRows), RowName());

} // namespace
