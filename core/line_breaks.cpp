#include "core/line_breaks.h"

#include "core/cpu_features.h"
#include "core/huge_pages.h"
#include "core/windows1252.h"

#include <algorithm>
#include <array>
#include <cstring>

#ifdef VELUMO_X86_VECTORS
#include <immintrin.h>
#endif

namespace {

// The text is scanned and copied in windows of this many bytes, so that a run is still in the
// first-level cache when it is copied and the text is read from memory once. Keeping each copy
// this small also keeps memcpy off its "rep movsb" path, which on some processors is many times
// slower than its vector loop for certain distances between source and destination.
constexpr std::size_t kWindow = 2048;

const char *findLineBreakScalar(const char *p, const char *end)
{
    for (; p < end; ++p) {
        if (*p == '\r' || *p == '\n')
            return p;
    }
    return end;
}

#ifdef VELUMO_X86_VECTORS

const char *findLineBreakSse2(const char *p, const char *end)
{
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
    return findLineBreakScalar(p, end);
}

// 0xFF in every byte of the 32 at `at` that is a CR or an LF.
__attribute__((target("avx2"))) inline __m256i breaksAt(const char *at)
{
    const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
    return _mm256_or_si256(_mm256_cmpeq_epi8(chunk, _mm256_set1_epi8('\r')),
                           _mm256_cmpeq_epi8(chunk, _mm256_set1_epi8('\n')));
}

__attribute__((target("avx2"))) const char *findLineBreakAvx2(const char *p, const char *end)
{
    // Two vectors a step: in text without breaks the loop runs at load speed.
    for (; end - p >= 64; p += 64) {
        const __m256i a = breaksAt(p);
        const __m256i b = breaksAt(p + 32);
        if (!_mm256_testz_si256(_mm256_or_si256(a, b), _mm256_or_si256(a, b))) {
            const auto maskA = static_cast<unsigned>(_mm256_movemask_epi8(a));
            if (maskA != 0)
                return p + __builtin_ctz(maskA);
            return p + 32 + __builtin_ctz(static_cast<unsigned>(_mm256_movemask_epi8(b)));
        }
    }
    for (; end - p >= 32; p += 32) {
        const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(breaksAt(p)));
        if (mask != 0)
            return p + __builtin_ctz(mask);
    }
    return findLineBreakScalar(p, end);
}
#endif

using FindLineBreakLoop = const char *(*)(const char *, const char *);

FindLineBreakLoop findLineBreakLoop(VectorLoop loop)
{
#ifdef VELUMO_X86_VECTORS
    switch (loop) {
    case VectorLoop::Avx512: // two AVX2 vectors a step already keep up with memory
    case VectorLoop::Avx2:
        return findLineBreakAvx2;
    case VectorLoop::Sse2:
        return findLineBreakSse2;
    case VectorLoop::Bytewise:
        break;
    }
#else
    (void)loop;
#endif
    return findLineBreakScalar;
}

// The first CR or LF in [p, end), or end.
const char *findLineBreak(const char *p, const char *end)
{
    static const FindLineBreakLoop find = findLineBreakLoop(WidestVectorLoop());
    return find(p, end);
}

} // namespace

namespace {

// The normalising scan, handing each run of output bytes to `put(bytes, count)`.
template<typename Put>
void normalise(std::string_view text, Put &&put)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end) {
        const char *limit = p + std::min<std::size_t>(kWindow, static_cast<std::size_t>(end - p));
        const char *brk = findLineBreak(p, limit);
        if (brk != p)
            put(p, static_cast<std::size_t>(brk - p));
        p = brk;
        if (p == limit)
            continue;
        // A CR takes the LF after it along; either way one CR LF pair comes out. Breaks that
        // follow one another are taken here a byte at a time: a scan for each would cost more than
        // it finds (a file of lone CR bytes is nothing else).
        do {
            put("\r\n", 2);
            p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
        } while (p < end && (*p == '\r' || *p == '\n'));
    }
}

} // namespace

std::string NormalizeLineBreaks(std::string_view text)
{
    // Room for the text and some added bytes; a text with many lone breaks grows it as it goes.
    std::string out = StringWithRoom(text.size() + text.size() / 64);
    normalise(text, [&](const char *bytes, std::size_t n) { out.append(bytes, n); });
    return out;
}

std::size_t NormalizedLength(std::string_view text)
{
    std::size_t length = text.size();
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end) {
        p = findLineBreak(p, end);
        if (p == end)
            break;
        if (*p == '\r' && p + 1 < end && p[1] == '\n') {
            p += 2;
        } else {
            ++length; // a lone CR or LF gains its partner
            ++p;
        }
    }
    return length;
}

std::size_t NormalizeLineBreaksInto(std::string_view text, char *out)
{
    char *const start = out;
    normalise(text, [&](const char *bytes, std::size_t n) {
        std::memcpy(out, bytes, n);
        out += n;
    });
    return static_cast<std::size_t>(out - start);
}

std::string EncodeWithCrLfBreaks(std::u16string_view text, char replacement)
{
    constexpr std::size_t kBlock = 16 * 1024; // characters encoded at a time
    std::string out = StringWithRoom(text.size() + text.size() / 64);
    // One byte more than a block: a CR that ends one block waits at the start of the next, so that
    // a CR LF pair is never taken for two lone breaks.
    std::array<char, kBlock + 1> encoded;
    std::size_t waiting = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = std::min(kBlock, text.size() - i);
        // A surrogate pair is one character: a block never ends between its halves.
        if (i + n < text.size() && (text[i + n - 1] & 0xFC00) == 0xD800)
            --n;
        std::size_t bytes =
            waiting + cp1252::encodeInto(text.substr(i, n), encoded.data() + waiting, replacement);
        i += n;
        waiting = i < text.size() && bytes > 0 && encoded[bytes - 1] == '\r' ? 1 : 0;
        bytes -= waiting;
        normalise(std::string_view(encoded.data(), bytes),
                  [&](const char *from, std::size_t count) { out.append(from, count); });
        if (waiting)
            encoded[0] = '\r';
    }
    return out;
}

bool HasOnlyCrLfBreaks(std::string_view text)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end) {
        const char *brk = findLineBreak(p, end);
        if (brk == end)
            return true;
        if (*brk == '\n' || brk + 1 == end || brk[1] != '\n')
            return false; // a lone LF, or a CR without its LF
        p = brk + 2;
    }
    return true;
}

const char *FindLineBreak(VectorLoop loop, const char *p, const char *end)
{
    return findLineBreakLoop(loop)(p, end);
}
