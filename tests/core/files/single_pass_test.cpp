// A save from a stream that can be read only once (standard input, a pipe): on every road the
// producer is asked exactly once, and the file gets every byte the stream held.
#include "core/files/save_whole_file.h"
#include "tests/core/files/file_fixture.h"
#include "tests/support/row_name.h"

#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

enum class Existing { None, OneName, TwoNames };

struct StreamRow
{
    const char *name;
    Existing existing;
    bool sizeKnown; // the size is told in advance, or kUnknownSize
};

const StreamRow kStreamRows[] = {
    {"NewFile", Existing::None, false},
    {"ReplacedByACopy", Existing::OneName, false},
    {"WrittenInPlace", Existing::TwoNames, false},
    {"WrittenInPlaceWithItsSizeKnown", Existing::TwoNames, true},
};

class SaveFromAStream : public FileTest, public testing::WithParamInterface<StreamRow>
{
};

TEST_P(SaveFromAStream, AsksTheProducerOnceAndWritesEveryByte)
{
    const StreamRow &row = GetParam();
    const std::string target = path("out.vlm");
    if (row.existing != Existing::None)
        writeBytes(target, std::string(1 << 20, 'o'));
    if (row.existing == Existing::TwoNames) {
        ASSERT_EQ(::link(target.c_str(), path("second").c_str()), 0);
    }
    std::string sent;
    for (int i = 0; sent.size() < (std::size_t(9) << 20); ++i)
        sent += "line " + std::to_string(i) + "\r\n";
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    std::thread writer([&] {
        for (std::size_t done = 0; done < sent.size();) {
            const ssize_t put =
                ::write(pipe[1], sent.data() + done, std::min<std::size_t>(sent.size() - done, 1 << 16));
            if (put <= 0)
                break;
            done += static_cast<std::size_t>(put);
        }
        ::close(pipe[1]);
    });

    int asked = 0;
    const std::string said = [&] {
        try {
            WriteWholeFile(target, row.sizeKnown ? sent.size() : kUnknownSize, [&](const ByteSink &sink) {
                ++asked;
                char part[1 << 16];
                for (ssize_t got; (got = ::read(pipe[0], part, sizeof part)) > 0;) {
                    if (!sink(std::string_view(part, static_cast<std::size_t>(got))))
                        return false;
                }
                return true;
            });
        } catch (const FileError &failure) {
            return describe(failure);
        }
        return std::string();
    }();
    writer.join();
    ::close(pipe[0]);

    EXPECT_EQ(said, "");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(readBytes(target) == sent, true) << "every byte of the stream";
    if (row.existing == Existing::TwoNames) {
        EXPECT_EQ(readBytes(path("second")) == sent, true);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SaveFromAStream, testing::ValuesIn(kStreamRows), RowName());

} // namespace
