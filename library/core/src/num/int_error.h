// The errors of integer parsing and of integer conversions.
//
// IntErrorKind names why a text is not a number of the type asked for, or
// why a conversion failed. ParseIntError is what the parsers return
// (num/parse_int.h); TryFromIntError what a checked narrowing returns
// (num/try_from_int.h). Both are one byte, hold nothing borrowed and never
// allocate.
//
// Display: the message of the kind, written through `Formatter::pad`, so
// width, precision and alignment apply to it. Debug: the kind prints its
// name; "ParseIntError { kind: Empty }"; "TryFromIntError(PosOverflow)".
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/primitive/int.h"
#include "core/src/str/str.h"

namespace vesk::core::num {

enum class IntErrorKind : u8 {
  Empty,          // "cannot parse integer from empty string"
  InvalidDigit,   // "invalid digit found in string"
  PosOverflow,    // "number too large to fit in target type"
  NegOverflow,    // "number too small to fit in target type"
  Zero,           // "number would be zero for non-zero type"
  NotAPowerOfTwo, // "number is not a power of two"
};

// The fixed message of a kind.
[[gnu::visibility("default")]] str::Str int_error_message(IntErrorKind kind);

class [[gnu::visibility("default")]] ParseIntError {
public:
  explicit constexpr ParseIntError(IntErrorKind kind) : kind_(kind) {}
  constexpr IntErrorKind kind() const { return kind_; }
  friend constexpr bool operator==(const ParseIntError&, const ParseIntError&) = default;

private:
  IntErrorKind kind_;
};

// The error of a narrowing or non-zero conversion. Its kind is PosOverflow,
// NegOverflow, Zero or NotAPowerOfTwo; formatting one made with any other
// kind panics ("internal error: entered unreachable code").
class [[gnu::visibility("default")]] TryFromIntError {
public:
  explicit constexpr TryFromIntError(IntErrorKind kind) : kind_(kind) {}
  constexpr IntErrorKind kind() const { return kind_; }
  // The text of the deprecated error description, for the error value's
  // table of operations.
  constexpr str::Str description() const { return "description() is deprecated; use Display"; }
  friend constexpr bool operator==(const TryFromIntError&, const TryFromIntError&) = default;

private:
  IntErrorKind kind_;
};

static_assert(sizeof(ParseIntError) == 1 && sizeof(TryFromIntError) == 1);

} // namespace vesk::core::num

namespace vesk::core::fmt {

template <> struct Debug<core::num::IntErrorKind> {
  [[gnu::visibility("default")]] static Result fmt(const core::num::IntErrorKind& kind, Formatter& f);
};
template <> struct Display<core::num::ParseIntError> {
  static Result fmt(const core::num::ParseIntError& error, Formatter& f) {
    return f.pad(core::num::int_error_message(error.kind()));
  }
};
template <> struct Debug<core::num::ParseIntError> {
  [[gnu::visibility("default")]] static Result fmt(const core::num::ParseIntError& error, Formatter& f);
};
template <> struct Display<core::num::TryFromIntError> {
  [[gnu::visibility("default")]] static Result fmt(const core::num::TryFromIntError& error, Formatter& f);
};
template <> struct Debug<core::num::TryFromIntError> {
  [[gnu::visibility("default")]] static Result fmt(const core::num::TryFromIntError& error, Formatter& f);
};

} // namespace vesk::core::fmt

namespace vesk {
using core::num::IntErrorKind;
using core::num::ParseIntError;
using core::num::TryFromIntError;
} // namespace vesk
