// The shift and the line-break normalisation beside memcpy of the same bytes, and the shift in place
// beside a hand-vectorised add, in one run, so that the ratios do not depend on the machine.
// bench/run prints the ratios.
#include "bench/hand_vectorised_add.h"
#include "cipher/shift_cipher.h"
#include "core/line_breaks.h"

#include <cstring>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

void setBytes(benchmark::State &state, std::size_t bytes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_Memcpy(benchmark::State &state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    std::string src(size, 'a');
    std::string dst(size, 'b');
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), size);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    setBytes(state, size);
}

// What any function that returns a new text of this size pays: the allocation (fresh pages from
// the system above malloc's mmap threshold) and the copy.
void BM_CopyToNewString(benchmark::State &state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::string src(size, 'a');
    for (auto _ : state) {
        std::string copy(src);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    setBytes(state, size);
}

void BM_HandVectorisedAddInPlace(benchmark::State &state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    std::string text(size, 'a');
    for (auto _ : state) {
        hand::VectorisedAddInPlace(text.data(), size, 7);
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    setBytes(state, size);
}

void BM_ShiftForwardInPlace(benchmark::State &state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    std::string text(size, 'a');
    for (auto _ : state) {
        text = ShiftForward(std::move(text), 7);
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    setBytes(state, size);
}

// Into storage that already holds other bytes, as BM_Memcpy copies.
void BM_ShiftForwardInto(benchmark::State &state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::string src(size, 'a');
    std::string dst(size, 'b');
    for (auto _ : state) {
        ShiftForwardInto(src.data(), dst.data(), size, 7);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    setBytes(state, size);
}

std::string lfText(std::size_t size)
{
    std::string text;
    text.reserve(size);
    while (text.size() < size)
        text += (text.size() % 81 == 80) ? '\n' : static_cast<char>('a' + text.size() % 26);
    return text;
}

void BM_NormalizeLfLines(benchmark::State &state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::string text = lfText(size);
    for (auto _ : state)
        benchmark::DoNotOptimize(NormalizeLineBreaks(text));
    setBytes(state, size);
}

void BM_NormalizeNoBreaks(benchmark::State &state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::string text(size, 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(NormalizeLineBreaks(text));
    setBytes(state, size);
}

} // namespace

// The key check over a long key text: leading zeros make a valid key of any length, and a text
// that is no number builds its message with the whole text in it. Both are one pass.
void BM_CheckKeyTextLeadingZeros(benchmark::State &state)
{
    const std::string keyText = std::string(static_cast<std::size_t>(state.range(0)) - 1, '0') + "2";
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckKeyText(keyText).key());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_CheckKeyTextNoNumber(benchmark::State &state)
{
    const std::string keyText(static_cast<std::size_t>(state.range(0)), 'k');
    for (auto _ : state) {
        try {
            CheckKeyText(keyText);
        } catch (const EConvertError &failure) {
            benchmark::DoNotOptimize(failure.message().size());
        }
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_Memcpy)->Arg(1 * kMiB)->Arg(64 * kMiB);
BENCHMARK(BM_CopyToNewString)->Arg(1 * kMiB)->Arg(64 * kMiB);
BENCHMARK(BM_HandVectorisedAddInPlace)->Arg(1 * kMiB)->Arg(64 * kMiB);
BENCHMARK(BM_ShiftForwardInPlace)->Arg(1 * kMiB)->Arg(64 * kMiB);
BENCHMARK(BM_ShiftForwardInto)->Arg(1 * kMiB)->Arg(64 * kMiB);
BENCHMARK(BM_NormalizeLfLines)->Arg(1 * kMiB)->Arg(64 * kMiB);
BENCHMARK(BM_NormalizeNoBreaks)->Arg(1 * kMiB)->Arg(64 * kMiB);

BENCHMARK(BM_CheckKeyTextLeadingZeros)->Arg(1024)->Arg(1 * kMiB)->Arg(10 * kMiB);
BENCHMARK(BM_CheckKeyTextNoNumber)->Arg(1024)->Arg(1 * kMiB)->Arg(10 * kMiB);

BENCHMARK_MAIN();
