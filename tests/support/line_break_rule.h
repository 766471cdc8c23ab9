#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The plain side's line-break rule on a whole text at once, written apart from the program's scan:
// every LF not after a CR gains a CR before it, every CR not before an LF gains an LF after it.
inline std::string WholeTextLineBreakRule(std::string_view in)
{
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r'))
            out += '\r';
        out += in[i];
        if (in[i] == '\r' && (i + 1 == in.size() || in[i + 1] != '\n'))
            out += '\n';
    }
    return out;
}
