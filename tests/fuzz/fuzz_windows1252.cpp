// The whole-buffer conversions against the code page's table read one character at a time: the
// input as bytes decoded, the input as UTF-16 units encoded, and every byte back after a round;
// the UTF-8 made a part at a time against the UTF-8 made whole, and the Latin-1 byte by byte.
#include "core/line_breaks.h"
#include "core/windows1252.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// One character at a time, from the per-character functions alone.
std::string encodedOneByOne(std::u16string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        char32_t ch = c;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] <= 0xDFFF) {
            ch = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        const auto byte = cp1252::fromUnicode(ch);
        out.push_back(byte ? static_cast<char>(*byte) : '?');
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);

    const std::u16string decoded = cp1252::decode(bytes);
    if (decoded.size() != bytes.size())
        std::abort();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (decoded[i] != cp1252::toUnicode(static_cast<unsigned char>(bytes[i])))
            std::abort();
    }
    if (cp1252::encode(decoded) != bytes)
        std::abort();

    // The UTF-8 handed over in parts of a room the input chooses: the parts joined are the whole,
    // none over its room, none empty while bytes are left.
    std::string whole(3 * bytes.size(), '\0');
    whole.resize(static_cast<std::size_t>(cp1252::encodeUtf8Into(bytes, whole.data()) - whole.data()));
    const std::size_t room = 3 + (size > 0 ? data[0] % 61 : 0);
    std::string joined;
    std::string part(room, '\0');
    for (std::size_t at = 0; at < bytes.size();) {
        const cp1252::EncodedPart done = cp1252::encodeUtf8Part(bytes.substr(at), part.data(), room);
        if (done.read == 0 || done.written > room)
            std::abort();
        joined.append(part, 0, done.written);
        at += done.read;
    }
    if (joined != whole)
        std::abort();

    // Latin-1 against each byte's character: itself where Latin-1 holds it, else '?'.
    std::string latin1(bytes.size(), '\0');
    cp1252::encodeLatin1Into(bytes, latin1.data());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char16_t ch = cp1252::toUnicode(static_cast<unsigned char>(bytes[i]));
        if (latin1[i] != (ch <= 0xFF ? bytes[i] : '?'))
            std::abort();
    }

    // The same input read as UTF-16 units, most of them far outside the code page. The units are
    // spread over the bytes so that a plain byte often makes a plain character.
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        const unsigned lead = data[2 * i];
        const unsigned low = data[2 * i + 1];
        // A lead byte below 0xF0 keeps the unit within 0-0xFF, the code page's own characters.
        units[i] =
            static_cast<char16_t>(lead < 0xF0 ? low : ((lead & 0x0F) << 12 | (lead & 0x0F) << 8 | low));
        if (lead == 0xFE)
            units[i] = static_cast<char16_t>(0xD800 | low); // a high surrogate
        else if (lead == 0xFF)
            units[i] = static_cast<char16_t>(0xDC00 | low); // a low surrogate
    }
    const std::string encoded = encodedOneByOne(units);
    if (cp1252::encode(units) != encoded)
        std::abort();
    // And with the line breaks mended as a paste mends them, in the same pass.
    if (EncodeWithCrLfBreaks(units) != NormalizeLineBreaks(encoded))
        std::abort();
    return 0;
}
