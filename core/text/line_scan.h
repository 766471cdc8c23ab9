#pragma once

#include "core/cpu_features.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The vector scan behind the line index: finds the CR LF pairs of a text read piece by piece (the
// two sides of a gap, an insertion between old bytes), a pair split between two pieces included,
// and counts the CR and LF bytes that are not part of a pair. The bytes are taken 64 at a time,
// one bit per byte, so that a text with a line break every two bytes costs no more per byte than
// one with none.
namespace line_scan {

using Pos = std::int64_t;

inline constexpr std::size_t kChunk = 64;
// Chunks handed to a consumer at once: 4 KiB of text, the masks staying in the first-level cache.
inline constexpr std::size_t kWindowChunks = 64;

// What the scan carries from one chunk, and one piece, to the next.
struct Carry
{
    std::uint64_t crBefore = 0; // 1 when the byte before the next one is a CR
    std::uint64_t lone = 0; // CR and LF bytes so far that are not part of a pair
};

// Fills pairs[k] for `chunks` whole chunks from p: bit j is set when the byte at 64 k + j is the LF
// of a CR LF pair, so that a line starts right after it.
using MaskLoop = void (*)(const char *p, std::size_t chunks, std::uint64_t *pairs, Carry &carry);

// The loop for an instruction set this processor can run (one of AvailableVectorLoops()).
MaskLoop maskLoop(VectorLoop loop);
// The same for the last `size` (< 64) bytes of a piece.
void maskTail(const char *p, std::size_t size, std::uint64_t &pairs, Carry &carry);

inline unsigned popcount(std::uint64_t x)
{
    // Without the popcnt instruction, which portable x86-64 lacks, the compiler calls a library.
    x = x - ((x >> 1) & 0x5555555555555555u);
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<unsigned>((x * 0x0101010101010101u) >> 56);
}

// Scans `piece`, whose first byte stands at position `at` of the text, handing the consumer each
// window as consume(position of its first byte, pairs, chunks, bytes): the last chunk of a piece
// may hold fewer than 64 bytes.
template<typename Consume>
void scan(MaskLoop loop, std::string_view piece, Pos at, Carry &carry, Consume &&consume)
{
    std::uint64_t pairs[kWindowChunks];
    const char *p = piece.data();
    std::size_t left = piece.size();
    while (left >= kChunk) {
        const std::size_t chunks = std::min(left / kChunk, kWindowChunks);
        loop(p, chunks, pairs, carry);
        const std::size_t bytes = chunks * kChunk;
        consume(at, pairs, chunks, bytes);
        p += bytes;
        at += static_cast<Pos>(bytes);
        left -= bytes;
    }
    if (left != 0) {
        maskTail(p, left, pairs[0], carry);
        consume(at, pairs, std::size_t(1), left);
    }
}

// The CR at the very end of a text has no LF to pair with: counted once the last piece is scanned.
inline std::uint64_t loneAtEnd(const Carry &carry)
{
    return carry.lone + carry.crBefore;
}

} // namespace line_scan
