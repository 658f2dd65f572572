// The default escape of one byte, for byte strings.
//
// `escape_default(b)`: 0x20 to 0x7E stay, except the double quote, the
// apostrophe and the backslash, which get a backslash in front; tab,
// newline and carriage return become \t, \n and \r; every other byte
// becomes \x and two lower-case hexadecimal digits. The result holds its
// 1 to 4 bytes inline; Display writes them without padding.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/option/option.h"
#include "core/src/primitive/int.h"
#include "core/src/str/str.h"

namespace vesk::core::ascii {

namespace detail {
// Per byte: the byte itself when it stays; 0x80 | c for a backslash escape
// \c; 0x80 alone for the \xNN form. No byte that stays has its high bit
// set, so the three cases never collide.
consteval auto make_escape_table() {
  struct Table {
    u8 entry[256];
  } table{};
  for (unsigned b = 0; b < 256; ++b) {
    u8 e = 0x80;
    if (b == '\t')
      e = 0x80 | 't';
    else if (b == '\n')
      e = 0x80 | 'n';
    else if (b == '\r')
      e = 0x80 | 'r';
    else if (b == '"' || b == '\'' || b == '\\')
      e = static_cast<u8>(0x80 | b);
    else if (b >= 0x20 && b <= 0x7E)
      e = static_cast<u8>(b);
    table.entry[b] = e;
  }
  return table;
}
inline constexpr auto ESCAPE_TABLE = make_escape_table();
} // namespace detail

class EscapeDefault {
public:
  explicit constexpr EscapeDefault(u8 byte) : data_{}, start_(0), end_(0) {
    constexpr char HEX[] = "0123456789abcdef";
    const u8 entry = detail::ESCAPE_TABLE.entry[byte];
    if (entry < 0x80) {
      data_[0] = entry;
      end_ = 1;
    } else if (entry == 0x80) {
      data_[0] = '\\';
      data_[1] = 'x';
      data_[2] = static_cast<u8>(HEX[byte >> 4]);
      data_[3] = static_cast<u8>(HEX[byte & 0xF]);
      end_ = 4;
    } else {
      data_[0] = '\\';
      data_[1] = entry & 0x7F;
      end_ = 2;
    }
  }

  // The bytes still to come, as text.
  str::Str as_str() const { return str::Str::from_utf8_unchecked(data_ + start_, len()); }
  constexpr usize len() const { return static_cast<usize>(end_ - start_); }
  constexpr option::Option<u8> next() {
    if (start_ == end_) return option::None;
    return data_[start_++];
  }

private:
  u8 data_[4];
  u8 start_;
  u8 end_;
};

constexpr EscapeDefault escape_default(u8 byte) { return EscapeDefault(byte); }

// Whether `escape_default(byte)` is the byte itself.
constexpr bool escapes_to_itself(u8 byte) { return detail::ESCAPE_TABLE.entry[byte] < 0x80; }

} // namespace vesk::core::ascii

namespace vesk::core::fmt {
template <> struct Display<ascii::EscapeDefault> {
  static Result fmt(const ascii::EscapeDefault& e, Formatter& f) { return f.write_str(e.as_str()); }
};
} // namespace vesk::core::fmt
