// Target options of the SIMD kernels. They go on the kernels alone, so that
// the rest of the library stays at the i686 baseline (x87, no MMX) and the
// processor check decides what runs.
//
// MMX state rule: every kernel entry that touches MMX registers ends with
// _mm_empty(), so no path returns to code outside the kernels with MMX state
// set (x87 code after it would otherwise compute garbage). Helpers are
// always inlined into those entries and never called from anywhere else.
#pragma once

#include <mmintrin.h>
#include <xmmintrin.h>

#define MJPEG_TARGET_MMX __attribute__((target("mmx")))
#define MJPEG_TARGET_SSE __attribute__((target("mmx,sse")))
#define MJPEG_INLINE_MMX static inline __attribute__((always_inline, target("mmx")))
#define MJPEG_INLINE_SSE static inline __attribute__((always_inline, target("mmx,sse")))
