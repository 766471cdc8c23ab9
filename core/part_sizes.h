#pragma once

#include <cstddef>

// The sizes of the parts in which large texts pass through the program, each with its reason.

// A save hands the file at most this many bytes in one write(2). One call for the whole text makes
// the kernel copy and account it in one go, while the disk sits idle; parts of a few MiB keep the
// page cache's writeback busy alongside, as a bare program writing 4 MiB blocks does.
inline constexpr std::size_t kSavePart = std::size_t(4) << 20;
