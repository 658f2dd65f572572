// Escaping text: the escape views of a Str and the lossy view of bytes.
//
// - `escape_debug(s)`: every character through the debug escape of
//   char/escape.h with both quotes escaped.
// - `escape_default(s)`: every character through the default escape.
// - `escape_unicode(s)`: every character as \u{hex}.
// - `Utf8Lossy(bytes)`: bytes that are mostly UTF-8 (platform strings).
//   Its Debug is a quoted string: the valid runs escaped as the Debug of a
//   Str escapes them, each invalid byte as \x and two upper-case digits.
//
// The Debug of a Str itself (declared with the Formatter) writes the text
// between double quotes; it escapes only what the debug escape escapes,
// with the double quote but not the apostrophe, and writes each run of
// plain text with one call to the sink.
//
// The views borrow their text; Display writes them without padding.
// Nothing allocates.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/slice/slice.h"
#include "core/src/str/lossy.h"
#include "core/src/str/str.h"

namespace vesk::core::str {

class EscapeDebug {
public:
  explicit constexpr EscapeDebug(Str text) : text_(text) {}
  constexpr Str text() const { return text_; }

private:
  Str text_;
};
class EscapeDefault {
public:
  explicit constexpr EscapeDefault(Str text) : text_(text) {}
  constexpr Str text() const { return text_; }

private:
  Str text_;
};
class EscapeUnicode {
public:
  explicit constexpr EscapeUnicode(Str text) : text_(text) {}
  constexpr Str text() const { return text_; }

private:
  Str text_;
};

constexpr EscapeDebug escape_debug(Str text) { return EscapeDebug(text); }
constexpr EscapeDefault escape_default(Str text) { return EscapeDefault(text); }
constexpr EscapeUnicode escape_unicode(Str text) { return EscapeUnicode(text); }

// Bytes shown as text: valid UTF-8 as characters, the rest byte by byte.
class Utf8Lossy {
public:
  explicit constexpr Utf8Lossy(slice::Slice<u8> bytes) : bytes_(bytes) {}
  constexpr slice::Slice<u8> bytes() const { return bytes_; }

private:
  slice::Slice<u8> bytes_;
};

namespace detail {
// The Debug escape of `text` without the surrounding quotes: what the Debug
// of a Str writes between them.
[[gnu::visibility("default")]] fmt::Result write_debug_escaped(Str text, fmt::Formatter& f);
// The first byte in [at, end) that is not printable ASCII or is a double
// quote or a backslash, or `end`. The 32-byte form when the processor has
// AVX2 and the range is long, else the 16-byte one.
[[gnu::visibility("default")]] const u8* skip_plain_ascii(const u8* at, const u8* end);
// The two forms, each with the same answer; `skip_plain_ascii_32` may only
// run where `arch::has_avx2()` holds.
[[gnu::visibility("default")]] const u8* skip_plain_ascii_16(const u8* at, const u8* end);
[[gnu::visibility("default")]] const u8* skip_plain_ascii_32(const u8* at, const u8* end);
} // namespace detail

} // namespace vesk::core::str

namespace vesk::core::fmt {

template <> struct Display<str::EscapeDebug> {
  [[gnu::visibility("default")]] static Result fmt(const str::EscapeDebug& view, Formatter& f);
};
template <> struct Display<str::EscapeDefault> {
  [[gnu::visibility("default")]] static Result fmt(const str::EscapeDefault& view, Formatter& f);
};
template <> struct Display<str::EscapeUnicode> {
  [[gnu::visibility("default")]] static Result fmt(const str::EscapeUnicode& view, Formatter& f);
};
template <> struct Debug<str::Utf8Lossy> {
  [[gnu::visibility("default")]] static Result fmt(const str::Utf8Lossy& view, Formatter& f);
};

} // namespace vesk::core::fmt

namespace vesk {
using core::str::Utf8Lossy;
} // namespace vesk
