#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

// A step that allocates for the text, timed as the first step of a session meets it: in a process
// of its own, after the memory was idle for kIdle, beside its bare program paying the same first
// touch in the same process after the same idle. Memory freed more than about 2 s ago may go back
// to the host (a virtual machine's balloon that reports free pages), and touching it again is what
// a user's first open or cipher action of a session pays; settled repetitions in one process reuse
// memory it has just freed and never see it.
//
// Every bench with such steps takes these options (bench/run runs each step several times, taking
// turns at which of the two goes first, and prints the medians):
//   --fresh-steps               the names of its steps, one a line
//   --fresh-x-steps             those another program takes part in through the X server
//   --fresh NAME [--bare-first] that step once, its figures as one line of JSON: the step first,
//                               or its bare program with --bare-first
namespace fresh {

constexpr auto kIdle = std::chrono::seconds(3);

struct Step
{
    std::string name = {};
    std::string bareName = {}; // what the bare program does, for the table
    std::function<void()> prepare = {}; // untimed, before the first idle
    std::function<void()> bare = {};
    std::function<void()> step = {};
    std::function<bool()> complete = {}; // whether the step and its bare program did all their work
    // The most memory the process holds at once, prepared text included, in bytes: a step that
    // does not fit in what the system has is skipped with a line saying so.
    std::uint64_t needs = 0;
    std::string fixture = {}; // what the bench sets up before preparing: its own name (a file, a shape)
    // Untimed, each before its idle: before the bare program, after it, and before the step.
    std::function<void()> beforeBare = {};
    std::function<void()> afterBare = {};
    std::function<void()> beforeStep = {};
    bool needsX = false; // another program takes part through the X server
};

// The memory the system can hand out without swapping (MemAvailable), in bytes; unbounded where
// the system does not say.
inline std::uint64_t AvailableMemory()
{
    std::ifstream info("/proc/meminfo");
    std::string field;
    std::uint64_t kib = 0;
    std::string rest;
    while (info >> field >> kib) {
        std::getline(info, rest);
        if (field == "MemAvailable:")
            return kib * 1024;
    }
    return UINT64_MAX;
}

template<typename Work>
double Seconds(Work &&work)
{
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Empty when `needs` bytes fit in what the system has now; else a line saying what is missing.
inline std::string NoRoomFor(std::uint64_t needs)
{
    constexpr std::uint64_t kMiB = 1 << 20;
    const std::uint64_t available = AvailableMemory();
    if (needs <= available)
        return {};
    return "skipped: needs " + std::to_string(needs / kMiB) + " MiB, " + std::to_string(available / kMiB)
        + " MiB available";
}

// Whether `step` needs more memory than the system has; if so, says so in the step's line.
inline bool DoesNotFit(const Step &step)
{
    const std::string missing = NoRoomFor(step.needs);
    if (missing.empty())
        return false;
    std::printf("{\"step\": \"%s\", \"bare\": \"%s\", \"skipped\": \"%s\"}\n", step.name.c_str(),
                step.bareName.c_str(), missing.c_str());
    return true;
}

// Runs `step` as the comment above says and prints its figures. `settle` runs after each timed
// work, untimed: the idle work a step leaves (a window's event loop).
inline int Run(const Step &step, bool bareFirst, const std::function<void()> &settle)
{
    const auto call = [](const std::function<void()> &work) {
        if (work)
            work();
    };
    call(step.prepare);
    call(settle);
    // The page faults of a work, beside its time: fresh memory shows as one fault a page (or a
    // huge page) that the work touches first.
    const auto faults = [] {
        rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt + usage.ru_majflt;
    };
    const auto afterIdle = [&](const std::function<void()> &work, long &faulted) {
        std::this_thread::sleep_for(kIdle);
        const long before = faults();
        const double took = Seconds(work);
        faulted = faults() - before;
        call(settle);
        return took;
    };
    double bareTime = 0;
    double stepTime = 0;
    long bareFaults = 0;
    long stepFaults = 0;
    const auto bare = [&] {
        call(step.beforeBare);
        bareTime = afterIdle(step.bare, bareFaults);
        call(step.afterBare);
    };
    const auto timedStep = [&] {
        call(step.beforeStep);
        stepTime = afterIdle(step.step, stepFaults);
    };
    if (bareFirst) {
        bare();
        timedStep();
    } else {
        timedStep();
        bare();
    }
    const bool complete = !step.complete || step.complete();
    std::printf(
        "{\"step\": \"%s\", \"bare\": \"%s\", \"step_s\": %.6f, \"bare_s\": %.6f, \"step_faults\": %ld, "
        "\"bare_faults\": %ld, \"bare_first\": %s, \"complete\": %s}\n",
        step.name.c_str(), step.bareName.c_str(), stepTime, bareTime, stepFaults, bareFaults,
        bareFirst ? "true" : "false", complete ? "true" : "false");
    std::fflush(stdout);
    return complete ? 0 : 1;
}

// What the command line asks of the fresh steps.
struct Request
{
    enum class What { Nothing, List, ListX, Run } what = What::Nothing;
    std::string name; // the step to run
    bool bareFirst = false;
};

inline Request Requested(int argc, char **argv)
{
    Request request;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fresh-steps") == 0)
            request.what = Request::What::List;
        else if (std::strcmp(argv[i], "--fresh-x-steps") == 0)
            request.what = Request::What::ListX;
        else if (std::strcmp(argv[i], "--bare-first") == 0)
            request.bareFirst = true;
        else if (i + 1 < argc && std::strcmp(argv[i], "--fresh") == 0)
            request.name = argv[++i];
    }
    if (request.what == Request::What::Nothing && !request.name.empty())
        request.what = Request::What::Run;
    return request;
}

inline const Step *Find(const std::vector<Step> &steps, const std::string &name)
{
    for (const Step &step : steps) {
        if (step.name == name)
            return &step;
    }
    return nullptr;
}

// Answers the fresh options, if any: lists the steps, or sets up (with the step's fixture), runs
// the named one and tears down; nothing when the command line has none of them.
inline std::optional<int> Main(int argc, char **argv, const std::vector<Step> &steps,
                               const std::function<void(const Step &)> &setUp = {},
                               const std::function<void()> &tearDown = {},
                               const std::function<void()> &settle = {})
{
    const Request request = Requested(argc, argv);
    switch (request.what) {
    case Request::What::Nothing:
        return std::nullopt;
    case Request::What::List:
    case Request::What::ListX:
        for (const Step &step : steps) {
            if (step.needsX == (request.what == Request::What::ListX))
                std::printf("%s\n", step.name.c_str());
        }
        return 0;
    case Request::What::Run:
        break;
    }
    const Step *step = Find(steps, request.name);
    if (!step) {
        std::fprintf(stderr, "no fresh step %s\n", request.name.c_str());
        return 1;
    }
    if (DoesNotFit(*step))
        return 0;
    if (setUp)
        setUp(*step);
    const int result = Run(*step, request.bareFirst, settle);
    if (tearDown)
        tearDown();
    return result;
}

} // namespace fresh
