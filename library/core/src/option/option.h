// Option<T>: a value that may be absent.
//
// Some(x) holds a value, None holds nothing. An Option owns the value it
// holds and destroys it; Option<T&> holds a borrowed reference. `unwrap`
// panics with the library's message and the caller's location when the
// option is empty. Nothing here allocates.
#pragma once

#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"

#include <new>
#include <type_traits>
#include <utility>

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
  constexpr OptionStorage(const OptionStorage& other)
    requires ::std::is_copy_constructible_v<T>
      : none_(), has_value_(other.has_value_) {
    if (has_value_) ::new (&value_) T(other.value_);
  }
  constexpr OptionStorage(OptionStorage&& other) noexcept : none_(), has_value_(other.has_value_) {
    if (has_value_) ::new (&value_) T(::std::move(other.value_));
  }
  constexpr OptionStorage& operator=(const OptionStorage& other)
    requires ::std::is_copy_constructible_v<T>
  {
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

template <class T> class [[nodiscard]] Option : private detail::OptionStorage<T> {
  using Storage = detail::OptionStorage<T>;
  using Storage::has_value_;
  using Storage::value_;

public:
  using value_type = T;

  constexpr Option() = default;
  constexpr Option(NoneType) {}
  template <class U = T>
    requires ::std::is_constructible_v<T, U&&> && (!::std::is_same_v<::std::remove_cvref_t<U>, Option>) &&
             (!::std::is_same_v<::std::remove_cvref_t<U>, NoneType>)
  constexpr Option(U&& value) : Storage(::std::in_place, ::std::forward<U>(value)) {}

  constexpr bool is_some() const { return has_value_; }
  constexpr bool is_none() const { return !has_value_; }
  constexpr explicit operator bool() const { return has_value_; }

  // The value; panics "called `Option::unwrap()` on a `None` value".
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
  // The value; panics with `message` when empty.
  constexpr T& expect(str::Str message, panic::Location at = panic::Location::caller()) & {
    if (!has_value_) [[unlikely]]
      core::option::expect_failed(message, at);
    return value_;
  }
  constexpr T expect(str::Str message, panic::Location at = panic::Location::caller()) && {
    if (!has_value_) [[unlikely]]
      core::option::expect_failed(message, at);
    return ::std::move(value_);
  }
  template <class U> constexpr T unwrap_or(U&& fallback) const& {
    return has_value_ ? value_ : static_cast<T>(::std::forward<U>(fallback));
  }

  // Unchecked access: the caller has tested is_some().
  constexpr T& operator*() & { return value_; }
  constexpr const T& operator*() const& { return value_; }
  constexpr T* operator->() { return &value_; }
  constexpr const T* operator->() const { return &value_; }

  template <class F> constexpr auto map(F&& f) const& -> Option<::std::invoke_result_t<F, const T&>> {
    if (has_value_) return f(value_);
    return None;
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

  friend constexpr bool operator==(const Option& a, const Option& b)
    requires requires(const T& x) { x == x; }
  {
    if (a.has_value_ != b.has_value_) return false;
    return !a.has_value_ || a.value_ == b.value_;
  }
  friend constexpr bool operator==(const Option& a, NoneType) { return !a.has_value_; }
};

// Option<T&>: a borrowed reference or nothing, stored as one pointer.
template <class T> class [[nodiscard]] Option<T&> {
public:
  constexpr Option() : ptr_(nullptr) {}
  constexpr Option(NoneType) : ptr_(nullptr) {}
  constexpr Option(T& value) : ptr_(&value) {}

  constexpr bool is_some() const { return ptr_ != nullptr; }
  constexpr bool is_none() const { return ptr_ == nullptr; }
  constexpr explicit operator bool() const { return ptr_ != nullptr; }
  constexpr T& unwrap(panic::Location at = panic::Location::caller()) const {
    if (ptr_ == nullptr) [[unlikely]]
      core::option::unwrap_failed(at);
    return *ptr_;
  }
  constexpr T& operator*() const { return *ptr_; }
  constexpr T* operator->() const { return ptr_; }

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
