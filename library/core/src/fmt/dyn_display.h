// A value seen only through its Display form: DisplayRef, the borrowed
// address and table of a value whose type is erased, and DisplayVTable,
// the table itself.
//
// The table opens with the three slots every type-erased table of the
// library opens with (destroy in place, size, alignment), so that whoever
// owns a value through it can free it; then the Display operation. An
// error payload's table points to the Display-only table of the same type,
// which is how an error is handed on as something merely displayable.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/primitive/int.h"

namespace vesk::core::fmt {

struct DisplayVTable {
  void (*drop_in_place)(void* data);
  usize size;
  usize align;
  Result (*fmt)(const void* data, Formatter& f);
};

namespace detail {
template <class T> struct DisplayVTableOf {
  static void drop_in_place(void* data) { static_cast<T*>(data)->~T(); }
  static constexpr DisplayVTable table{&drop_in_place, sizeof(T), alignof(T), &erased_fmt<Display, T>};
};
} // namespace detail

// The Display-only table of T.
template <class T>
requires Implements<Display, T>
constexpr const DisplayVTable* display_vtable_of() { return &detail::DisplayVTableOf<T>::table; }

// A borrowed displayable value; formats as the value itself.
class DisplayRef {
public:
  constexpr DisplayRef(const void* data, const DisplayVTable* vtable) : data_(data), vtable_(vtable) {}
  template <class T>
  requires Implements<Display, T>
  static constexpr DisplayRef of(const T& value) { return DisplayRef(&value, display_vtable_of<T>()); }

  constexpr const void* data() const { return data_; }
  constexpr const DisplayVTable* vtable() const { return vtable_; }

private:
  const void* data_;
  const DisplayVTable* vtable_;
};

template <> struct Display<DisplayRef> {
  static Result fmt(DisplayRef value, Formatter& f) { return value.vtable()->fmt(value.data(), f); }
};

} // namespace vesk::core::fmt
