#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The start of every line of `text`, counted the plain way: a line ends at each CR LF pair.
inline std::vector<std::int64_t> lineStartsOf(const std::string &text)
{
    std::vector<std::int64_t> starts {0};
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '\r' && text[i + 1] == '\n')
            starts.push_back(static_cast<std::int64_t>(i + 2));
    }
    return starts;
}
