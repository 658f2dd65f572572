// What the processor and the operating system let the library's scans use
// beyond SSE2 (which every x86-64 processor has).
//
// The answer comes from the library's one feature detector
// (arch/detect/cache.h), which reads `cpuid` and `xgetbv` once and caches
// every feature. Nothing allocates or panics.
//
// Callers ask once per operation, not per byte: the scans that have a
// 32-byte form take it only for inputs long enough to pay for the call.
#pragma once

namespace vesk::core::arch {

// True when AVX2 instructions may run: the processor announces AVX and
// AVX2, and the operating system saves the vector registers' upper halves
// (XCR0 has the SSE and AVX state bits).
[[gnu::visibility("default")]] bool has_avx2();

} // namespace vesk::core::arch
