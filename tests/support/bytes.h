#pragma once

#include <initializer_list>
#include <string>

// Texts are bytes: these build them from byte values.

inline std::string bytes(std::initializer_list<int> values)
{
    std::string text;
    for (int value : values)
        text.push_back(static_cast<char>(value));
    return text;
}

// The 256 byte values in order.
inline std::string everyByte()
{
    std::string text;
    for (int value = 0; value < 256; ++value)
        text.push_back(static_cast<char>(value));
    return text;
}
