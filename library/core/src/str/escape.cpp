#include "core/src/str/escape.h"

#include "core/src/arch/cpu_features.h"
#include "core/src/char/escape.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/str/validations.h"

namespace vesk::core::str {

namespace detail {

namespace {
// The plain bytes are 0x20 to 0x7E other than the double quote and the
// backslash; the scans below find the first byte that is not plain, 16 or
// 32 bytes at a time, through the compiler's vector extension (no target
// header needed). Each step tests 64 or 128 bytes as one; the step that
// finds a special byte locates it one vector at a time.
//
// The 16-byte form tests the range with unsigned bytes (SSE2 has no signed
// byte minimum): adding 0x81 moves 0x20..0x7E to 0xA1..0xFF and every
// other byte to 0x00..0xA0, so a block holds a byte outside the range
// exactly when the unsigned minimum of its shifted bytes is at most 0xA0;
// a block costs one add per vector, one minimum per vector after the first
// and one final compare.
using Bytes16 = u8 __attribute__((vector_size(16)));
using Chars16 = char __attribute__((vector_size(16)));
using Chars32 = char __attribute__((vector_size(32)));

constexpr u8 RANGE_SHIFT = 0x81;
constexpr u8 RANGE_LIMIT = 0xA0; // a shifted byte at most this is outside the range

constexpr bool is_plain(u8 byte) { return byte >= 0x20 && byte <= 0x7E && byte != '"' && byte != '\\'; }

Bytes16 load_16(const u8* at) {
  Bytes16 v;
  __builtin_memcpy(&v, at, sizeof v);
  return v;
}
Bytes16 min_u8(Bytes16 a, Bytes16 b) { return a < b ? a : b; }

// All ones in the lanes that are special, for one vector or the minimum of
// several shifted ones.
Bytes16 outside_range(Bytes16 shifted_min) { return min_u8(shifted_min, Bytes16{} + RANGE_LIMIT) == shifted_min; }
Bytes16 quote_or_backslash(Bytes16 v) { return (v == '"') | (v == '\\'); }
u32 bits(Bytes16 lanes) { return static_cast<u32>(__builtin_ia32_pmovmskb128(reinterpret_cast<Chars16>(lanes))); }
u32 special_bits(Bytes16 v) { return bits(outside_range(v + RANGE_SHIFT) | quote_or_backslash(v)); }

// The 32-byte form reads the bytes as signed: those below 0x20 and those
// from 0x80 on are exactly the ones below 0x20 as signed bytes, so the
// signed minimum of a block needs no shift. The quote, the backslash and
// 0x7F are found with one table lookup: vpshufb indexes a 16-byte table
// (within each 128-bit half) by the low four bits of each byte and gives 0
// for bytes with the top bit set. The table holds 0x22 at 2, 0x5C at 12,
// 0x7F at 15 and its own index elsewhere, so a byte equals its lookup
// exactly when it is one of those three or below 0x10 (already special).
using SignedChars32 = signed char __attribute__((vector_size(32)));
constexpr Chars32 QUOTE_BACKSLASH_DELETE_TABLE = {0, 1, 0x22, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x5C, 13, 14, 0x7F,
                                                  0, 1, 0x22, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x5C, 13, 14, 0x7F};

[[gnu::target("avx2"), gnu::always_inline]] inline SignedChars32 load_32(const u8* at) {
  SignedChars32 v;
  __builtin_memcpy(&v, at, sizeof v);
  return v;
}
[[gnu::target("avx2"), gnu::always_inline]] inline SignedChars32 min_i8(SignedChars32 a, SignedChars32 b) {
  return a < b ? a : b;
}
// All ones in the lanes below 0x20 as signed bytes, for one vector or the
// minimum of several.
[[gnu::target("avx2"), gnu::always_inline]] inline SignedChars32 below_space_or_high(SignedChars32 v) {
  return SignedChars32{} + 0x20 > v;
}
[[gnu::target("avx2"), gnu::always_inline]] inline SignedChars32 quote_backslash_or_delete(SignedChars32 v) {
  const Chars32 chars = reinterpret_cast<Chars32>(v);
  return reinterpret_cast<SignedChars32>(chars == __builtin_ia32_pshufb256(QUOTE_BACKSLASH_DELETE_TABLE, chars));
}
[[gnu::target("avx2"), gnu::always_inline]] inline u32 bits(SignedChars32 lanes) {
  return static_cast<u32>(__builtin_ia32_pmovmskb256(reinterpret_cast<Chars32>(lanes)));
}
[[gnu::target("avx2"), gnu::always_inline]] inline u32 special_bits(SignedChars32 v) {
  return bits(below_space_or_high(v) | quote_backslash_or_delete(v));
}

// Below this many bytes the 16-byte form is as fast, and asking which form
// the processor runs would cost more than it saves.
constexpr isize WIDE_SCAN_MIN = 128;
} // namespace

const u8* skip_plain_ascii_16(const u8* at, const u8* end) {
  while (end - at >= 64) {
    const auto a = load_16(at), b = load_16(at + 16), c = load_16(at + 32), d = load_16(at + 48);
    const Bytes16 shifted_min =
        min_u8(min_u8(a + RANGE_SHIFT, b + RANGE_SHIFT), min_u8(c + RANGE_SHIFT, d + RANGE_SHIFT));
    if (bits(outside_range(shifted_min) | quote_or_backslash(a) | quote_or_backslash(b) | quote_or_backslash(c) |
             quote_or_backslash(d)) != 0)
      break;
    at += 64;
  }
  while (end - at >= 16) {
    const u32 special = special_bits(load_16(at));
    if (special != 0) return at + __builtin_ctz(special);
    at += 16;
  }
  while (at < end && is_plain(*at)) ++at;
  return at;
}

[[gnu::target("avx2")]] const u8* skip_plain_ascii_32(const u8* at, const u8* end) {
  while (end - at >= 128) {
    const auto a = load_32(at), b = load_32(at + 32), c = load_32(at + 64), d = load_32(at + 96);
    if (bits(below_space_or_high(min_i8(min_i8(a, b), min_i8(c, d))) | quote_backslash_or_delete(a) |
             quote_backslash_or_delete(b) | quote_backslash_or_delete(c) | quote_backslash_or_delete(d)) != 0)
      break;
    at += 128;
  }
  while (end - at >= 32) {
    const u32 special = special_bits(load_32(at));
    if (special != 0) return at + __builtin_ctz(special);
    at += 32;
  }
  return skip_plain_ascii_16(at, end);
}

const u8* skip_plain_ascii(const u8* at, const u8* end) {
  if (end - at >= WIDE_SCAN_MIN && arch::has_avx2()) return skip_plain_ascii_32(at, end);
  return skip_plain_ascii_16(at, end);
}

fmt::Result write_debug_escaped(Str text, fmt::Formatter& f) {
  const u8* at = text.data();
  const u8* const end = at + text.len();
  const u8* run = at;
  // The form of the scan is chosen once: short texts and the characters
  // between escapes take it without asking again.
  const auto scan = end - at >= WIDE_SCAN_MIN && arch::has_avx2() ? skip_plain_ascii_32 : skip_plain_ascii_16;
  while (at < end) {
    at = scan(at, end);
    if (at == end) break;
    const u8* const start = at;
    const u32 code = next_code_point(at);
    const character::EscapeDebug escape = character::escape_debug_ext(
        character::Char::from_u32_unchecked(code), {.escape_single_quote = false, .escape_double_quote = true});
    if (escape.is_char()) continue; // printable: it joins the pending run
    if (start != run) VESK_TRY(f.write_str(Str::from_utf8_unchecked(run, static_cast<usize>(start - run))));
    VESK_TRY(f.write_str(escape.as_str()));
    run = at;
  }
  if (run != end) return f.write_str(Str::from_utf8_unchecked(run, static_cast<usize>(end - run)));
  return Ok();
}

} // namespace detail

} // namespace vesk::core::str

namespace vesk::core::fmt {

Result Debug<str::Str>::fmt(str::Str text, Formatter& f) {
  VESK_TRY(f.write_char(U'"'));
  VESK_TRY(str::detail::write_debug_escaped(text, f));
  return f.write_char(U'"');
}

namespace {
// Each character of `text` through `escape`, one write per escape.
template <class Escape> Result write_each(str::Str text, Formatter& f, Escape escape) {
  const u8* at = text.data();
  const u8* const end = at + text.len();
  while (at < end) {
    const u32 code = str::next_code_point(at);
    VESK_TRY(Display<decltype(escape(character::Char::from_u32_unchecked(code)))>::fmt(
        escape(character::Char::from_u32_unchecked(code)), f));
  }
  return Ok();
}
} // namespace

Result Display<str::EscapeDebug>::fmt(const str::EscapeDebug& view, Formatter& f) {
  return write_each(view.text(), f, [](character::Char c) { return character::escape_debug(c); });
}
Result Display<str::EscapeDefault>::fmt(const str::EscapeDefault& view, Formatter& f) {
  return write_each(view.text(), f, [](character::Char c) { return character::escape_default(c); });
}
Result Display<str::EscapeUnicode>::fmt(const str::EscapeUnicode& view, Formatter& f) {
  return write_each(view.text(), f, [](character::Char c) { return character::escape_unicode(c); });
}

Result Debug<str::Utf8Lossy>::fmt(const str::Utf8Lossy& view, Formatter& f) {
  VESK_TRY(f.write_char(U'"'));
  for (const str::Utf8Chunk& chunk : str::Utf8Chunks(view.bytes())) {
    VESK_TRY(str::detail::write_debug_escaped(chunk.valid(), f));
    for (const u8 byte : chunk.invalid()) VESK_TRY(f.write_fmt(format_args<"\\x{:02X}">(byte)));
  }
  return f.write_char(U'"');
}

} // namespace vesk::core::fmt
