#include "core/src/str/pattern/contains.h"

#include "core/src/slice/memchr.h"
#include "core/src/slice/slice.h"
#include "core/src/str/pattern/str_searcher.h"

namespace vesk::core::str::pattern {

namespace detail {

namespace {

using slice::detail::Bytes16;

Bytes16 load_16(const u8* at) {
  Bytes16 v;
  __builtin_memcpy(&v, at, 16);
  return v;
}
// The type of a bytewise compare: all ones or zero per byte.
using Mask16 = signed char __attribute__((vector_size(16)));

u32 to_mask(Mask16 v) { return static_cast<u32>(__builtin_ia32_pmovmskb128(__builtin_bit_cast(Bytes16, v))); }

// The first candidate of `mask` (bit j: position at + j) whose whole window
// equals the needle, or none.
inline bool first_match(const u8* haystack, usize at, u32 mask, const u8* needle, usize needle_len,
                        usize& found) {
  while (mask != 0) {
    const usize position = at + static_cast<usize>(__builtin_ctz(mask));
    // The first byte agreed already.
    if (__builtin_memcmp(haystack + position + 1, needle + 1, needle_len - 1) == 0) {
      found = position;
      return true;
    }
    mask &= mask - 1;
  }
  return false;
}

} // namespace

usize probe_find(const u8* haystack, usize haystack_len, const u8* needle, usize needle_len, usize second) {
  const usize last_start = haystack_len - needle_len;
  if (haystack_len < 16 + needle_len - 1) {
    for (usize i = 0; i <= last_start; ++i)
      if (__builtin_memcmp(haystack + i, needle, needle_len) == 0) return i;
    return haystack_len;
  }
  const Bytes16 first = Bytes16{} + static_cast<char>(needle[0]);
  const Bytes16 probe = Bytes16{} + static_cast<char>(needle[second]);
  // Byte j of the result is all ones when position at + j agrees with the
  // needle at 0 and at `second`. Every load stays inside the haystack:
  // at + 15 <= last_start and second < needle_len.
  const auto candidates = [&](usize at) -> Mask16 {
    return (load_16(haystack + at) == first) & (load_16(haystack + at + second) == probe);
  };
  usize found = 0;
  usize at = 0;
  for (; at + 63 <= last_start; at += 64) {
    const Mask16 c0 = candidates(at), c1 = candidates(at + 16), c2 = candidates(at + 32), c3 = candidates(at + 48);
    if (to_mask((c0 | c1) | (c2 | c3)) == 0) [[likely]]
      continue;
    if (first_match(haystack, at, to_mask(c0), needle, needle_len, found)) return found;
    if (first_match(haystack, at + 16, to_mask(c1), needle, needle_len, found)) return found;
    if (first_match(haystack, at + 32, to_mask(c2), needle, needle_len, found)) return found;
    if (first_match(haystack, at + 48, to_mask(c3), needle, needle_len, found)) return found;
  }
  for (; at + 15 <= last_start; at += 16)
    if (first_match(haystack, at, to_mask(candidates(at)), needle, needle_len, found)) return found;
  // The last positions: one block flush with the end. Those it shares with
  // the blocks before were rejected there, so its first match is the first.
  if (at <= last_start && first_match(haystack, last_start - 15, to_mask(candidates(last_start - 15)), needle,
                                      needle_len, found))
    return found;
  return haystack_len;
}

} // namespace detail

bool is_contained_in(Str needle, Str haystack) {
  const usize n = needle.len();
  const usize h = haystack.len();
  if (n == 0) return true;
  if (n >= h) return n == h && needle == haystack;
  if (n == 1) return slice::memchr_index(needle.data()[0], haystack.as_bytes()) != h;
  if (n <= detail::PROBE_MAX_NEEDLE) {
    const usize second = detail::probe_offset(needle.data(), n);
    if (second != 0) return detail::probe_find(haystack.data(), h, needle.data(), n, second) != h;
  }
  StrSearcher searcher(haystack, needle);
  return searcher.next_match().is_some();
}

} // namespace vesk::core::str::pattern
