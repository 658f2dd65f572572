// ParseFloatError: why a text is not a float.
//
// A one-byte value: the input was empty, or it was not a float literal.
// Out-of-range values are not errors (they parse to infinity or zero).
// Display writes the message through `Formatter::pad`; Debug is
// "ParseFloatError { kind: Empty }" (or Invalid).
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/primitive/int.h"

namespace vesk::core::num {

enum class FloatErrorKind : u8 { Empty, Invalid };

class ParseFloatError {
public:
  explicit constexpr ParseFloatError(FloatErrorKind kind) : kind_(kind) {}
  constexpr FloatErrorKind kind() const { return kind_; }
  friend constexpr bool operator==(ParseFloatError, ParseFloatError) = default;

private:
  FloatErrorKind kind_;
};

} // namespace vesk::core::num

namespace vesk::core::fmt {

// "cannot parse float from empty string" or "invalid float literal".
template <> struct Display<core::num::ParseFloatError> {
  [[gnu::visibility("default")]] static Result fmt(const core::num::ParseFloatError& error, Formatter& f);
};
template <> struct Debug<core::num::FloatErrorKind> {
  [[gnu::visibility("default")]] static Result fmt(const core::num::FloatErrorKind& kind, Formatter& f);
};
template <> struct Debug<core::num::ParseFloatError> {
  [[gnu::visibility("default")]] static Result fmt(const core::num::ParseFloatError& error, Formatter& f);
};

} // namespace vesk::core::fmt

namespace vesk {
using core::num::FloatErrorKind;
using core::num::ParseFloatError;
} // namespace vesk
