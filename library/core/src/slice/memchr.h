// Byte searches over slices: `memchr` (the first position of a byte), the
// wide form behind it, `memchr_aligned`, which compares 16 bytes per
// instruction (on long inputs 32 where the processor has AVX2, and going
// forwards 64 where it has AVX-512), and its mirror `memrchr_aligned` (the
// last position). `contains_zero_byte` is the
// 8-byte zero test for scans that cannot know their length (C strings).
//
// Both read only bytes inside the slice (every load lies within it), so
// they are safe under the address sanitizer. Nothing allocates or panics.
#pragma once

#include "core/src/arch/cpu_features.h"
#include "core/src/option/option.h"
#include "core/src/primitive/int.h"
#include "core/src/slice/slice.h"

namespace vesk::core::slice {

namespace detail {
inline constexpr u64 LO_U64 = 0x0101010101010101ull;
inline constexpr u64 HI_U64 = 0x8080808080808080ull;

// True when some byte of `word` is zero. The subtraction's borrow can mark a
// byte above a true zero byte too, never one without a zero byte below it,
// so the yes/no answer is exact.
constexpr bool contains_zero_byte(u64 word) { return ((word - LO_U64) & ~word & HI_U64) != 0; }

// Sixteen bytes as one SSE2 register (part of every x86-64 processor).
using Bytes16 = char __attribute__((vector_size(16)));
// Bit i set when byte i of the 16 at `at` equals `needle`; loads through
// memcpy, so no alignment or aliasing assumption.
inline u32 match_mask_16(const u8* at, u8 needle) {
  Bytes16 v;
  __builtin_memcpy(&v, at, 16);
  return static_cast<u32>(__builtin_ia32_pmovmskb128(v == Bytes16{} + static_cast<char>(needle)));
}

// The index of the first `needle` in the `len` bytes at `data`, or `len`
// when there is none. A plain index (not an Option) keeps the result in a
// register through the callers' hot paths.
[[gnu::visibility("default")]] usize memchr_aligned_index(u8 needle, const u8* data, usize len);
// The index of the last `needle` in the `len` bytes at `data`, or `len`
// when there is none.
[[gnu::visibility("default")]] usize memrchr_aligned_index(u8 needle, const u8* data, usize len);
// The forward search with its long walk at a chosen vector width (at most
// the widest the processor has: arch::widest_vector); the one above takes
// the widest.
[[gnu::visibility("default")]] usize memchr_aligned_index_with(arch::VectorWidth width, u8 needle, const u8* data,
                                                               usize len);
} // namespace detail

// The first index of `needle` in `haystack`, for inputs of any length:
// under 16 bytes one at a time; otherwise the first 16 bytes unaligned,
// then from the next 16-byte boundary 128 bytes per step (eight 16-byte
// SSE2 compares folded into one test), then 16 per step, then the last 16
// bytes unaligned. The compare's bit mask gives the exact index, so no
// step goes back to single bytes.
inline Option<usize> memchr_aligned(u8 needle, Slice<u8> haystack) {
  const usize index = detail::memchr_aligned_index(needle, haystack.data(), haystack.len());
  if (index == haystack.len()) return None;
  return index;
}

// The last index of `needle` in `haystack`, the mirror of
// `memchr_aligned`: under 16 bytes one at a time from the end; otherwise
// the last 16 bytes unaligned, then down from the 16-byte boundary below
// them 128 bytes per step, then 16 per step, then the first 16 bytes
// unaligned.
inline Option<usize> memrchr_aligned(u8 needle, Slice<u8> haystack) {
  const usize index = detail::memrchr_aligned_index(needle, haystack.data(), haystack.len());
  if (index == haystack.len()) return None;
  return index;
}

// The first index of `needle`; a plain loop for short inputs (under 16
// bytes), the word scan of `memchr_aligned` otherwise.
// Inputs of 16 to 32 bytes are two 16-byte compares, inline.
inline usize memchr_index(u8 needle, Slice<u8> haystack) {
  const u8* data = haystack.data();
  const usize len = haystack.len();
  if (len < 16) {
    for (usize i = 0; i < len; ++i)
      if (data[i] == needle) return i;
    return len;
  }
  if (len <= 32) {
    if (const u32 mask = detail::match_mask_16(data, needle)) return static_cast<usize>(__builtin_ctz(mask));
    const u32 mask = detail::match_mask_16(data + len - 16, needle);
    return mask != 0 ? len - 16 + static_cast<usize>(__builtin_ctz(mask)) : len;
  }
  return detail::memchr_aligned_index(needle, data, len);
}
inline Option<usize> memchr(u8 needle, Slice<u8> haystack) {
  const usize index = memchr_index(needle, haystack);
  if (index == haystack.len()) return None;
  return index;
}

// The last index of `needle`, or `haystack.len()` when there is none: the
// mirror of `memchr_index` (a plain loop from the end under 16 bytes, two
// 16-byte compares inline up to 32, the walk of `memrchr_aligned` beyond).
inline usize memrchr_index(u8 needle, Slice<u8> haystack) {
  const u8* data = haystack.data();
  const usize len = haystack.len();
  if (len < 16) {
    for (usize i = len; i > 0; --i)
      if (data[i - 1] == needle) return i - 1;
    return len;
  }
  if (len <= 32) {
    if (const u32 mask = detail::match_mask_16(data + len - 16, needle))
      return len - 16 + static_cast<usize>(31 - __builtin_clz(mask));
    const u32 mask = detail::match_mask_16(data, needle);
    return mask != 0 ? static_cast<usize>(31 - __builtin_clz(mask)) : len;
  }
  return detail::memrchr_aligned_index(needle, data, len);
}

} // namespace vesk::core::slice
