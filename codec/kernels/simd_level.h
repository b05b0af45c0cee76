// Processor level of the kernels: 0 plain code, 1 MMX, 2 MMX with the SSE
// integer additions (pmulhuw, pshufw, pinsrw, pminsw/pmaxsw).
#pragma once

enum SIMDLevelValue { SIMDLevelPlain = 0, SIMDLevelMMX = 1, SIMDLevelSSE = 2 };

// Reads the feature bits of CPUID leaf 1: SSE or SSE2 gives 2, MMX gives 1,
// anything else (or no CPUID at all) gives 0.
int DetectSIMDLevel();

// The process-wide level: probed on the first call, the cached value after.
int GetSIMDLevel();

// Test seam: makes GetSIMDLevel answer `level` (0..2) until called with a
// negative value. Never force a level above DetectSIMDLevel(): the kernels of
// that level would fault on this processor.
void ForceSIMDLevel(int level);

// Test seam: how many times GetSIMDLevel has probed the processor.
int SIMDProbeCount();
