// Arguments: a pre-compiled format, exactly two machine words.
//
// Word one points at a byte template, word two at the ArgumentEntry array;
// or, in the plain form (low bit of word two set), word one points at one
// static text of length `word two >> 1`. The template's byte format is fixed:
// the code generator and the library's own messages share it. Programs build
// Arguments with `format_args<"...">(...)` (fmt/format_args.h); nothing here
// owns what it points at.
#pragma once

#include "core/src/option/option.h"
#include "core/src/primitive/int.h"
#include "core/src/str/str.h"

namespace vesk::core::fmt {

class Formatter;
struct Error;
using FormatFn = result::Result<void, Error> (*)(const void* value, Formatter& formatter);

// One argument: the value and its formatting function, or, for a width or
// precision taken from the program's data, a null value and the count in the
// low 16 bits of the second word.
struct ArgumentEntry {
  const void* value;
  union {
    FormatFn formatter;
    usize count;
  };

  static ArgumentEntry from_count(u16 count) {
    ArgumentEntry entry;
    entry.value = nullptr;
    entry.count = count;
    return entry;
  }
  static ArgumentEntry from_value(const void* value, FormatFn formatter) {
    ArgumentEntry entry;
    entry.value = value;
    entry.formatter = formatter;
    return entry;
  }
};
static_assert(sizeof(ArgumentEntry) == 16);

// Lead bytes of the template format.
namespace template_byte {
inline constexpr u8 END = 0x00;
inline constexpr u8 LONG_LITERAL = 0x80;
inline constexpr u8 PLACEHOLDER = 0xC0;
inline constexpr u8 HAS_OPTIONS = 0x01;
inline constexpr u8 HAS_WIDTH = 0x02;
inline constexpr u8 HAS_PRECISION = 0x04;
inline constexpr u8 HAS_INDEX = 0x08;
inline constexpr u8 WIDTH_IS_INDEX = 0x10;
inline constexpr u8 PRECISION_IS_INDEX = 0x20;
} // namespace template_byte

class Arguments {
public:
  // The plain form: one static text, no placeholders.
  static constexpr Arguments from_str(str::Str text) { return Arguments(text.char_data(), 2 * text.len() + 1); }
  // A template and its argument entries (8-byte aligned, so bit 0 is free).
  static Arguments from_template(const u8* bytes, const ArgumentEntry* entries) {
    return Arguments(bytes, reinterpret_cast<usize>(entries));
  }

  constexpr bool is_plain() const { return (args_ & 1) != 0; }
  // In the plain form, the whole text; otherwise none.
  constexpr Option<str::Str> as_str() const {
    if (is_plain()) return str::Str::from_utf8_unchecked(static_cast<const char*>(template_), args_ >> 1);
    return None;
  }
  const u8* template_bytes() const { return static_cast<const u8*>(template_); }
  const ArgumentEntry* entries() const { return reinterpret_cast<const ArgumentEntry*>(args_); }

private:
  constexpr Arguments(const void* tmpl, usize args) : template_(tmpl), args_(args) {}
  const void* template_;
  usize args_;
};
static_assert(sizeof(Arguments) == 16);

} // namespace vesk::core::fmt
