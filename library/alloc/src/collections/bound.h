// Bound<T>: one end of a range of ordered values.
//
// `included(x)` takes x into the range, `excluded(x)` stops just short of
// it, `UNBOUNDED` puts no limit on that side. The free functions make
// bounds that borrow their value (`Bound<const T&>`), which is what the
// ordered map's `range`, `lower_bound` and `upper_bound` take; the value
// must outlive the call. A bound owns nothing beyond its value.
#pragma once

#include "core/src/option/option.h"
#include "core/src/primitive/int.h"

#include <utility>

namespace vesk::alloc::collections {

enum class BoundKind : u8 { Included, Excluded, Unbounded };

// Converts to a bound of any type.
struct UnboundedBound {};
inline constexpr UnboundedBound UNBOUNDED{};

template <class T> class Bound {
public:
  static Bound included(T value) { return Bound(BoundKind::Included, Option<T>(::std::forward<T>(value))); }
  static Bound excluded(T value) { return Bound(BoundKind::Excluded, Option<T>(::std::forward<T>(value))); }
  static Bound unbounded() { return Bound(BoundKind::Unbounded, None); }
  Bound(UnboundedBound) : kind_(BoundKind::Unbounded) {}

  BoundKind kind() const { return kind_; }
  bool is_included() const { return kind_ == BoundKind::Included; }
  bool is_excluded() const { return kind_ == BoundKind::Excluded; }
  bool is_unbounded() const { return kind_ == BoundKind::Unbounded; }
  // The value of an included or excluded bound.
  const auto& value() const { return *value_; }

private:
  Bound(BoundKind kind, Option<T> value) : kind_(kind), value_(::std::move(value)) {}
  BoundKind kind_;
  Option<T> value_;
};

template <class T> Bound<const T&> included(const T& value) { return Bound<const T&>::included(value); }
template <class T> Bound<const T&> excluded(const T& value) { return Bound<const T&>::excluded(value); }

} // namespace vesk::alloc::collections
