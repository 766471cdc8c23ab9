#pragma once

#include <vector>

// The vector instruction sets that hand-written loops choose between at run time, so that the
// binary stays portable x86-64. The processor is asked once per run; a loop's caller keeps its
// choice (a function pointer, a flag) and never asks again per call.
#if defined(__x86_64__) && defined(__GNUC__)
// Built with the x86 vector intrinsics: <immintrin.h> and __attribute__((target("avx2"))).
#define VELUMO_X86_VECTORS 1
#endif

// One loop per instruction set, narrowest first. Bytewise runs everywhere; Sse2 on every x86-64
// processor; Avx2 and Avx512 (its byte and word instructions, AVX-512BW) where the processor
// reports them.
enum class VectorLoop { Bytewise, Sse2, Avx2, Avx512 };

// The loops this processor can run, narrowest first: the last is the widest.
const std::vector<VectorLoop> &AvailableVectorLoops();
VectorLoop WidestVectorLoop();

// The same for a user that has loops only up to `widest`: those of them this processor runs.
std::vector<VectorLoop> AvailableVectorLoopsUpTo(VectorLoop widest);
VectorLoop WidestVectorLoopUpTo(VectorLoop widest);
