// The errors of conversions to and from characters.
//
// CharTryFromError: an integer that is not a Unicode scalar value (a
// surrogate, or above 0x10FFFF). TryFromCharError: a character that does not
// fit the narrower integer asked for. ParseCharError: text that is not
// exactly one character, in two kinds. All are small values; their Display
// is a fixed message written through `Formatter::pad`, so width, precision
// and alignment apply to it. Their producers are in char/convert.h.
//
// Debug: the unit errors print their bare names, ParseCharError as
// "ParseCharError { kind: EmptyString }" (or TooManyChars).
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/primitive/int.h"

namespace vesk::core::character {

struct CharTryFromError {
  friend constexpr bool operator==(const CharTryFromError&, const CharTryFromError&) = default;
};

struct TryFromCharError {
  friend constexpr bool operator==(const TryFromCharError&, const TryFromCharError&) = default;
};

enum class CharErrorKind : u8 {
  EmptyString,  // "cannot parse char from empty string"
  TooManyChars, // "too many characters in string"
};

class ParseCharError {
public:
  explicit constexpr ParseCharError(CharErrorKind kind) : kind_(kind) {}
  constexpr CharErrorKind kind() const { return kind_; }
  friend constexpr bool operator==(const ParseCharError&, const ParseCharError&) = default;

private:
  CharErrorKind kind_;
};

} // namespace vesk::core::character

namespace vesk::core::fmt {

template <> struct Display<character::CharTryFromError> {
  static Result fmt(const character::CharTryFromError&, Formatter& f) {
    return f.pad("converted integer out of range for `char`");
  }
};
template <> struct Display<character::TryFromCharError> {
  static Result fmt(const character::TryFromCharError&, Formatter& f) {
    return f.pad("unicode code point out of range");
  }
};
template <> struct Display<character::ParseCharError> {
  static Result fmt(const character::ParseCharError& error, Formatter& f) {
    switch (error.kind()) {
    case character::CharErrorKind::EmptyString: return f.pad("cannot parse char from empty string");
    case character::CharErrorKind::TooManyChars: return f.pad("too many characters in string");
    }
    __builtin_unreachable();
  }
};

template <> struct Debug<character::CharTryFromError> {
  [[gnu::visibility("default")]] static Result fmt(const character::CharTryFromError&, Formatter& f);
};
template <> struct Debug<character::TryFromCharError> {
  [[gnu::visibility("default")]] static Result fmt(const character::TryFromCharError&, Formatter& f);
};
template <> struct Debug<character::CharErrorKind> {
  [[gnu::visibility("default")]] static Result fmt(const character::CharErrorKind& kind, Formatter& f);
};
template <> struct Debug<character::ParseCharError> {
  [[gnu::visibility("default")]] static Result fmt(const character::ParseCharError& error, Formatter& f);
};

} // namespace vesk::core::fmt

namespace vesk {
using core::character::CharTryFromError;
using core::character::ParseCharError;
using core::character::TryFromCharError;
} // namespace vesk
