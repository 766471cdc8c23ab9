// The safe save of a large text beside what dd bs=4M conv=fsync and a rename do with the same
// bytes: a new file beside the old, written in 4 MiB blocks from memory, synced and renamed over
// it. Each repetition times both, in turn, on the same folder; bench/run divides the figures of
// one repetition. The text is two pieces, as a text area hands it (the two sides of its gap).
//   save_bench [--benchmark_* options]      VELUMO_BENCH_FOLDER: where the files go (else TMPDIR, /tmp)
#include "core/files/save_whole_file.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

namespace {

constexpr std::size_t kBlock = std::size_t(4) << 20; // dd's bs=4M

std::string folder()
{
    for (const char *name : {"VELUMO_BENCH_FOLDER", "TMPDIR"}) {
        if (const char *value = std::getenv(name); value && *value)
            return value;
    }
    return "/tmp";
}

// The two pieces of a text of `size` bytes, split off centre as a gap leaves them, every page
// touched before anything is timed.
struct Text
{
    explicit Text(std::size_t size)
        : before(size / 3, 'x')
        , after(size - size / 3, 'y')
    {}
    std::size_t size() const { return before.size() + after.size(); }
    std::string before;
    std::string after;
};

void writeAllOrAbort(int fd, const std::string &bytes, std::size_t block = kBlock)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + done, std::min(block, bytes.size() - done));
        if (put <= 0)
            std::abort();
        done += static_cast<std::size_t>(put);
    }
}

// dd bs=4M conv=fsync of=target.new, then mv target.new target (another block size for the row
// that shows what the size of the writes changes).
void bareSave(const std::string &target, const Text &text, std::size_t block = kBlock)
{
    const std::string beside = target + ".new";
    const int fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        std::abort();
    writeAllOrAbort(fd, text.before, block);
    writeAllOrAbort(fd, text.after, block);
    if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(beside.c_str(), target.c_str()) != 0)
        std::abort();
}

void ourSave(const std::string &target, const Text &text)
{
    WriteWholeFile(target, text.size(),
                   [&](const ByteSink &sink) { return sink(text.before) && sink(text.after); });
}

template<typename Work>
double seconds(Work &&work)
{
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// One repetition: the bare save and ours over a file of the same size, each over its own old file,
// in an order that alternates so that neither always meets the other's write-back.
void BM_Save(benchmark::State &state, bool inPlace)
{
    const Text text(static_cast<std::size_t>(state.range(0)));
    const std::string base = folder() + "/velumo-save-bench-" + std::to_string(::getpid());
    const std::string ours = base + ".ours";
    const std::string bare = base + ".bare";
    const std::string second = base + ".second";
    bareSave(ours, text);
    bareSave(bare, text);
    if (inPlace && ::link(ours.c_str(), second.c_str()) != 0)
        state.SkipWithError("no second name for the file");
    bool bareFirst = true;
    for (auto _ : state) {
        ::sync(); // the files of the last repetition are on disk before this one starts
        double bareTime = 0;
        double ourTime = 0;
        if (bareFirst)
            bareTime = seconds([&] { bareSave(bare, text); });
        ourTime = seconds([&] { ourSave(ours, text); });
        if (!bareFirst)
            bareTime = seconds([&] { bareSave(bare, text); });
        bareFirst = !bareFirst;
        state.SetIterationTime(ourTime);
        state.counters["step_s"] = ourTime;
        state.counters["bare_s"] = bareTime;
    }
    ::unlink(ours.c_str());
    ::unlink(bare.c_str());
    ::unlink(second.c_str());
}

// Context for the size of the save's parts: the bare save of 1 GiB written in blocks of 1, 4, 16
// and 64 MiB, and in one write a piece (a piece being a side of the gap), beside the 4 MiB one
// that the program's save is held to, in the same repetition.
void BM_BareBlock(benchmark::State &state)
{
    const Text text(static_cast<std::size_t>(state.range(0)));
    const auto block = static_cast<std::size_t>(state.range(1));
    const std::string base = folder() + "/velumo-save-bench-" + std::to_string(::getpid());
    const std::string sized = base + ".sized";
    const std::string bare = base + ".bare";
    bareSave(sized, text);
    bareSave(bare, text);
    bool bareFirst = true;
    for (auto _ : state) {
        ::sync();
        double bareTime = 0;
        double sizedTime = 0;
        if (bareFirst)
            bareTime = seconds([&] { bareSave(bare, text); });
        sizedTime = seconds([&] { bareSave(sized, text, block); });
        if (!bareFirst)
            bareTime = seconds([&] { bareSave(bare, text); });
        bareFirst = !bareFirst;
        state.SetIterationTime(sizedTime);
        state.counters["step_s"] = sizedTime;
        state.counters["bare_s"] = bareTime;
    }
    ::unlink(sized.c_str());
    ::unlink(bare.c_str());
}

constexpr std::int64_t kGiB = std::int64_t(1) << 30;

} // namespace

BENCHMARK_CAPTURE(BM_Save, Copy, false)
    ->Arg(kGiB)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7);
// Context: written in place, the save first keeps a copy of the old text, so it writes twice.
BENCHMARK_CAPTURE(BM_Save, InPlace, true)
    ->Arg(kGiB)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

BENCHMARK(BM_BareBlock)
    ->ArgNames({"", "block"})
    ->Args({kGiB, std::int64_t(1) << 20})
    ->Args({kGiB, std::int64_t(16) << 20})
    ->Args({kGiB, std::int64_t(64) << 20})
    ->Args({kGiB, kGiB})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

BENCHMARK_MAIN();
