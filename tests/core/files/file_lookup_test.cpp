#include "core/files/file_lookup.h"
#include "tests/core/files/file_fixture.h"
#include "tests/support/row_name.h"

#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

struct AbsoluteRow
{
    const char *name;
    std::string given;
    std::string expected; // "<cwd>" stands for the working folder
};

const AbsoluteRow kAbsoluteRows[] = {
    {"AbsoluteNameKept", "/a/./b", "/a/./b"},
    {"RelativeNameInsideTheWorkingFolder", "a/b.txt", "<cwd>/a/b.txt"},
    {"LeadingDotPartsLeftOut", ".//./a", "<cwd>/a"},
    {"ParentKept", "../a", "<cwd>/../a"},
    {"HiddenFileIsNoDotPart", ".a", "<cwd>/.a"},
    {"BytesThatAreNoUtf8Kept", "\xE9\xFF", "<cwd>/\xE9\xFF"},
    {"EmptyNameStaysEmpty", "", ""},
};

class Absolute : public testing::TestWithParam<AbsoluteRow>
{
};

TEST_P(Absolute, TakesARelativeNameInsideTheWorkingFolder)
{
    const AbsoluteRow &row = GetParam();
    char folder[4096];
    ASSERT_NE(::getcwd(folder, sizeof folder), nullptr);
    std::string expected = row.expected;
    if (expected.starts_with("<cwd>"))
        expected.replace(0, 5, std::string(folder) == "/" ? "" : folder);
    EXPECT_EQ(AbsoluteName(row.given), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Absolute, testing::ValuesIn(kAbsoluteRows), RowName());

TEST(AbsoluteName, LeavesARelativeNameWhenTheWorkingFolderIsGone)
{
    TemporaryFolder parent;
    ASSERT_TRUE(parent.isValid());
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    const std::string gone = parent.path() + "/gone";
    ASSERT_EQ(::mkdir(gone.c_str(), 0700), 0);
    ASSERT_EQ(::chdir(gone.c_str()), 0);
    ASSERT_EQ(::rmdir(gone.c_str()), 0);
    const std::string name = AbsoluteName("a.txt");
    ASSERT_EQ(::chdir(before), 0);
    EXPECT_EQ(name, "a.txt");
}

TEST(ReportedSize, IsTheFilesSizeAndZeroWhereThereIsNone)
{
    TemporaryFolder folder;
    ASSERT_TRUE(folder.isValid());
    const std::string file = folder.path() + "/f";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 12345), 0);
    ::close(fd);
    const std::string link = folder.path() + "/link";
    ASSERT_EQ(::symlink("f", link.c_str()), 0);
    EXPECT_EQ(ReportedSizeOf(file), 12345U);
    EXPECT_EQ(ReportedSizeOf(link), 12345U) << "a link is followed";
    EXPECT_EQ(ReportedSizeOf(folder.path() + "/missing"), 0U);
    EXPECT_EQ(ReportedSizeOf(""), 0U);
}

} // namespace
