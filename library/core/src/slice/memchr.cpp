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
  if (end >= 128) {
    // The same folding as the forward walk: a zero byte in the minimum of
    // eight xored vectors means one of them holds the needle.
    const UBytes16 zero{};
    const UBytes16 key = UBytes16{} + needle;
    do {
      const u8* at = data + end - 128;
      UBytes16 v[8];
      for (int i = 0; i < 8; ++i) {
        __builtin_memcpy(&v[i], at + 16 * i, 16);
        v[i] ^= key;
      }
      const UBytes16 lo = min_u8(min_u8(v[0], v[1]), min_u8(v[2], v[3]));
      const UBytes16 hi = min_u8(min_u8(v[4], v[5]), min_u8(v[6], v[7]));
      if (__builtin_ia32_pmovmskb128(min_u8(lo, hi) == zero) != 0) break;
      end -= 128;
    } while (end >= 128);
  }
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
