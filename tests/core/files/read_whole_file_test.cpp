// Reading a whole file into a text's storage.
#include "core/files/file_error.h"
#include "core/files/read_whole_file.h"
#include "tests/core/files/file_fixture.h"
#include "tests/support/bytes.h"
#include "tests/support/row_name.h"
#include "tests/support/run_as.h"

#include <cerrno>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

// What a read gave: its bytes, or how it failed.
struct Outcome
{
    std::optional<std::string> bytes;
    std::optional<FileError> failure;
};

Outcome read(const std::string &path, std::size_t limit = kMaxTextBufferLength)
{
    try {
        return {std::string(ReadWholeFile(path, limit).view()), std::nullopt};
    } catch (const FileError &failure) {
        return {std::nullopt, failure};
    }
}

struct ContentRow
{
    const char *name;
    std::string bytes;
};

// Longer than the first read of a file whose size is unknown, and not a multiple of it.
std::string severalSteps()
{
    std::string bytes;
    for (int i = 0; i < 3 * 64 * 1024 + 5; ++i)
        bytes.push_back(static_cast<char>(i * 7 % 251));
    return bytes;
}

const ContentRow kContentRows[] = {
    {"EmptyFile", ""},
    {"EveryByteValue", everyByte()},
    {"ZeroBytesAndLoneBreaks", std::string("a\0\rb\n\0", 6)},
    {"SeveralReadsLong", severalSteps()},
};

class ReadContent : public FileTest, public testing::WithParamInterface<ContentRow>
{
};

TEST_P(ReadContent, GivesTheFileBytesExactly)
{
    writeBytes(path("in"), GetParam().bytes);
    const Outcome outcome = read(path("in"));
    ASSERT_FALSE(outcome.failure) << outcome.failure->message();
    EXPECT_EQ(*outcome.bytes, GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadContent, testing::ValuesIn(kContentRows), RowName());

struct LimitRow
{
    const char *name;
    // Prepares the file in the folder and returns its path.
    std::string (*prepare)(const std::string &folder);
    std::size_t limit;
    bool refused;
};

std::string tenBytes(const std::string &folder)
{
    writeBytes(folder + "/ten", "0123456789");
    return folder + "/ten";
}

// Reports the size 0, and holds more than a hundred bytes.
std::string processStatus(const std::string &)
{
    return "/proc/self/status";
}

const LimitRow kLimitRows[] = {
    {"RegularFileAtTheLimitIsRead", tenBytes, 10, false},
    {"RegularFileOverTheLimitIsRefused", tenBytes, 9, true},
    {"FileReportingZeroWithinTheLimitIsRead", processStatus, 1 << 20, false},
    {"FileReportingZeroIsRefusedOnceItPassesTheLimit", processStatus, 100, true},
};

class ReadLimit : public FileTest, public testing::WithParamInterface<LimitRow>
{
};

TEST_P(ReadLimit, RefusesAFileOnceItHoldsMore)
{
    const LimitRow &row = GetParam();
    const std::string file = row.prepare(dir.path());
    ASSERT_EQ(statOf(file).st_size == 0, row.prepare == processStatus);
    const Outcome outcome = read(file, row.limit);
    if (row.refused) {
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(outcome.failure->step(), FileError::Step::Open);
        EXPECT_EQ(outcome.failure->errorNumber(), EFBIG);
        EXPECT_EQ(outcome.failure->path(), file);
    } else {
        ASSERT_FALSE(outcome.failure) << outcome.failure->message();
        EXPECT_FALSE(outcome.bytes->empty());
        EXPECT_LE(outcome.bytes->size(), row.limit);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ReadLimit, testing::ValuesIn(kLimitRows), RowName());

TEST(ReadWholeFile, FileReportingZeroIsReadToItsEnd)
{
    // Pages of alternating protection are a mapping each, and the memory map lists every one of
    // them: longer than the first read of a file that reports no size.
    constexpr std::size_t kPages = 256;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    void *region = ::mmap(nullptr, kPages * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(region, MAP_FAILED);
    for (std::size_t i = 0; i < kPages; i += 2)
        ::mprotect(static_cast<char *>(region) + i * page, page, PROT_READ);
    const Outcome outcome = read("/proc/self/smaps");
    ::munmap(region, kPages * page);

    ASSERT_FALSE(outcome.failure) << outcome.failure->message();
    EXPECT_GT(outcome.bytes->size(), std::size_t(2 * 64 * 1024)) << "longer than the first reads";
    EXPECT_NE(outcome.bytes->find("\nVmFlags:"), std::string::npos);
    EXPECT_EQ(outcome.bytes->back(), '\n') << "ends with a whole line";
}

struct FailureRow
{
    const char *name;
    // Prepares the folder and returns the name to read.
    std::string (*prepare)(const std::string &folder);
    int errorNumber; // 0: no regular file
    bool asNobody; // read as nobody when the test runs as root, whom permissions do not stop
};

const FailureRow kFailureRows[] = {
    {"MissingFile", [](const std::string &d) { return d + "/missing"; }, ENOENT, false},
    {"InMissingFolder", [](const std::string &d) { return d + "/no-folder/a"; }, ENOENT, false},
    {"Folder",
     [](const std::string &d) {
         ::mkdir((d + "/folder").c_str(), 0755);
         return d + "/folder";
     },
     EISDIR, false},
    // Opened, it would wait for a writer.
    {"NamedPipe",
     [](const std::string &d) {
         ::mkfifo((d + "/pipe").c_str(), 0666);
         return d + "/pipe";
     },
     0, false},
    {"CharacterDevice", [](const std::string &) { return std::string("/dev/zero"); }, 0, false},
    {"UnreadableFile",
     [](const std::string &d) {
         writeBytes(d + "/secret", "secret");
         ::chmod((d + "/secret").c_str(), 0);
         return d + "/secret";
     },
     EACCES, true},
};

class ReadFailure : public FileTest, public testing::WithParamInterface<FailureRow>
{
};

TEST_P(ReadFailure, SaysWhatFailedOnWhichName)
{
    const FailureRow &row = GetParam();
    // The reader must reach the file.
    ::chmod(dir.path().c_str(), 0755);
    const std::string file = row.prepare(dir.path());
    const uid_t reader = row.asNobody && ::geteuid() == 0 ? kNobody : ::geteuid();
    // A read that waits on the node would hang the test; the alarm's signal ends it instead.
    ::alarm(20);
    const std::optional<std::string> said = RunAs(reader, [&]() -> std::string {
        const Outcome outcome = read(file);
        if (!outcome.failure)
            return "read " + std::to_string(outcome.bytes->size()) + " bytes";
        const FileError &failure = *outcome.failure;
        return std::string(failure.step() == FileError::Step::Open ? "open" : "other step") + " "
            + (failure.isNotRegularFile() ? "not regular" : std::to_string(failure.errorNumber())) + " "
            + failure.path();
    });
    ::alarm(0);
    EXPECT_EQ(said,
              "open " + (row.errorNumber == 0 ? std::string("not regular") : std::to_string(row.errorNumber))
                  + " " + file);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadFailure, testing::ValuesIn(kFailureRows), RowName());

} // namespace
