// The shift and the line-break normalisation beside memcpy of the same bytes, and the shift in place
// beside a hand-vectorised add, in one run, so that the ratios do not depend on the machine.
// bench/run prints the ratios. `--fresh <step>` runs the shift into new memory or a normalisation
// of 100 MiB in a fresh process after the memory was idle, beside a bare program paying the same
// first touch (bench/fresh_step.h).
#include "bench/bare_fresh_memory.h"
#include "bench/fresh_step.h"
#include "bench/hand_vectorised_add.h"
#include "cipher/shift_cipher.h"
#include "core/line_breaks.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

namespace {

// The steps that make a new text, each into memory the process never had: the shift into a new
// block beside an out-of-place add, the normalisation of LF lines beside a copy that puts a CR
// before each LF, and of a text without breaks beside a byte copy.
std::vector<fresh::Step> freshSteps()
{
    constexpr std::size_t kSize = 100 * kMiB;
    static std::string text;
    static std::uint64_t made[2];
    const auto same = [] {
        return made[0] == made[1];
    };
    return {
        {
            .name = "ShiftForwardInto/100MiB",
            .bareName = "out-of-place add into fresh memory",
            .prepare = [] { text = lfText(kSize); },
            .bare = [] { made[0] = bare::AddFresh(text.data(), text.size(), 7); },
            .step =
                [] {
                    HugeBlock into(text.size());
                    ShiftForwardInto(text.data(), into.data(), text.size(), 7);
                    made[1] = static_cast<unsigned char>(into.data()[text.size() - 1]);
                },
            .complete = same,
            .needs = 3 * kSize,
        },
        {
            .name = "NormalizeLfLines/100MiB",
            .bareName = "copy into fresh memory, a CR put before each LF",
            .prepare = [] { text = lfText(kSize); },
            .bare = [] { made[0] = bare::ExpandLfLines(text.data(), text.size()); },
            .step = [] { made[1] = NormalizeLineBreaks(text).size(); },
            .complete = same,
            .needs = 4 * kSize,
        },
        {
            .name = "NormalizeNoBreaks/100MiB",
            .bareName = "byte copy into fresh memory",
            .prepare = [] { text.assign(kSize, 'x'); },
            .bare = [] { made[0] = bare::Copy(text.data(), text.size()); },
            .step = [] { made[1] = static_cast<unsigned char>(NormalizeLineBreaks(text).back()); },
            .complete = same,
            .needs = 3 * kSize,
        },
    };
}

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<int> fresh = fresh::Main(argc, argv, freshSteps()))
        return *fresh;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
