// The processor feature detector: which x86-64 extensions the processor
// announces and the operating system lets run, read once with `cpuid` and
// `xgetbv` and cached for the life of the process.
//
// - `is_detected(feature)`: the cached answer; the first call (or a call
//   racing it) runs the detection. Concurrent first uses may both detect
//   and store the same words.
// - `detect_and_initialize()`: runs the detection on this processor, stores
//   the cache and returns the words.
// - `detect(source)`: the detection itself, from any source of cpuid and
//   xgetbv answers (tests fabricate processors with it); touches no cache.
//
// The cache is three words: feature n is bit n mod 63 of word n div 63, and
// bit 63 of every word is set once detection has run, so an all-zero word
// means "not yet detected". Features whose registers need saving by the
// operating system (the AVX, AVX-512, AMX and APX states) count as present
// only when XCR0 says the state is saved. Both instructions need no system
// call, so the detector lives in core and every layer shares one cache.
// Nothing here allocates or fails.
#pragma once

#include "core/src/arch/detect/feature.h"
#include "core/src/primitive/int.h"
#include "core/src/sync/atomic.h"

namespace vesk::core::arch::detect {

struct CpuidRegisters {
  u32 eax, ebx, ecx, edx;
};

// Where the detection reads the processor.
struct CpuidSource {
  CpuidRegisters (*cpuid)(u32 leaf, u32 subleaf, const void* context);
  // XCR0 (xgetbv with ECX = 0); asked only when cpuid reports OSXSAVE.
  u64 (*xgetbv0)(const void* context);
  const void* context;
};

inline constexpr u64 DETECTED = u64{1} << 63;
inline constexpr usize CACHE_WORDS = 3;

struct FeatureWords {
  u64 words[CACHE_WORDS];

  constexpr bool has(Feature feature) const {
    const auto n = static_cast<usize>(feature);
    return (words[n / 63] >> (n % 63) & 1) != 0;
  }
  constexpr void set(Feature feature) {
    const auto n = static_cast<usize>(feature);
    words[n / 63] |= u64{1} << (n % 63);
  }
  constexpr void clear(Feature feature) {
    const auto n = static_cast<usize>(feature);
    words[n / 63] &= ~(u64{1} << (n % 63));
  }
};

// The source that runs the instructions.
[[gnu::visibility("default")]] extern const CpuidSource PROCESSOR;

[[gnu::visibility("default")]] FeatureWords detect(const CpuidSource& source);
[[gnu::visibility("default")]] FeatureWords detect_and_initialize();

[[gnu::visibility("default")]] extern sync::atomic::Atomic<u64> CACHE[CACHE_WORDS];

inline bool is_detected(Feature feature) {
  const auto n = static_cast<usize>(feature);
  u64 word = CACHE[n / 63].load(sync::atomic::Ordering::Relaxed);
  if (word == 0) [[unlikely]]
    word = detect_and_initialize().words[n / 63];
  return (word >> (n % 63) & 1) != 0;
}

} // namespace vesk::core::arch::detect
