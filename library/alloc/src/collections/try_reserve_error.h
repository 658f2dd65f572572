// TryReserveError: why a fallible reservation (`try_reserve`,
// `try_reserve_exact`, `try_with_capacity`) of a Vec or String failed.
//
// Two kinds: the computed capacity exceeded the collection's maximum (its
// byte size overflowed or passed the largest object size), or the allocator
// returned null for the layout carried in the error. A plain two-word value;
// the capacity-overflow kind is stored as a layout of alignment 0, which no
// real request has.
#pragma once

#include "alloc/src/alloc/layout.h"
#include "core/src/fmt/formatter.h"
#include "core/src/primitive/int.h"

namespace vesk::alloc::collections {

enum class TryReserveErrorKind : u8 { CapacityOverflow, AllocError };

class TryReserveError {
public:
  static constexpr TryReserveError capacity_overflow() { return TryReserveError(alloc::Layout{0, 0}); }
  static constexpr TryReserveError alloc_error(alloc::Layout layout) { return TryReserveError(layout); }

  constexpr TryReserveErrorKind kind() const {
    return layout_.align == 0 ? TryReserveErrorKind::CapacityOverflow : TryReserveErrorKind::AllocError;
  }
  // The request that the allocator refused; meaningful for AllocError only.
  constexpr alloc::Layout layout() const { return layout_; }
  // The raw form that growth code hands to `raw_vec::handle_error`: a layout
  // whose alignment is 0 for capacity overflow.
  constexpr alloc::Layout raw() const { return layout_; }

  friend constexpr bool operator==(const TryReserveError&, const TryReserveError&) = default;

private:
  explicit constexpr TryReserveError(alloc::Layout layout) : layout_(layout) {}
  alloc::Layout layout_;
};

} // namespace vesk::alloc::collections

namespace vesk::core::fmt {

// "memory allocation failed because the computed capacity exceeded the
// collection's maximum", or "... because the memory allocator returned an
// error".
template <> struct Display<alloc::collections::TryReserveError> {
  [[gnu::visibility("default")]] static Result fmt(const alloc::collections::TryReserveError& error, Formatter& f);
};

} // namespace vesk::core::fmt

namespace vesk {
using alloc::collections::TryReserveError;
using alloc::collections::TryReserveErrorKind;
} // namespace vesk

// The Debug forms, which need the Debug builders.
#include "alloc/src/collections/try_reserve_error_debug.h"
