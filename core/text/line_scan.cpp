#include "core/text/line_scan.h"

#ifdef VELUMO_X86_VECTORS
#include <immintrin.h>
#endif

namespace line_scan {

namespace {

// From the CR and LF bits of one chunk: the LFs that complete a pair, the lone bytes counted. The
// loops below keep the carry in a local while they run: the masks they store could alias it.
inline std::uint64_t pairsOf(std::uint64_t cr, std::uint64_t lf, Carry &carry)
{
    const std::uint64_t before = (cr << 1) | carry.crBefore; // bit j: the byte before j is a CR
    carry.crBefore = cr >> 63;
    // Where the two differ, a CR lacks its LF (counted at the byte after it) or an LF its CR.
    const std::uint64_t mismatch = before ^ lf;
    if (mismatch != 0)
        carry.lone += popcount(mismatch);
    return before & lf;
}

void masksBytewise(const char *p, std::size_t chunks, std::uint64_t *pairs, Carry &carry)
{
    Carry local = carry;
    for (std::size_t k = 0; k < chunks; ++k, p += kChunk)
        maskTail(p, kChunk, pairs[k], local);
    carry = local;
}

#ifdef VELUMO_X86_VECTORS

// Every x86-64 processor has SSE2.
inline std::uint64_t bitsSse2(const char *p, __m128i byte)
{
    std::uint64_t bits = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * part));
        bits |=
            static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, byte))))
            << (16 * part);
    }
    return bits;
}

void masksSse2(const char *p, std::size_t chunks, std::uint64_t *pairs, Carry &carry)
{
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    Carry local = carry;
    for (std::size_t k = 0; k < chunks; ++k, p += kChunk)
        pairs[k] = pairsOf(bitsSse2(p, cr), bitsSse2(p, lf), local);
    carry = local;
}

__attribute__((target("avx2"))) inline std::uint64_t bitsAvx2(__m256i low, __m256i high, __m256i byte)
{
    const auto lowBits = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, byte)));
    const auto highBits = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, byte)));
    return std::uint64_t(lowBits) | (std::uint64_t(highBits) << 32);
}

__attribute__((target("avx2"))) void masksAvx2(const char *p, std::size_t chunks, std::uint64_t *pairs,
                                               Carry &carry)
{
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    Carry local = carry;
    for (std::size_t k = 0; k < chunks; ++k, p += kChunk) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32));
        pairs[k] = pairsOf(bitsAvx2(low, high, cr), bitsAvx2(low, high, lf), local);
    }
    carry = local;
}

__attribute__((target("avx512bw"))) void masksAvx512(const char *p, std::size_t chunks, std::uint64_t *pairs,
                                                     Carry &carry)
{
    const __m512i cr = _mm512_set1_epi8('\r');
    const __m512i lf = _mm512_set1_epi8('\n');
    Carry local = carry;
    for (std::size_t k = 0; k < chunks; ++k, p += kChunk) {
        const __m512i chunk = _mm512_loadu_si512(p);
        pairs[k] = pairsOf(_mm512_cmpeq_epi8_mask(chunk, cr), _mm512_cmpeq_epi8_mask(chunk, lf), local);
    }
    carry = local;
}

#endif

} // namespace

void maskTail(const char *p, std::size_t size, std::uint64_t &pairs, Carry &carry)
{
    std::uint64_t cr = 0;
    std::uint64_t lf = 0;
    for (std::size_t j = 0; j < size; ++j) {
        cr |= std::uint64_t(p[j] == '\r') << j;
        lf |= std::uint64_t(p[j] == '\n') << j;
    }
    if (size == kChunk) {
        pairs = pairsOf(cr, lf, carry);
        return;
    }
    // The bit past the last byte stands for the next piece's first byte: it is not judged here.
    const std::uint64_t before = (cr << 1) | carry.crBefore;
    const std::uint64_t inside = (std::uint64_t(1) << size) - 1;
    carry.crBefore = size == 0 ? carry.crBefore : (cr >> (size - 1)) & 1;
    carry.lone += popcount((before ^ lf) & inside);
    pairs = before & lf;
}

MaskLoop maskLoop(VectorLoop loop)
{
#ifdef VELUMO_X86_VECTORS
    switch (loop) {
    case VectorLoop::Avx512:
        return masksAvx512;
    case VectorLoop::Avx2:
        return masksAvx2;
    case VectorLoop::Sse2:
        return masksSse2;
    case VectorLoop::Bytewise:
        break;
    }
#else
    (void)loop;
#endif
    return masksBytewise;
}

} // namespace line_scan
