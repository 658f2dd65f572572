// Vec<T>: a growable, heap-allocated array that owns its elements.
//
// Growth follows RawVec (raw_vec/raw_vec.h): amortised doubling from a
// minimum first capacity; the panicking forms panic "capacity overflow" for
// sizes that cannot exist and abort through the allocation-failure handler
// when the allocator fails; the `try_` forms return TryReserveError and
// leave the vector as it was.
//
// A Vec is move-only: copying is an explicit `clone()` (for copyable T).
// Moving leaves the source empty; destroying a Vec destroys its elements in
// order and frees the block. Index checks panic with the caller's location:
// `[]` with the bounds message, `insert`, `remove`, `swap_remove` and
// `split_off` with their own. References into a Vec are invalidated by any
// operation that may grow it.
//
// An element whose destructor may panic (declared `noexcept(false)`) makes
// the vector's destruction, `truncate`, `clear` and move assignment
// potentially-throwing too: every element is still destroyed once and the
// block freed, and the panic goes on to the caller. A class holding a Vec of
// itself states its own destructor's exception specification (`~Node()
// noexcept = default;`, with its moves defaulted too, since a declared
// destructor suppresses them), because the implicit one would depend on
// itself.
//
// `into_boxed_slice` gives the elements to a Box<Slice<T>> (boxed/box.h)
// in a block of exactly their count: the spare capacity is given back
// first, so an exact vector hands over its block without reallocating.
#pragma once

#include "alloc/src/raw_vec/raw_vec.h"
#include "core/src/mem/destroy.h"
#include "core/src/option/option.h"
#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"
#include "core/src/slice/slice.h"

#include <new>
#include <type_traits>
#include <utility>

namespace vesk::alloc::boxed {
template <class T> class Box;
} // namespace vesk::alloc::boxed

namespace vesk::alloc::vec {

using collections::TryReserveError;

namespace detail {
// "insertion index (is {}) should be <= len (is {})"
[[noreturn, gnu::cold, gnu::visibility("default")]] void insert_assert_failed(usize index, usize len,
                                                                              const Location& location);
// "removal index (is {}) should be < len (is {})"
[[noreturn, gnu::cold, gnu::visibility("default")]] void remove_assert_failed(usize index, usize len,
                                                                              const Location& location);
// "swap_remove index (is {}) should be < len (is {})"
[[noreturn, gnu::cold, gnu::visibility("default")]] void swap_remove_assert_failed(usize index, usize len,
                                                                                   const Location& location);
// "`at` split index (is {}) should be <= len (is {})"
[[noreturn, gnu::cold, gnu::visibility("default")]] void split_off_assert_failed(usize at, usize len,
                                                                                 const Location& location);
} // namespace detail

template <class T> class Vec {
  static constexpr bool BITWISE = raw_vec::is_trivially_relocatable<T>;
  // Whether the elements' destructors may panic: the operations that
  // destroy elements then let the panic through, after destroying the rest.
  static constexpr bool NOTHROW_DROP = ::std::is_nothrow_destructible_v<T>;

public:
  using value_type = T;

  // Empty; allocates nothing.
  Vec() : len_(0) {}
  // Room for `capacity` elements, exactly (nothing allocated for 0).
  static Vec with_capacity(usize capacity) { return Vec(raw_vec::RawVec<T>::with_capacity(capacity)); }
  static Result<Vec, TryReserveError> try_with_capacity(usize capacity) {
    auto buf = raw_vec::RawVec<T>::try_with_capacity(capacity);
    if (buf.is_err()) return Err(buf.error());
    return Ok(Vec(buf.release_value()));
  }
  // Adopts a block that the allocator gave out for `capacity` elements of
  // T, whose first `length` elements (at most `capacity`) are initialised.
  // The vector then owns the block and frees it.
  static Vec from_raw_parts(T* ptr, usize length, usize capacity) {
    Vec v(raw_vec::RawVec<T>::from_raw_parts(ptr, capacity));
    v.len_ = length;
    return v;
  }
  // `length` zero bytes as elements, from the allocator's zeroed memory.
  static Vec zeroed(usize length) requires ::std::is_trivially_copyable_v<T> {
    Vec v(raw_vec::RawVec<T>::with_capacity_zeroed(length));
    v.len_ = length;
    return v;
  }
  // A copy of each element of `elements`, with capacity exactly their count.
  static Vec from_slice(Slice<T> elements) requires ::std::is_copy_constructible_v<T> {
    Vec v = with_capacity(elements.len());
    v.extend_from_slice(elements);
    return v;
  }

  Vec(Vec&& other) noexcept : buf_(::std::move(other.buf_)), len_(other.len_) { other.len_ = 0; }
  Vec& operator=(Vec&& other) noexcept(NOTHROW_DROP) {
    if (this != &other) {
      // Should an element's destructor panic, this vector is left empty
      // with its old block and `other` is untouched.
      const usize old = len();
      len_ = 0;
      destroy_range(0, old);
      buf_ = ::std::move(other.buf_);
      len_ = other.len_;
      other.len_ = 0;
    }
    return *this;
  }
  Vec(const Vec&) = delete;
  Vec& operator=(const Vec&) = delete;
  // The block is freed by the buffer's destructor, which runs even when an
  // element's destructor panics.
  ~Vec() noexcept(NOTHROW_DROP) { destroy_range(0, len()); }

  // A copy with capacity equal to the length.
  Vec clone() const requires ::std::is_copy_constructible_v<T> { return from_slice(as_slice()); }

  usize len() const { return len_; }
  usize capacity() const { return buf_.capacity(); }
  bool is_empty() const { return len() == 0; }
  T* as_mut_ptr() { return buf_.ptr(); }
  const T* as_ptr() const { return buf_.ptr(); }
  Slice<T> as_slice() const { return Slice<T>(buf_.ptr(), len()); }
  SliceMut<T> as_mut_slice() { return SliceMut<T>(buf_.ptr(), len()); }
  operator Slice<T>() const { return as_slice(); }
  T* begin() { return buf_.ptr(); }
  T* end() { return buf_.ptr() + len(); }
  const T* begin() const { return buf_.ptr(); }
  const T* end() const { return buf_.ptr() + len(); }

  // Panics "index out of bounds: the len is {} but the index is {}".
  T& operator[](core::slice::detail::CheckedIndex index) {
    if (index.value >= len()) [[unlikely]]
      core::panicking::panic_bounds_check(index.value, len(), index.location);
    return buf_.ptr()[index.value];
  }
  const T& operator[](core::slice::detail::CheckedIndex index) const {
    if (index.value >= len()) [[unlikely]]
      core::panicking::panic_bounds_check(index.value, len(), index.location);
    return buf_.ptr()[index.value];
  }
  Option<T&> get(usize index) {
    if (index >= len()) return None;
    return buf_.ptr()[index];
  }
  Option<const T&> get(usize index) const {
    if (index >= len()) return None;
    return buf_.ptr()[index];
  }
  Option<T&> last() {
    if (len() == 0) return None;
    return buf_.ptr()[len() - 1];
  }

  // Appends one element; grows amortised when full. The length is read
  // once: an element store may alias it, and rereading it after the store
  // would chain every push of a loop through memory.
  void push(const T& value) {
    const usize length = len();
    if (length == buf_.capacity()) [[unlikely]] {
      // `value` may live in this vector: copy it before the block moves.
      T copy(value);
      buf_.grow_one();
      ::new (static_cast<void*>(buf_.ptr() + length)) T(::std::move(copy));
    } else {
      ::new (static_cast<void*>(buf_.ptr() + length)) T(value);
    }
    len_ = length + 1;
  }
  void push(T&& value) {
    const usize length = len();
    if (length == buf_.capacity()) [[unlikely]] {
      T moved(::std::move(value));
      buf_.grow_one();
      ::new (static_cast<void*>(buf_.ptr() + length)) T(::std::move(moved));
    } else {
      ::new (static_cast<void*>(buf_.ptr() + length)) T(::std::move(value));
    }
    len_ = length + 1;
  }
  // Constructs one element in place at the end.
  template <class... Args> T& emplace(Args&&... args) {
    const usize length = len();
    if (length == buf_.capacity()) [[unlikely]]
      buf_.grow_one();
    T* slot = ::new (static_cast<void*>(buf_.ptr() + length)) T(::std::forward<Args>(args)...);
    len_ = length + 1;
    return *slot;
  }

  // The last element, moved out; none when empty.
  Option<T> pop() {
    const usize length = len();
    if (length == 0) return None;
    len_ = length - 1;
    T* last = buf_.ptr() + length - 1;
    Option<T> value(::std::move(*last));
    last->~T();
    return value;
  }

  // Puts `value` at `index`, shifting the later elements up. Panics
  // "insertion index (is {}) should be <= len (is {})" when index > len.
  void insert(usize index, T value, Location at = Location::caller()) {
    if (index > len()) [[unlikely]]
      detail::insert_assert_failed(index, len(), at);
    if (len() == buf_.capacity()) buf_.grow_one();
    T* p = buf_.ptr();
    if constexpr (BITWISE) {
      __builtin_memmove(static_cast<void*>(p + index + 1), static_cast<const void*>(p + index),
                        (len() - index) * sizeof(T));
    } else {
      if (index < len()) {
        ::new (static_cast<void*>(p + len())) T(::std::move(p[len() - 1]));
        for (usize i = len() - 1; i > index; --i) p[i] = ::std::move(p[i - 1]);
        p[index].~T();
      }
    }
    ::new (static_cast<void*>(p + index)) T(::std::move(value));
    len_ = len() + 1;
  }

  // Takes out the element at `index`, shifting the later ones down. Panics
  // "removal index (is {}) should be < len (is {})" when index >= len.
  T remove(usize index, Location at = Location::caller()) {
    if (index >= len()) [[unlikely]]
      detail::remove_assert_failed(index, len(), at);
    T* p = buf_.ptr();
    T value(::std::move(p[index]));
    if constexpr (BITWISE) {
      p[index].~T();
      __builtin_memmove(static_cast<void*>(p + index), static_cast<const void*>(p + index + 1),
                        (len() - index - 1) * sizeof(T));
    } else {
      for (usize i = index; i + 1 < len(); ++i) p[i] = ::std::move(p[i + 1]);
      p[len() - 1].~T();
    }
    len_ = len() - 1;
    return value;
  }

  // Takes out the element at `index` and puts the last one in its place.
  // Panics "swap_remove index (is {}) should be < len (is {})".
  T swap_remove(usize index, Location at = Location::caller()) {
    if (index >= len()) [[unlikely]]
      detail::swap_remove_assert_failed(index, len(), at);
    T* p = buf_.ptr();
    T value(::std::move(p[index]));
    if (index != len() - 1) p[index] = ::std::move(p[len() - 1]);
    p[len() - 1].~T();
    len_ = len() - 1;
    return value;
  }

  // Keeps the first `length` elements and destroys the rest; nothing when
  // the vector is not longer. The capacity stays.
  void truncate(usize length) noexcept(NOTHROW_DROP) {
    if (length >= len()) return;
    const usize old = len();
    len_ = length;
    destroy_range(length, old);
  }
  void clear() noexcept(NOTHROW_DROP) { truncate(0); }

  // Appends a copy of each element of `elements`, which may be a view of
  // this vector's own elements.
  void extend_from_slice(Slice<T> elements) requires ::std::is_copy_constructible_v<T> {
    const usize count = elements.len();
    const T* from = elements.data();
    if (buf_.needs_to_grow(len(), count)) [[unlikely]] {
      // Growing frees the block a view of our own elements points into:
      // find them again in the new one.
      const Option<usize> own = index_of(from);
      buf_.reserve(len(), count);
      if (own.is_some()) from = buf_.ptr() + *own;
    }
    T* p = buf_.ptr() + len();
    if constexpr (::std::is_trivially_copyable_v<T>) {
      if (count != 0) __builtin_memcpy(static_cast<void*>(p), static_cast<const void*>(from), count * sizeof(T));
      len_ = len() + count;
    } else {
      // The copies go after the length and the sources lie before it, so a
      // view of our own elements is never overwritten.
      for (usize i = 0; i < count; ++i) {
        ::new (static_cast<void*>(p + i)) T(from[i]);
        len_ = len() + 1;
      }
    }
  }

  // The index of `element` when it is one of this vector's elements.
  Option<usize> index_of(const T* element) const {
    // Compared as addresses: `element` may belong to another object.
    const auto at = reinterpret_cast<__UINTPTR_TYPE__>(element);
    const auto first = reinterpret_cast<__UINTPTR_TYPE__>(buf_.ptr());
    if (at < first || at >= first + len() * sizeof(T)) return None;
    return (at - first) / sizeof(T);
  }

  // The elements [at, len) moved into a new vector (capacity len - at);
  // this one keeps [0, at) and its capacity. Panics "`at` split index (is
  // {}) should be <= len (is {})" when at > len.
  Vec split_off(usize at, Location location = Location::caller()) {
    if (at > len()) [[unlikely]]
      detail::split_off_assert_failed(at, len(), location);
    const usize count = len() - at;
    Vec other = with_capacity(count);
    T* from = buf_.ptr() + at;
    if constexpr (BITWISE) {
      if (count != 0)
        __builtin_memcpy(static_cast<void*>(other.buf_.ptr()), static_cast<const void*>(from), count * sizeof(T));
    } else {
      raw_vec::relocate_elements<T>(reinterpret_cast<u8*>(other.buf_.ptr()), reinterpret_cast<u8*>(from), count);
    }
    other.len_ = count;
    len_ = at;
    return other;
  }

  // Room for `additional` more elements, amortised.
  void reserve(usize additional) { buf_.reserve(len(), additional); }
  // Room for exactly `additional` more elements when it must grow.
  void reserve_exact(usize additional) { buf_.reserve_exact(len(), additional); }
  Result<void, TryReserveError> try_reserve(usize additional) { return buf_.try_reserve(len(), additional); }
  Result<void, TryReserveError> try_reserve_exact(usize additional) {
    return buf_.try_reserve_exact(len(), additional);
  }
  // Gives back the capacity beyond the length.
  void shrink_to_fit() {
    if (buf_.capacity() > len()) buf_.shrink_to(len(), len());
  }

  // The elements in a block of exactly their count: the spare capacity is
  // given back first (no reallocation when there is none). This vector is
  // left empty.
  boxed::Box<Slice<T>> into_boxed_slice() {
    shrink_to_fit();
    T* elements = buf_.ptr();
    const usize length = len();
    len_ = 0;
    // The block now belongs to the box: an empty buffer takes the old one's
    // place without freeing it.
    ::new (static_cast<void*>(&buf_)) raw_vec::RawVec<T>();
    return boxed::Box<Slice<T>>::from_raw_parts(elements, length);
  }

  // The caller has initialised the elements up to `length` (at most the
  // capacity) or destroyed those beyond it.
  void set_len(usize length) { len_ = length; }

  friend bool operator==(const Vec& a, const Vec& b) requires requires(const T& x, const T& y) { x == y; }
  {
    if (a.len_ != b.len_) return false;
    for (usize i = 0; i < a.len(); ++i)
      if (!(a.buf_.ptr()[i] == b.buf_.ptr()[i])) return false;
    return true;
  }

private:
  explicit Vec(raw_vec::RawVec<T>&& buf) : buf_(::std::move(buf)), len_(0) {}
  // Every element in [from, to) is destroyed once, even when one of their
  // destructors panics. The caller has already taken them out of the length.
  void destroy_range(usize from, usize to) noexcept(NOTHROW_DROP) {
    core::mem::destroy_elements(buf_.ptr() + from, to - from);
  }

  raw_vec::RawVec<T> buf_;
  usize len_;
};

} // namespace vesk::alloc::vec

namespace vesk::core::mem {
// A Vec holds no pointer into itself.
template <class T> struct IsTriviallyRelocatable<alloc::vec::Vec<T>> : ::std::true_type {};
} // namespace vesk::core::mem

namespace vesk {
using alloc::vec::Vec;
} // namespace vesk

// The Debug forms, which need the Debug builders.
#include "alloc/src/vec/vec_debug.h"

// into_boxed_slice needs the box.
#include "alloc/src/boxed/box.h"
