#include "core/src/ffi/copy_find_nul.h"

#include "core/src/arch/cpu_features.h"
#include "core/src/slice/memchr.h"

namespace vesk::core::ffi {

namespace {

using detail::Bytes16;
using Bytes32 = u8 __attribute__((vector_size(32)));
using Chars32 = char __attribute__((vector_size(32)));

Bytes16 load_16(const u8* at) {
  Bytes16 v;
  __builtin_memcpy(&v, at, sizeof v);
  return v;
}
void store_16(u8* at, Bytes16 v) { __builtin_memcpy(at, &v, sizeof v); }
Bytes16 min_u8(Bytes16 a, Bytes16 b) { return a < b ? a : b; }
u32 zero_bits(Bytes16 v) { return detail::zero_bits_16(v); }

[[gnu::target("avx2"), gnu::always_inline]] inline Bytes32 load_32(const u8* at) {
  Bytes32 v;
  __builtin_memcpy(&v, at, sizeof v);
  return v;
}
[[gnu::target("avx2"), gnu::always_inline]] inline void store_32(u8* at, Bytes32 v) {
  __builtin_memcpy(at, &v, sizeof v);
}
[[gnu::target("avx2"), gnu::always_inline]] inline Bytes32 min_u8(Bytes32 a, Bytes32 b) { return a < b ? a : b; }
[[gnu::target("avx2"), gnu::always_inline]] inline u32 zero_bits(Bytes32 v) {
  return static_cast<u32>(__builtin_ia32_pmovmskb256(reinterpret_cast<Chars32>(v == Bytes32{})));
}

// The first NUL of `len` bytes known to hold one.
usize first_nul(const u8* at, usize len) {
  usize i = 0;
  while (i < len && at[i] != 0) ++i;
  return i;
}

// A NUL was seen in the block at `from + at`: everything from there on is
// copied again (off the hot path) and the NUL located.
[[gnu::cold, gnu::noinline]] usize finish_after_nul(u8* to, const u8* from, usize len, usize at) {
  __builtin_memcpy(to + at, from + at, len - at);
  return at + first_nul(from + at, len - at);
}

constexpr bool has_zero_u32(u32 word) { return ((word - 0x01010101u) & ~word & 0x80808080u) != 0; }

// Fewer than 16 bytes: two overlapping words (or three single bytes) copy
// any length, and the word-wide zero test says whether a NUL is among them.
usize copy_find_nul_short(u8* to, const u8* from, usize len) {
  bool clean;
  if (len >= 8) {
    u64 head, tail;
    __builtin_memcpy(&head, from, 8);
    __builtin_memcpy(&tail, from + len - 8, 8);
    __builtin_memcpy(to, &head, 8);
    __builtin_memcpy(to + len - 8, &tail, 8);
    clean = !slice::detail::contains_zero_byte(head) && !slice::detail::contains_zero_byte(tail);
  } else if (len >= 4) {
    u32 head, tail;
    __builtin_memcpy(&head, from, 4);
    __builtin_memcpy(&tail, from + len - 4, 4);
    __builtin_memcpy(to, &head, 4);
    __builtin_memcpy(to + len - 4, &tail, 4);
    clean = !has_zero_u32(head) && !has_zero_u32(tail);
  } else if (len != 0) {
    // Positions 0, len / 2 and len - 1 cover every length up to 3.
    const u8 first = from[0], middle = from[len / 2], last = from[len - 1];
    to[0] = first;
    to[len / 2] = middle;
    to[len - 1] = last;
    clean = first != 0 && middle != 0 && last != 0;
  } else {
    return 0;
  }
  return clean ? len : first_nul(from, len);
}

// Below this many bytes the 16-byte form is as fast as the wide one.
constexpr usize WIDE_COPY_MIN = 256;

} // namespace

namespace detail {

usize copy_find_nul_16(u8* to, const u8* from, usize len) {
  if (len < 16) return copy_find_nul_short(to, from, len);
  usize i = 0;
  // 64 bytes per step: a zero byte makes the unsigned minimum zero.
  while (i + 64 <= len) {
    const Bytes16 a = load_16(from + i), b = load_16(from + i + 16), c = load_16(from + i + 32),
                  d = load_16(from + i + 48);
    store_16(to + i, a);
    store_16(to + i + 16, b);
    store_16(to + i + 32, c);
    store_16(to + i + 48, d);
    if (zero_bits(min_u8(min_u8(a, b), min_u8(c, d))) != 0) return finish_after_nul(to, from, len, i);
    i += 64;
  }
  while (i + 16 <= len) {
    const Bytes16 v = load_16(from + i);
    store_16(to + i, v);
    if (const u32 zeros = zero_bits(v)) return finish_after_nul(to, from, len, i + __builtin_ctz(zeros));
    i += 16;
  }
  if (i == len) return len;
  // The last 16 bytes, overlapping ones already seen clean: the first zero
  // bit is a new byte.
  const Bytes16 v = load_16(from + len - 16);
  store_16(to + len - 16, v);
  const u32 zeros = zero_bits(v);
  return zeros == 0 ? len : len - 16 + __builtin_ctz(zeros);
}

[[gnu::target("avx2")]] usize copy_find_nul_32(u8* to, const u8* from, usize len) {
  if (len < 32) return copy_find_nul_16(to, from, len);
  usize i = 0;
  while (i + 128 <= len) {
    const Bytes32 a = load_32(from + i), b = load_32(from + i + 32), c = load_32(from + i + 64),
                  d = load_32(from + i + 96);
    store_32(to + i, a);
    store_32(to + i + 32, b);
    store_32(to + i + 64, c);
    store_32(to + i + 96, d);
    if (zero_bits(min_u8(min_u8(a, b), min_u8(c, d))) != 0) return finish_after_nul(to, from, len, i);
    i += 128;
  }
  while (i + 32 <= len) {
    const Bytes32 v = load_32(from + i);
    store_32(to + i, v);
    if (const u32 zeros = zero_bits(v)) return finish_after_nul(to, from, len, i + __builtin_ctz(zeros));
    i += 32;
  }
  if (i == len) return len;
  const Bytes32 v = load_32(from + len - 32);
  store_32(to + len - 32, v);
  const u32 zeros = zero_bits(v);
  return zeros == 0 ? len : len - 32 + __builtin_ctz(zeros);
}

usize copy_find_nul_long(u8* to, const u8* from, usize len) {
  if (len >= WIDE_COPY_MIN && arch::has_avx2()) return copy_find_nul_32(to, from, len);
  return copy_find_nul_16(to, from, len);
}

} // namespace detail

} // namespace vesk::core::ffi
