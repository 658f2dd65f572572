// Result<T, E>: the value of a fallible operation, or its error.
//
// `return Ok(value);` and `return Err(error);` build one; `Ok()` is the
// success of a Result<void, E>. VESK_TRY(expr) unwraps a Result inside a
// function that itself returns a Result, returning the error early. A Result
// owns what it holds. It never throws: `unwrap` panics with the library's
// message and the caller's location instead.
#pragma once

#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"

#include <new>
#include <type_traits>
#include <utility>

namespace vesk::core::result {
template <class T, class E> class Result;
} // namespace vesk::core::result

namespace vesk::core::fmt {
class Formatter;
struct Error;
template <class T> struct Debug;
template <template <class> class Interface, class T>
result::Result<void, Error> erased_fmt(const void* value, Formatter& formatter);
} // namespace vesk::core::fmt

namespace vesk::core::result {

template <class T> struct OkValue {
  T value;
};
template <> struct OkValue<void> {};
template <class E> struct ErrValue {
  E error;
};

template <class T> constexpr OkValue<::std::decay_t<T>> Ok(T&& value) {
  return OkValue<::std::decay_t<T>>{::std::forward<T>(value)};
}
constexpr OkValue<void> Ok() { return {}; }
template <class E> constexpr ErrValue<::std::decay_t<E>> Err(E&& error) {
  return ErrValue<::std::decay_t<E>>{::std::forward<E>(error)};
}

namespace detail {

// The storage of Result<T, E>. When both sides are trivially copyable it is
// itself trivially copyable, so small results travel in registers, and do
// so on every compiler; otherwise it copies, moves and destroys the side it
// holds. `Ok` of a Result<void, E> is the empty type Unit.
struct Unit {};
struct OkTag {};
struct ErrTag {};
template <class T> using Stored = ::std::conditional_t<::std::is_void_v<T>, Unit, T>;

template <class T, class E, bool Trivial = ::std::is_trivially_copyable_v<T> && ::std::is_trivially_copyable_v<E>>
struct ResultStorage {
  union {
    T value_;
    E error_;
  };
  bool is_ok_;

  template <class... Args>
  constexpr ResultStorage(OkTag, Args&&... args) : value_(::std::forward<Args>(args)...), is_ok_(true) {}
  template <class F>
  constexpr ResultStorage(ErrTag, F&& error) : error_(::std::forward<F>(error)), is_ok_(false) {}
};

template <class T, class E> struct ResultStorage<T, E, false> {
  union {
    T value_;
    E error_;
  };
  bool is_ok_;

  template <class... Args>
  constexpr ResultStorage(OkTag, Args&&... args) : value_(::std::forward<Args>(args)...), is_ok_(true) {}
  template <class F>
  constexpr ResultStorage(ErrTag, F&& error) : error_(::std::forward<F>(error)), is_ok_(false) {}
  constexpr ResultStorage(const ResultStorage& other)
    requires ::std::is_copy_constructible_v<T> && ::std::is_copy_constructible_v<E>
      : is_ok_(other.is_ok_) {
    if (is_ok_)
      ::new (&value_) T(other.value_);
    else
      ::new (&error_) E(other.error_);
  }
  constexpr ResultStorage(ResultStorage&& other) noexcept : is_ok_(other.is_ok_) {
    if (is_ok_)
      ::new (&value_) T(::std::move(other.value_));
    else
      ::new (&error_) E(::std::move(other.error_));
  }
  constexpr ResultStorage& operator=(ResultStorage&& other) noexcept {
    if (this != &other) {
      destroy();
      is_ok_ = other.is_ok_;
      if (is_ok_)
        ::new (&value_) T(::std::move(other.value_));
      else
        ::new (&error_) E(::std::move(other.error_));
    }
    return *this;
  }
  constexpr ~ResultStorage() { destroy(); }
  constexpr void destroy() {
    if (is_ok_)
      value_.~T();
    else
      error_.~E();
  }
};

} // namespace detail

// The unwrap failure reports the error by its Debug form.
#define VESK_RESULT_UNWRAP_FAILED(message, at)                                                                \
  do {                                                                                                         \
    static_assert(requires(const E& e, fmt::Formatter& f) { fmt::Debug<E>::fmt(e, f); },                     \
                  "unwrap and expect report the error by its Debug form, which this error type lacks");      \
    core::result::unwrap_failed(message, &error_, &fmt::erased_fmt<fmt::Debug, E>, at);                   \
  } while (false)

template <class T, class E> class [[nodiscard]] Result : private detail::ResultStorage<detail::Stored<T>, E> {
  using Storage = detail::ResultStorage<detail::Stored<T>, E>;
  using Storage::error_;
  using Storage::is_ok_;
  using Storage::value_;
  static constexpr bool is_void = ::std::is_void_v<T>;

public:
  using value_type = T;
  using error_type = E;

  template <class U>
    requires(!is_void && ::std::is_constructible_v<detail::Stored<T>, U &&>)
  constexpr Result(OkValue<U>&& ok) : Storage(detail::OkTag{}, ::std::move(ok.value)) {}
  constexpr Result(OkValue<void>)
    requires is_void
      : Storage(detail::OkTag{}) {}
  template <class F>
    requires ::std::is_constructible_v<E, F&&>
  constexpr Result(ErrValue<F>&& err) : Storage(detail::ErrTag{}, ::std::move(err.error)) {}

  constexpr bool is_ok() const { return is_ok_; }
  constexpr bool is_err() const { return !is_ok_; }

  // Unchecked access: the caller has tested is_ok() or is_err().
  constexpr detail::Stored<T>& value() & { return value_; }
  constexpr const detail::Stored<T>& value() const& { return value_; }
  constexpr E& error() & { return error_; }
  constexpr const E& error() const& { return error_; }
  constexpr T release_value() {
    if constexpr (!is_void) return ::std::move(value_);
  }
  constexpr E release_error() { return ::std::move(error_); }

  // The value; panics "called `Result::unwrap()` on an `Err` value: " and
  // the error's Debug form.
  constexpr T unwrap(panic::Location at = panic::Location::caller()) {
    if (!is_ok_) [[unlikely]]
      VESK_RESULT_UNWRAP_FAILED("called `Result::unwrap()` on an `Err` value", at);
    return release_value();
  }
  // The value; panics with "{message}: " and the error's Debug form.
  constexpr T expect(str::Str message, panic::Location at = panic::Location::caller()) {
    if (!is_ok_) [[unlikely]]
      VESK_RESULT_UNWRAP_FAILED(message, at);
    return release_value();
  }
};

#undef VESK_RESULT_UNWRAP_FAILED

} // namespace vesk::core::result

namespace vesk {
using core::result::Err;
using core::result::Ok;
using core::result::Result;
} // namespace vesk

// Evaluates a Result; on error returns it from the enclosing function (whose
// Result must accept the error), else yields the value. It is a GNU
// statement expression, which g++ and clang both accept; `__extension__`
// keeps -Wpedantic quiet about it.
#define VESK_TRY(expression)                                                                                  \
  __extension__({                                                                                              \
    auto vesk_try_result_ = (expression);                                                                     \
    if (vesk_try_result_.is_err()) [[unlikely]]                                                               \
      return ::vesk::core::result::Err(vesk_try_result_.release_error());                                    \
    vesk_try_result_.release_value();                                                                          \
  })

#include "core/src/fmt/traits.h"
