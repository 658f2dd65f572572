// The compile-time parser behind `format_args`: a format string literal in,
// the exact byte template (fmt/arguments.h) and the list of argument entries
// out, or the first error with its position.
//
// Grammar of a placeholder, between '{' and '}':
//   [index] [':' [[fill] align] [sign] ['#'] ['0'] [width] ['.' precision] [type]]
//   align := '<' | '^' | '>'      sign := '+' | '-'
//   width := count                precision := count | '*'
//   count := integer | integer '$' (the count is taken from that argument)
//   type  := '' | '?' | 'x?' | 'X?' | 'x' | 'X' | 'o' | 'b' | 'e' | 'E' | 'p'
// '{{' and '}}' stand for one brace. `.*` takes the precision from the next
// implicit argument, before the value. Everything here runs during constant
// evaluation; nothing of it reaches the binary but the final byte array.
#pragma once

#include "core/src/fmt/arguments.h"
#include "core/src/fmt/options.h"
#include "core/src/primitive/int.h"

namespace vesk::core::fmt::detail {

// A string literal as a template parameter.
template <usize N> struct FormatString {
  char text[N];
  consteval FormatString(const char (&literal)[N]) {
    for (usize i = 0; i < N; ++i) text[i] = literal[i];
  }
  static constexpr usize length = N - 1;
};

enum class Interface : u8 { Display, Debug, LowerHex, UpperHex, Octal, Binary, LowerExp, UpperExp, Pointer };

enum class ErrorKind : u8 {
  None,
  InvalidUtf8,
  UnterminatedPlaceholder,
  UnmatchedClosingBrace,
  InvalidFormatSpec,
  NamedArgumentUnsupported,
  CountTooLarge,
  ArgumentIndexOutOfRange,
  ArgumentNeverUsed,
  TooManyArguments,
};

struct Entry {
  u16 argument;
  Interface interface;
  bool is_count;
};

enum class CountKind : u8 { None, Literal, Argument };

struct Placeholder {
  usize literal_end; // where the literal text before it ends in `text`
  u32 flags;
  CountKind width_kind;
  CountKind precision_kind;
  u16 width;     // the literal, or the argument index
  u16 precision; // the literal, or the argument index
  u16 argument;
  Interface interface;
};

// Upper bounds that depend only on the string's length: each placeholder
// takes at least two bytes of the string, each literal byte becomes at most
// one template byte plus its lead bytes.
template <usize Length> struct Parsed {
  static constexpr usize max_placeholders = Length / 2 + 1;
  static constexpr usize max_bytes = Length + 3 * (Length / 65535 + 1) + max_placeholders * 12 + 2;

  ErrorKind error = ErrorKind::None;
  usize error_at = 0; // byte offset in the string, or argument index

  // The unescaped literal text, and where each placeholder cuts it.
  char text[Length + 1] = {};
  usize text_len = 0;
  Placeholder placeholders[max_placeholders] = {};
  usize placeholder_count = 0;

  Entry entries[2 * max_placeholders] = {};
  usize entry_count = 0;

  u8 bytes[max_bytes] = {};
  usize byte_len = 0;

  constexpr bool is_plain() const { return placeholder_count == 0; }
};

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_identifier_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// Length of the UTF-8 sequence at `s[at]`, 0 when it is not valid UTF-8.
constexpr usize utf8_sequence_at(const char* s, usize at, usize length, u32& code) {
  const auto b0 = static_cast<u8>(s[at]);
  if (b0 < 0x80) {
    code = b0;
    return 1;
  }
  const usize width = b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3 : b0 >= 0xF0 && b0 <= 0xF4 ? 4 : 0;
  if (width == 0 || at + width > length) return 0;
  const auto b1 = static_cast<u8>(s[at + 1]);
  u8 low = 0x80, high = 0xBF;
  if (b0 == 0xE0) low = 0xA0;
  if (b0 == 0xED) high = 0x9F;
  if (b0 == 0xF0) low = 0x90;
  if (b0 == 0xF4) high = 0x8F;
  if (b1 < low || b1 > high) return 0;
  code = width == 2 ? b0 & 0x1Fu : width == 3 ? b0 & 0x0Fu : b0 & 0x07u;
  for (usize k = 1; k < width; ++k) {
    const auto b = static_cast<u8>(s[at + k]);
    if ((b & 0xC0) != 0x80) return 0;
    code = (code << 6) | (b & 0x3Fu);
  }
  return width;
}

template <usize Length> class Parser {
public:
  constexpr Parser(const char* source, usize argument_count) : s_(source), argument_count_(argument_count) {}

  constexpr Parsed<Length> run() {
    scan();
    if (out_.error == ErrorKind::None) check_arguments();
    if (out_.error == ErrorKind::None) assign_entries();
    if (out_.error == ErrorKind::None) emit();
    return out_;
  }

private:
  constexpr void fail(ErrorKind kind, usize at) {
    if (out_.error == ErrorKind::None) {
      out_.error = kind;
      out_.error_at = at;
    }
  }
  constexpr char peek(usize at) const { return at < Length ? s_[at] : '\0'; }

  // Splits the string into literal text and placeholders.
  constexpr void scan() {
    usize i = 0;
    while (i < Length && out_.error == ErrorKind::None) {
      const char c = s_[i];
      if (c == '{') {
        if (peek(i + 1) == '{') {
          out_.text[out_.text_len++] = '{';
          i += 2;
        } else {
          i = placeholder(i);
        }
      } else if (c == '}') {
        if (peek(i + 1) != '}') return fail(ErrorKind::UnmatchedClosingBrace, i);
        out_.text[out_.text_len++] = '}';
        i += 2;
      } else {
        u32 code = 0;
        const usize width = utf8_sequence_at(s_, i, Length, code);
        if (width == 0) return fail(ErrorKind::InvalidUtf8, i);
        for (usize k = 0; k < width; ++k) out_.text[out_.text_len++] = s_[i + k];
        i += width;
      }
    }
  }

  // Reads an integer of at most 16 bits at `i`.
  constexpr usize integer(usize i, u32& value) {
    value = 0;
    while (is_digit(peek(i))) {
      value = value * 10 + static_cast<u32>(peek(i) - '0');
      if (value > 0xFFFF) {
        fail(ErrorKind::CountTooLarge, i);
        value = 0;
      }
      ++i;
    }
    return i;
  }

  constexpr u16 next_implicit() { return static_cast<u16>(implicit_next_++); }

  // Parses the placeholder whose '{' is at `open`; returns the position
  // after its '}'.
  constexpr usize placeholder(usize open) {
    Placeholder p{};
    p.literal_end = out_.text_len;
    p.flags = flags::DEFAULT;
    p.width_kind = CountKind::None;
    p.precision_kind = CountKind::None;
    p.interface = Interface::Display;

    usize i = open + 1;
    bool explicit_argument = false;
    u32 argument = 0;
    if (is_digit(peek(i))) {
      i = integer(i, argument);
      explicit_argument = true;
    } else if (is_identifier_start(peek(i))) {
      fail(ErrorKind::NamedArgumentUnsupported, i);
      return Length;
    }

    bool precision_star = false;
    if (peek(i) == ':') {
      ++i;
      // Fill and alignment: a fill is any character followed by an
      // alignment; a brace cannot be a fill.
      u32 fill = 0;
      const usize fill_width = i < Length ? utf8_sequence_at(s_, i, Length, fill) : 0;
      const auto align_of = [](char c) -> int { return c == '<' ? 0 : c == '>' ? 1 : c == '^' ? 2 : -1; };
      if (fill_width != 0 && fill != '{' && fill != '}' && align_of(peek(i + fill_width)) >= 0) {
        p.flags = (p.flags & ~flags::FILL_MASK) | fill;
        p.flags =
            (p.flags & ~flags::ALIGN_MASK) | (static_cast<u32>(align_of(peek(i + fill_width))) << flags::ALIGN_SHIFT);
        i += fill_width + 1;
      } else if (align_of(peek(i)) >= 0) {
        p.flags = (p.flags & ~flags::ALIGN_MASK) | (static_cast<u32>(align_of(peek(i))) << flags::ALIGN_SHIFT);
        ++i;
      }
      if (peek(i) == '+') {
        p.flags |= flags::SIGN_PLUS;
        ++i;
      } else if (peek(i) == '-') {
        p.flags |= flags::SIGN_MINUS;
        ++i;
      }
      if (peek(i) == '#') {
        p.flags |= flags::ALTERNATE;
        ++i;
      }
      // A '0' before '$' is the argument index of the width, not the flag.
      if (peek(i) == '0' && peek(i + 1) != '$') {
        p.flags |= flags::SIGN_AWARE_ZERO_PAD;
        ++i;
      }
      if (is_digit(peek(i))) {
        u32 value = 0;
        i = integer(i, value);
        p.width = static_cast<u16>(value);
        if (peek(i) == '$') {
          p.width_kind = CountKind::Argument;
          ++i;
        } else {
          p.width_kind = CountKind::Literal;
        }
      } else if (is_identifier_start(peek(i))) {
        usize j = i;
        while (is_identifier_start(peek(j)) || is_digit(peek(j))) ++j;
        if (peek(j) == '$') {
          fail(ErrorKind::NamedArgumentUnsupported, i);
          return Length;
        }
      }
      if (peek(i) == '.') {
        ++i;
        if (peek(i) == '*') {
          precision_star = true;
          p.precision_kind = CountKind::Argument;
          ++i;
        } else if (is_digit(peek(i))) {
          u32 value = 0;
          i = integer(i, value);
          p.precision = static_cast<u16>(value);
          if (peek(i) == '$') {
            p.precision_kind = CountKind::Argument;
            ++i;
          } else {
            p.precision_kind = CountKind::Literal;
          }
        } else if (is_identifier_start(peek(i))) {
          fail(ErrorKind::NamedArgumentUnsupported, i);
          return Length;
        } else {
          fail(ErrorKind::InvalidFormatSpec, i);
          return Length;
        }
      }
      i = interface(i, p);
    }
    if (i >= Length) {
      fail(ErrorKind::UnterminatedPlaceholder, open);
      return Length;
    }
    if (peek(i) != '}') {
      fail(ErrorKind::InvalidFormatSpec, i);
      return Length;
    }

    if (precision_star) p.precision = next_implicit();
    p.argument = explicit_argument ? static_cast<u16>(argument) : next_implicit();
    if (p.width_kind != CountKind::None) p.flags |= flags::WIDTH;
    if (p.precision_kind != CountKind::None) p.flags |= flags::PRECISION;
    out_.placeholders[out_.placeholder_count++] = p;
    return i + 1;
  }

  constexpr usize interface(usize i, Placeholder& p) {
    const char c = peek(i);
    const char d = peek(i + 1);
    if (c == '?') {
      p.interface = Interface::Debug;
      return i + 1;
    }
    if ((c == 'x' || c == 'X') && d == '?') {
      p.interface = Interface::Debug;
      p.flags |= c == 'x' ? flags::DEBUG_LOWER_HEX : flags::DEBUG_UPPER_HEX;
      return i + 2;
    }
    switch (c) {
    case 'x': p.interface = Interface::LowerHex; return i + 1;
    case 'X': p.interface = Interface::UpperHex; return i + 1;
    case 'o': p.interface = Interface::Octal; return i + 1;
    case 'b': p.interface = Interface::Binary; return i + 1;
    case 'e': p.interface = Interface::LowerExp; return i + 1;
    case 'E': p.interface = Interface::UpperExp; return i + 1;
    case 'p': p.interface = Interface::Pointer; return i + 1;
    default: return i;
    }
  }

  constexpr void check_arguments() {
    if (argument_count_ > 0xFFFF) return fail(ErrorKind::TooManyArguments, argument_count_);
    bool used[Length + 2] = {};
    const auto use = [&](u16 index) {
      if (index >= argument_count_) {
        fail(ErrorKind::ArgumentIndexOutOfRange, index);
      } else if (index < Length + 2) {
        used[index] = true;
      }
    };
    for (usize k = 0; k < out_.placeholder_count; ++k) {
      const Placeholder& p = out_.placeholders[k];
      use(p.argument);
      if (p.width_kind == CountKind::Argument) use(p.width);
      if (p.precision_kind == CountKind::Argument) use(p.precision);
    }
    for (usize index = 0; index < argument_count_; ++index)
      if (index >= Length + 2 || !used[index]) return fail(ErrorKind::ArgumentNeverUsed, index);
  }

  constexpr u16 entry_for(u16 argument, Interface interface, bool is_count) {
    for (usize e = 0; e < out_.entry_count; ++e) {
      const Entry& entry = out_.entries[e];
      if (entry.argument == argument && entry.is_count == is_count && (is_count || entry.interface == interface))
        return static_cast<u16>(e);
    }
    out_.entries[out_.entry_count] = Entry{argument, interface, is_count};
    return static_cast<u16>(out_.entry_count++);
  }

  // Value entries first, one per distinct (argument, interface) in order of
  // first use; then the count entries.
  constexpr void assign_entries() {
    for (usize k = 0; k < out_.placeholder_count; ++k) {
      Placeholder& p = out_.placeholders[k];
      p.argument = entry_for(p.argument, p.interface, false);
    }
    for (usize k = 0; k < out_.placeholder_count; ++k) {
      Placeholder& p = out_.placeholders[k];
      if (p.width_kind == CountKind::Argument) p.width = entry_for(p.width, Interface::Display, true);
      if (p.precision_kind == CountKind::Argument) p.precision = entry_for(p.precision, Interface::Display, true);
    }
  }

  constexpr void byte(u8 b) { out_.bytes[out_.byte_len++] = b; }
  constexpr void u16_le(u16 v) {
    byte(static_cast<u8>(v));
    byte(static_cast<u8>(v >> 8));
  }
  constexpr void u32_le(u32 v) {
    for (int k = 0; k < 4; ++k) byte(static_cast<u8>(v >> (8 * k)));
  }

  // Literal text in pieces of at most 65535 bytes, cut at character
  // boundaries so that every piece is valid UTF-8 on its own.
  constexpr void literal(usize from, usize to) {
    while (from < to) {
      usize end = to - from > 0xFFFF ? from + 0xFFFF : to;
      while (end < to && (static_cast<u8>(out_.text[end]) & 0xC0) == 0x80) --end;
      const usize length = end - from;
      if (length <= 0x7F) {
        byte(static_cast<u8>(length));
      } else {
        byte(template_byte::LONG_LITERAL);
        u16_le(static_cast<u16>(length));
      }
      for (usize k = from; k < end; ++k) byte(static_cast<u8>(out_.text[k]));
      from = end;
    }
  }

  constexpr void emit() {
    if (out_.is_plain()) return;
    usize text_at = 0;
    usize runtime_next = 0;
    for (usize k = 0; k < out_.placeholder_count; ++k) {
      const Placeholder& p = out_.placeholders[k];
      literal(text_at, p.literal_end);
      text_at = p.literal_end;

      u8 lead = template_byte::PLACEHOLDER;
      if (p.flags != flags::DEFAULT) lead |= template_byte::HAS_OPTIONS;
      if (p.width_kind != CountKind::None) lead |= template_byte::HAS_WIDTH;
      if (p.precision_kind != CountKind::None) lead |= template_byte::HAS_PRECISION;
      if (p.argument != runtime_next) lead |= template_byte::HAS_INDEX;
      if (p.width_kind == CountKind::Argument) lead |= template_byte::WIDTH_IS_INDEX;
      if (p.precision_kind == CountKind::Argument) lead |= template_byte::PRECISION_IS_INDEX;
      byte(lead);
      if (lead & template_byte::HAS_OPTIONS) u32_le(p.flags);
      if (lead & template_byte::HAS_WIDTH) u16_le(p.width);
      if (lead & template_byte::HAS_PRECISION) u16_le(p.precision);
      if (lead & template_byte::HAS_INDEX) u16_le(p.argument);
      runtime_next = static_cast<usize>(p.argument) + 1;
    }
    literal(text_at, out_.text_len);
    byte(template_byte::END);
  }

  const char* s_;
  usize argument_count_;
  usize implicit_next_ = 0;
  Parsed<Length> out_{};
};

template <usize Length> constexpr Parsed<Length> parse(const char* source, usize argument_count) {
  return Parser<Length>(source, argument_count).run();
}

} // namespace vesk::core::fmt::detail
