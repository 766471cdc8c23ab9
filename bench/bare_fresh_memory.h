#pragma once

#include "bench/bare_line_index.h"
#include "bench/huge_block.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

// The bare programs that a step making a new text is held to, each writing into fresh huge-page
// memory (mapped as the program's storage maps it, touched first by the work itself, unmapped when
// it returns), in one pass as the program makes its own: where the text's lines are known
// afterwards, each part is indexed while it is still in the cache. Apart from the program's own
// loops, so that a change there cannot move them. Each returns what it made (lines, or a byte of
// the result) for the caller to keep from the optimiser.
namespace bare {

// A byte copy into fresh memory: what a copy of the selection, a conversion that changes no byte
// and a read of the whole text are held to.
inline std::uint64_t Copy(const char *text, std::size_t size)
{
    HugeBlock block(size);
    std::memcpy(block.data(), text, size);
    return size ? static_cast<unsigned char>(block.data()[size - 1]) : 0;
}

// A byte copy into fresh memory, each part indexed as it lands: the least a paste or a new text in
// an area can do to hold its own copy of the bytes with their lines known.
inline std::uint64_t CopyAndIndex(const char *text, std::size_t size)
{
    HugeBlock block(size);
    RunningIndex index(block.data());
    for (std::size_t i = 0; i < size; i += RunningIndex::kPart) {
        const std::size_t part = std::min(RunningIndex::kPart, size - i);
        std::memcpy(block.data() + i, text + i, part);
        index.upTo(block.data() + i + part);
    }
    return index.finish(block.data() + size);
}

// `key` added to every byte from `from` into `to` (AVX2, which the machines the figures are taken
// on have; bytewise elsewhere).
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) inline void AddAvx2(const char *from, char *to, std::size_t size, char key)
{
    const __m256i add = _mm256_set1_epi8(key);
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + i), _mm256_add_epi8(bytes, add));
    }
    for (; i < size; ++i)
        to[i] = static_cast<char>(from[i] + key);
}
#endif

inline void Add(const char *from, char *to, std::size_t size, char key)
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    if (avx2) {
        AddAvx2(from, to, size, key);
        return;
    }
#endif
    for (std::size_t i = 0; i < size; ++i)
        to[i] = static_cast<char>(from[i] + key);
}

// An out-of-place add into fresh memory: what the shift into new storage is held to.
inline std::uint64_t AddFresh(const char *text, std::size_t size, char key)
{
    HugeBlock block(size);
    Add(text, block.data(), size, key);
    return size ? static_cast<unsigned char>(block.data()[size - 1]) : 0;
}

// An out-of-place add into fresh memory, each part indexed while it is in the cache: what a cipher
// action is held to.
inline std::uint64_t AddAndIndex(const char *text, std::size_t size, char key)
{
    HugeBlock block(size);
    RunningIndex index(block.data());
    for (std::size_t i = 0; i < size; i += RunningIndex::kPart) {
        const std::size_t part = std::min(RunningIndex::kPart, size - i);
        Add(text + i, block.data() + i, part, key);
        index.upTo(block.data() + i + part);
    }
    return index.finish(block.data() + size);
}

// A text of LF lines made CR LF into fresh memory as one writes it at first go: each run up to an
// LF copied, a CR put before the LF. What the normalisation of such a text is held to.
inline std::uint64_t ExpandLfLines(const char *text, std::size_t size)
{
    HugeBlock block(2 * size + 1);
    char *out = block.data();
    const char *end = text + size;
    for (const char *at = text; at < end;) {
        const auto *lf = static_cast<const char *>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        const char *runEnd = lf ? lf : end;
        std::memcpy(out, at, static_cast<std::size_t>(runEnd - at));
        out += runEnd - at;
        if (!lf)
            break;
        if (lf == text || lf[-1] != '\r')
            *out++ = '\r';
        *out++ = '\n';
        at = lf + 1;
    }
    return static_cast<std::uint64_t>(out - block.data());
}

// One byte a character widened into fresh memory of UTF-16 units: what a text made into a Qt
// string is held to.
inline std::uint64_t Widen(const char *text, std::size_t size)
{
    HugeBlock block(2 * size);
    auto *out = reinterpret_cast<char16_t *>(block.data());
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<unsigned char>(text[i]);
    return size ? out[size - 1] : 0;
}

// UTF-16 units narrowed into fresh memory, one byte each: what a Qt string made into bytes is held
// to.
inline std::uint64_t Narrow(const char16_t *text, std::size_t size)
{
    HugeBlock block(size);
    for (std::size_t i = 0; i < size; ++i)
        block.data()[i] = static_cast<char>(text[i]);
    return size ? static_cast<unsigned char>(block.data()[size - 1]) : 0;
}

// UTF-16 units narrowed into fresh memory, every LF given a CR before it, a part at a time, each
// part indexed while it is in the cache: what a paste of plain text from another program is held to.
inline std::uint64_t NarrowExpandAndIndex(const char16_t *text, std::size_t size)
{
    HugeBlock block(2 * size + 1);
    char *out = block.data();
    RunningIndex index(out);
    for (std::size_t i = 0; i < size;) {
        const std::size_t part = std::min(size, i + RunningIndex::kPart);
        for (; i < part; ++i) {
            const char c = static_cast<char>(text[i]);
            if (c == '\n' && (out == block.data() || out[-1] != '\r'))
                *out++ = '\r';
            *out++ = c;
        }
        index.upTo(out);
    }
    return index.finish(out);
}

} // namespace bare
