#pragma once

#include "core/cpu_features.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

// For the tests that run every vector loop the processor has: each loop's name in a test's name
// and in its failure messages.
inline const char *VectorLoopName(VectorLoop loop)
{
    switch (loop) {
    case VectorLoop::Bytewise:
        return "Bytewise";
    case VectorLoop::Sse2:
        return "Sse2";
    case VectorLoop::Avx2:
        return "Avx2";
    case VectorLoop::Avx512:
        return "Avx512";
    }
    return "Unknown";
}

// Where GoogleTest looks for it: beside the enum.
inline void PrintTo(VectorLoop loop, std::ostream *os)
{
    *os << VectorLoopName(loop);
}

// Names each test after its loop: INSTANTIATE_TEST_SUITE_P(Loops, Suite, loops, VectorLoopTestName()).
struct VectorLoopTestName
{
    std::string operator()(const testing::TestParamInfo<VectorLoop> &info) const
    {
        return VectorLoopName(info.param);
    }
};
