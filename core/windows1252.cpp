#include "core/windows1252.h"

#include "core/huge_pages.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

constexpr std::array<char16_t, 256> kDecode = [] {
    std::array<char16_t, 256> table {};
    for (unsigned b = 0; b < 256; ++b)
        table[b] = b >= 0x80 && b <= 0x9F ? kHighControls[b - 0x80] : static_cast<char16_t>(b);
    return table;
}();

// The characters above 0xFF that have a byte, in the order of the character, for a binary search.
constexpr auto kEncodeHigh = [] {
    std::array<std::pair<char16_t, unsigned char>, 27> table {};
    std::size_t n = 0;
    for (unsigned i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] > 0xFF)
            table[n++] = {kHighControls[i], static_cast<unsigned char>(0x80 + i)};
    }
    std::sort(table.begin(), table.end());
    return table;
}();

// The byte of one character of at most 16 bits, or `replacement`.
char byteOf(char16_t c, char replacement)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    if (c < 0xA0) // a C1 control: only the five the code page leaves undefined have a byte
        return kHighControls[c - 0x80] == c ? static_cast<char>(c) : replacement;
    const auto *it = std::lower_bound(kEncodeHigh.begin(), kEncodeHigh.end(), c,
                                      [](const auto &entry, char16_t ch) { return entry.first < ch; });
    return it != kEncodeHigh.end() && it->first == c ? static_cast<char>(it->second) : replacement;
}

// Encodes the character at in[i] into `byte`; the index of the next character.
std::size_t encodeOne(const char16_t *in, std::size_t size, std::size_t i, char &byte, char replacement)
{
    const char16_t c = in[i];
    if (isHighSurrogate(c) && i + 1 < size && isLowSurrogate(in[i + 1])) {
        byte = replacement; // a character beyond the BMP: never in the code page
        return i + 2;
    }
    byte = byteOf(c, replacement);
    return i + 1;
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
    decodeInto(bytes, out.data());
    return out;
}

std::string encode(std::u16string_view text, char replacement)
{
    std::string out = StringWithRoom(text.size());
    out.resize(text.size());
    out.resize(encodeInto(text, out.data(), replacement));
    return out;
}

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

std::uint64_t eightBytesAt(const char *p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

std::size_t utf8Length(unsigned char byte)
{
    const char16_t ch = toUnicode(byte);
    return ch < 0x80 ? 1 : ch < 0x800 ? 2 : 3;
}

} // namespace

std::size_t utf8Size(std::string_view bytes)
{
    std::size_t size = bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        if ((eightBytesAt(bytes.data() + i) & kHighBits) == 0)
            continue;
        for (std::size_t j = i; j < i + 8; ++j)
            size += utf8Length(static_cast<unsigned char>(bytes[j])) - 1;
    }
    for (; i < bytes.size(); ++i)
        size += utf8Length(static_cast<unsigned char>(bytes[i])) - 1;
    return size;
}

char *encodeUtf8Into(std::string_view bytes, char *out)
{
    const auto put = [&](unsigned char byte) {
        const char16_t ch = toUnicode(byte);
        if (ch < 0x80) {
            *out++ = static_cast<char>(ch);
        } else if (ch < 0x800) {
            *out++ = static_cast<char>(0xC0 | (ch >> 6));
            *out++ = static_cast<char>(0x80 | (ch & 0x3F));
        } else {
            *out++ = static_cast<char>(0xE0 | (ch >> 12));
            *out++ = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (ch & 0x3F));
        }
    };
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        const std::uint64_t word = eightBytesAt(bytes.data() + i);
        if ((word & kHighBits) == 0) {
            std::memcpy(out, &word, sizeof word);
            out += sizeof word;
            continue;
        }
        for (std::size_t j = i; j < i + 8; ++j)
            put(static_cast<unsigned char>(bytes[j]));
    }
    for (; i < bytes.size(); ++i)
        put(static_cast<unsigned char>(bytes[i]));
    return out;
}

EncodedPart encodeUtf8Part(std::string_view bytes, char *out, std::size_t capacity)
{
    EncodedPart part;
    // Each pass takes as many bytes as would fit even if each became three, so no pass overruns;
    // the passes shrink as the room does, and the last bytes go one by one while each fits.
    while (part.read < bytes.size()) {
        const std::size_t room = capacity - part.written;
        std::size_t take = std::min(bytes.size() - part.read, room / 3);
        if (take == 0) {
            if (utf8Length(static_cast<unsigned char>(bytes[part.read])) > room)
                break;
            take = 1;
        }
        char *end = encodeUtf8Into(bytes.substr(part.read, take), out + part.written);
        part.written = static_cast<std::size_t>(end - out);
        part.read += take;
    }
    return part;
}

void encodeLatin1Into(std::string_view bytes, char *out, char replacement)
{
    const auto put = [&](std::size_t i) {
        const char16_t ch = toUnicode(static_cast<unsigned char>(bytes[i]));
        out[i] = ch <= 0xFF ? static_cast<char>(ch) : replacement;
    };
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        const std::uint64_t word = eightBytesAt(bytes.data() + i);
        if ((word & kHighBits) == 0) {
            std::memcpy(out + i, &word, sizeof word);
            continue;
        }
        for (std::size_t j = i; j < i + 8; ++j)
            put(j);
    }
    for (; i < bytes.size(); ++i)
        put(i);
}

void decodeInto(std::string_view bytes, char16_t *out)
{
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    // 16 bytes widened to 16 units at once; the few in 0x80-0x9F are then put right from the table.
    const __m128i topBits = _mm_set1_epi8(static_cast<char>(0xE0));
    const __m128i highControls = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), _mm_unpackhi_epi8(v, zero));
        auto mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, topBits), highControls)));
        while (mask != 0) {
            const std::size_t j = i + static_cast<std::size_t>(std::countr_zero(mask));
            out[j] = kDecode[in[j]];
            mask &= mask - 1;
        }
    }
#endif
    for (; i < size; ++i)
        out[i] = kDecode[in[i]];
}

std::size_t encodeInto(std::u16string_view text, char *out, char replacement)
{
    const char16_t *in = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    std::size_t o = 0; // never ahead of i: a character gives at most one byte
#if defined(__SSE2__)
    // 16 units narrowed to 16 bytes at once when each is its own byte (0-0x7F, 0xA0-0xFF);
    // a block with any other goes one character at a time.
    const __m128i highByte = _mm_set1_epi16(static_cast<short>(0xFF00));
    const __m128i topBits = _mm_set1_epi16(static_cast<short>(0xFFE0));
    const __m128i highControls = _mm_set1_epi16(0x0080);
    const __m128i zero = _mm_setzero_si128();
    const auto plain = [&](__m128i v) {
        return _mm_andnot_si128(_mm_cmpeq_epi16(_mm_and_si128(v, topBits), highControls),
                                _mm_cmpeq_epi16(_mm_and_si128(v, highByte), zero));
    };
    while (i + 16 <= size) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i + 8));
        if (_mm_movemask_epi8(_mm_packs_epi16(plain(a), plain(b))) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + o), _mm_packus_epi16(a, b));
            i += 16;
            o += 16;
            continue;
        }
        // A surrogate pair may cross the block's end: the loop then goes on one unit later.
        for (const std::size_t end = i + 16; i < end;)
            i = encodeOne(in, size, i, out[o++], replacement);
    }
#endif
    while (i < size)
        i = encodeOne(in, size, i, out[o++], replacement);
    return o;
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
