#pragma once

#include "core/cpu_features.h"

#include <cstddef>
#include <vector>

// The loop behind every shift: adds an amount to each byte, modulo 256, from a source range into a
// target range that is either the same or does not overlap it. One loop per instruction set, the
// widest that the processor reports chosen at run time, so that the binary stays portable x86-64.
using ByteAddLoop = VectorLoop;

// The loops this processor can run, narrowest first; AddToEveryByte without a loop uses the last.
const std::vector<ByteAddLoop> &AvailableByteAddLoops();

void AddToEveryByte(ByteAddLoop loop, const char *source, char *target, std::size_t count,
                    unsigned char amount);
void AddToEveryByte(const char *source, char *target, std::size_t count, unsigned char amount);

// From this many bytes on, the vector loops write a separate target past the caches: source and
// target together no longer fit in a typical last-level cache, and the bytes the target held before
// need not be read first. Below it streaming loses to plain stores, and in place it always does:
// there each line has just been read into the cache anyway.
inline constexpr std::size_t kByteAddStreamingFrom = 8 * 1024 * 1024;
