// The Two-Way substring search (Crochemore and Perrin) over bytes, in both
// directions: linear time, constant extra space.
//
// The needle is cut at a critical factorisation (crit_pos) into a left and
// a right part. A window is tested by comparing the right part forwards and
// then the left part backwards; a mismatch in the right part moves the
// window past the mismatching byte, a mismatch in the left part moves it by
// the needle's period. A periodic needle (short period) also remembers how
// much of its prefix is known to match after such a shift (`memory`), so no
// byte is compared twice; a needle without a short period never needs that
// and keeps `memory` at LONG_PERIOD. Before any comparison, the window's
// last byte is looked up in `byteset`: a byte the needle does not contain
// moves the window by the whole needle length.
//
// The backward direction mirrors all of it with `crit_pos_back`, `end` and
// `memory_back` (the needle's suffix from memory_back on is known to match;
// the needle length means nothing is known).
//
// The state borrows nothing: every call is given the haystack and the
// needle, which must be the ones the state was made for. Windows are byte
// positions; they need not be character boundaries (the caller adjusts
// what it reports). Nothing allocates or panics.
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/str/pattern/search_step.h"

namespace vesk::core::str::pattern {

struct [[gnu::visibility("default")]] TwoWayState {
  // `memory` and `memory_back` of a needle without a short period.
  static constexpr usize LONG_PERIOD = ~usize{0};

  usize crit_pos;
  usize crit_pos_back;
  usize period;
  // Bit (b & 63) set for every byte b of the needle.
  u64 byteset;
  // The forward window starts at `position`; the backward one ends at `end`.
  usize position;
  usize end;
  usize memory;
  usize memory_back;

  // The state for `needle` (at least two bytes) over a haystack of
  // `haystack_len` bytes, both windows at the ends.
  static TwoWayState make(const u8* needle, usize needle_len, usize haystack_len);

  bool is_long_period() const { return memory == LONG_PERIOD; }
  bool byteset_contains(u8 byte) const { return ((byteset >> (byte & 63)) & 1) != 0; }

  // The next match forwards, or Done. With `stop_at_reject`, returns a
  // Reject of the skipped bytes as soon as the window has moved without a
  // match (then Done once the window has reached the end of the haystack).
  SearchStep next(const u8* haystack, usize haystack_len, const u8* needle, usize needle_len, bool stop_at_reject);
  // The mirror: the last match that ends at or before `end`.
  SearchStep next_back(const u8* haystack, const u8* needle, usize needle_len, bool stop_at_reject);
};

namespace detail {
// The start and period of the maximal suffix of `bytes` under the byte
// order (`reversed_order`: the greater byte sorts first).
struct MaximalSuffix {
  usize start;
  usize period;
};
[[gnu::visibility("default")]] MaximalSuffix maximal_suffix(const u8* bytes, usize len, bool reversed_order);
// The start of the maximal suffix of the reversed `bytes` (counted from the
// end), stopping once the period found reaches `known_period`.
[[gnu::visibility("default")]] usize reverse_maximal_suffix(const u8* bytes, usize len, usize known_period,
                                                            bool reversed_order);
} // namespace detail

} // namespace vesk::core::str::pattern
