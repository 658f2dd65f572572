#include "core/src/char/escape.h"

#include "core/src/char/decode_utf16.h"
#include "core/src/char/errors.h"
#include "core/src/fmt/builders.h"
#include "core/src/fmt/num.h"
#include "core/src/unicode/unicode_data.h"

namespace vesk::core::character::detail {

bool is_printable_non_ascii(u32 code) {
  // Controls and private use never print, whatever the tables say.
  if (code <= 0x9F) return false;
  if ((code >= 0xE000 && code <= 0xF8FF) || (code >= 0xF0000 && code <= 0xFFFFD) ||
      (code >= 0x100000 && code <= 0x10FFFD))
    return false;
  // The halfwidth (semi-)voiced sound marks extend graphemes but stand on
  // their own in text.
  if (code == 0xFF9E || code == 0xFF9F) return true;
  const Char c = Char::from_u32_unchecked(code);
  if (unicode::white_space::lookup(c)) return false;
  // No Grapheme_Extend character lies below U+0300, and none of the
  // ignorable or format ones below U+00AD, so the lookups can be skipped.
  if (code >= 0x300 && unicode::grapheme_extend::lookup(c)) return false;
  if (code < 0xAD) return true;
  if (unicode::default_ignorable_code_point::lookup(c) || unicode::cf::lookup(c)) return false;
  // Assigned: everything below U+0378; up to the end of plane 3 by the
  // table of unassigned code points; above it only the tag characters, the
  // variation selectors supplement and the private-use planes.
  if (code < 0x378) return true;
  if (code < 0x3FFFE) return !unicode::unassigned::lookup(c);
  return code == 0xE0001 || (code >= 0xE0020 && code <= 0xE007F) || (code >= 0xE0100 && code <= 0xE01EF) ||
         (code >= 0xF0000 && code <= 0xFFFFD) || (code >= 0x100000 && code <= 0x10FFFD);
}

} // namespace vesk::core::character::detail

namespace vesk::core::fmt {

Result Debug<character::Char>::fmt(character::Char c, Formatter& f) {
  // The quotes and the escape in one write: at most 12 bytes.
  u8 buffer[12];
  usize length = 0;
  buffer[length++] = '\'';
  const character::EscapeDebug escape =
      character::escape_debug_ext(c, {.escape_single_quote = true, .escape_double_quote = false});
  if (escape.is_char()) {
    length += character::Char::encode_utf8_raw(c.to_u32(), buffer + length);
  } else {
    const str::Str sequence = escape.as_str();
    __builtin_memcpy(buffer + length, sequence.data(), sequence.len());
    length += sequence.len();
  }
  buffer[length++] = '\'';
  return f.write_str(str::Str::from_utf8_unchecked(buffer, length));
}

Result Debug<character::CharTryFromError>::fmt(const character::CharTryFromError&, Formatter& f) {
  return f.write_str("CharTryFromError");
}
Result Debug<character::TryFromCharError>::fmt(const character::TryFromCharError&, Formatter& f) {
  return f.write_str("TryFromCharError");
}
Result Debug<character::CharErrorKind>::fmt(const character::CharErrorKind& kind, Formatter& f) {
  switch (kind) {
  case character::CharErrorKind::EmptyString: return f.write_str("EmptyString");
  case character::CharErrorKind::TooManyChars: return f.write_str("TooManyChars");
  }
  __builtin_unreachable();
}
Result Debug<character::ParseCharError>::fmt(const character::ParseCharError& error, Formatter& f) {
  return f.debug_struct_field1_finish("ParseCharError", "kind", DebugRef(error.kind()));
}

} // namespace vesk::core::fmt

namespace vesk::core::fmt {

Result Debug<character::DecodeUtf16Error>::fmt(const character::DecodeUtf16Error& error, Formatter& f) {
  return f.debug_struct_field1_finish("DecodeUtf16Error", "code", DebugRef(error.unpaired_surrogate()));
}

} // namespace vesk::core::fmt
