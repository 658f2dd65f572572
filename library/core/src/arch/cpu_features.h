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

// True when AVX-512 byte instructions may run on 64-byte vectors: AVX2 as
// above, the processor announces AVX512F and AVX512BW, and the operating
// system saves the mask registers and all of the 512-bit state (XCR0 bits
// 5 to 7 besides SSE and AVX).
[[gnu::visibility("default")]] bool has_avx512bw();

// The widest vectors the byte scans may use: 16 bytes (SSE2) always, 32
// with AVX2, 64 with AVX-512 byte instructions. Scans with several forms
// take this one; tests pass each narrower one in turn.
enum class VectorWidth : unsigned char { Bytes16, Bytes32, Bytes64 };
[[gnu::visibility("default")]] VectorWidth widest_vector();

} // namespace vesk::core::arch
