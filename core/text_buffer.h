#pragma once

#include <cstdint>
#include <limits>
#include <string>

// A text buffer is a std::string of bytes in Windows-1252, one byte per character. Its length is
// counted as a signed 32-bit number, which is also the most a text area can hold.
using TextBuffer = std::string;

inline constexpr std::size_t kMaxTextBufferLength = std::numeric_limits<std::int32_t>::max();
