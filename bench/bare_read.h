#pragma once

#include "bench/bare_line_index.h"
#include "bench/huge_block.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The references an open is held to, apart from the program's own loops, so that a change there
// cannot move them.
namespace bare {

// What a bare open made: the text's size and its lines.
struct Read
{
    std::size_t size = 0;
    std::uint64_t lines = 1;
};

// read(2) of the whole file into fresh huge-page memory, in parts, each part's lines indexed as soon
// as it is read: what an open of a text that needs no mending is held to. One pass over the memory,
// so that the first touch of each page and the index share it.
inline Read ReadAndIndex(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info
    {
    };
    if (fd < 0 || ::fstat(fd, &info) != 0)
        std::abort();
    const auto size = static_cast<std::size_t>(info.st_size);
    HugeBlock block(size);
    RunningIndex index(block.data());
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, block.data() + done, std::min(RunningIndex::kPart, size - done));
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
        index.upTo(block.data() + done);
    }
    ::close(fd);
    return {done, index.finish(block.data() + done)};
}

// What a plain-side open of a file with lone breaks is held to: the file read in parts of
// 256 KiB into one small buffer, each part expanded into fresh huge-page memory sized for twice the
// file (every lone CR or LF gains its partner, as one writes it at first go: a byte at a time), and
// the expanded part indexed while it is still in the cache. One pass, and the file is never held
// whole.
inline Read ReadExpandAndIndex(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info
    {
    };
    if (fd < 0 || ::fstat(fd, &info) != 0)
        std::abort();
    const auto size = static_cast<std::size_t>(info.st_size);
    HugeBlock text(2 * size + 1);
    std::vector<char> part(RunningIndex::kPart);
    Read expanded;
    char *out = text.data();
    RunningIndex index(out);
    bool afterCr = false;
    for (;;) {
        const ssize_t got = ::read(fd, part.data(), part.size());
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            const char c = part[static_cast<std::size_t>(i)];
            if (c == '\n') {
                if (!afterCr)
                    *out++ = '\r';
            } else if (afterCr) {
                *out++ = '\n';
            }
            *out++ = c;
            afterCr = c == '\r';
        }
        index.upTo(out);
    }
    if (afterCr)
        *out++ = '\n';
    ::close(fd);
    expanded.size = static_cast<std::size_t>(out - text.data());
    expanded.lines = index.finish(out);
    return expanded;
}

} // namespace bare
