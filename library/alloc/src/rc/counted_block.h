// The block that Rc and Arc share among their owners: the strong count, the
// weak count, then the value (or, for a view type, its elements).
//
// The strong owners together hold one weak reference, so the weak count is
// the number of Weak handles plus one while any strong owner lives. The
// value is destroyed when the strong count reaches 0, the block is freed
// when the weak count does. Rc changes the counts plainly, Arc atomically:
// the counting policy (rc/plain_counting.h, sync/atomic_counting.h) chooses
// the type of the two counts, `Counts`. This header lays the block out,
// allocates and frees it, and fills a new one in the three ways both owners
// are made.
#pragma once

#include "alloc/src/alloc/global.h"
#include "alloc/src/alloc/layout.h"
#include "alloc/src/boxed/unsized_view.h"
#include "alloc/src/raw_vec/raw_vec.h"
#include "alloc/src/vec/vec.h"
#include "core/src/primitive/int.h"

#include <new>
#include <utility>

namespace vesk::alloc::rc::detail {

// What a shared owner of T keeps beside the block pointer and what it gives
// out: for one value nothing and a reference, for a view type the element
// count and the view.
template <class T> struct Shape {
  static constexpr bool UNSIZED = false;
  using Element = T;
  using Ref = const T&;
  struct Extent {
    static constexpr usize count() { return 1; }
  };
  static const T& view(const T* value, Extent) { return *value; }
};
template <boxed::UnsizedView V> struct Shape<V> {
  static constexpr bool UNSIZED = true;
  using Element = typename boxed::ViewTraits<V>::Element;
  using Ref = V;
  struct Extent {
    usize len;
    constexpr usize count() const { return len; }
  };
  static V view(const Element* data, Extent extent) { return boxed::ViewTraits<V>::from_raw_parts(data, extent.len); }
};

template <class E, class Counts> struct Block {
  static constexpr usize ALIGN = alignof(E) > alignof(Counts) ? alignof(E) : alignof(Counts);
  // The elements start at the first multiple of their alignment after the
  // counts.
  static constexpr usize OFFSET = (sizeof(Counts) + alignof(E) - 1) / alignof(E) * alignof(E);

  // The block for `count` elements. A count whose block could not exist is
  // a capacity overflow (a view's elements already exist, so only absurd
  // counts get there).
  static Layout layout(usize count) {
    if (count > (raw_vec::ISIZE_MAX - OFFSET - (ALIGN - 1)) / sizeof(E)) [[unlikely]]
      raw_vec::capacity_overflow();
    return Layout{OFFSET + count * sizeof(E), ALIGN};
  }
  static E* elements(Counts* block) { return reinterpret_cast<E*>(reinterpret_cast<u8*>(block) + OFFSET); }

  // A new block for `count` elements, not yet constructed, with both counts
  // at 1: the first strong owner and the weak reference the owners hold.
  static Counts* allocate(usize count) {
    const Layout block_layout = layout(count);
    u8* block = alloc::alloc(block_layout);
    if (block == nullptr) [[unlikely]]
      alloc::handle_alloc_error(block_layout);
    return ::new (static_cast<void*>(block)) Counts{usize{1}, usize{1}};
  }
  static void free(Counts* block, usize count) { alloc::dealloc(reinterpret_cast<u8*>(block), layout(count)); }

  // Frees a block whose elements are not all built yet, unless disarmed:
  // a constructor that panics leaves nothing behind.
  struct FreeOnUnwind {
    Counts* block;
    usize count;
    ~FreeOnUnwind() {
      if (block != nullptr) free(block, count);
    }
  };

  // A new block holding one E built from `args`.
  template <class... Args> static Counts* make_value(Args&&... args) {
    FreeOnUnwind guard{allocate(1), 1};
    ::new (static_cast<void*>(elements(guard.block))) E(::std::forward<Args>(args)...);
    return ::std::exchange(guard.block, nullptr);
  }
  // A new block holding copies of `count` elements.
  static Counts* copy_elements(const E* from, usize count) {
    FreeOnUnwind guard{allocate(count), count};
    boxed::detail::clone_elements(elements(guard.block), from, count);
    return ::std::exchange(guard.block, nullptr);
  }
  // A new block holding the vector's elements, moved (their bytes copied
  // when they may move so, one by one otherwise); the vector is left empty
  // and keeps its capacity.
  static Counts* move_elements(vec::Vec<E>& items) {
    const usize count = items.len();
    FreeOnUnwind guard{allocate(count), count};
    E* to = elements(guard.block);
    E* from = items.as_mut_ptr();
    if constexpr (raw_vec::is_trivially_relocatable<E>) {
      if (count != 0) __builtin_memcpy(static_cast<void*>(to), static_cast<const void*>(from), count * sizeof(E));
      items.set_len(0);
    } else {
      // The moves are not expected to panic; the moved-from elements end
      // with the vector's clear.
      for (usize i = 0; i < count; ++i) ::new (static_cast<void*>(to + i)) E(::std::move(from[i]));
      items.clear();
    }
    return ::std::exchange(guard.block, nullptr);
  }
};

} // namespace vesk::alloc::rc::detail
