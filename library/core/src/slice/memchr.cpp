#include "core/src/slice/memchr.h"

namespace vesk::core::slice::detail {

namespace {

Bytes16 load_16(const u8* at) {
  Bytes16 v;
  __builtin_memcpy(&v, at, 16);
  return v;
}
using UBytes16 = unsigned char __attribute__((vector_size(16)));
// The bytewise unsigned minimum (one pminub).
UBytes16 min_u8(UBytes16 a, UBytes16 b) { return a < b ? a : b; }

// Bit i set when byte i of the 16 at `at` equals the needle.
u32 match_mask(const u8* at, Bytes16 wanted) {
  return static_cast<u32>(__builtin_ia32_pmovmskb128(load_16(at) == wanted));
}

} // namespace

usize memchr_aligned_index(u8 needle, const u8* data, usize len) {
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
  if (offset + 128 <= len) {
    // Bytes equal to the needle become zero after the xor; the unsigned
    // minimum of eight vectors has a zero byte exactly when one of them
    // does, so 128 bytes cost one compare and one mask.
    const UBytes16 zero{};
    const UBytes16 key = UBytes16{} + needle;
    do {
      const u8* at = data + offset;
      UBytes16 v[8];
      for (int i = 0; i < 8; ++i) {
        __builtin_memcpy(&v[i], at + 16 * i, 16);
        v[i] ^= key;
      }
      const UBytes16 lo = min_u8(min_u8(v[0], v[1]), min_u8(v[2], v[3]));
      const UBytes16 hi = min_u8(min_u8(v[4], v[5]), min_u8(v[6], v[7]));
      if (__builtin_ia32_pmovmskb128(min_u8(lo, hi) == zero) != 0) break;
      offset += 128;
    } while (offset + 128 <= len);
  }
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

} // namespace vesk::core::slice::detail
