// A command-line argument's bytes come back exactly from their text, whatever they are, and the
// text never holds half of a surrogate pair except the stand-ins for single bytes.
#include "core/argument_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const std::u16string text = ArgumentText(bytes);
    if (ArgumentBytes(text) != bytes)
        std::abort();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                std::abort(); // a high surrogate without its partner
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF && (unit < 0xDC80 || unit > 0xDCFF)) {
            std::abort(); // a low surrogate that stands for no byte
        }
    }
    return 0;
}
