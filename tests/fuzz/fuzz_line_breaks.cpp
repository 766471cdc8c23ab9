// NormalizeLineBreaks never leaves a lone CR or LF, keeps every other byte in order, and gives a
// text without CR and LF back unchanged; the streaming normaliser, with each loop this processor
// runs, gives the same text in parts and into room of sizes taken from the input, never writing
// past its room.
#include "core/line_breaks.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

    // In parts of 1 to 256 bytes into room of 2 to 257 bytes, a guard byte past it.
    const std::size_t partSize = size > 0 ? 1 + data[0] : 1;
    const std::size_t roomSize = size > 1 ? 2 + data[size - 1] : 2;
    for (VectorLoop loop : AvailableVectorLoops()) {
        LineBreakNormaliser normaliser(false, loop);
        std::vector<char> room(roomSize + 1, '#');
        const std::span<char> given(room.data(), roomSize);
        std::string streamed;
        for (std::size_t at = 0; at < in.size(); at += partSize) {
            std::string_view part = in.substr(at, partSize);
            while (!part.empty()) {
                const LineBreakNormaliser::Step step = normaliser.put(part, given);
                if (room.back() != '#' || step.read == 0 || step.written > roomSize)
                    std::abort();
                streamed.append(room.data(), step.written);
                part.remove_prefix(step.read);
            }
        }
        streamed.append(room.data(), normaliser.finish(given));
        if (streamed != expected)
            std::abort();
    }
    return 0;
}
