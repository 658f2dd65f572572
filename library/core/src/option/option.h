// Option<T>: a value that may be absent.
//
// Some(x) holds a value, None holds nothing. An Option owns the value it
// holds and destroys it; Option<T&> holds a borrowed reference. `value()`,
// `unwrap()` and `expect()` panic with the library's message and the
// caller's location when the option is empty; `*` and `->` are the unchecked
// forms. `ok_or` turns an Option into a Result. Nothing here allocates.
#pragma once

#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"

#include <new>
#include <type_traits>
#include <utility>

namespace vesk::core::result {
template <class T, class E> class Result;
template <class T> struct OkValue;
template <class E> struct ErrValue;
} // namespace vesk::core::result

namespace vesk::core::option {

struct NoneType {
  explicit constexpr NoneType(int) {}
};
inline constexpr NoneType None{0};

namespace detail {

// The storage of Option<T>. For trivially copyable T it is itself trivially
// copyable (so an Option<int> travels in registers, and the same on every
// compiler); otherwise it copies, moves and destroys the held value.
template <class T, bool Trivial = ::std::is_trivially_copyable_v<T>> struct OptionStorage {
  struct Empty {};
  union {
    Empty none_;
    T value_;
  };
  bool has_value_;

  constexpr OptionStorage() : none_(), has_value_(false) {}
  template <class... Args>
  constexpr explicit OptionStorage(::std::in_place_t, Args&&... args)
      : value_(::std::forward<Args>(args)...), has_value_(true) {}
  constexpr void destroy() { has_value_ = false; }
};

template <class T> struct OptionStorage<T, false> {
  struct Empty {};
  union {
    Empty none_;
    T value_;
  };
  bool has_value_;

  constexpr OptionStorage() : none_(), has_value_(false) {}
  template <class... Args>
  constexpr explicit OptionStorage(::std::in_place_t, Args&&... args)
      : value_(::std::forward<Args>(args)...), has_value_(true) {}
  constexpr OptionStorage(const OptionStorage& other) requires ::std::is_copy_constructible_v<T>
      : none_(), has_value_(other.has_value_) {
    if (has_value_) ::new (&value_) T(other.value_);
  }
  constexpr OptionStorage(OptionStorage&& other) noexcept : none_(), has_value_(other.has_value_) {
    if (has_value_) ::new (&value_) T(::std::move(other.value_));
  }
  constexpr OptionStorage& operator=(const OptionStorage& other) requires ::std::is_copy_constructible_v<T> {
    if (this != &other) {
      destroy();
      if (other.has_value_) {
        ::new (&value_) T(other.value_);
        has_value_ = true;
      }
    }
    return *this;
  }
  constexpr OptionStorage& operator=(OptionStorage&& other) noexcept {
    if (this != &other) {
      destroy();
      if (other.has_value_) {
        ::new (&value_) T(::std::move(other.value_));
        has_value_ = true;
      }
    }
    return *this;
  }
  constexpr ~OptionStorage() { destroy(); }
  constexpr void destroy() {
    if (has_value_) {
      value_.~T();
      has_value_ = false;
    }
  }
};

} // namespace detail

template <class T> class Option;
template <class T> struct IsOption : ::std::false_type {};
template <class T> struct IsOption<Option<T>> : ::std::true_type {};

// Not [[nodiscard]] as a class: an Option returned for information
// (`map.insert` hands back the value it replaced) may be dropped. Its pure
// getters are [[nodiscard]] instead.
template <class T> class Option : private detail::OptionStorage<T> {
  using Storage = detail::OptionStorage<T>;
  using Storage::has_value_;
  using Storage::value_;

public:
  using value_type = T;

  constexpr Option() = default;
  constexpr Option(NoneType) {}
  // The constraint keeps Option itself (and None) out, so the copy and move
  // constructors stay in charge of those.
  template <class U = T>
  requires ::std::is_constructible_v<T, U&&> &&(!::std::is_same_v<::std::remove_cvref_t<U>, Option>)&&(
      !::std::is_same_v<::std::remove_cvref_t<U>,
                        NoneType>)constexpr Option(U&& value) // NOLINT(bugprone-forwarding-reference-overload)
      : Storage(::std::in_place, ::std::forward<U>(value)) {}

  // The value made in place from `args`: a large value returned this way is
  // built once, in the caller's object. (A default-constructed Option of a
  // large type costs more than it looks: g++ clears all of its storage.)
  template <class... Args>
  requires ::std::is_constructible_v<T, Args&&...>
  constexpr explicit Option(::std::in_place_t, Args&&... args)
      : Storage(::std::in_place, ::std::forward<Args>(args)...) {}

  [[nodiscard]] constexpr bool is_some() const { return has_value_; }
  [[nodiscard]] constexpr bool is_none() const { return !has_value_; }
  constexpr explicit operator bool() const { return has_value_; }
  // Whether there is a value and `predicate(value)` holds
  // (`is_none_or`: no value, or the predicate holds).
  template <class P> [[nodiscard]] constexpr bool is_some_and(P&& predicate) const {
    return has_value_ && predicate(value_);
  }
  template <class P> [[nodiscard]] constexpr bool is_none_or(P&& predicate) const {
    return !has_value_ || predicate(value_);
  }

  // The value, checked: value() and unwrap() panic at the caller's line with
  // "called `Option::unwrap()` on a `None` value", expect() with `message`.
  [[nodiscard]] constexpr T& value(panic::Location at = panic::Location::caller()) & { return unwrap(at); }
  [[nodiscard]] constexpr const T& value(panic::Location at = panic::Location::caller()) const& { return unwrap(at); }
  [[nodiscard]] constexpr T value(panic::Location at = panic::Location::caller()) && {
    return ::std::move(*this).unwrap(at);
  }
  constexpr T& unwrap(panic::Location at = panic::Location::caller()) & {
    if (!has_value_) [[unlikely]]
      core::option::unwrap_failed(at);
    return value_;
  }
  constexpr const T& unwrap(panic::Location at = panic::Location::caller()) const& {
    if (!has_value_) [[unlikely]]
      core::option::unwrap_failed(at);
    return value_;
  }
  constexpr T unwrap(panic::Location at = panic::Location::caller()) && {
    if (!has_value_) [[unlikely]]
      core::option::unwrap_failed(at);
    return ::std::move(value_);
  }
  constexpr T& expect(str::Str message, panic::Location at = panic::Location::caller()) & {
    if (!has_value_) [[unlikely]]
      core::option::expect_failed(message, at);
    return value_;
  }
  constexpr const T& expect(str::Str message, panic::Location at = panic::Location::caller()) const& {
    if (!has_value_) [[unlikely]]
      core::option::expect_failed(message, at);
    return value_;
  }
  constexpr T expect(str::Str message, panic::Location at = panic::Location::caller()) && {
    if (!has_value_) [[unlikely]]
      core::option::expect_failed(message, at);
    return ::std::move(value_);
  }
  // The value, or `fallback` converted to T (`unwrap_or_else`: or make()).
  template <class U> [[nodiscard]] constexpr T unwrap_or(U&& fallback) const& {
    return has_value_ ? value_ : static_cast<T>(::std::forward<U>(fallback));
  }
  template <class U> [[nodiscard]] constexpr T unwrap_or(U&& fallback) && {
    return has_value_ ? ::std::move(value_) : static_cast<T>(::std::forward<U>(fallback));
  }
  template <class F> [[nodiscard]] constexpr T unwrap_or_else(F&& make) const& {
    if (has_value_) return value_;
    return make();
  }
  template <class F> [[nodiscard]] constexpr T unwrap_or_else(F&& make) && {
    if (has_value_) return ::std::move(value_);
    return make();
  }

  // Unchecked access: the caller has tested is_some().
  [[nodiscard]] constexpr T& operator*() & { return value_; }
  [[nodiscard]] constexpr const T& operator*() const& { return value_; }
  [[nodiscard]] constexpr T&& operator*() && { return ::std::move(value_); }
  [[nodiscard]] constexpr T* operator->() { return &value_; }
  [[nodiscard]] constexpr const T* operator->() const { return &value_; }

  // Some(f(value)) or None.
  template <class F> [[nodiscard]] constexpr auto map(F&& f) const& -> Option<::std::invoke_result_t<F, const T&>> {
    if (has_value_) return f(value_);
    return None;
  }
  template <class F> [[nodiscard]] constexpr auto map(F&& f) && -> Option<::std::invoke_result_t<F, T&&>> {
    if (has_value_) return f(::std::move(value_));
    return None;
  }
  // f(value), itself an Option, or None.
  template <class F> [[nodiscard]] constexpr auto and_then(F&& f) const& {
    using R = ::std::invoke_result_t<F, const T&>;
    static_assert(IsOption<R>::value, "and_then takes a function that returns an Option");
    if (has_value_) return f(value_);
    return R(None);
  }
  template <class F> [[nodiscard]] constexpr auto and_then(F&& f) && {
    using R = ::std::invoke_result_t<F, T&&>;
    static_assert(IsOption<R>::value, "and_then takes a function that returns an Option");
    if (has_value_) return f(::std::move(value_));
    return R(None);
  }
  // This option when it holds a value, else f(), an Option of the same type.
  template <class F> [[nodiscard]] constexpr Option or_else(F&& f) const& {
    if (has_value_) return *this;
    return f();
  }
  template <class F> [[nodiscard]] constexpr Option or_else(F&& f) && {
    if (has_value_) return ::std::move(*this);
    return f();
  }
  // Ok(value), or Err(error) when empty (`ok_or_else`: Err(make())).
  template <class E> [[nodiscard]] constexpr result::Result<T, ::std::decay_t<E>> ok_or(E&& error) && {
    if (has_value_) return result::OkValue<T>{::std::move(value_)};
    return result::ErrValue<::std::decay_t<E>>{::std::forward<E>(error)};
  }
  template <class F> [[nodiscard]] constexpr auto ok_or_else(F&& make) && {
    using E = ::std::invoke_result_t<F>;
    if (has_value_) return result::Result<T, E>(result::OkValue<T>{::std::move(value_)});
    return result::Result<T, E>(result::ErrValue<E>{make()});
  }

  template <class... Args> constexpr T& emplace(Args&&... args) {
    reset();
    ::new (&value_) T(::std::forward<Args>(args)...);
    has_value_ = true;
    return value_;
  }
  // Moves the value out and leaves None behind.
  constexpr Option take() {
    Option taken(::std::move(*this));
    reset();
    return taken;
  }
  constexpr void reset() { Storage::destroy(); }

  friend constexpr bool operator==(const Option& a, const Option& b) requires requires(const T& x, const T& y) {
    x == y;
  }
  {
    if (a.has_value_ != b.has_value_) return false;
    return !a.has_value_ || a.value_ == b.value_;
  }
  friend constexpr bool operator==(const Option& a, NoneType) { return !a.has_value_; }
};

// Option<T&>: a borrowed reference or nothing, stored as one pointer. The
// same checked and unchecked access as Option<T>; the reference itself is
// what value(), unwrap() and expect() return.
template <class T> class Option<T&> {
public:
  using value_type = T&;

  constexpr Option() : ptr_(nullptr) {}
  constexpr Option(NoneType) : ptr_(nullptr) {}
  constexpr Option(T& value) : ptr_(&value) {}

  [[nodiscard]] constexpr bool is_some() const { return ptr_ != nullptr; }
  [[nodiscard]] constexpr bool is_none() const { return ptr_ == nullptr; }
  constexpr explicit operator bool() const { return ptr_ != nullptr; }
  template <class P> [[nodiscard]] constexpr bool is_some_and(P&& predicate) const {
    return ptr_ != nullptr && predicate(*ptr_);
  }
  template <class P> [[nodiscard]] constexpr bool is_none_or(P&& predicate) const {
    return ptr_ == nullptr || predicate(*ptr_);
  }

  [[nodiscard]] constexpr T& value(panic::Location at = panic::Location::caller()) const { return unwrap(at); }
  constexpr T& unwrap(panic::Location at = panic::Location::caller()) const {
    if (ptr_ == nullptr) [[unlikely]]
      core::option::unwrap_failed(at);
    return *ptr_;
  }
  constexpr T& expect(str::Str message, panic::Location at = panic::Location::caller()) const {
    if (ptr_ == nullptr) [[unlikely]]
      core::option::expect_failed(message, at);
    return *ptr_;
  }
  // A reference to the value or to `fallback`, which must outlive its use.
  [[nodiscard]] constexpr T& unwrap_or(T& fallback) const { return ptr_ != nullptr ? *ptr_ : fallback; }
  [[nodiscard]] constexpr T& operator*() const { return *ptr_; }
  [[nodiscard]] constexpr T* operator->() const { return ptr_; }

  template <class F> [[nodiscard]] constexpr auto map(F&& f) const -> Option<::std::invoke_result_t<F, T&>> {
    if (ptr_ != nullptr) return f(*ptr_);
    return None;
  }
  template <class F> [[nodiscard]] constexpr auto and_then(F&& f) const {
    using R = ::std::invoke_result_t<F, T&>;
    static_assert(IsOption<R>::value, "and_then takes a function that returns an Option");
    if (ptr_ != nullptr) return f(*ptr_);
    return R(None);
  }
  template <class F> [[nodiscard]] constexpr Option or_else(F&& f) const {
    if (ptr_ != nullptr) return *this;
    return f();
  }
  // A copy of the referenced value (Option<T>).
  [[nodiscard]] constexpr Option<::std::remove_const_t<T>> cloned() const {
    if (ptr_ != nullptr) return *ptr_;
    return None;
  }

private:
  T* ptr_;
};

template <class T> constexpr Option<::std::decay_t<T>> Some(T&& value) {
  return Option<::std::decay_t<T>>(::std::forward<T>(value));
}

} // namespace vesk::core::option

namespace vesk {
using core::option::None;
using core::option::NoneType;
using core::option::Option;
using core::option::Some;
} // namespace vesk

// Result is complete for ok_or; it includes this header back at its end.
#include "core/src/result/result.h"
