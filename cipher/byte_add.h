#pragma once

#include "core/cpu_features.h"
#include "core/part_sizes.h" // kByteAddStreamingFrom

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
