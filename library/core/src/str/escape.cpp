#include "core/src/str/escape.h"

#include "core/src/char/escape.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/str/validations.h"

namespace vesk::core::str {

namespace detail {

namespace {
// Sixteen bytes compared lane by lane through the compiler's vector
// extension (no target header needed); the lane masks become a bit mask.
using Bytes16 = u8 __attribute__((vector_size(16)));
using Chars16 = char __attribute__((vector_size(16)));
using SignedChars16 = signed char __attribute__((vector_size(16)));

// All ones in the lanes of the 16 bytes at `at` that are plain. Adding 1
// moves 0x7F to 0x80 and 0xFF to 0x00, so as signed bytes exactly 0x20 to
// 0x7E end up above 0x20: one add and one compare for the range. Keeping
// the plain lanes (rather than the special ones) spares an inversion.
SignedChars16 plain_lanes(const u8* at) {
  Bytes16 v;
  __builtin_memcpy(&v, at, sizeof v);
  const auto in_range = reinterpret_cast<SignedChars16>(v + 1) > 0x20;
  const auto quote = reinterpret_cast<SignedChars16>(v == '"');
  const auto backslash = reinterpret_cast<SignedChars16>(v == '\\');
  return reinterpret_cast<SignedChars16>(in_range & ~quote & ~backslash);
}
// Bit k set when lane k is clear: the special bytes.
u32 special_bits(SignedChars16 plain) {
  return ~static_cast<u32>(__builtin_ia32_pmovmskb128(reinterpret_cast<Chars16>(plain))) & 0xFFFF;
}

constexpr bool is_plain(u8 byte) { return byte >= 0x20 && byte <= 0x7E && byte != '"' && byte != '\\'; }
} // namespace

// FIXME: with CPU feature detection, a 32- or 64-byte-vector form of this
// scan; the 16-byte form runs at about half the speed of a plain copy, which
// bounds the Debug of long plain text at several times a write_str of it.
const u8* skip_plain_ascii(const u8* at, const u8* end) {
  // 64 bytes per step, tested as one; the step that finds a special byte
  // locates it 16 bytes at a time.
  while (end - at >= 64) {
    const SignedChars16 a = plain_lanes(at), b = plain_lanes(at + 16), c = plain_lanes(at + 32),
                        d = plain_lanes(at + 48);
    if (special_bits(a & b & c & d) != 0) break;
    at += 64;
  }
  while (end - at >= 16) {
    const u32 special = special_bits(plain_lanes(at));
    if (special != 0) return at + __builtin_ctz(special);
    at += 16;
  }
  while (at < end && is_plain(*at)) ++at;
  return at;
}

fmt::Result write_debug_escaped(Str text, fmt::Formatter& f) {
  const u8* at = text.data();
  const u8* const end = at + text.len();
  const u8* run = at;
  while (at < end) {
    at = skip_plain_ascii(at, end);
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
