#pragma once

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <string>

// What a step costs in memory touched for the first time, read from the resident set: the honest
// count of first touches, whatever the page size.

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM"), 0 when it cannot be read.
inline std::size_t StatusBytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0)
            return static_cast<std::size_t>(std::stoull(line.substr(line.find(':') + 1))) * 1024;
    }
    return 0;
}

// How far the resident set grew above what it was before `step`, at its highest while the step
// ran: memory touched for the first time, also where the step gave it back before it ended.
template<typename Step>
std::size_t PeakGrowth(Step &&step)
{
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from the resident set
    const std::size_t before = StatusBytes("VmRSS");
    step();
    const std::size_t peak = StatusBytes("VmHWM");
    return peak - std::min(before, peak);
}
