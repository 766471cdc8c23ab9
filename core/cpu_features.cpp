/*
 * Probes the processor once and answers the other queries from that list. It is built in the
 * enum's ascending order, so its last entry is the widest and a plain comparison is enough to cap
 * it.
 */
#include "core/cpu_features.h"

#include <algorithm>

const std::vector<VectorLoop> &AvailableVectorLoops()
{
    static const std::vector<VectorLoop> loops = [] {
        std::vector<VectorLoop> available {VectorLoop::Bytewise};
#ifdef VELUMO_X86_VECTORS
        available.push_back(VectorLoop::Sse2);
        // Static initialisers may run before the compiler's own probe has: make it run first.
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2")) {
            // Avx512 is added only after Avx2, so the list has no gaps; WidestVectorLoopUpTo needs
            // that for its minimum to be a loop that runs.
            available.push_back(VectorLoop::Avx2);
            if (__builtin_cpu_supports("avx512bw"))
                available.push_back(VectorLoop::Avx512);
        }
#endif
        return available;
    }();
    return loops;
}

VectorLoop WidestVectorLoop()
{
    return AvailableVectorLoops().back();
}

std::vector<VectorLoop> AvailableVectorLoopsUpTo(VectorLoop widest)
{
    std::vector<VectorLoop> loops;
    for (VectorLoop loop : AvailableVectorLoops()) {
        if (loop <= widest)
            loops.push_back(loop);
    }
    return loops;
}

VectorLoop WidestVectorLoopUpTo(VectorLoop widest)
{
    return std::min(WidestVectorLoop(), widest);
}
