// RawVec: the growable buffer under Vec and String. It owns a block of
// `capacity` elements and decides how that capacity grows; it knows nothing
// of which elements are initialised (Vec keeps the length).
//
// - An empty buffer has capacity 0 and a dangling pointer equal to the
//   element alignment; it owns no memory. For an element size of 0 the
//   capacity is the largest machine word and nothing is ever allocated.
// - Amortised growth (`grow_one`, `reserve`) takes the larger of twice the
//   capacity and the required count, and at least 8 elements for 1-byte
//   elements, 4 up to 1024 bytes, 1 above. `reserve_exact` takes exactly the
//   required count.
// - A byte size that overflows, or that exceeds the largest object size for
//   the alignment (isize::MAX - (align - 1)), is capacity overflow: the
//   panicking forms panic "capacity overflow"; a null from the allocator goes
//   to the allocation-failure handler, which aborts. The `try_` forms return
//   a TryReserveError instead and leave the buffer unchanged.
//
// The byte-level work lives out of line in RawVecInner, which takes the
// element's size, alignment and how elements move (ElementLayout); the
// RawVec<T> template is a typed shell over it. Elements that may move by
// copying their bytes grow with the allocator's realloc; others move one by
// one into a new block.
#pragma once

#include "alloc/src/alloc/global.h"
#include "alloc/src/alloc/layout.h"
#include "alloc/src/collections/try_reserve_error.h"
#include "core/src/mem/trivially_relocatable.h"
#include "core/src/primitive/int.h"
#include "core/src/result/result.h"

#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace vesk::alloc::raw_vec {

using collections::TryReserveError;

inline constexpr usize USIZE_MAX = ::std::numeric_limits<usize>::max();
inline constexpr usize ISIZE_MAX = static_cast<usize>(::std::numeric_limits<isize>::max());

// True when a T may move to another address by copying its bytes, with the
// old bytes then forgotten: the core layer's trait, which a type that holds
// no pointer into itself specialises (trivially copyable types are in
// already).
template <class T> struct IsTriviallyRelocatable : ::std::bool_constant<core::mem::is_trivially_relocatable<T>> {};
template <class T> inline constexpr bool is_trivially_relocatable = IsTriviallyRelocatable<T>::value;

// Moves `count` elements from `from` to the uninitialised `to` (the two do
// not overlap) and ends the lives of the old ones.
using RelocateFn = void (*)(u8* to, u8* from, usize count);

struct ElementLayout {
  usize size;
  usize align;
  RelocateFn relocate; // null: the bytes may be copied (realloc)
};

template <class T> void relocate_elements(u8* to, u8* from, usize count) {
  T* dst = reinterpret_cast<T*>(to);
  T* src = reinterpret_cast<T*>(from);
  for (usize i = 0; i < count; ++i) {
    ::new (static_cast<void*>(dst + i)) T(::std::move(src[i]));
    src[i].~T();
  }
}

template <class T>
inline constexpr ElementLayout element_layout_of{sizeof(T), alignof(T),
                                                 is_trivially_relocatable<T> ? nullptr : &relocate_elements<T>};

enum class AllocInit : u8 { Uninitialized, Zeroed };

// The smallest capacity that growth from empty takes.
constexpr usize min_non_zero_cap(usize element_size) { return element_size == 1 ? 8 : element_size <= 1024 ? 4 : 1; }

// Panics "capacity overflow".
[[noreturn, gnu::cold, gnu::visibility("default")]] void capacity_overflow();
// Capacity overflow panics; an allocation error goes to handle_alloc_error
// with its layout.
[[noreturn, gnu::cold, gnu::visibility("default")]] void handle_error(TryReserveError error);

// The untyped buffer: capacity in elements and the pointer. Trivially
// copyable; ownership is the typed owner's business (RawVec<T>).
class [[gnu::visibility("default")]] RawVecInner {
public:
  static RawVecInner dangling(const ElementLayout& element) {
    return RawVecInner(element.size == 0 ? USIZE_MAX : 0, reinterpret_cast<u8*>(element.align));
  }
  // Room for `capacity` elements; panics or aborts on failure.
  static RawVecInner with_capacity(usize capacity, AllocInit init, const ElementLayout& element);
  // Adopts a block of `capacity` elements from the allocator (the caller's
  // to give; null only when capacity is 0 or the elements take no room).
  static RawVecInner from_raw_parts(u8 * ptr, usize capacity) { return RawVecInner(capacity, ptr); }
  // The same, failures returned.
  static Result<RawVecInner, TryReserveError> try_allocate_in(usize capacity, AllocInit init,
                                                              const ElementLayout& element);

  usize capacity() const { return cap_; }
  u8* ptr() const { return ptr_; }

  // The growth entries take the buffer and return the grown one by value,
  // both in registers: the owner's address never escapes, so a loop of
  // pushes keeps the whole vector in registers.
  //
  // `buffer` with room for at least one element more than its capacity
  // (Vec::push when full): amortised growth with `len == capacity`.
  [[nodiscard]] static RawVecInner grow_one(RawVecInner buffer, const ElementLayout& element);
  // Room for `additional` elements after `len`, amortised.
  void reserve(usize len, usize additional, const ElementLayout& element) {
    if (needs_to_grow(len, additional)) [[unlikely]]
      *this = do_reserve_and_handle(*this, len, additional, element);
  }
  [[nodiscard]] static RawVecInner do_reserve_and_handle(RawVecInner buffer, usize len, usize additional,
                                                         const ElementLayout& element);
  // Room for exactly `additional` elements after `len` when it must grow.
  void reserve_exact(usize len, usize additional, const ElementLayout& element);
  Result<void, TryReserveError> try_reserve(usize len, usize additional, const ElementLayout& element);
  Result<void, TryReserveError> try_reserve_exact(usize len, usize additional, const ElementLayout& element);
  // Shrinks the block to `capacity` elements (not above the current one);
  // to nothing at 0. `len` elements are live and kept.
  void shrink_to(usize capacity, usize len, const ElementLayout& element);
  // Frees the block, if it owns one. The buffer is then dangling again.
  void deallocate(const ElementLayout& element) {
    if (element.size != 0 && capacity() != 0) {
      alloc::dealloc(ptr_, alloc::Layout{capacity() * element.size, element.align});
      *this = dangling(element);
    }
  }

  bool needs_to_grow(usize len, usize additional) const { return additional > capacity() - len; }

private:
  RawVecInner(usize cap, u8 * ptr) : cap_(cap), ptr_(ptr) {}
  Result<void, TryReserveError> grow_amortized(usize len, usize additional, const ElementLayout& element);
  Result<void, TryReserveError> grow_exact(usize len, usize additional, const ElementLayout& element);
  Result<void, TryReserveError> finish_grow(usize capacity, usize len, const ElementLayout& element);

  usize cap_;
  u8* ptr_;
};
static_assert(::std::is_trivially_copyable_v<RawVecInner> && sizeof(RawVecInner) == 16);

// The typed, owning buffer. Move-only; destroying it frees the block but
// not the elements in it (the owner ends those first).
template <class T> class RawVec {
  static constexpr const ElementLayout& ELEMENT = element_layout_of<T>;

public:
  RawVec() : inner_(RawVecInner::dangling(ELEMENT)) {}
  static RawVec with_capacity(usize capacity) {
    return RawVec(RawVecInner::with_capacity(capacity, AllocInit::Uninitialized, ELEMENT));
  }
  static RawVec with_capacity_zeroed(usize capacity) {
    return RawVec(RawVecInner::with_capacity(capacity, AllocInit::Zeroed, ELEMENT));
  }
  // Adopts a block of `capacity` elements that the allocator gave out with
  // this element type's layout.
  static RawVec from_raw_parts(T* ptr, usize capacity) {
    return RawVec(RawVecInner::from_raw_parts(reinterpret_cast<u8*>(ptr), capacity));
  }
  static Result<RawVec, TryReserveError> try_with_capacity(usize capacity) {
    auto inner = RawVecInner::try_allocate_in(capacity, AllocInit::Uninitialized, ELEMENT);
    if (inner.is_err()) return Err(inner.error());
    return Ok(RawVec(*inner));
  }

  RawVec(RawVec&& other) noexcept : inner_(other.inner_) { other.inner_ = RawVecInner::dangling(ELEMENT); }
  RawVec& operator=(RawVec&& other) noexcept {
    if (this != &other) {
      inner_.deallocate(ELEMENT);
      inner_ = other.inner_;
      other.inner_ = RawVecInner::dangling(ELEMENT);
    }
    return *this;
  }
  RawVec(const RawVec&) = delete;
  RawVec& operator=(const RawVec&) = delete;
  ~RawVec() { inner_.deallocate(ELEMENT); }

  T* ptr() const { return reinterpret_cast<T*>(inner_.ptr()); }
  usize capacity() const { return inner_.capacity(); }

  void grow_one() { inner_ = RawVecInner::grow_one(inner_, ELEMENT); }
  void reserve(usize len, usize additional) { inner_.reserve(len, additional, ELEMENT); }
  void reserve_exact(usize len, usize additional) { inner_.reserve_exact(len, additional, ELEMENT); }
  Result<void, TryReserveError> try_reserve(usize len, usize additional) {
    return inner_.try_reserve(len, additional, ELEMENT);
  }
  Result<void, TryReserveError> try_reserve_exact(usize len, usize additional) {
    return inner_.try_reserve_exact(len, additional, ELEMENT);
  }
  void shrink_to(usize capacity, usize len) { inner_.shrink_to(capacity, len, ELEMENT); }
  bool needs_to_grow(usize len, usize additional) const { return inner_.needs_to_grow(len, additional); }

private:
  explicit RawVec(RawVecInner inner) : inner_(inner) {}
  RawVecInner inner_;
};

} // namespace vesk::alloc::raw_vec
