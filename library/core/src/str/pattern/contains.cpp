#include "core/src/str/pattern/contains.h"

#include "core/src/slice/memchr.h"
#include "core/src/slice/slice.h"
#include "core/src/str/pattern/two_way.h"

namespace vesk::core::str::pattern {

namespace detail {

namespace {

using slice::detail::Bytes16;
// The type of a bytewise compare: all ones or zero per byte.
using Mask16 = signed char __attribute__((vector_size(16)));

Bytes16 load_16(const u8* at) {
  Bytes16 v;
  __builtin_memcpy(&v, at, 16);
  return v;
}
u32 to_mask(Mask16 v) { return static_cast<u32>(__builtin_ia32_pmovmskb128(__builtin_bit_cast(Bytes16, v))); }

struct Probe {
  const u8* haystack;
  const u8* needle;
  usize needle_len;
  Bytes16 first;
  Bytes16 probe;
  usize second;
  // Bytes that may still be compared in full before Two-Way takes over;
  // unused when unbounded.
  isize budget;

  // Byte j all ones when window at + j agrees with the needle at 0 and at
  // `second`. Every load stays inside the haystack: at + 15 is a window
  // start and second < needle_len.
  Mask16 candidates(usize at) const {
    return (load_16(haystack + at) == first) & (load_16(haystack + at + second) == probe);
  }

  // The first candidate of `mask` (bit j: window at + j) that matches in
  // full, or none.
  template <bool Bounded> bool first_match(usize at, u32 mask, usize& found) {
    while (mask != 0) {
      const usize position = at + static_cast<usize>(__builtin_ctz(mask));
      // The first byte agreed already.
      if (__builtin_memcmp(haystack + position + 1, needle + 1, needle_len - 1) == 0) {
        found = position;
        return true;
      }
      if (Bounded) budget -= static_cast<isize>(needle_len);
      mask &= mask - 1;
    }
    return false;
  }
};

template <bool Bounded>
usize probe_blocks(Probe& p, usize haystack_len, usize last_start, usize at, usize* resume) {
  usize found = 0;
  for (; at + 63 <= last_start; at += 64) {
    if (Bounded) {
      if (p.budget < 0) {
        *resume = at;
        return haystack_len;
      }
      p.budget += 2 * 64;
    }
    const Mask16 c0 = p.candidates(at), c1 = p.candidates(at + 16), c2 = p.candidates(at + 32),
                 c3 = p.candidates(at + 48);
    if (to_mask((c0 | c1) | (c2 | c3)) == 0) [[likely]]
      continue;
    if (p.first_match<Bounded>(at, to_mask(c0), found)) return found;
    if (p.first_match<Bounded>(at + 16, to_mask(c1), found)) return found;
    if (p.first_match<Bounded>(at + 32, to_mask(c2), found)) return found;
    if (p.first_match<Bounded>(at + 48, to_mask(c3), found)) return found;
  }
  // At most three blocks of 16 and the flush block remain: no budget check.
  for (; at + 15 <= last_start; at += 16)
    if (p.first_match<Bounded>(at, to_mask(p.candidates(at)), found)) return found;
  // The last windows: one block flush with the end. Those it shares with
  // the blocks before were rejected there, so its first match is the first.
  if (at <= last_start &&
      p.first_match<Bounded>(last_start - 15, to_mask(p.candidates(last_start - 15)), found))
    return found;
  return haystack_len;
}

} // namespace

usize probe_find(const u8* haystack, usize haystack_len, const u8* needle, usize needle_len, usize second,
                 bool bounded, usize* resume) {
  const usize last_start = haystack_len - needle_len;
  if (resume != nullptr) *resume = last_start + 1;
  if (haystack_len < 16 + needle_len - 1) {
    for (usize i = 0; i <= last_start; ++i)
      if (__builtin_memcmp(haystack + i, needle, needle_len) == 0) return i;
    return haystack_len;
  }
  Probe p{haystack,
          needle,
          needle_len,
          Bytes16{} + static_cast<char>(needle[0]),
          Bytes16{} + static_cast<char>(needle[second]),
          second,
          static_cast<isize>(16 * needle_len)};
  if (bounded) return probe_blocks<true>(p, haystack_len, last_start, 0, resume);
  return probe_blocks<false>(p, haystack_len, last_start, 0, resume);
}

usize find_first(const u8* haystack, usize haystack_len, const u8* needle, usize needle_len) {
  if (needle_len == 0) return 0;
  if (needle_len > haystack_len) return haystack_len;
  if (needle_len == 1) return slice::memchr_index(needle[0], slice::Slice<u8>(haystack, haystack_len));
  usize from = 0;
  const usize second = probe_offset(needle, needle_len);
  if (second != 0) {
    const bool bounded = needle_len > PROBE_MAX_NEEDLE;
    const usize found = probe_find(haystack, haystack_len, needle, needle_len, second, bounded, &from);
    if (found != haystack_len || from > haystack_len - needle_len) return found;
  }
  // Every window below `from` is ruled out. Match-only searching needs no
  // character boundary, so Two-Way may start there.
  TwoWayState state = TwoWayState::make(needle, needle_len, haystack_len);
  state.position = from;
  const SearchStep step = state.next(haystack, haystack_len, needle, needle_len, false);
  return step.kind == StepKind::Match ? step.start : haystack_len;
}

} // namespace detail

bool is_contained_in(Str needle, Str haystack) {
  const usize n = needle.len();
  const usize h = haystack.len();
  if (n == 0) return true;
  if (n >= h) return n == h && needle == haystack;
  return detail::find_first(haystack.data(), h, needle.data(), n) != h;
}

} // namespace vesk::core::str::pattern
