// Escaping one character: the debug, default and unicode escapes.
//
// - `escape_debug_ext(c, args)` is the escape of Debug output: the
//   character itself when it is printable, the two-character escapes \0 \t
//   \n \r \\ (and \' or \" when asked), and otherwise \u{hex}. Printable
//   means: not a control or private-use character, not White_Space (except
//   the space), not Grapheme_Extend, not Default_Ignorable_Code_Point, not
//   of category Cf, and assigned. U+FF9E and U+FF9F are printable though
//   they extend graphemes.
// - `escape_default(c)`: \t \r \n \\ \' \" as two characters, 0x20 to 0x7E
//   as themselves, every other character as \u{hex}.
// - `escape_unicode(c)`: always \u{hex}, lower-case digits, no leading
//   zeros.
//
// An escape is a small value: the character itself, or up to 10 ASCII
// bytes ("\u{10ffff}") held inline. Nothing allocates. Display writes the
// escape without padding; `next` yields its characters one by one.
#pragma once

#include "core/src/char/char.h"
#include "core/src/fmt/formatter.h"
#include "core/src/option/option.h"
#include "core/src/primitive/int.h"
#include "core/src/str/str.h"

namespace vesk::core::character {

namespace detail {

// Up to 10 ASCII bytes, of which [start, end) remain.
struct EscapeBuffer {
  u8 data[10];
  u8 start;
  u8 end;

  constexpr usize len() const { return static_cast<usize>(end - start); }
  str::Str as_str() const { return str::Str::from_utf8_unchecked(data + start, len()); }
  constexpr option::Option<Char> next() {
    if (start == end) return option::None;
    return Char::from_u32_unchecked(data[start++]);
  }

  // A backslash and `c`.
  static constexpr EscapeBuffer backslash(u8 c) {
    EscapeBuffer b{{'\\', c}, 0, 2};
    return b;
  }
  // \u{...}: the digits of `code` in lower-case hexadecimal.
  static constexpr EscapeBuffer unicode(u32 code) {
    EscapeBuffer b{{}, 0, 10};
    b.data[9] = '}';
    u8 at = 9;
    do {
      const u32 digit = code & 0xF;
      b.data[--at] = static_cast<u8>(digit < 10 ? '0' + digit : 'a' + digit - 10);
      code >>= 4;
    } while (code != 0);
    b.data[--at] = '{';
    b.data[--at] = 'u';
    b.data[--at] = '\\';
    b.start = at;
    return b;
  }
};

// Whether Debug prints `c` itself: the printable test of the debug escape
// for characters outside 0x20 to 0x7E.
[[gnu::visibility("default")]] bool is_printable_non_ascii(u32 c);

} // namespace detail

// The escape of `c` in Debug output: the character itself or a sequence.
class EscapeDebug {
public:
  static constexpr EscapeDebug printable(Char c) { return EscapeDebug(c); }
  static constexpr EscapeDebug sequence(detail::EscapeBuffer buffer) { return EscapeDebug(buffer); }

  // True when the escape is the character itself.
  constexpr bool is_char() const { return is_char_; }
  // The character (when `is_char()`).
  constexpr Char as_char() const { return c_; }
  // The remaining escape sequence (when not `is_char()`).
  str::Str as_str() const { return buffer_.as_str(); }
  // The number of characters still to come.
  constexpr usize len() const { return is_char_ ? (done_ ? 0 : 1) : buffer_.len(); }
  constexpr option::Option<Char> next() {
    if (!is_char_) return buffer_.next();
    if (done_) return option::None;
    done_ = true;
    return c_;
  }

private:
  constexpr explicit EscapeDebug(Char c) : c_(c), buffer_{}, is_char_(true) {}
  constexpr explicit EscapeDebug(detail::EscapeBuffer buffer)
      : c_(Char::from_u32_unchecked(0)), buffer_(buffer), is_char_(false) {}
  Char c_;
  detail::EscapeBuffer buffer_;
  bool is_char_;
  bool done_ = false;
};

// The \u{...} escape of a character.
class EscapeUnicode {
public:
  constexpr explicit EscapeUnicode(Char c) : buffer_(detail::EscapeBuffer::unicode(c.to_u32())) {}
  str::Str as_str() const { return buffer_.as_str(); }
  constexpr usize len() const { return buffer_.len(); }
  constexpr option::Option<Char> next() { return buffer_.next(); }

private:
  detail::EscapeBuffer buffer_;
};

// The default escape of a character: shell-like backslash escapes for the
// quoting characters, the character for printable ASCII, \u{...} otherwise.
class EscapeDefault {
public:
  constexpr explicit EscapeDefault(detail::EscapeBuffer buffer) : buffer_(buffer) {}
  str::Str as_str() const { return buffer_.as_str(); }
  constexpr usize len() const { return buffer_.len(); }
  constexpr option::Option<Char> next() { return buffer_.next(); }

private:
  detail::EscapeBuffer buffer_;
};

// Which quotes `escape_debug_ext` escapes: Debug of a character escapes the
// apostrophe, Debug of a string the double quote.
struct EscapeDebugExtArgs {
  bool escape_single_quote;
  bool escape_double_quote;
};

constexpr EscapeDebug escape_debug_ext(Char c, EscapeDebugExtArgs args) {
  const u32 code = c.to_u32();
  switch (code) {
  case '\0': return EscapeDebug::sequence(detail::EscapeBuffer::backslash('0'));
  case '\t': return EscapeDebug::sequence(detail::EscapeBuffer::backslash('t'));
  case '\n': return EscapeDebug::sequence(detail::EscapeBuffer::backslash('n'));
  case '\r': return EscapeDebug::sequence(detail::EscapeBuffer::backslash('r'));
  case '\\': return EscapeDebug::sequence(detail::EscapeBuffer::backslash('\\'));
  case '"':
    if (args.escape_double_quote) return EscapeDebug::sequence(detail::EscapeBuffer::backslash('"'));
    return EscapeDebug::printable(c);
  case '\'':
    if (args.escape_single_quote) return EscapeDebug::sequence(detail::EscapeBuffer::backslash('\''));
    return EscapeDebug::printable(c);
  default: break;
  }
  if (code >= 0x20 && code <= 0x7E) return EscapeDebug::printable(c);
  if (code < 0x80) return EscapeDebug::sequence(detail::EscapeBuffer::unicode(code));
  if (detail::is_printable_non_ascii(code)) return EscapeDebug::printable(c);
  return EscapeDebug::sequence(detail::EscapeBuffer::unicode(code));
}

// Both quotes escaped: the escape of the string escape_debug view.
constexpr EscapeDebug escape_debug(Char c) {
  return escape_debug_ext(c, {.escape_single_quote = true, .escape_double_quote = true});
}
constexpr EscapeUnicode escape_unicode(Char c) { return EscapeUnicode(c); }
constexpr EscapeDefault escape_default(Char c) {
  switch (c.to_u32()) {
  case '\t': return EscapeDefault(detail::EscapeBuffer::backslash('t'));
  case '\r': return EscapeDefault(detail::EscapeBuffer::backslash('r'));
  case '\n': return EscapeDefault(detail::EscapeBuffer::backslash('n'));
  case '\\':
  case '\'':
  case '"': return EscapeDefault(detail::EscapeBuffer::backslash(static_cast<u8>(c.to_u32())));
  default: break;
  }
  if (c.to_u32() >= 0x20 && c.to_u32() <= 0x7E) {
    detail::EscapeBuffer b{{static_cast<u8>(c.to_u32())}, 0, 1};
    return EscapeDefault(b);
  }
  return EscapeDefault(detail::EscapeBuffer::unicode(c.to_u32()));
}

} // namespace vesk::core::character

namespace vesk::core::fmt {

template <> struct Display<character::EscapeDebug> {
  static Result fmt(const character::EscapeDebug& e, Formatter& f) {
    if (!e.is_char()) return f.write_str(e.as_str());
    if (e.len() == 0) return result::Ok();
    return f.write_char(e.as_char());
  }
};
template <> struct Display<character::EscapeUnicode> {
  static Result fmt(const character::EscapeUnicode& e, Formatter& f) { return f.write_str(e.as_str()); }
};
template <> struct Display<character::EscapeDefault> {
  static Result fmt(const character::EscapeDefault& e, Formatter& f) { return f.write_str(e.as_str()); }
};

} // namespace vesk::core::fmt
