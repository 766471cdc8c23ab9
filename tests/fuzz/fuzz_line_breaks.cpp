// NormalizeLineBreaks never leaves a lone CR or LF, keeps every other byte in order, and gives a
// text without CR and LF back unchanged.
#include "core/line_breaks.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view in(reinterpret_cast<const char *>(data), size);
    const std::string out = NormalizeLineBreaks(in);

    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\r' && (i + 1 >= out.size() || out[i + 1] != '\n'))
            std::abort();
        if (out[i] == '\n' && (i == 0 || out[i - 1] != '\r'))
            std::abort();
    }

    // Without the breaks, both texts hold the same bytes in the same order.
    auto withoutBreaks = [](std::string_view s) {
        std::string r;
        for (char c : s) {
            if (c != '\r' && c != '\n')
                r.push_back(c);
        }
        return r;
    };
    if (withoutBreaks(in) != withoutBreaks(out))
        std::abort();

    if (in.find_first_of("\r\n") == std::string_view::npos && out != in)
        std::abort();
    // The rule read byte by byte: a CR takes a following LF with it; each break becomes CR LF.
    std::string expected;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\r' || in[i] == '\n') {
            if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n')
                ++i;
            expected += "\r\n";
        } else {
            expected += in[i];
        }
    }
    if (out != expected)
        std::abort();

    if (HasOnlyCrLfBreaks(in) != (out == in))
        std::abort();

    // Normalised text is a fixed point.
    if (NormalizeLineBreaks(out) != out)
        std::abort();
    return 0;
}
