#pragma once

#include "core/part_sizes.h"

#include <cstddef>
#include <string>

// Marks the whole kHugePage ranges inside [data, data + size) for huge pages: for a large buffer
// from the heap (a string, a QByteArray, a QString) about to be filled for the first time, so that
// its first touch costs one page fault per 2 MiB instead of one per 4 KiB. Only a hint: where the
// kernel has none, the buffer works as well. A buffer smaller than two huge pages is left alone.
void AdviseHugePages(void *data, std::size_t size) noexcept;

// An empty string with room for `capacity` bytes, advised so before anything is written to it.
std::string StringWithRoom(std::size_t capacity);
