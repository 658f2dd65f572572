// What the processor and the operating system let the library's scans use
// beyond SSE2 (which every x86-64 processor has).
//
// The answer comes from `cpuid` and, for the vector state, `xgetbv`: both
// are instructions, so this needs no operating system call and lives in
// core. It is computed on first use and cached; concurrent first uses may
// both compute it and store the same value. Nothing allocates or panics.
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
