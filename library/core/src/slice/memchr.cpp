#include "core/src/slice/memchr.h"

#include "core/src/arch/cpu_features.h"

namespace vesk::core::slice::detail {

namespace {

Bytes16 load_16(const u8* at) {
  Bytes16 v;
  __builtin_memcpy(&v, at, 16);
  return v;
}
// Sixteen bytes at a 16-byte boundary: the compare can take the load as
// its memory operand. `may_alias`, since the bytes are of any type.
using AlignedBytes16 = char __attribute__((vector_size(16), may_alias));
Bytes16 load_aligned_16(const u8* at) { return *reinterpret_cast<const AlignedBytes16*>(at); }

// True when one of the eight aligned 16-byte blocks at `at` holds the
// needle: eight compares folded with OR into one mask test.
bool any_in_128(const u8* at, Bytes16 wanted) {
  const auto m0 = (load_aligned_16(at) == wanted) | (load_aligned_16(at + 16) == wanted);
  const auto m1 = (load_aligned_16(at + 32) == wanted) | (load_aligned_16(at + 48) == wanted);
  const auto m2 = (load_aligned_16(at + 64) == wanted) | (load_aligned_16(at + 80) == wanted);
  const auto m3 = (load_aligned_16(at + 96) == wanted) | (load_aligned_16(at + 112) == wanted);
  return __builtin_ia32_pmovmskb128(__builtin_bit_cast(Bytes16, (m0 | m1) | (m2 | m3))) != 0;
}

// Bit i set when byte i of the 16 at `at` equals the needle.
u32 match_mask(const u8* at, Bytes16 wanted) {
  return static_cast<u32>(__builtin_ia32_pmovmskb128(load_16(at) == wanted));
}

// Where the processor has AVX2, long inputs walk 128 bytes per step with
// four 32-byte compares instead of eight 16-byte ones. Shorter inputs do
// not pay for the feature test.
constexpr usize WIDE_WALK_MIN = 512;

using Bytes32 = char __attribute__((vector_size(32)));

[[gnu::target("avx2"), gnu::always_inline]] inline Bytes32 load_32(const u8* at) {
  Bytes32 v;
  __builtin_memcpy(&v, at, 32);
  return v;
}

// True when one of the four 32-byte blocks at `at` holds the needle.
[[gnu::target("avx2"), gnu::always_inline]] inline bool any_in_128_wide(const u8* at, Bytes32 wanted) {
  const auto m = ((load_32(at) == wanted) | (load_32(at + 32) == wanted)) |
                 ((load_32(at + 64) == wanted) | (load_32(at + 96) == wanted));
  return __builtin_ia32_pmovmskb256(__builtin_bit_cast(Bytes32, m)) != 0;
}

// The forward walk from `offset` (a 16-byte boundary): the first offset at
// or after it whose 128 bytes hold the needle, or where fewer than 128
// bytes are left. A 32-byte boundary is reached first, so no 32-byte load
// crosses a cache line; the caller's 16-byte steps then find the byte.
[[gnu::target("avx2")]] usize skip_clean_forward_wide(const u8* data, usize offset, usize len, u8 needle) {
  if ((reinterpret_cast<usize>(data + offset) & 31) != 0) {
    if (match_mask(data + offset, Bytes16{} + static_cast<char>(needle)) != 0) return offset;
    offset += 16;
  }
  const Bytes32 wanted = Bytes32{} + static_cast<char>(needle);
  // Two blocks per step: the loop's own compare and branch are paid once
  // per 256 bytes.
  while (offset + 256 <= len && !any_in_128_wide(data + offset, wanted) &&
         !any_in_128_wide(data + offset + 128, wanted))
    offset += 256;
  if (offset + 256 <= len && !any_in_128_wide(data + offset, wanted)) offset += 128;
  return offset;
}

// With AVX-512: from a 64-byte boundary, 256 bytes per step, each 64-byte
// compare straight into a mask register. The compilers name that compare
// differently.
using Bytes64 = char __attribute__((vector_size(64)));
[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline u64 equal_mask_64(const u8* at, Bytes64 wanted) {
  Bytes64 v;
  __builtin_memcpy(&v, at, 64);
#if defined(__clang__)
  return __builtin_ia32_cmpb512_mask(v, wanted, 0, ~0ull);
#else
  return __builtin_ia32_pcmpeqb512_mask(v, wanted, ~0ull);
#endif
}

[[gnu::target("avx512f,avx512bw")]] usize skip_clean_forward_512(const u8* data, usize offset, usize len, u8 needle) {
  // From the 16-byte boundary to the 64-byte one, 16 bytes at a time.
  while ((reinterpret_cast<usize>(data + offset) & 63) != 0) {
    if (match_mask(data + offset, Bytes16{} + static_cast<char>(needle)) != 0) return offset;
    offset += 16;
  }
  const Bytes64 wanted = Bytes64{} + static_cast<char>(needle);
  while (offset + 256 <= len &&
         ((equal_mask_64(data + offset, wanted) | equal_mask_64(data + offset + 64, wanted)) |
          (equal_mask_64(data + offset + 128, wanted) | equal_mask_64(data + offset + 192, wanted))) == 0)
    offset += 256;
  return offset;
}

// The mirror: the last end at or below `end` (a 16-byte boundary) whose
// 128 bytes below hold the needle, or below which fewer than 128 are left.
[[gnu::target("avx2")]] usize skip_clean_backward_wide(const u8* data, usize end, u8 needle) {
  if ((reinterpret_cast<usize>(data + end) & 31) != 0) {
    if (match_mask(data + end - 16, Bytes16{} + static_cast<char>(needle)) != 0) return end;
    end -= 16;
  }
  const Bytes32 wanted = Bytes32{} + static_cast<char>(needle);
  while (end >= 128 && !any_in_128_wide(data + end - 128, wanted)) end -= 128;
  return end;
}

} // namespace

usize memchr_aligned_index(u8 needle, const u8* data, usize len) {
  return memchr_aligned_index_with(arch::widest_vector(), needle, data, len);
}

usize memchr_aligned_index_with(arch::VectorWidth width, u8 needle, const u8* data, usize len) {
  if (len < 16) {
    for (usize i = 0; i < len; ++i)
      if (data[i] == needle) return i;
    return len;
  }
  const Bytes16 wanted = Bytes16{} + static_cast<char>(needle);
  // The first 16 bytes, unaligned.
  if (const u32 mask = match_mask(data, wanted)) return static_cast<usize>(__builtin_ctz(mask));
  // Up to 32 bytes: the last 16 cover the rest (overlapping bytes were
  // already seen clean, so the first set bit is a new one).
  if (len <= 32) {
    const u32 mask = match_mask(data + len - 16, wanted);
    return mask != 0 ? len - 16 + static_cast<usize>(__builtin_ctz(mask)) : len;
  }
  // The aligned walk starts at the next 16-byte boundary, at most 16 bytes
  // in: no load crosses a cache line.
  usize offset = 16 - (reinterpret_cast<usize>(data) & 15);
  // 128 bytes per step; the block that holds the needle is then found 16
  // bytes at a time below.
  if (len - offset >= WIDE_WALK_MIN) {
    if (width == arch::VectorWidth::Bytes64)
      offset = skip_clean_forward_512(data, offset, len, needle);
    else if (width == arch::VectorWidth::Bytes32)
      offset = skip_clean_forward_wide(data, offset, len, needle);
  }
  while (offset + 128 <= len && !any_in_128(data + offset, wanted)) offset += 128;
  while (offset + 16 <= len) {
    if (const u32 mask = match_mask(data + offset, wanted)) return offset + static_cast<usize>(__builtin_ctz(mask));
    offset += 16;
  }
  if (offset < len) {
    const u32 mask = match_mask(data + len - 16, wanted);
    if (mask != 0) return len - 16 + static_cast<usize>(__builtin_ctz(mask));
  }
  return len;
}

usize memrchr_aligned_index(u8 needle, const u8* data, usize len) {
  if (len < 16) {
    for (usize i = len; i > 0; --i)
      if (data[i - 1] == needle) return i - 1;
    return len;
  }
  const Bytes16 wanted = Bytes16{} + static_cast<char>(needle);
  const auto last_set = [](u32 mask) { return static_cast<usize>(31 - __builtin_clz(mask)); };
  // The last 16 bytes, unaligned.
  if (const u32 mask = match_mask(data + len - 16, wanted)) return len - 16 + last_set(mask);
  if (len <= 32) {
    const u32 mask = match_mask(data, wanted);
    return mask != 0 ? last_set(mask) : len;
  }
  // The aligned walk goes down from the last 16-byte boundary below the
  // end that leaves something unseen: at most 16 bytes down, inside the
  // last 16 bytes already seen clean.
  const usize misalignment = reinterpret_cast<usize>(data + len) & 15;
  usize end = len - (misalignment != 0 ? misalignment : 16);
  if (end >= WIDE_WALK_MIN && arch::has_avx2()) end = skip_clean_backward_wide(data, end, needle);
  while (end >= 128 && !any_in_128(data + end - 128, wanted)) end -= 128;
  while (end >= 16) {
    if (const u32 mask = match_mask(data + end - 16, wanted)) return end - 16 + last_set(mask);
    end -= 16;
  }
  if (end > 0) {
    // The first 16 bytes overlap bytes already seen clean above `end`, so
    // the last set bit below `end` is the answer.
    const u32 mask = match_mask(data, wanted) & ((u32{1} << end) - 1);
    if (mask != 0) return last_set(mask);
  }
  return len;
}

} // namespace vesk::core::slice::detail
