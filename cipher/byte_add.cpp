#include "cipher/byte_add.h"

#include "core/cpu_features.h"

#include <algorithm>
#include <cstdint>

#ifdef VELUMO_X86_VECTORS
#include <immintrin.h>
#endif

namespace {

using Byte = unsigned char;

// One byte at a time: the ends that fill no vector, and everything where no vector path exists.
// Unsigned char arithmetic wraps modulo 256.
void addEach(const Byte *from, Byte *to, std::size_t count, Byte amount)
{
    for (std::size_t i = 0; i < count; ++i)
        to[i] = static_cast<Byte>(from[i] + amount);
}

#ifdef VELUMO_X86_VECTORS

// The vector loops move one 64-byte cache line per step and store only whole aligned vectors, so
// that no store straddles two lines; this is how many bytes come before the target's first boundary.
std::size_t bytesBeforeBoundary(const Byte *to, std::size_t alignment, std::size_t count)
{
    const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(to) % alignment;
    return std::min(count, misalignment == 0 ? 0 : alignment - misalignment);
}

// The 32 or 16 bytes at `from`, shifted by the amount in every lane of `add`.
__attribute__((target("avx2"))) __m256i shifted32(const Byte *from, __m256i add)
{
    return _mm256_add_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(from)), add);
}

__m128i shifted16(const Byte *from, __m128i add)
{
    return _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from)), add);
}

__attribute__((target("avx2"))) void addAvx2(const Byte *from, Byte *to, std::size_t count, Byte amount,
                                             bool stream)
{
    std::size_t i = bytesBeforeBoundary(to, 32, count);
    addEach(from, to, i, amount);
    const __m256i add = _mm256_set1_epi8(static_cast<char>(amount));
    if (stream) {
        for (; i + 64 <= count; i += 64) {
            _mm256_stream_si256(reinterpret_cast<__m256i *>(to + i), shifted32(from + i, add));
            _mm256_stream_si256(reinterpret_cast<__m256i *>(to + i + 32), shifted32(from + i + 32, add));
        }
        _mm_sfence(); // streamed bytes are seen by later loads only after the fence
    }
    for (; i + 64 <= count; i += 64) {
        _mm256_store_si256(reinterpret_cast<__m256i *>(to + i), shifted32(from + i, add));
        _mm256_store_si256(reinterpret_cast<__m256i *>(to + i + 32), shifted32(from + i + 32, add));
    }
    for (; i + 32 <= count; i += 32)
        _mm256_store_si256(reinterpret_cast<__m256i *>(to + i), shifted32(from + i, add));
    addEach(from + i, to + i, count - i, amount);
}

// Every x86-64 processor has SSE2.
void addSse2(const Byte *from, Byte *to, std::size_t count, Byte amount, bool stream)
{
    std::size_t i = bytesBeforeBoundary(to, 16, count);
    addEach(from, to, i, amount);
    const __m128i add = _mm_set1_epi8(static_cast<char>(amount));
    if (stream) {
        for (; i + 64 <= count; i += 64)
            for (std::size_t part = 0; part < 64; part += 16)
                _mm_stream_si128(reinterpret_cast<__m128i *>(to + i + part), shifted16(from + i + part, add));
        _mm_sfence();
    }
    for (; i + 16 <= count; i += 16)
        _mm_store_si128(reinterpret_cast<__m128i *>(to + i), shifted16(from + i, add));
    addEach(from + i, to + i, count - i, amount);
}

#endif

} // namespace

// The add has no loop wider than AVX2: at 64 bytes a step it already runs at the speed of memory.
const std::vector<ByteAddLoop> &AvailableByteAddLoops()
{
    static const std::vector<ByteAddLoop> loops = AvailableVectorLoopsUpTo(ByteAddLoop::Avx2);
    return loops;
}

void AddToEveryByte(ByteAddLoop loop, const char *source, char *target, std::size_t count,
                    unsigned char amount)
{
    const auto *from = reinterpret_cast<const Byte *>(source);
    auto *to = reinterpret_cast<Byte *>(target);
#ifdef VELUMO_X86_VECTORS
    const bool stream = from != to && count >= kByteAddStreamingFrom;
    switch (loop) {
    case ByteAddLoop::Avx512:
    case ByteAddLoop::Avx2:
        addAvx2(from, to, count, amount, stream);
        return;
    case ByteAddLoop::Sse2:
        addSse2(from, to, count, amount, stream);
        return;
    case ByteAddLoop::Bytewise:
        break;
    }
#endif
    addEach(from, to, count, amount);
}

void AddToEveryByte(const char *source, char *target, std::size_t count, unsigned char amount)
{
    static const ByteAddLoop widest = AvailableByteAddLoops().back();
    AddToEveryByte(widest, source, target, count, amount);
}
