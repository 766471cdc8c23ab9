// The plain side's load of a file into the text an area takes (core/files' ReadTextFile), beside
// the bare program doing the same work, in the same repetition: on 100 MiB of lone CR bytes (which
// become 105 million CR LF lines) the bare program reads in parts and expands and indexes as it
// goes; on 100 MiB of 80-column CR LF lines, which need no mending, it reads the file into fresh
// memory and indexes it. bench/run prints the ratios.
//
// `--once program|bare <shape>` instead runs one load in a fresh process and prints, as JSON, the
// text's size and the peak resident set (getrusage ru_maxrss) beside the resident set before: for
// the memory figure, and for instruction counts under valgrind --tool=callgrind. `--fresh
// Load/<shape>` runs one load and its bare program in a fresh process after the memory was idle
// (bench/fresh_step.h); `--bare-expand <file>` runs only the bare read that expands as it goes, on
// that file, after the same idle, and prints its seconds and the text's size (bench/window's
// reference for an open of lone CR breaks through the window).
#include "bench/bare_read.h"
#include "bench/fresh_step.h"
#include "core/files/text_load.h"
#include "core/text/text_model.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

constexpr std::size_t kFileSize = std::size_t(100) << 20;

struct Shape
{
    const char *name;
    std::string path;
};

Shape gShapes[] = {{"loneCr", {}}, {"lines80", {}}};
std::string gFolder;

// Written a piece at a time, so that the file never sits whole in this process's memory (the peak
// resident set is the load's).
void writeShape(const Shape &shape)
{
    std::ofstream file(shape.path, std::ios::binary);
    const bool loneCr = std::strcmp(shape.name, "loneCr") == 0;
    unsigned seed = 12345;
    std::size_t column = 0;
    std::string piece;
    for (std::size_t written = 0; written < kFileSize; written += piece.size()) {
        piece.clear();
        const std::size_t room = std::min(kFileSize - written, std::size_t(16) << 20);
        while (piece.size() < room) {
            if (loneCr) {
                piece.push_back('\r');
            } else if (column == 80 && room - piece.size() >= 2) {
                piece += "\r\n";
                column = 0;
            } else {
                seed = seed * 1103515245u + 12345u;
                piece.push_back(static_cast<char>(' ' + (seed >> 16) % 95));
                ++column;
            }
        }
        file.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
}

void setUp(const char *onlyShape)
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velumo-load-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "no temporary folder\n");
        std::exit(1);
    }
    gFolder = pattern;
    for (Shape &shape : gShapes) {
        shape.path = gFolder + "/" + shape.name + ".txt";
        if (!onlyShape || std::strcmp(onlyShape, shape.name) == 0)
            writeShape(shape);
    }
}

void tearDown()
{
    for (const Shape &shape : gShapes)
        ::unlink(shape.path.c_str());
    ::rmdir(gFolder.c_str());
}

std::size_t programLoad(const Shape &shape)
{
    const IndexedText text = ReadTextFile(shape.path, LineBreaks::Normalise, TextModel::kDefaultCapacity);
    return static_cast<std::size_t>(text.size());
}

std::size_t bareLoad(const Shape &shape)
{
    if (std::strcmp(shape.name, "loneCr") == 0)
        return bare::ReadExpandAndIndex(shape.path).size;
    return bare::ReadAndIndex(shape.path).size;
}

// One repetition: the bare program, then the program's load, each timed alone; the load's time is
// the figure, the bare one goes beside it as a counter.
void BM_Load(benchmark::State &state, const Shape *shape)
{
    std::size_t programSize = 0;
    std::size_t bareSize = 0;
    for (auto _ : state) {
        const double bareTime = fresh::Seconds([&] { bareSize = bareLoad(*shape); });
        const double loadTime = fresh::Seconds([&] { programSize = programLoad(*shape); });
        state.SetIterationTime(loadTime);
        state.counters["bare_s"] = bareTime;
        state.counters["step_s"] = loadTime;
    }
    if (programSize != bareSize)
        state.SkipWithError("the load and the bare program made texts of different sizes");
}

std::size_t residentNow()
{
    std::ifstream status("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    status >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

int runOnce(const char *who, const Shape &shape)
{
    const std::size_t base = residentNow();
    const std::size_t text = std::strcmp(who, "bare") == 0 ? bareLoad(shape) : programLoad(shape);
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "{\"who\": \"%s\", \"shape\": \"%s\", \"file\": %zu, \"text\": %zu, \"peak\": %zu, \"base\": %zu}\n",
        who, shape.name, kFileSize, text, static_cast<std::size_t>(usage.ru_maxrss) * 1024, base);
    return 0;
}

// Each load in a fresh process beside its bare program; the fixture is the shape whose file it reads.
std::vector<fresh::Step> freshSteps()
{
    std::vector<fresh::Step> steps;
    for (const Shape &shape : gShapes) {
        const bool loneCr = std::strcmp(shape.name, "loneCr") == 0;
        // The text the load makes, and the bare program's as large, at once at most.
        const std::uint64_t text = loneCr ? 2 * kFileSize : kFileSize;
        static std::size_t sizes[2];
        steps.push_back({
            .name = std::string("Load/") + shape.name,
            .bareName = loneCr ? "read + expand + index as it goes" : "read + index, one pass",
            .bare = [&shape] { sizes[0] = bareLoad(shape); },
            .step = [&shape] { sizes[1] = programLoad(shape); },
            .complete = [] { return sizes[0] == sizes[1] && sizes[0] > 0; },
            .needs = 3 * text,
            .fixture = shape.name,
        });
    }
    return steps;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--bare-expand") == 0) {
        std::this_thread::sleep_for(fresh::kIdle);
        bare::Read made;
        const double took = fresh::Seconds([&] { made = bare::ReadExpandAndIndex(argv[2]); });
        std::printf("{\"bare_s\": %.6f, \"text\": %zu}\n", took, made.size);
        return 0;
    }
    if (const std::optional<int> fresh = fresh::Main(
            argc, argv, freshSteps(), [](const fresh::Step &step) { setUp(step.fixture.c_str()); }, tearDown))
        return *fresh;
    if (argc == 4 && std::strcmp(argv[1], "--once") == 0) {
        setUp(argv[3]);
        int result = 1;
        for (const Shape &shape : gShapes) {
            if (std::strcmp(shape.name, argv[3]) == 0)
                result = runOnce(argv[2], shape);
        }
        tearDown();
        return result;
    }
    setUp(nullptr);
    for (const Shape &shape : gShapes) {
        benchmark::RegisterBenchmark((std::string("Load/") + shape.name).c_str(), BM_Load, &shape)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(7);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tearDown();
    return 0;
}
