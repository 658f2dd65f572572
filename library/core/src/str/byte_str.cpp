/*
 * Formats bytes that may not be UTF-8 as text, for Debug, Display and C strings. Both formatters
 * walk the chunks of `Utf8Chunks`, each a stretch of valid text followed by an invalid sequence
 * that may be empty. Debug escapes as it goes, while Display with a width or precision walks the
 * chunks twice, because the fill before the text depends on the number of characters shown. The
 * first write that fails ends the formatting and its error is returned.
 */
#include "core/src/str/byte_str.h"

#include "core/src/ascii/escape.h"
#include "core/src/char/escape.h"
#include "core/src/fmt/padding.h"
#include "core/src/str/count.h"
#include "core/src/str/lossy.h"
#include "core/src/str/validations.h"

namespace vesk::core::fmt {

namespace {

// Both pointers must lie on character boundaries of valid text, since the bytes become a `Str`
// unchecked.
Result write_run(const u8* from, const u8* to, Formatter& f) {
  if (from == to) return Ok();
  return f.write_str(str::Str::from_utf8_unchecked(from, static_cast<usize>(to - from)));
}

// The valid text of one chunk, escaped as a byte string escapes it.
Result write_valid_escaped(str::Str text, Formatter& f) {
  const u8* at = text.data();
  const u8* const end = at + text.len();
  // Characters that need no escape gather in [run, at) and go out in one write. For a, b, newline,
  // c: the newline flushes "ab", its escape follows, and the run restarts at c.
  const u8* run = at;
  while (at < end) {
    const u8* const start = at;
    if (*at < 0x80) {
      const u8 byte = *at++;
      if (byte != 0 && ascii::escapes_to_itself(byte)) continue;
      VESK_TRY(write_run(run, start, f));
      VESK_TRY(f.write_str(byte == 0 ? str::Str("\\0") : ascii::escape_default(byte).as_str()));
    } else {
      // Moves `at` past the whole character, so the flush below ends at `start`.
      const u32 code = str::next_code_point(at);
      const character::EscapeDebug escape = character::escape_debug(character::Char::from_u32_unchecked(code));
      if (escape.is_char()) continue;
      VESK_TRY(write_run(run, start, f));
      VESK_TRY(f.write_str(escape.as_str()));
    }
    run = at;
  }
  return write_run(run, end, f);
}

// The number of bytes of the first `limit` characters of `text`.
usize bytes_of_chars(str::Str text, usize limit) {
  usize at = 0;
  for (usize count = 0; count < limit && at < text.len(); ++count) {
    const u8 lead = text.data()[at];
    // The lead byte alone gives the length, which holds only for valid UTF-8.
    at += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  }
  return at;
}

} // namespace

Result Debug<str::ByteStr>::fmt(const str::ByteStr& bytes, Formatter& f) {
  VESK_TRY(f.write_char(U'"'));
  for (const str::Utf8Chunk& chunk : str::Utf8Chunks(bytes.as_bytes())) {
    VESK_TRY(write_valid_escaped(chunk.valid(), f));
    for (const u8 byte : chunk.invalid()) VESK_TRY(f.write_str(ascii::escape_default(byte).as_str()));
  }
  return f.write_char(U'"');
}

Result Display<str::ByteStr>::fmt(const str::ByteStr& bytes, Formatter& f) {
  const auto replacement = str::Str("\uFFFD");
  if (f.width().is_none() && f.precision().is_none()) {
    for (const str::Utf8Chunk& chunk : str::Utf8Chunks(bytes.as_bytes())) {
      VESK_TRY(f.write_str(chunk.valid()));
      if (!chunk.invalid().is_empty()) VESK_TRY(f.write_str(replacement));
    }
    return Ok();
  }
  // The characters shown: every character of the valid text and one
  // replacement per invalid sequence, cut at the precision.
  usize total = 0;
  for (const str::Utf8Chunk& chunk : str::Utf8Chunks(bytes.as_bytes()))
    total += str::count_chars(chunk.valid()) + (chunk.invalid().is_empty() ? 0 : 1);
  // For 66 6F 80 FF the total is 4; precision 3 and width 5 show "fo" and one U+FFFD, with 2
  // fills.
  const usize shown = f.precision().is_some() && *f.precision() < total ? *f.precision() : total;
  const usize width = f.width().is_some() ? *f.width() : 0;
  // The comparison keeps the unsigned subtraction from wrapping when the text is wider than the
  // width.
  const detail::Padding padding = detail::split_padding(shown < width ? width - shown : 0, f.align(), Alignment::Left);
  VESK_TRY(f.write_fill(padding.before, f.fill()));
  usize left = shown;
  for (const str::Utf8Chunk& chunk : str::Utf8Chunks(bytes.as_bytes())) {
    if (left == 0) break;
    const usize length = bytes_of_chars(chunk.valid(), left);
    const str::Str part = str::Str::from_utf8_unchecked(chunk.valid().data(), length);
    VESK_TRY(f.write_str(part));
    // `part` holds at most `left` characters, so this cannot wrap.
    left -= str::count_chars(part);
    if (left > 0 && !chunk.invalid().is_empty()) {
      VESK_TRY(f.write_str(replacement));
      --left;
    }
  }
  return f.write_fill(padding.after, f.fill());
}

} // namespace vesk::core::fmt

namespace vesk::core::fmt {

Result Display<const char*>::fmt(const char* text, Formatter& f) {
  // Tested first because `__builtin_strlen` must not get a null pointer.
  if (text == nullptr) return f.pad("(null)");
  return Display<str::ByteStr>::fmt(
      str::ByteStr(slice::Slice<u8>(reinterpret_cast<const u8*>(text), __builtin_strlen(text))), f);
}

} // namespace vesk::core::fmt
