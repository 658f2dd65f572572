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
template <class T, class E> union Storage {
  T value;
  E error;
  constexpr Storage() {}
  constexpr ~Storage()
    requires(::std::is_trivially_destructible_v<T> && ::std::is_trivially_destructible_v<E>)
  = default;
  constexpr ~Storage() {}
};
template <class T, class E>
inline constexpr bool trivially_copyable_v = ::std::is_trivially_copyable_v<T> && ::std::is_trivially_copyable_v<E>;
} // namespace detail

// The unwrap failure reports the error by its Debug form.
#define VESK_RESULT_UNWRAP_FAILED(message, at)                                                                \
  panicking::result_unwrap_failed(message, &error(), &fmt::erased_fmt<fmt::Debug, E>, at)

template <class T, class E> class [[nodiscard]] Result {
  static constexpr bool trivial = detail::trivially_copyable_v<T, E>;

public:
  using value_type = T;
  using error_type = E;

  template <class U>
    requires ::std::is_constructible_v<T, U&&>
  constexpr Result(OkValue<U>&& ok) : is_ok_(true) {
    ::new (&storage_.value) T(::std::move(ok.value));
  }
  template <class F>
    requires ::std::is_constructible_v<E, F&&>
  constexpr Result(ErrValue<F>&& err) : is_ok_(false) {
    ::new (&storage_.error) E(::std::move(err.error));
  }

  constexpr Result(const Result&)
    requires trivial
  = default;
  constexpr Result(Result&& other) noexcept
    requires(!trivial)
      : is_ok_(other.is_ok_) {
    if (is_ok_)
      ::new (&storage_.value) T(::std::move(other.storage_.value));
    else
      ::new (&storage_.error) E(::std::move(other.storage_.error));
  }
  constexpr Result& operator=(const Result&)
    requires trivial
  = default;
  constexpr Result& operator=(Result&& other) noexcept
    requires(!trivial)
  {
    if (this != &other) {
      destroy();
      is_ok_ = other.is_ok_;
      if (is_ok_)
        ::new (&storage_.value) T(::std::move(other.storage_.value));
      else
        ::new (&storage_.error) E(::std::move(other.storage_.error));
    }
    return *this;
  }
  constexpr ~Result()
    requires(::std::is_trivially_destructible_v<T> && ::std::is_trivially_destructible_v<E>)
  = default;
  constexpr ~Result() { destroy(); }

  constexpr bool is_ok() const { return is_ok_; }
  constexpr bool is_err() const { return !is_ok_; }

  // Unchecked access: the caller has tested is_ok() or is_err().
  constexpr T& value() & { return storage_.value; }
  constexpr const T& value() const& { return storage_.value; }
  constexpr E& error() & { return storage_.error; }
  constexpr const E& error() const& { return storage_.error; }
  constexpr T release_value() { return ::std::move(storage_.value); }
  constexpr E release_error() { return ::std::move(storage_.error); }

  // The value; panics "called `Result::unwrap()` on an `Err` value: " and
  // the error's Debug form.
  constexpr T unwrap(panic::Location at = panic::Location::caller()) {
    if (!is_ok_) [[unlikely]]
      VESK_RESULT_UNWRAP_FAILED("called `Result::unwrap()` on an `Err` value", at);
    return ::std::move(storage_.value);
  }
  constexpr T expect(str::Str message, panic::Location at = panic::Location::caller()) {
    if (!is_ok_) [[unlikely]]
      VESK_RESULT_UNWRAP_FAILED(message, at);
    return ::std::move(storage_.value);
  }

private:
  constexpr void destroy() {
    if constexpr (!::std::is_trivially_destructible_v<T>)
      if (is_ok_) storage_.value.~T();
    if constexpr (!::std::is_trivially_destructible_v<E>)
      if (!is_ok_) storage_.error.~E();
  }
  detail::Storage<T, E> storage_;
  bool is_ok_;
};

template <class E> class [[nodiscard]] Result<void, E> {
public:
  using value_type = void;
  using error_type = E;

  constexpr Result(OkValue<void>) : error_(), is_ok_(true) {}
  template <class F>
    requires ::std::is_constructible_v<E, F&&>
  constexpr Result(ErrValue<F>&& err) : is_ok_(false) {
    ::new (&error_.value) E(::std::move(err.error));
  }
  constexpr Result(const Result&)
    requires ::std::is_trivially_copyable_v<E>
  = default;
  constexpr Result(Result&& other) noexcept
    requires(!::std::is_trivially_copyable_v<E>)
      : is_ok_(other.is_ok_) {
    if (!is_ok_) ::new (&error_.value) E(::std::move(other.error_.value));
  }
  constexpr Result& operator=(const Result&)
    requires ::std::is_trivially_copyable_v<E>
  = default;
  constexpr ~Result()
    requires ::std::is_trivially_destructible_v<E>
  = default;
  constexpr ~Result() {
    if (!is_ok_) error_.value.~E();
  }

  constexpr bool is_ok() const { return is_ok_; }
  constexpr bool is_err() const { return !is_ok_; }
  constexpr E& error() & { return error_.value; }
  constexpr const E& error() const& { return error_.value; }
  constexpr void release_value() {}
  constexpr E release_error() { return ::std::move(error_.value); }

  constexpr void unwrap(panic::Location at = panic::Location::caller()) const {
    if (!is_ok_) [[unlikely]]
      VESK_RESULT_UNWRAP_FAILED("called `Result::unwrap()` on an `Err` value", at);
  }
  constexpr void expect(str::Str message, panic::Location at = panic::Location::caller()) const {
    if (!is_ok_) [[unlikely]]
      VESK_RESULT_UNWRAP_FAILED(message, at);
  }

private:
  union ErrorSlot {
    char none;
    E value;
    constexpr ErrorSlot() : none() {}
    constexpr ~ErrorSlot()
      requires ::std::is_trivially_destructible_v<E>
    = default;
    constexpr ~ErrorSlot() {}
  } error_;
  bool is_ok_;
};

#undef VESK_RESULT_UNWRAP_FAILED

} // namespace vesk::core::result

namespace vesk {
using core::result::Err;
using core::result::Ok;
using core::result::Result;
} // namespace vesk

// Evaluates a Result; on error returns it from the enclosing function (whose
// Result must accept the error), else yields the value.
#define VESK_TRY(expression)                                                                                  \
  ({                                                                                                           \
    auto vesk_try_result_ = (expression);                                                                     \
    if (vesk_try_result_.is_err()) [[unlikely]]                                                               \
      return ::vesk::core::result::Err(vesk_try_result_.release_error());                                    \
    vesk_try_result_.release_value();                                                                          \
  })

#include "core/src/fmt/traits.h"
