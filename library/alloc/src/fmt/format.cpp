/*
 * Renders a template in two passes: the first walks its bytes to estimate a capacity, the second
 * lets the engine write into a String created with it.
 */
#include "alloc/src/fmt/format.h"

#include "alloc/src/raw_vec/raw_vec.h"
#include "core/src/fmt/write.h"

namespace vesk::alloc::fmt {

usize estimated_capacity(core::fmt::Arguments args) {
  if (const Option<Str> text = args.as_str()) return text->len();

  namespace tb = core::fmt::template_byte;
  const u8* at = args.template_bytes();
  usize literal_length = 0;
  bool placeholder_first = false;
  for (;;) {
    const u8 lead = *at++;
    if (lead == tb::END) break;
    if (lead < tb::LONG_LITERAL) {
      literal_length += lead;
      at += lead;
      continue;
    }
    if (lead == tb::LONG_LITERAL) {
      // The length is two bytes, low byte first: 0x2C 0x01 gives 44 + 256 = 300, and the cursor
      // then moves 302 bytes, over the length and the text.
      const usize length = static_cast<usize>(at[0]) | (static_cast<usize>(at[1]) << 8);
      literal_length += length;
      at += 2 + length;
      continue;
    }
    // A placeholder: skip its fields.
    if (literal_length == 0) placeholder_first = true;
    if (lead == tb::PLACEHOLDER) continue;
    if (lead & tb::HAS_OPTIONS) at += 4;
    if (lead & tb::HAS_WIDTH) at += 2;
    if (lead & tb::HAS_PRECISION) at += 2;
    if (lead & tb::HAS_INDEX) at += 2;
  }
  // Four literal bytes after a leading placeholder, as in "{}: ok", give 0, while four before it,
  // as in "ok: {}", give 8.
  if (placeholder_first && literal_length < 16) return 0;
  usize doubled;
  if (__builtin_mul_overflow(literal_length, 2, &doubled)) raw_vec::capacity_overflow();
  return doubled;
}

string::String format_inner(core::fmt::Arguments args) {
  string::String out = string::String::with_capacity(estimated_capacity(args));
  core::fmt::write(out, args).expect(
      "a formatting trait implementation returned an error when the underlying stream did not");
  return out;
}

} // namespace vesk::alloc::fmt
