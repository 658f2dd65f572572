// is_contained_in: whether a text occurs in another, and the first-match
// search behind it and `str::find`.
//
// The vectorised probe compares 16 haystack bytes at once with the
// needle's first byte and, at a fixed offset, with a second byte of the
// needle that differs from the first; only positions where both agree are
// compared in full. That is fast on ordinary text but can compare every
// position in full on text made of the needle's own bytes. Needles of at
// most PROBE_MAX_NEEDLE bytes bound that worst case by their length and
// always use the probe. Longer needles use it under a budget: the bytes
// compared in full may not exceed twice the bytes scanned plus sixteen
// needles; once they would, the Two-Way searcher (linear in every case)
// takes over where the probe stopped. Needles without a usable probe byte
// (all of their last four bytes equal to the first) go to Two-Way at once.
// Reads only bytes inside the haystack; nothing allocates or panics.
#pragma once

#include "core/src/arch/cpu_features.h"
#include "core/src/primitive/int.h"
#include "core/src/str/str.h"

namespace vesk::core::str::pattern {

// True when `needle` occurs in `haystack`; the empty needle always does.
[[gnu::visibility("default")]] bool is_contained_in(Str needle, Str haystack);

namespace detail {
inline constexpr usize PROBE_MAX_NEEDLE = 32;

// The offset of the probe's second byte in a needle of at least 2 bytes: 1
// for two bytes; otherwise the last of the final four positions whose byte
// differs from the first byte; 0 when there is none (the probe would find
// nothing the first byte does not).
constexpr usize probe_offset(const u8* needle, usize needle_len) {
  if (needle_len == 2) return 1;
  const usize lowest = needle_len > 4 ? needle_len - 4 : 1;
  for (usize i = needle_len - 1; i >= lowest; --i)
    if (needle[i] != needle[0]) return i;
  return 0;
}

// The probe over the windows [from, haystack_len - needle_len]: the first
// index where `needle` (at least 2 bytes, at most `haystack_len`) occurs,
// or `haystack_len` when it does not. `second` is its probe_offset, not 0.
// With `bounded`, the probe may stop early under the budget; `*resume` is
// then the first window it has not ruled out (otherwise the end). Short
// haystacks (under 16 bytes plus the needle) are compared window by
// window; longer ones 64 positions per step, then 16, then one block flush
// with the end. Where the processor has AVX2 or AVX-512, haystacks of
// more than WIDE_PROBE_MIN windows first go 128 windows per step with
// 32-byte or 64-byte compares, from the first window at a boundary of that
// size.
[[gnu::visibility("default")]] usize probe_find(const u8* haystack, usize haystack_len, const u8* needle,
                                                usize needle_len, usize second, bool bounded, usize* resume);

// The same with the long steps of a chosen vector width (at most the
// widest the processor has); probe_find takes the widest.
inline constexpr usize WIDE_PROBE_MIN = 512;
[[gnu::visibility("default")]] usize probe_find_with(arch::VectorWidth width, const u8* haystack, usize haystack_len,
                                                     const u8* needle, usize needle_len, usize second, bool bounded,
                                                     usize* resume);

// The start of the first occurrence of `needle` (any length) in the
// haystack, or `haystack_len` when there is none.
[[gnu::visibility("default")]] usize find_first(const u8* haystack, usize haystack_len, const u8* needle,
                                                usize needle_len);
} // namespace detail

} // namespace vesk::core::str::pattern
