#include "core/src/str/pattern/contains.h"

#include "core/src/arch/cpu_features.h"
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

// Where the processor has AVX2 (AVX-512), long haystacks are probed 128
// windows per step with 32-byte (64-byte) compares, which halves (quarters)
// the loads and compares per byte of the scan; the 16-byte loop below
// finishes what is left. Shorter haystacks do not pay for the feature test.

using Bytes32 = char __attribute__((vector_size(32)));

[[gnu::target("avx2"), gnu::always_inline]] inline Bytes32 load_32(const u8* at) {
  Bytes32 v;
  __builtin_memcpy(&v, at, 32);
  return v;
}

// The candidates of 32 windows from `at` as lanes of all ones: the window
// agrees with the needle at 0 and at `second`. The lanes are handled as
// 64-bit words, so the compiler keeps the ORs plain.
using Words32 = u64 __attribute__((vector_size(32)));
[[gnu::target("avx2"), gnu::always_inline]] inline Words32 candidates_32(const u8* at, usize second, Bytes32 first,
                                                                         Bytes32 probe) {
  return __builtin_bit_cast(Words32, (load_32(at) == first) & (load_32(at + second) == probe));
}
[[gnu::target("avx2"), gnu::always_inline]] inline u32 to_mask_32(Words32 v) {
  return static_cast<u32>(__builtin_ia32_pmovmskb256(__builtin_bit_cast(Bytes32, v)));
}

// From `at`, the first 128-window step that holds a candidate, or where no
// whole step is left (at + 127 > last_start), or, bounded, where the budget
// has run out. A loop without calls: the needle's vectors and the position
// stay in registers.
template <bool Bounded>
[[gnu::target("avx2")]] usize skip_wide(const u8* h, usize at, usize last_start, usize second, u8 first_byte,
                                        u8 probe_byte, isize* budget_io) {
  const Bytes32 first = Bytes32{} + static_cast<char>(first_byte);
  const Bytes32 probe = Bytes32{} + static_cast<char>(probe_byte);
  isize budget = *budget_io;
  for (; at + 127 <= last_start; at += 128) {
    if (Bounded) {
      if (budget < 0) break;
      budget += isize{2} * 128;
    }
    const Words32 c0 = candidates_32(h + at, second, first, probe);
    const Words32 c1 = candidates_32(h + at + 32, second, first, probe);
    const Words32 c2 = candidates_32(h + at + 64, second, first, probe);
    const Words32 c3 = candidates_32(h + at + 96, second, first, probe);
    if (to_mask_32((c0 | c1) | (c2 | c3)) != 0) [[unlikely]]
      break;
  }
  *budget_io = budget;
  return at;
}

// The same with AVX-512: 64 windows per compare, the agreement of both
// bytes folded in mask registers. The compilers name the byte compare into
// a mask differently.
using Bytes64 = char __attribute__((vector_size(64)));

[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline Bytes64 load_64(const u8* at) {
  Bytes64 v;
  __builtin_memcpy(&v, at, 64);
  return v;
}
[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline u64 equal_mask_64(Bytes64 a, Bytes64 b) {
#if defined(__clang__)
  return __builtin_ia32_cmpb512_mask(a, b, 0, ~0ull);
#else
  return __builtin_ia32_pcmpeqb512_mask(a, b, ~0ull);
#endif
}

template <bool Bounded>
[[gnu::target("avx512f,avx512bw")]] usize skip_wide_512(const u8* h, usize at, usize last_start, usize second,
                                                        u8 first_byte, u8 probe_byte, isize* budget_io) {
  const Bytes64 first = Bytes64{} + static_cast<char>(first_byte);
  const Bytes64 probe = Bytes64{} + static_cast<char>(probe_byte);
  isize budget = *budget_io;
  for (; at + 127 <= last_start; at += 128) {
    if (Bounded) {
      if (budget < 0) break;
      budget += isize{2} * 128;
    }
    const u64 low = equal_mask_64(load_64(h + at), first) & equal_mask_64(load_64(h + at + second), probe);
    const u64 high = equal_mask_64(load_64(h + at + 64), first) & equal_mask_64(load_64(h + at + 64 + second), probe);
    if ((low | high) != 0) [[unlikely]]
      break;
  }
  *budget_io = budget;
  return at;
}

template <bool Bounded>
usize probe_blocks(Probe& p, usize haystack_len, usize last_start, usize at, usize* resume, arch::VectorWidth width) {
  usize found = 0;
  if (last_start >= WIDE_PROBE_MIN && width != arch::VectorWidth::Bytes16) {
    // The steps start at a boundary of the vector size, so that no load of
    // the window starts crosses a cache line; the windows before it go 16
    // at a time (the last block may look at windows past the boundary
    // again, which were not matches then either).
    const bool wide_512 = width == arch::VectorWidth::Bytes64;
    const usize vector_size = wide_512 ? 64 : 32;
    const usize misalignment = reinterpret_cast<usize>(p.haystack + at) & (vector_size - 1);
    if (misalignment != 0) {
      const usize boundary = at + (vector_size - misalignment);
      for (usize block = at; block < boundary; block += 16)
        if (p.first_match<Bounded>(block, to_mask(p.candidates(block)), found)) return found;
      at = boundary;
    }
    for (;;) {
      at =
          wide_512
              ? skip_wide_512<Bounded>(p.haystack, at, last_start, p.second, p.needle[0], p.needle[p.second], &p.budget)
              : skip_wide<Bounded>(p.haystack, at, last_start, p.second, p.needle[0], p.needle[p.second], &p.budget);
      if (at + 127 > last_start) break;
      if (Bounded && p.budget < 0) {
        *resume = at;
        return haystack_len;
      }
      // The step holds a candidate: its eight blocks of 16 windows, in
      // order, compared in full where they agree.
      for (usize block = at; block < at + 128; block += 16)
        if (p.first_match<Bounded>(block, to_mask(p.candidates(block)), found)) return found;
      at += 128;
    }
  }
  for (; at + 63 <= last_start; at += 64) {
    if (Bounded) {
      if (p.budget < 0) {
        *resume = at;
        return haystack_len;
      }
      p.budget += isize{2} * 64;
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
  if (at <= last_start && p.first_match<Bounded>(last_start - 15, to_mask(p.candidates(last_start - 15)), found))
    return found;
  return haystack_len;
}

} // namespace

usize probe_find(const u8* haystack, usize haystack_len, const u8* needle, usize needle_len, usize second, bool bounded,
                 usize* resume) {
  const arch::VectorWidth width =
      haystack_len - needle_len >= WIDE_PROBE_MIN ? arch::widest_vector() : arch::VectorWidth::Bytes16;
  return probe_find_with(width, haystack, haystack_len, needle, needle_len, second, bounded, resume);
}

usize probe_find_with(arch::VectorWidth width, const u8* haystack, usize haystack_len, const u8* needle,
                      usize needle_len, usize second, bool bounded, usize* resume) {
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
  if (bounded) return probe_blocks<true>(p, haystack_len, last_start, 0, resume, width);
  return probe_blocks<false>(p, haystack_len, last_start, 0, resume, width);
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
