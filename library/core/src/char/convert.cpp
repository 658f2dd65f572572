/*
 * Decodes one character and accepts it only if that used up the whole text.
 */
#include "core/src/char/convert.h"

#include "core/src/str/validations.h"

namespace vesk::core::character {

result::Result<Char, ParseCharError> parse_char(str::Str text) {
  if (text.is_empty()) return result::Err(ParseCharError(CharErrorKind::EmptyString));
  const u8* at = text.data();
  const u32 code = str::next_code_point(at);
  // "ab" leaves `at` one byte in, short of the end.
  if (at != text.end()) return result::Err(ParseCharError(CharErrorKind::TooManyChars));
  return result::Ok(Char::from_u32_unchecked(code));
}

} // namespace vesk::core::character
