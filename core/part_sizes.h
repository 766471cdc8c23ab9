#pragma once

#include <cstddef>

// The sizes in which large texts are read, made and handed on, each with the reason for it. They
// follow from this machine class's memory (a second-level cache of 1 MiB or more per core, huge
// pages of 2 MiB), not from any format: changing one changes speed, never a result.

// The kernel backs only aligned 2 MiB ranges with huge pages, and here only ranges marked for them.
inline constexpr std::size_t kHugePage = std::size_t(2) << 20;

// A file whose bytes are looked at as they arrive (indexed, normalised) is read in parts of this
// size: one part and what is made of it stay in the second-level cache, so that the bytes are read
// from memory once.
inline constexpr std::size_t kReadPart = std::size_t(256) << 10;

// The first read of a file that reports no size (files under /proc report 0), and the least a
// storage grows by when a file holds more than it reported: most such files are small.
inline constexpr std::size_t kUnknownSizeStep = std::size_t(64) << 10;

// A plain text whose line breaks are mended is read in parts of this size: up to twice as many
// bytes come out, and part and result stay in the second-level cache together.
inline constexpr std::size_t kNormalisePart = std::size_t(128) << 10;

// A cipher action shifts a text a window of this size at a time and indexes each window while it
// is still in the cache; the window is long enough that the shift keeps its own speed.
inline constexpr std::size_t kTransformWindow = std::size_t(256) << 10;

// From this many bytes on, the shift's vector loops write a separate target past the caches:
// source and target together no longer fit in a typical last-level cache, and the bytes the target
// held before need not be read first. Below it streaming loses to plain stores, and in place it
// always does: there each line has just been read into the cache anyway.
inline constexpr std::size_t kByteAddStreamingFrom = std::size_t(8) << 20;

// A save hands the file at most this many bytes in one write(2). One call for a whole piece of the
// text makes the kernel copy and account it in one go while the disk waits; parts of a few MiB let
// the write-back start alongside, as dd bs=4M does. Measured on a 1 GiB save against dd bs=4M,
// fsync and a rename (bench/save_bench, a loaded machine): 4 MiB parts 0.89-0.95x, one write per
// piece 1.14-1.28x; 1, 16 and 64 MiB no better than 4 beyond the noise.
inline constexpr std::size_t kSavePart = std::size_t(4) << 20;
