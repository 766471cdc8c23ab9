#pragma once

#include "bench/bare_line_index.h"
#include "bench/huge_block.h"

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

// read(2) of the whole file into fresh huge-page memory, then one pass that indexes its lines: what
// an open of a text that needs no mending is held to.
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
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, block.data() + done, size - done);
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return {done, IndexLines(block.data(), done).lines};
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
    std::vector<char> part(256 * 1024);
    Read expanded;
    char *out = text.data();
    const char *indexed = out; // a CR that ends a part waits for its LF: indexed with it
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
        const char *whole = out - (afterCr ? 1 : 0);
        expanded.lines += IndexLines(indexed, static_cast<std::size_t>(whole - indexed)).lines - 1;
        indexed = whole;
    }
    if (afterCr) {
        *out++ = '\n';
        ++expanded.lines;
    }
    ::close(fd);
    expanded.size = static_cast<std::size_t>(out - text.data());
    return expanded;
}

} // namespace bare
