// Debug of TryReserveError: TryReserveError { kind: CapacityOverflow }, or
// TryReserveError { kind: AllocError { layout: Layout { size: N, align: N } }
// }.
#pragma once

#include "alloc/src/collections/try_reserve_error.h"
#include "core/src/fmt/builders.h"
#include "core/src/fmt/num.h"

namespace vesk::core::fmt {

template <> struct Debug<alloc::alloc::Layout> {
  static Result fmt(const alloc::alloc::Layout& layout, Formatter& f) {
    return f.debug_struct_field2_finish("Layout", "size", DebugRef(layout.size), "align", DebugRef(layout.align));
  }
};

namespace detail {
// The kind of a TryReserveError with what it carries.
struct TryReserveErrorKindDebug {
  const alloc::collections::TryReserveError* error;
};
} // namespace detail
template <> struct Debug<detail::TryReserveErrorKindDebug> {
  static Result fmt(const detail::TryReserveErrorKindDebug& kind, Formatter& f) {
    if (kind.error->kind() == alloc::collections::TryReserveErrorKind::CapacityOverflow)
      return f.write_str("CapacityOverflow");
    return f.debug_struct_field1_finish("AllocError", "layout", DebugRef(kind.error->layout()));
  }
};

template <> struct Debug<alloc::collections::TryReserveError> {
  static Result fmt(const alloc::collections::TryReserveError& error, Formatter& f) {
    return f.debug_struct_field1_finish("TryReserveError", "kind", DebugRef(detail::TryReserveErrorKindDebug{&error}));
  }
};

} // namespace vesk::core::fmt
