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
namespace vesk::core::option {
template <class T> class Option;
} // namespace vesk::core::option

namespace vesk::core::fmt {
class Formatter;
struct Error;
template <class T> struct Debug;
template <template <class> class Interface, class T>
result::Result<void, Error> erased_fmt(const void* value, Formatter& formatter);
} // namespace vesk::core::fmt

namespace vesk::core::result {

template <class T> struct OkValue { T value; };
template <> struct OkValue<void> {};
template <class E> struct ErrValue { E error; };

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
//
// The flag comes first, then the union: the layout of a plain struct of a
// flag and a value. With the flag after the union, g++ 12 built a returned
// Result<u32, ParseIntError> piece by piece in memory and then loaded it
// whole into the return register, a load the store buffer cannot forward (a
// stall of some twenty cycles per call); with the flag first it builds the
// value in registers, as it does the plain struct. The size is the same
// either way, and the layout is one for both compilers.
struct Unit {};
struct OkTag {};
struct ErrTag {};
template <class T> using Stored = ::std::conditional_t<::std::is_void_v<T>, Unit, T>;

template <class T, class E, bool Trivial = ::std::is_trivially_copyable_v<T>&& ::std::is_trivially_copyable_v<E>>
struct ResultStorage {
  bool is_ok_;
  union {
    T value_;
    E error_;
  };

  template <class... Args>
  constexpr ResultStorage(OkTag, Args&&... args) : is_ok_(true), value_(::std::forward<Args>(args)...) {}
  template <class F> constexpr ResultStorage(ErrTag, F&& error) : is_ok_(false), error_(::std::forward<F>(error)) {}
};

template <class T, class E> struct ResultStorage<T, E, false> {
  bool is_ok_;
  union {
    T value_;
    E error_;
  };

  template <class... Args>
  constexpr ResultStorage(OkTag, Args&&... args) : is_ok_(true), value_(::std::forward<Args>(args)...) {}
  template <class F> constexpr ResultStorage(ErrTag, F&& error) : is_ok_(false), error_(::std::forward<F>(error)) {}
  constexpr ResultStorage(const ResultStorage& other) requires ::std::is_copy_constructible_v<T> &&
      ::std::is_copy_constructible_v<E> : is_ok_(other.is_ok_) {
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

// An error conversion that VESK_TRY and `Err(...)` apply when the
// enclosing Result's error type cannot be built from the error directly:
// `ErrorFrom<To, From>` with `static To convert(From)`, specialised beside
// the two types (a UTF-8 error into an io::Error of kind InvalidData, say).
template <class To, class From> struct ErrorFrom;
template <class To, class From>
concept ConvertibleError = requires(From&& from) {
  { ErrorFrom<To, ::std::remove_cvref_t<From>>::convert(::std::forward<From>(from)) } -> ::std::same_as<To>;
};

namespace detail {
template <class T>
concept HasDebug = requires(const T& value, fmt::Formatter& f) {
  fmt::Debug<T>::fmt(value, f);
};
// The Debug function of a held value for a failure report, or null when
// the type has none (the report then carries the message alone).
template <class T> constexpr ErasedDebugFn debug_of() {
  if constexpr (HasDebug<T>)
    return &fmt::erased_fmt<fmt::Debug, T>;
  else
    return nullptr;
}
template <class T> struct IsResult : ::std::false_type {};
template <class T, class E> struct IsResult<Result<T, E>> : ::std::true_type {};
} // namespace detail

// The unwrap failure reports the error by its Debug form.
#define VESK_RESULT_UNWRAP_FAILED(message, at)                                                                         \
  do {                                                                                                                 \
    static_assert(                                                                                                     \
        requires(const E& e, fmt::Formatter& f) { fmt::Debug<E>::fmt(e, f); },                                         \
        "unwrap and expect report the error by its Debug form, which this error type lacks");                          \
    core::result::unwrap_failed(message, &error_, &fmt::erased_fmt<fmt::Debug, E>, at);                                \
  } while (false)

template <class T, class E> class [[nodiscard]] Result : private detail::ResultStorage<detail::Stored<T>, E> {
  using Storage = detail::ResultStorage<detail::Stored<T>, E>;
  using Storage::error_;
  using Storage::is_ok_;
  using Storage::value_;
  static constexpr bool is_void = ::std::is_void_v<T>;
  using Value = detail::Stored<T>;

  [[noreturn, gnu::cold]] void value_failed(str::Str message, panic::Location at) const {
    core::result::unwrap_failed(message, &error_, detail::debug_of<E>(), at);
  }
  [[noreturn, gnu::cold]] void error_failed(str::Str message, panic::Location at) const {
    if constexpr (is_void)
      core::result::unwrap_failed(message, nullptr, &debug_unit, at); // "()" reads nothing
    else
      core::result::unwrap_failed(message, &value_, detail::debug_of<Value>(), at);
  }

public:
  using value_type = T;
  using error_type = E;

  template <class U>
  requires(!is_void && ::std::is_constructible_v<detail::Stored<T>, U&&>) constexpr Result(OkValue<U>&& ok)
      : Storage(detail::OkTag{}, ::std::move(ok.value)) {}
  constexpr Result(OkValue<void>) requires is_void : Storage(detail::OkTag{}) {}
  // The value made in place from `args`: a large value is built once where
  // it stays instead of being moved through an OkValue.
  template <class... Args>
  requires(!is_void && ::std::is_constructible_v<T, Args&&...>) constexpr explicit Result(::std::in_place_t,
                                                                                          Args&&... args)
      : Storage(detail::OkTag{}, ::std::forward<Args>(args)...) {}
  template <class F>
  requires ::std::is_constructible_v<E, F&&>
  constexpr Result(ErrValue<F>&& err) : Storage(detail::ErrTag{}, ::std::move(err.error)) {}
  // An error of another type, through its ErrorFrom conversion.
  template <class F>
  requires(!::std::is_constructible_v<E, F&&> && ConvertibleError<E, F>) constexpr Result(ErrValue<F>&& err)
      : Storage(detail::ErrTag{}, ErrorFrom<E, F>::convert(::std::move(err.error))) {}

  [[nodiscard]] constexpr bool is_ok() const { return is_ok_; }
  [[nodiscard]] constexpr bool is_err() const { return !is_ok_; }
  // Whether this is Ok and `predicate(value)` holds (Err and `predicate(error)`).
  template <class P> [[nodiscard]] constexpr bool is_ok_and(P&& predicate) const {
    if constexpr (is_void)
      return is_ok_ && predicate();
    else
      return is_ok_ && predicate(value_);
  }
  template <class P> [[nodiscard]] constexpr bool is_err_and(P&& predicate) const {
    return !is_ok_ && predicate(error_);
  }

  // The value, checked: on an error, panics at the caller's line with
  // "called `Result::unwrap()` on an `Err` value: " and the error's Debug
  // form (the message alone when the error type has none).
  [[nodiscard]] constexpr Value& value(panic::Location at = panic::Location::caller()) & {
    if (!is_ok_) [[unlikely]]
      value_failed("called `Result::unwrap()` on an `Err` value", at);
    return value_;
  }
  [[nodiscard]] constexpr const Value& value(panic::Location at = panic::Location::caller()) const& {
    if (!is_ok_) [[unlikely]]
      value_failed("called `Result::unwrap()` on an `Err` value", at);
    return value_;
  }
  [[nodiscard]] constexpr Value value(panic::Location at = panic::Location::caller()) && {
    if (!is_ok_) [[unlikely]]
      value_failed("called `Result::unwrap()` on an `Err` value", at);
    return ::std::move(value_);
  }
  // The error, checked: on a value, panics at the caller's line with
  // "called `Result::unwrap_err()` on an `Ok` value: " and the value's
  // Debug form (the message alone when its type has none).
  [[nodiscard]] constexpr E& error(panic::Location at = panic::Location::caller()) & {
    if (is_ok_) [[unlikely]]
      error_failed("called `Result::unwrap_err()` on an `Ok` value", at);
    return error_;
  }
  [[nodiscard]] constexpr const E& error(panic::Location at = panic::Location::caller()) const& {
    if (is_ok_) [[unlikely]]
      error_failed("called `Result::unwrap_err()` on an `Ok` value", at);
    return error_;
  }
  [[nodiscard]] constexpr E error(panic::Location at = panic::Location::caller()) && {
    if (is_ok_) [[unlikely]]
      error_failed("called `Result::unwrap_err()` on an `Ok` value", at);
    return ::std::move(error_);
  }

  // Unchecked access to the value: the caller has tested is_ok().
  [[nodiscard]] constexpr Value& operator*() & requires(!is_void) { return value_; }
  [[nodiscard]] constexpr const Value& operator*() const& requires(!is_void) { return value_; }
  [[nodiscard]] constexpr Value&& operator*() && requires(!is_void) { return ::std::move(value_); }
  [[nodiscard]] constexpr Value* operator->() requires(!is_void) { return &value_; }
  [[nodiscard]] constexpr const Value* operator->() const requires(!is_void) { return &value_; }
  // Unchecked moves out of either side, for code that has tested which it is.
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
  // The error; panics "called `Result::unwrap_err()` on an `Ok` value: "
  // and the value's Debug form (`expect_err`: "{message}: ...").
  constexpr E unwrap_err(panic::Location at = panic::Location::caller()) {
    if (is_ok_) [[unlikely]]
      error_failed("called `Result::unwrap_err()` on an `Ok` value", at);
    return release_error();
  }
  constexpr E expect_err(str::Str message, panic::Location at = panic::Location::caller()) {
    if (is_ok_) [[unlikely]]
      error_failed(message, at);
    return release_error();
  }

  // The value, or `fallback` (converted to T) on an error.
  template <class U>
  requires(!is_void) [[nodiscard]] constexpr T unwrap_or(U&& fallback) const& {
    return is_ok_ ? value_ : static_cast<T>(::std::forward<U>(fallback));
  }
  template <class U>
  requires(!is_void) [[nodiscard]] constexpr T unwrap_or(U&& fallback) && {
    return is_ok_ ? ::std::move(value_) : static_cast<T>(::std::forward<U>(fallback));
  }
  // The value, or `make(error)` on an error.
  template <class F>
  requires(!is_void) [[nodiscard]] constexpr T unwrap_or_else(F&& make) && {
    if (is_ok_) return ::std::move(value_);
    return make(::std::move(error_));
  }

  // Ok(f(value)) or the same error; f takes no argument for Result<void, E>.
  template <class F> [[nodiscard]] constexpr auto map(F&& f) && {
    if constexpr (is_void) {
      using U = ::std::invoke_result_t<F>;
      if (!is_ok_) return Result<U, E>(ErrValue<E>{::std::move(error_)});
      if constexpr (::std::is_void_v<U>) {
        f();
        return Result<void, E>(OkValue<void>{});
      } else {
        return Result<U, E>(OkValue<U>{f()});
      }
    } else {
      using U = ::std::invoke_result_t<F, T&&>;
      if (!is_ok_) return Result<U, E>(ErrValue<E>{::std::move(error_)});
      if constexpr (::std::is_void_v<U>) {
        f(::std::move(value_));
        return Result<void, E>(OkValue<void>{});
      } else {
        return Result<U, E>(OkValue<U>{f(::std::move(value_))});
      }
    }
  }
  // The same value or Err(f(error)).
  template <class F> [[nodiscard]] constexpr auto map_err(F&& f) && {
    using G = ::std::invoke_result_t<F, E&&>;
    if (!is_ok_) return Result<T, G>(ErrValue<G>{f(::std::move(error_))});
    if constexpr (is_void)
      return Result<void, G>(OkValue<void>{});
    else
      return Result<T, G>(OkValue<T>{::std::move(value_)});
  }
  // f(value), itself a Result with the same error type, or the same error.
  template <class F> [[nodiscard]] constexpr auto and_then(F&& f) && {
    if constexpr (is_void) {
      using R = ::std::invoke_result_t<F>;
      static_assert(detail::IsResult<R>::value, "and_then takes a function that returns a Result");
      if (!is_ok_) return R(ErrValue<E>{::std::move(error_)});
      return f();
    } else {
      using R = ::std::invoke_result_t<F, T&&>;
      static_assert(detail::IsResult<R>::value, "and_then takes a function that returns a Result");
      if (!is_ok_) return R(ErrValue<E>{::std::move(error_)});
      return f(::std::move(value_));
    }
  }
  // The same value, or f(error), a Result with the same value type.
  template <class F> [[nodiscard]] constexpr auto or_else(F&& f) && {
    using R = ::std::invoke_result_t<F, E&&>;
    static_assert(detail::IsResult<R>::value, "or_else takes a function that returns a Result");
    if (!is_ok_) return f(::std::move(error_));
    if constexpr (is_void)
      return R(OkValue<void>{});
    else
      return R(OkValue<T>{::std::move(value_)});
  }

  // The value as an Option, dropping the error (`err()`: the reverse).
  [[nodiscard]] constexpr option::Option<T> ok() && requires(!is_void) {
    if (is_ok_) return option::Option<T>(::std::move(value_));
    return option::Option<T>();
  }
  [[nodiscard]] constexpr option::Option<E> err() && {
    if (!is_ok_) return option::Option<E>(::std::move(error_));
    return option::Option<E>();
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
// Result must accept the error, directly or through its ErrorFrom
// conversion), else yields the value. It is a GNU
// statement expression, which g++ and clang both accept; `__extension__`
// keeps -Wpedantic quiet about it.
#define VESK_TRY(expression)                                                                                           \
  __extension__({                                                                                                      \
    auto vesk_try_result_ = (expression);                                                                              \
    if (vesk_try_result_.is_err()) [[unlikely]]                                                                        \
      return ::vesk::core::result::Err(vesk_try_result_.release_error());                                              \
    vesk_try_result_.release_value();                                                                                  \
  })

#include "core/src/fmt/traits.h"
#include "core/src/option/option.h"
