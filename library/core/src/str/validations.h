// UTF-8 validation: the sequence-length table, the validator behind
// `from_utf8` and the lossy chunking, and decoding of already valid text.
//
// The validator follows RFC 3629: no overlong forms, no surrogates
// (U+D800 to U+DFFF), nothing above U+10FFFF. It reads only bytes of the
// input (whole aligned 8-byte words that lie inside it, on the ASCII path),
// allocates nothing and never panics.
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/result/result.h"
#include "core/src/slice/slice.h"
#include "core/src/str/utf8_error.h"

namespace vesk::core::str {

namespace detail {
consteval auto make_utf8_char_width() {
  struct Table {
    u8 width[256];
  } table{};
  for (unsigned b = 0; b < 256; ++b)
    table.width[b] = b < 0x80 ? 1 : b < 0xC2 ? 0 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF5 ? 4 : 0;
  return table;
}
} // namespace detail

// The length of the sequence that a byte starts: 1 for ASCII, 2 for C2 to DF,
// 3 for E0 to EF, 4 for F0 to F4, and 0 for bytes that never start one
// (continuation bytes 80 to BF, the overlong leads C0 and C1, and F5 to FF).
inline constexpr auto UTF8_CHAR_WIDTH = detail::make_utf8_char_width();

constexpr usize utf8_char_width(u8 first) { return UTF8_CHAR_WIDTH.width[first]; }

// True for 0x80 to 0xBF, the bytes that continue a sequence.
constexpr bool utf8_is_cont_byte(u8 byte) { return static_cast<i8>(byte) < -0x40; }

// Checks that `bytes` is UTF-8. On failure the error gives the index of the
// first byte of the failing sequence and its length: 1 when the first or
// second byte is wrong, 2 when the third is, 3 when the fourth is; no length
// when the input ends before a needed byte. ASCII runs that start at an
// 8-byte aligned address are checked 16 bytes per step.
[[gnu::visibility("default")]] result::Result<void, Utf8Error> run_utf8_validation(slice::Slice<u8> bytes);

// Decodes the character that starts at `at` and moves `at` past it. The
// bytes must be valid UTF-8 (a Str) and `at` must be before its end.
constexpr u32 next_code_point(const u8*& at) {
  const u32 first = *at++;
  if (first < 0x80) return first;
  const u32 second = *at++ & 0x3Fu;
  if (first < 0xE0) return (first & 0x1Fu) << 6 | second;
  const u32 third = *at++ & 0x3Fu;
  if (first < 0xF0) return (first & 0x0Fu) << 12 | second << 6 | third;
  const u32 fourth = *at++ & 0x3Fu;
  return (first & 0x07u) << 18 | second << 12 | third << 6 | fourth;
}

} // namespace vesk::core::str
