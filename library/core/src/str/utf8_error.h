// Utf8Error: where and how a byte string fails to be UTF-8.
//
// A small value: the length of the valid prefix and, unless the input ended
// inside a sequence that could still have been completed, the length of the
// invalid sequence that follows it. Produced by the validator
// (str/validations.h) and by `from_utf8` (str/converts.h). Nothing here owns
// or allocates.
//
// Debug: "Utf8Error { valid_up_to: 2, error_len: Some(1) }".
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/option/option.h"
#include "core/src/primitive/int.h"

namespace vesk::core::str {

class Utf8Error {
public:
  // `error_len` is 1 to 3, or none for input that ended inside a sequence.
  constexpr Utf8Error(usize valid_up_to, Option<u8> error_len) : valid_up_to_(valid_up_to), error_len_(error_len) {}

  // The number of bytes from the start that form valid UTF-8: the index of
  // the first byte of the failing sequence.
  constexpr usize valid_up_to() const { return valid_up_to_; }
  // The length of the invalid sequence at `valid_up_to()` (1 to 3), or none
  // when the input ended before the sequence was complete: more bytes might
  // still make it valid, which is what a streaming decoder needs to know.
  constexpr Option<u8> error_len() const { return error_len_; }

  friend constexpr bool operator==(const Utf8Error& a, const Utf8Error& b) {
    return a.valid_up_to_ == b.valid_up_to_ && a.error_len_ == b.error_len_;
  }

private:
  usize valid_up_to_;
  Option<u8> error_len_;
};

} // namespace vesk::core::str

namespace vesk::core::fmt {

// "invalid utf-8 sequence of N bytes from index I", or, without an error
// length, "incomplete utf-8 byte sequence from index I". Written through the
// engine with the placeholder's options ignored: the message is not padded.
template <> struct Display<str::Utf8Error> {
  [[gnu::visibility("default")]] static Result fmt(const str::Utf8Error& error, Formatter& f);
};
template <> struct Debug<str::Utf8Error> {
  [[gnu::visibility("default")]] static Result fmt(const str::Utf8Error& error, Formatter& f);
};

} // namespace vesk::core::fmt

namespace vesk {
using core::str::Utf8Error;
} // namespace vesk
