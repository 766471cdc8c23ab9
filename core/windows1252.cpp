#include "core/windows1252.h"

#include <array>

namespace cp1252 {
namespace {

// 0x80 to 0x9F; every other byte is the Unicode character of the same value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The four capitals the code page keeps in 0x80-0x9F, with their small letters, which sit
// elsewhere than 0x20 above them.
struct CasePair
{
    unsigned char upper;
    unsigned char lower;
};
constexpr std::array<CasePair, 4> kHighCasePairs = {{
    {0x8A, 0x9A}, // S caron
    {0x8C, 0x9C}, // OE ligature
    {0x8E, 0x9E}, // Z caron
    {0x9F, 0xFF}, // Y diaeresis
}};

// Capitals whose small letter is 0x20 above: A-Z and the accented block without the
// multiplication sign.
bool isPlainUpper(unsigned char b)
{
    return (b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7);
}

bool isPlainLower(unsigned char b)
{
    return (b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7);
}

} // namespace

char16_t toUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControls[byte - 0x80];
    return byte;
}

std::optional<unsigned char> fromUnicode(char32_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<unsigned char>(ch);
    for (unsigned i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == ch)
            return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

std::u16string decode(std::string_view bytes)
{
    std::u16string out(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out[i] = toUnicode(static_cast<unsigned char>(bytes[i]));
    return out;
}

std::string encode(std::u16string_view text, char replacement)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            ++i; // a character beyond the BMP: never in the code page
            out.push_back(replacement);
            continue;
        }
        const auto byte = fromUnicode(c);
        out.push_back(byte ? static_cast<char>(*byte) : replacement);
    }
    return out;
}

bool isLetter(unsigned char b)
{
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'))
        return true;
    if (b >= 0xC0)
        return b != 0xD7 && b != 0xF7;
    switch (b) {
    case 0x83: // f with hook
    case 0x8A:
    case 0x8C:
    case 0x8E:
    case 0x9A:
    case 0x9C:
    case 0x9E:
    case 0x9F:
    case 0xAA: // feminine ordinal
    case 0xB5: // micro sign
    case 0xBA: // masculine ordinal
        return true;
    default:
        return false;
    }
}

bool isWordByte(unsigned char b)
{
    return isLetter(b) || (b >= '0' && b <= '9') || b == '_';
}

bool isControl(unsigned char b)
{
    return b < 0x20 || b == 0x7F;
}

bool isUndefined(unsigned char b)
{
    return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

unsigned char toLower(unsigned char b)
{
    if (isPlainUpper(b))
        return static_cast<unsigned char>(b + 0x20);
    for (const CasePair &pair : kHighCasePairs) {
        if (pair.upper == b)
            return pair.lower;
    }
    return b;
}

unsigned char toUpper(unsigned char b)
{
    if (isPlainLower(b))
        return static_cast<unsigned char>(b - 0x20);
    for (const CasePair &pair : kHighCasePairs) {
        if (pair.lower == b)
            return pair.upper;
    }
    return b;
}

} // namespace cp1252
