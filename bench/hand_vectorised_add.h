#pragma once

#include <cstddef>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

// The reference that the shift loop is held to: an in-place add of one byte to every byte, written
// by hand with intrinsics as one would at first go (unaligned 32-byte AVX2 or 16-byte SSE2 vectors,
// the rest bytewise), AVX2 where the processor has it, chosen at run time. Apart from the program's
// own loop, so that a change there cannot move the reference.
namespace hand {

inline void addBytewise(unsigned char *bytes, std::size_t from, std::size_t n, unsigned char amount)
{
    for (std::size_t i = from; i < n; ++i)
        bytes[i] = static_cast<unsigned char>(bytes[i] + amount);
}

#if defined(__x86_64__) && defined(__GNUC__)

__attribute__((target("avx2"))) inline void addAvx2(unsigned char *bytes, std::size_t n, unsigned char amount)
{
    const __m256i add = _mm256_set1_epi8(static_cast<char>(amount));
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        auto *at = reinterpret_cast<__m256i *>(bytes + i);
        _mm256_storeu_si256(at, _mm256_add_epi8(_mm256_loadu_si256(at), add));
    }
    addBytewise(bytes, i, n, amount);
}

inline void addSse2(unsigned char *bytes, std::size_t n, unsigned char amount)
{
    const __m128i add = _mm_set1_epi8(static_cast<char>(amount));
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        auto *at = reinterpret_cast<__m128i *>(bytes + i);
        _mm_storeu_si128(at, _mm_add_epi8(_mm_loadu_si128(at), add));
    }
    addBytewise(bytes, i, n, amount);
}

#endif

inline void VectorisedAddInPlace(char *text, std::size_t n, unsigned char amount)
{
    auto *bytes = reinterpret_cast<unsigned char *>(text);
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    (avx2 ? addAvx2 : addSse2)(bytes, n, amount);
#else
    addBytewise(bytes, 0, n, amount);
#endif
}

} // namespace hand
