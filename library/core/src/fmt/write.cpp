/*
 * Runs a compiled format template against a sink. Each lead byte either ends the template,
 * announces literal text to copy, or describes a placeholder, whose argument is formatted by the
 * function stored in its entry through a fresh Formatter. A running index picks the arguments that
 * name no position.
 */
#include "core/src/fmt/write.h"

#include "core/src/fmt/formatter.h"

namespace vesk::core::fmt {

Result Write::write_char(character::Char c) {
  // Four bytes hold the longest UTF-8 encoding of one character.
  u8 buffer[4];
  return write_str(c.encode_utf8(buffer));
}

Result Write::write_fmt(Arguments args) { return write(*this, args); }

namespace {

// Templates are unaligned little-endian byte streams.
inline u16 read_u16(const u8*& at) {
  const u16 value = static_cast<u16>(at[0] | (at[1] << 8));
  at += 2;
  return value;
}
inline u32 read_u32(const u8*& at) {
  // Each byte is widened before its shift, since shifting a promoted int by 24 could reach its
  // sign bit.
  const u32 value = static_cast<u32>(at[0]) | (static_cast<u32>(at[1]) << 8) | (static_cast<u32>(at[2]) << 16) |
                    (static_cast<u32>(at[3]) << 24);
  at += 4;
  return value;
}

} // namespace

Result write(Write& sink, Arguments args) {
  if (args.is_plain()) return sink.write_str(*args.as_str());

  const u8* at = args.template_bytes();
  const ArgumentEntry* entries = args.entries();
  usize next_index = 0;
  for (;;) {
    // The loop has no length to check against: it relies on the template being well formed and
    // closed by END.
    const u8 lead = *at++;
    if (lead == template_byte::END) return Ok();
    // Here the lead byte is itself the length of the literal that follows it.
    if (lead < template_byte::LONG_LITERAL) {
      VESK_TRY(sink.write_str(str::Str::from_utf8_unchecked(at, lead)));
      at += lead;
      continue;
    }
    if (lead == template_byte::LONG_LITERAL) {
      const u16 length = read_u16(at);
      VESK_TRY(sink.write_str(str::Str::from_utf8_unchecked(at, length)));
      at += length;
      continue;
    }

    // A placeholder; its fields follow in a fixed order. The plain "{}"
    // has none, and is by far the most common.
    if (lead == template_byte::PLACEHOLDER) {
      const ArgumentEntry& entry = entries[next_index];
      Formatter formatter(sink, FormattingOptions{});
      VESK_TRY(entry.formatter(entry.value, formatter));
      ++next_index;
      continue;
    }
    FormattingOptions options;
    // The word replaces the defaults entirely, including the WIDTH and PRECISION bits that decide
    // whether the numbers read below take effect.
    if (lead & template_byte::HAS_OPTIONS) options.flags = read_u32(at);
    if (lead & template_byte::HAS_WIDTH) options.width = read_u16(at);
    if (lead & template_byte::HAS_PRECISION) options.precision = read_u16(at);
    usize index = next_index;
    if (lead & template_byte::HAS_INDEX) index = read_u16(at);
    // Until this point the width field holds an argument's index; the count in that entry replaces
    // it.
    if (lead & template_byte::WIDTH_IS_INDEX) options.width = static_cast<u16>(entries[options.width].count);
    if (lead & template_byte::PRECISION_IS_INDEX)
      options.precision = static_cast<u16>(entries[options.precision].count);

    const ArgumentEntry& entry = entries[index];
    Formatter formatter(sink, options);
    VESK_TRY(entry.formatter(entry.value, formatter));
    // An explicit index also moves the running one: after argument 2, a placeholder without an
    // index takes argument 3.
    next_index = index + 1;
  }
}

} // namespace vesk::core::fmt
