// The general error interface: what any error payload offers beyond being
// an io::Error's custom form, and how it is reached without knowing its
// type.
//
// `ErrorVTable` is the table of a payload type's operations, in a fixed
// slot order: destroy, size, alignment, Debug, Display, the type's
// Display-only table (core/src/fmt/dyn_display.h), source, type identity,
// description, cause and provide (typed requests, core/src/error/request.h).
// `error_vtable_of<T>()` is the one table of T, built at compile time; a
// payload type opts into the optional slots by declaring the member, and
// the table's defaults are the interface's defaults (no source, the
// deprecated description text, the source as the cause, no data
// provided). `ErrorRef` borrows a payload through its table: its address
// and the table, never owning either.
//
// io::Error's custom form holds a payload through this interface
// (core/src/io/error/error.h), which names these types in namespace io as
// well. Nothing here allocates.
#pragma once

#include "core/src/any/type_id.h"
#include "core/src/error/request.h"
#include "core/src/fmt/dyn_display.h"
#include "core/src/fmt/formatter.h"
#include "core/src/fmt/traits.h"
#include "core/src/option/option.h"
#include "core/src/primitive/int.h"
#include "core/src/str/str.h"

#include <concepts>
#include <type_traits>

namespace vesk::core::error {

struct ErrorVTable;

// A borrowed payload of a custom error: its address and its table.
class ErrorRef {
public:
  ErrorRef(const void* data, const ErrorVTable* vtable) : data_(data), vtable_(vtable) {}

  const void* data() const { return data_; }
  const ErrorVTable* vtable() const { return vtable_; }
  inline any::TypeId type_id() const;
  template <class T> bool is() const { return type_id() == any::TypeId::of<T>(); }
  // The payload as a T, or null when it is of another type.
  template <class T> const T* downcast_ref() const { return is<T>() ? static_cast<const T*>(data_) : nullptr; }
  // The error that caused this one, when the payload names one.
  inline Option<ErrorRef> source() const;
  // The payload's own cause; by default its source.
  inline Option<ErrorRef> cause() const;
  // The payload's description; by default "description() is deprecated;
  // use Display".
  inline str::Str description() const;
  // The payload as something merely displayable.
  inline fmt::DisplayRef as_display() const;
  // Typed access to data the payload carries (see core/src/error/request.h):
  // a reference to a T, or a T by value, when the payload provides one.
  template <class T> Option<const T&> request_ref() const;
  template <class T> Option<T> request_value() const;

private:
  const void* data_;
  const ErrorVTable* vtable_;
};

// The table of operations of a payload type, in this slot order. `size`
// and `align` are the payload's storage, for whoever frees it;
// `display_table` is the same type's Display-only table (the payload seen
// as merely displayable); `provide` answers typed requests.
struct ErrorVTable {
  void (*drop_in_place)(void* data);
  usize size;
  usize align;
  fmt::Result (*debug)(const void* data, fmt::Formatter& f);
  fmt::Result (*display)(const void* data, fmt::Formatter& f);
  const fmt::DisplayVTable* display_table;
  Option<ErrorRef> (*source)(const void* data);
  any::TypeId (*type_id)();
  str::Str (*description)(const void* data);
  Option<ErrorRef> (*cause)(const void* data);
  void (*provide)(const void* data, Request& request);
};

any::TypeId ErrorRef::type_id() const { return vtable_->type_id(); }
Option<ErrorRef> ErrorRef::source() const { return vtable_->source(data_); }
Option<ErrorRef> ErrorRef::cause() const { return vtable_->cause(data_); }
str::Str ErrorRef::description() const { return vtable_->description(data_); }
fmt::DisplayRef ErrorRef::as_display() const { return fmt::DisplayRef(data_, vtable_->display_table); }
template <class T> Option<const T&> ErrorRef::request_ref() const {
  Request request = Request::for_ref<T>();
  vtable_->provide(data_, request);
  return request.answered_ref<T>();
}
template <class T> Option<T> ErrorRef::request_value() const {
  Option<T> answer;
  Request request = Request::for_value<T>(answer);
  vtable_->provide(data_, request);
  return answer;
}

// A payload type: movable, with Display and Debug. It may also offer
// `Option<ErrorRef> source() const`, `Option<ErrorRef> cause() const`,
// `str::Str description() const` and `void provide(Request&) const`.
// It must be safe to share and send between threads, as the Error that
// holds it may move to another thread.
template <class T>
concept ErrorPayload =
    ::std::is_move_constructible_v<T> && fmt::Implements<fmt::Display, T> && fmt::Implements<fmt::Debug, T>;

namespace detail {

inline constexpr str::Str DEPRECATED_DESCRIPTION = "description() is deprecated; use Display";

template <class T> struct ErrorVTableOf {
  static const T& self(const void* data) { return *static_cast<const T*>(data); }
  static void drop_in_place(void* data) { static_cast<T*>(data)->~T(); }
  static fmt::Result debug(const void* data, fmt::Formatter& f) { return fmt::Debug<T>::fmt(self(data), f); }
  static fmt::Result display(const void* data, fmt::Formatter& f) { return fmt::Display<T>::fmt(self(data), f); }
  static Option<ErrorRef> source(const void* data) {
    if constexpr (requires(const T& e) {
                    { e.source() } -> ::std::same_as<Option<ErrorRef>>;
                  })
      return self(data).source();
    else
      return None;
  }
  static any::TypeId type_id() { return any::TypeId::of<T>(); }
  static str::Str description(const void* data) {
    if constexpr (requires(const T& e) {
                    { e.description() } -> ::std::same_as<str::Str>;
                  })
      return self(data).description();
    else
      return DEPRECATED_DESCRIPTION;
  }
  static Option<ErrorRef> cause(const void* data) {
    if constexpr (requires(const T& e) {
                    { e.cause() } -> ::std::same_as<Option<ErrorRef>>;
                  })
      return self(data).cause();
    else
      return source(data);
  }
  static void provide(const void* data, Request& request) {
    if constexpr (requires(const T& e, Request& r) { e.provide(r); }) self(data).provide(request);
  }
  static constexpr ErrorVTable table{
      &drop_in_place, sizeof(T), alignof(T),   &debug, &display, fmt::display_vtable_of<T>(),
      &source,        &type_id,  &description, &cause, &provide};
};

} // namespace detail

// The table of a payload type.
template <ErrorPayload T> constexpr const ErrorVTable* error_vtable_of() { return &detail::ErrorVTableOf<T>::table; }

} // namespace vesk::core::error
