#pragma once

#include <cstddef>

// The sizes of the parts in which large texts pass through the program, each with its reason.

// A save hands the file at most this many bytes in one write(2). One call for a whole piece of the
// text makes the kernel copy and account it in one go while the disk waits; parts of a few MiB let
// the write-back start alongside, as dd bs=4M does. Measured on a 1 GiB save against dd bs=4M,
// fsync and a rename (bench/save_bench, a loaded machine): 4 MiB parts 0.89-0.95x, one write per
// piece 1.14-1.28x; 1, 16 and 64 MiB no better than 4 beyond the noise.
inline constexpr std::size_t kSavePart = std::size_t(4) << 20;
