// The element moves of the sorts: every element changes place by copying its
// bytes, never through its constructors, assignment or destructor.
//
// That is why the sorts take only trivially relocatable element types
// (core/src/mem/trivially_relocatable.h): a byte copy is then a move, and a
// stale byte copy left behind is harmless as long as exactly one copy of
// each element is in the slice when the sort returns or unwinds. The code
// therefore reads like moves of plain values: `copy_nonoverlapping` and
// `copy_one` move bytes, `Bits<T>` is a byte image of one element that owns
// nothing (no destructor runs on it).
#pragma once

#include "core/src/mem/trivially_relocatable.h"
#include "core/src/primitive/int.h"

#include <new>
#include <type_traits>

namespace vesk::core::slice::sort::detail {

template <class T>
inline constexpr bool sortable_element =
    mem::is_trivially_relocatable<T> && !::std::is_const_v<T> && !::std::is_volatile_v<T>;

// Copies the bytes of `count` elements from `src` to `dst`; the two ranges
// do not overlap.
template <class T> [[gnu::always_inline]] inline void copy_nonoverlapping(const T* src, T* dst, usize count) {
  __builtin_memcpy(static_cast<void*>(dst), static_cast<const void*>(src), count * sizeof(T));
}

// Copies the bytes of one element to a place that may be the same one:
// through a temporary, which the compilers keep in registers (a memmove
// of a record-sized block would be a library call).
template <class T> [[gnu::always_inline]] inline void copy_one(const T* src, T* dst) {
  if constexpr (sizeof(T) % 16 == 0 && sizeof(T) >= 32 && sizeof(T) <= 64) {
    // Whole 16-byte lanes as vector values: g++ keeps a byte-array
    // temporary of this size on the stack.
    using Lane = unsigned char __attribute__((vector_size(16)));
    constexpr usize LANES = sizeof(T) / 16;
    Lane tmp[LANES];
    for (usize k = 0; k < LANES; ++k)
      __builtin_memcpy(&tmp[k], reinterpret_cast<const unsigned char*>(src) + 16 * k, 16);
    for (usize k = 0; k < LANES; ++k) __builtin_memcpy(reinterpret_cast<unsigned char*>(dst) + 16 * k, &tmp[k], 16);
  } else {
    unsigned char tmp[sizeof(T)];
    __builtin_memcpy(tmp, static_cast<const void*>(src), sizeof(T));
    __builtin_memcpy(static_cast<void*>(dst), tmp, sizeof(T));
  }
}

// The byte image of one element: storage for it, and no destructor.
template <class T> struct Bits {
  alignas(T) unsigned char bytes[sizeof(T)];

  [[gnu::always_inline]] static Bits read(const T* from) {
    Bits image;
    __builtin_memcpy(image.bytes, static_cast<const void*>(from), sizeof(T));
    return image;
  }
  [[gnu::always_inline]] T* get() { return ::std::launder(reinterpret_cast<T*>(bytes)); }
  [[gnu::always_inline]] const T* get() const { return ::std::launder(reinterpret_cast<const T*>(bytes)); }
};

// An array of images is an array of elements' places.
template <class T> inline constexpr bool bits_match_element = sizeof(Bits<T>) == sizeof(T);

// Exchanges two distinct elements.
template <class T> [[gnu::always_inline]] inline void swap_nonoverlapping(T* a, T* b) {
  Bits<T> tmp = Bits<T>::read(a);
  copy_nonoverlapping(b, a, 1);
  copy_nonoverlapping(tmp.get(), b, 1);
}

// Exchanges two elements that may be the same one.
template <class T> [[gnu::always_inline]] inline void swap(T* a, T* b) {
  Bits<T> tmp = Bits<T>::read(a);
  copy_one(b, a);
  copy_nonoverlapping(tmp.get(), b, 1);
}

namespace reverse_detail {
// 16 bytes as lanes of the element's size, and their order reversed.
using Lanes8 = u64 __attribute__((vector_size(16)));
using Lanes4 = u32 __attribute__((vector_size(16)));
using Lanes2 = u16 __attribute__((vector_size(16)));
using Lanes1 = u8 __attribute__((vector_size(16)));

template <usize SIZE> [[gnu::always_inline]] inline void reverse_block(unsigned char* to, const unsigned char* from) {
  if constexpr (SIZE == 8) {
    Lanes8 x;
    __builtin_memcpy(&x, from, 16);
    x = __builtin_shufflevector(x, x, 1, 0);
    __builtin_memcpy(to, &x, 16);
  } else if constexpr (SIZE == 4) {
    Lanes4 x;
    __builtin_memcpy(&x, from, 16);
    x = __builtin_shufflevector(x, x, 3, 2, 1, 0);
    __builtin_memcpy(to, &x, 16);
  } else if constexpr (SIZE == 2) {
    Lanes2 x;
    __builtin_memcpy(&x, from, 16);
    x = __builtin_shufflevector(x, x, 7, 6, 5, 4, 3, 2, 1, 0);
    __builtin_memcpy(to, &x, 16);
  } else {
    Lanes1 x;
    __builtin_memcpy(&x, from, 16);
    x = __builtin_shufflevector(x, x, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    __builtin_memcpy(to, &x, 16);
  }
}
} // namespace reverse_detail

// Reverses v[0..len). Elements of 1, 2, 4 or 8 bytes go 16 bytes at a time
// from both ends (an already reversed input costs the sorts this pass on
// top of the one that found the run).
template <class T> inline void reverse(T* v, usize len) {
  T* front = v;
  T* back = v + len;
  if constexpr (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8) {
    constexpr usize LANES = 16 / sizeof(T);
    while (static_cast<usize>(back - front) >= 2 * LANES) {
      back -= LANES;
      alignas(16) unsigned char head[16];
      reverse_detail::reverse_block<sizeof(T)>(head, reinterpret_cast<unsigned char*>(front));
      reverse_detail::reverse_block<sizeof(T)>(reinterpret_cast<unsigned char*>(front),
                                               reinterpret_cast<unsigned char*>(back));
      __builtin_memcpy(static_cast<void*>(back), head, 16);
      front += LANES;
    }
  }
  while (back - front >= 2) {
    --back;
    swap_nonoverlapping(front, back);
    ++front;
  }
}

// `condition ? if_true : if_false`, for the choices of the merges, which
// the compilers turn into conditional moves.
template <class P> [[gnu::always_inline]] inline P* select(bool condition, P* if_true, P* if_false) {
  return condition ? if_true : if_false;
}

// ⌊log2(n)⌋ for n ≥ 1.
constexpr u32 ilog2(usize n) { return 63u - static_cast<u32>(__builtin_clzll(n)); }

// Copies `value` into `slot` when destroyed, unless dismissed: what puts a
// lifted element back into its hole when a comparison panics.
template <class T> struct CopyOnDrop {
  const T* src;
  T* dst;
  usize len;
  CopyOnDrop(const T* from, T* to, usize count) : src(from), dst(to), len(count) {}
  CopyOnDrop(const CopyOnDrop&) = delete;
  CopyOnDrop& operator=(const CopyOnDrop&) = delete;
  ~CopyOnDrop() { copy_nonoverlapping(src, dst, len); }
};

} // namespace vesk::core::slice::sort::detail
