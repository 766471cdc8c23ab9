#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

// The reference that building a line index is held to: one pass over the text, 64 bytes a step,
// that finds every CR LF pair and counts the lone CR and LF bytes, keeping the position of every
// 128th line start, written by hand with AVX2 intrinsics as one would at first go (bytewise where
// the processor has no AVX2). Apart from the program's own scan, so that a change there cannot
// move the reference.
namespace bare {

struct LineIndex
{
    std::vector<std::uint32_t> every128th;
    std::uint64_t lines = 1;
    std::uint64_t lone = 0;
};

inline void indexBytewise(const char *p, std::size_t from, std::size_t n, bool crBefore, LineIndex &index)
{
    for (std::size_t i = from; i < n; ++i) {
        const bool lf = p[i] == '\n';
        if (lf && crBefore) {
            if (index.lines++ % 128 == 0)
                index.every128th.push_back(static_cast<std::uint32_t>(i + 1));
        } else if (lf || crBefore) {
            ++index.lone;
        }
        crBefore = p[i] == '\r';
    }
    index.lone += crBefore ? 1 : 0;
}

#if defined(__x86_64__) && defined(__GNUC__)

__attribute__((target("avx2,popcnt,bmi"))) inline void indexAvx2(const char *p, std::size_t n,
                                                                 LineIndex &index)
{
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    std::uint64_t carry = 0;
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i + 32));
        const std::uint64_t crs = std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, cr)))
            | std::uint64_t(std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, cr)))) << 32;
        const std::uint64_t lfs = std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, lf)))
            | std::uint64_t(std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, lf)))) << 32;
        const std::uint64_t before = crs << 1 | carry;
        carry = crs >> 63;
        index.lone += static_cast<std::uint64_t>(_mm_popcnt_u64(before ^ lfs));
        std::uint64_t pairs = before & lfs;
        const auto found = static_cast<std::uint64_t>(_mm_popcnt_u64(pairs));
        // Only a chunk that reaches the next 128th line is looked at bit by bit.
        if (found != 0 && (index.lines % 128 == 0 || index.lines % 128 + found > 128)) {
            for (; pairs != 0; pairs &= pairs - 1) {
                if (index.lines++ % 128 == 0)
                    index.every128th.push_back(static_cast<std::uint32_t>(i + _tzcnt_u64(pairs) + 1));
            }
        } else {
            index.lines += found;
        }
    }
    indexBytewise(p, i, n, carry != 0, index);
}

#endif

inline LineIndex IndexLines(const char *p, std::size_t n)
{
    LineIndex index;
    index.every128th.reserve(n / 4096 + 16);
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    if (avx2) {
        indexAvx2(p, n, index);
        return index;
    }
#endif
    indexBytewise(p, 0, n, false, index);
    return index;
}

// The line index of a text built as the text is written, a part at a time while that part is still
// in the cache: one pass over the memory, as the program's loads and cipher actions make theirs. A
// CR that ends a part waits for the next, which may begin with its LF. (The positions kept are
// those within each part: the work is the same.)
class RunningIndex
{
public:
    // The size of a part: written, then indexed, while it sits in the cache.
    static constexpr std::size_t kPart = 256 * 1024;

    explicit RunningIndex(const char *text)
        : m_indexed(text)
    {}
    // Everything before `end` is written.
    void upTo(const char *end) { add(end > m_indexed && end[-1] == '\r' ? end - 1 : end); }
    // The whole text is written and ends at `end`.
    std::uint64_t finish(const char *end)
    {
        add(end);
        return m_lines;
    }

private:
    void add(const char *whole)
    {
        m_lines += IndexLines(m_indexed, static_cast<std::size_t>(whole - m_indexed)).lines - 1;
        m_indexed = whole;
    }
    const char *m_indexed;
    std::uint64_t m_lines = 1;
};

} // namespace bare
