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

namespace {

// One byte of the rule. After a CR every byte but an LF has the CR's LF made before it; elsewhere an
// LF has its CR made before it. Writes at `out` the 1 or 2 bytes it gives.
inline std::size_t putByte(char byte, bool &afterCr, char *out)
{
    const bool lf = byte == '\n';
    std::size_t made = 0;
    if (afterCr != lf)
        out[made++] = lf ? '\r' : '\n';
    out[made++] = byte;
    afterCr = byte == '\r';
    return made;
}

// The portable loop: a run without breaks is found by `find` and copied whole; a break, and the byte
// after a CR, are taken one at a time. Stops before the byte whose bytes the room would not hold.
LineBreakNormaliser::Step putRuns(FindLineBreakLoop find, const char *p, std::size_t size, char *out,
                                  std::size_t room, bool &afterCr)
{
    std::size_t read = 0;
    std::size_t written = 0;
    while (read < size) {
        if (!afterCr) {
            const std::size_t reach = std::min(size - read, room - written);
            const auto run = static_cast<std::size_t>(find(p + read, p + read + reach) - (p + read));
            if (run != 0)
                std::memcpy(out + written, p + read, run);
            read += run;
            written += run;
            if (run == reach)
                break; // the part's end, or the room's
        }
        const std::size_t needs = afterCr != (p[read] == '\n') ? 2 : 1;
        if (room - written < needs)
            break;
        written += putByte(p[read], afterCr, out + written);
        ++read;
    }
    return {read, written};
}

#ifdef VELUMO_X86_VECTORS

constexpr std::size_t kChunk = 64;
constexpr std::size_t kChunkMakesAtMost = 2 * kChunk;

// For each mask of the bytes of a group of eight that have a byte made before them (bit i: byte i):
// the shuffle that interleaves the group, bytes 0-7 of its source, with the made bytes, 8-15.
struct ExpandShuffles
{
    alignas(16) std::uint8_t of[256][16];
};

constexpr ExpandShuffles makeExpandShuffles()
{
    ExpandShuffles table {};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned at = 0;
        for (unsigned i = 0; i < 8; ++i) {
            if ((mask >> i) & 1)
                table.of[mask][at++] = static_cast<std::uint8_t>(8 + i);
            table.of[mask][at++] = static_cast<std::uint8_t>(i);
        }
        for (; at < 16; ++at)
            table.of[mask][at] = 0x80;
    }
    return table;
}

constexpr ExpandShuffles kExpandShuffles = makeExpandShuffles();

__attribute__((target("avx2"))) inline std::uint64_t bitsOf(__m256i low, __m256i high, __m256i byte)
{
    const auto lowBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, byte)));
    const auto highBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, byte)));
    return std::uint64_t(lowBits) | (std::uint64_t(highBits) << 32);
}

// `chunks` whole chunks of 64 bytes into `out`, which holds kChunkMakesAtMost bytes for each; gives
// the bytes written. The CR and LF bytes of a chunk are found as bit masks, as the line index finds
// them; a chunk with nothing to mend is copied as it is, another is made eight bytes at a time, each
// byte shuffled behind the byte made before it (if any), so that a text of lone CR bytes costs no
// more per byte than one with a break every line.
__attribute__((target("avx2,popcnt"))) std::size_t putChunksAvx2(const char *p, std::size_t chunks, char *out,
                                                                 bool &afterCr)
{
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m128i lfs = _mm_set1_epi8('\n');
    const __m128i crXorLf = _mm_set1_epi8('\r' ^ '\n');
    std::uint64_t crBefore = afterCr ? 1 : 0;
    char *const start = out;
    for (std::size_t k = 0; k < chunks; ++k, p += kChunk) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32));
        const std::uint64_t crBits = bitsOf(low, high, cr);
        const std::uint64_t lfBits = bitsOf(low, high, lf);
        // Bit i: byte i gets a byte before it, the LF of a CR before it or the CR of its own LF.
        const std::uint64_t made = ((crBits << 1) | crBefore) ^ lfBits;
        crBefore = crBits >> 63;
        if (made == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), low);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 32), high);
            out += kChunk;
            continue;
        }
        if (made == ~std::uint64_t(0)) {
            // Every byte has one made before it (a text of lone CR bytes is nothing else): the made
            // bytes and the bytes interleaved, sixteen at a time.
            for (std::size_t group = 0; group < kChunk / 16; ++group) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * group));
                const __m128i partners =
                    _mm_xor_si128(lfs, _mm_and_si128(_mm_cmpeq_epi8(bytes, lfs), crXorLf));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(partners, bytes));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), _mm_unpackhi_epi8(partners, bytes));
                out += 32;
            }
            continue;
        }
        for (std::size_t group = 0; group < kChunk / 8; ++group) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + 8 * group));
            // What is made before each byte: LF, or CR before an LF.
            const __m128i partners = _mm_xor_si128(lfs, _mm_and_si128(_mm_cmpeq_epi8(bytes, lfs), crXorLf));
            const auto mask = static_cast<unsigned>((made >> (8 * group)) & 0xFF);
            const __m128i shuffle =
                _mm_load_si128(reinterpret_cast<const __m128i *>(kExpandShuffles.of[mask]));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
                             _mm_shuffle_epi8(_mm_unpacklo_epi64(bytes, partners), shuffle));
            out += 8 + __builtin_popcount(mask);
        }
    }
    afterCr = crBefore != 0;
    return static_cast<std::size_t>(out - start);
}

#endif

} // namespace

LineBreakNormaliser::LineBreakNormaliser(bool afterCr, VectorLoop loop)
    : m_afterCr(afterCr)
    , m_loop(loop)
{}

LineBreakNormaliser::Step LineBreakNormaliser::put(std::string_view part, std::span<char> room)
{
    const char *p = part.data();
    char *out = room.data();
    std::size_t read = 0;
    std::size_t written = 0;
#ifdef VELUMO_X86_VECTORS
    if (m_loop >= VectorLoop::Avx2) {
        // Whole chunks while the room holds the most they can make; the rest as below.
        for (;;) {
            const std::size_t chunks =
                std::min((part.size() - read) / kChunk, (room.size() - written) / kChunkMakesAtMost);
            if (chunks == 0)
                break;
            written += putChunksAvx2(p + read, chunks, out + written, m_afterCr);
            read += chunks * kChunk;
        }
    }
#endif
    const Step rest = putRuns(findLineBreakLoop(m_loop), p + read, part.size() - read, out + written,
                              room.size() - written, m_afterCr);
    return {read + rest.read, written + rest.written};
}

std::size_t LineBreakNormaliser::finish(std::span<char> room)
{
    if (!m_afterCr || room.empty())
        return 0;
    room[0] = '\n';
    m_afterCr = false;
    return 1;
}
