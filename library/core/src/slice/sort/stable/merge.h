// The stable sort's physical merge of two adjacent sorted runs.
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/slice/sort/shared/raw.h"

#include <type_traits>

namespace vesk::core::slice::sort::detail {

template <usize SIZE> struct WordOf {};
template <> struct WordOf<1> { using type = u8; };
template <> struct WordOf<2> { using type = u16; };
template <> struct WordOf<4> { using type = u32; };
template <> struct WordOf<8> { using type = u64; };

// Elements the merges hold in registers as machine words: the comparison
// gets a copy of the element made from the word, which needs a trivially
// copyable type.
template <class T>
inline constexpr bool merge_in_words = ::std::is_trivially_copyable_v<T> &&
                                       (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);

// The part of the shorter run still in the scratch, [start, end), and the
// hole in the slice it belongs to, from `dst`. Destroying the state copies
// the rest into the hole: that finishes a merge whose longer run ran out
// first, and keeps every element in the slice when a comparison panics.
template <class T> struct MergeState {
  T* start;
  T* end;
  T* dst;

  MergeState(T* from, T* from_end, T* to) : start(from), end(from_end), dst(to) {}
  MergeState(const MergeState&) = delete;
  MergeState& operator=(const MergeState&) = delete;
  ~MergeState() { copy_nonoverlapping(start, dst, static_cast<usize>(end - start)); }

  // Front to back: the scratch holds the left run, `right` walks the right
  // run in the slice. The output never overtakes `right`.
  template <class F> void merge_up(const T* right, const T* right_end, F& is_less) {
    if constexpr (merge_in_words<T>) merge_up_words(right, right_end, is_less);
    while (start != end && right != right_end) {
      const bool consume_left = !is_less(*right, *start);
      copy_nonoverlapping(select(consume_left, static_cast<const T*>(start), right), dst, 1);
      start += consume_left;
      right += !consume_left;
      ++dst;
    }
  }

  // The front merge for elements that fit in a machine word, while both
  // runs have three elements left. Each run's current element and the two
  // after it are held as values, and the next ones are loaded before the
  // comparison decides which run moves on: a step then waits on a compare
  // and a conditional move, not on a load whose address the step before
  // chose (the plain loop's chain, about twice as long). The comparisons,
  // their order and the output are those of the plain loop; the comparison
  // sees copies made from the words. `right` ends where the plain loop goes
  // on.
  template <class F> void merge_up_words(const T*& right, const T* right_end, F& is_less) {
    using Word = typename WordOf<sizeof(T)>::type;
    if (end - start < 3 || right_end - right < 3) return;
    Word left_word = load_word<Word>(start);
    Word left_next = load_word<Word>(start + 1);
    Word right_word = load_word<Word>(right);
    Word right_next = load_word<Word>(right + 1);
    do {
      const bool consume_left = !is_less(__builtin_bit_cast(T, right_word), __builtin_bit_cast(T, left_word));
      const Word left_after = load_word<Word>(start + 2);
      const Word right_after = load_word<Word>(right + 2);
      const Word out =
          advance_words(consume_left, left_word, left_next, left_after, right_word, right_next, right_after);
      __builtin_memcpy(static_cast<void*>(dst), &out, sizeof(T));
      start += consume_left;
      right += !consume_left;
      ++dst;
    } while (end - start >= 3 && right_end - right >= 3);
  }

  // The back merge's twin of merge_up_words; `out` ends where the plain
  // loop goes on.
  template <class F> void merge_down_words(const T* left_end, const T* right_end, T*& out, F& is_less) {
    using Word = typename WordOf<sizeof(T)>::type;
    if (dst - left_end < 3 || end - right_end < 3) return;
    Word left_word = load_word<Word>(dst - 1);
    Word left_next = load_word<Word>(dst - 2);
    Word right_word = load_word<Word>(end - 1);
    Word right_next = load_word<Word>(end - 2);
    do {
      const bool consume_left = is_less(__builtin_bit_cast(T, right_word), __builtin_bit_cast(T, left_word));
      const Word left_after = load_word<Word>(dst - 3);
      const Word right_after = load_word<Word>(end - 3);
      const Word taken =
          advance_words(consume_left, left_word, left_next, left_after, right_word, right_next, right_after);
      --out;
      __builtin_memcpy(static_cast<void*>(out), &taken, sizeof(T));
      dst -= consume_left;
      end -= !consume_left;
    } while (dst - left_end >= 3 && end - right_end >= 3);
  }

  // One step of the word merges: returns the element taken (the left one
  // when `take_left`) and moves that run's window of the current element
  // and the two after it on by one. Conditional moves after a single test:
  // the compilers turn so many choices on one condition back into a
  // branch, which a merge of runs that interleave at random mispredicts
  // half of the time.
  template <class Word>
  [[gnu::always_inline]] static Word advance_words(bool take_left, Word& left, Word& left_next, Word left_after,
                                                   Word& right, Word& right_next, Word right_after) {
    u64 taken = right, l0 = left, l1 = left_next, r0 = right, r1 = right_next;
    asm("test %b[take_left], %b[take_left]\n\t"
        "cmovnz %[l0], %[taken]\n\t"
        "cmovnz %[l1], %[l0]\n\t"
        "cmovnz %[l2], %[l1]\n\t"
        "cmovz %[r1], %[r0]\n\t"
        "cmovz %[r2], %[r1]"
        : [taken] "+&r"(taken), [l0] "+&r"(l0), [l1] "+&r"(l1), [r0] "+&r"(r0), [r1] "+&r"(r1)
        : [l2] "r"(static_cast<u64>(left_after)), [r2] "r"(static_cast<u64>(right_after)), [take_left] "q"(take_left)
        : "cc");
    left = static_cast<Word>(l0);
    left_next = static_cast<Word>(l1);
    right = static_cast<Word>(r0);
    right_next = static_cast<Word>(r1);
    return static_cast<Word>(taken);
  }

  template <class Word> [[gnu::always_inline]] static Word load_word(const T* at) {
    Word word;
    __builtin_memcpy(&word, static_cast<const void*>(at), sizeof(T));
    return word;
  }

  // Back to front: the scratch holds the right run, `dst` is the end of the
  // left run in the slice, `out` the end of the output.
  template <class F> void merge_down(const T* left_end, const T* right_end, T* out, F& is_less) {
    if constexpr (merge_in_words<T>) merge_down_words(left_end, right_end, out, is_less);
    for (;;) {
      T* left = dst - 1;
      T* right = end - 1;
      --out;
      const bool consume_left = is_less(*right, *left);
      copy_nonoverlapping(select(consume_left, left, right), out, 1);
      dst = left + !consume_left;
      end = right + consume_left;
      if (dst == left_end || end == right_end) break;
    }
  }
};

// Merges the sorted runs v[0..mid) and v[mid..len) with a scratch of at
// least min(mid, len - mid) elements: the shorter run goes to the scratch
// and is merged back with the other, from the front when the left run is
// the shorter, from the back otherwise. Whatever the comparison answers,
// the result is a permutation.
template <class T, class F> void merge(T* v, usize len, T* scratch, usize scratch_len, usize mid, F& is_less) {
  if (mid == 0 || mid >= len) return;
  const usize left_len = mid;
  const usize right_len = len - mid;
  const bool left_is_shorter = left_len <= right_len;
  T* const save_base = left_is_shorter ? v : v + mid;
  const usize save_len = left_is_shorter ? left_len : right_len;
  if (scratch_len < save_len) return;

  copy_nonoverlapping(save_base, scratch, save_len);
  MergeState<T> state{scratch, scratch + save_len, save_base};
  if (left_is_shorter) {
    state.merge_up(v + mid, v + len, is_less);
  } else {
    state.merge_down(v, scratch, v + len, is_less);
  }
}

} // namespace vesk::core::slice::sort::detail
