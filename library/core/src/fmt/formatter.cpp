/*
 * Pads text, integer digits, pointers and characters to a requested width on their way to the
 * sink. Each padding path measures its content in characters, has the shortfall split into fill
 * before and after, and writes fill, content and fill in that order, stopping at the first sink
 * failure. Pointers and characters are first turned into digits or UTF-8 bytes in a stack buffer,
 * then go through the same paths. The options are shared state: the number and pointer paths
 * change them temporarily.
 */
#include "core/src/fmt/formatter.h"

#include "core/src/fmt/padding.h"
#include "core/src/str/count.h"

namespace vesk::core::fmt {

namespace {

// The number of bytes of the first `limit` characters of `text`, and how
// many characters that is, stepping over each sequence by its lead byte.
struct Cut {
  usize bytes;
  usize chars;
};
Cut cut_after_chars(str::Str text, usize limit) {
  const u8* bytes = text.data();
  usize at = 0, count = 0;
  while (count < limit && at < text.len()) {
    const u8 lead = bytes[at];
    // The lead byte alone gives the sequence length, so the text must be valid UTF-8 for the cut
    // to land on a character boundary. "héllo" with limit 2 steps 1 byte, then 2 (lead 0xC3),
    // giving 3 bytes and 2 characters.
    at += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    ++count;
  }
  return {at, count};
}

} // namespace

Result Formatter::write_fill(usize count, character::Char fill) {
  for (usize i = 0; i < count; ++i) VESK_TRY(buf_->write_char(fill));
  return Ok();
}

Result Formatter::pad(str::Str text) {
  const u32 flag_bits = options_.flags;
  if ((flag_bits & (flags::WIDTH | flags::PRECISION)) == 0) [[likely]]
    return buf_->write_str(text);

  usize chars;
  if (flag_bits & flags::PRECISION) {
    const Cut cut = cut_after_chars(text, options_.precision);
    text = str::Str::from_utf8_unchecked(text.data(), cut.bytes);
    chars = cut.chars;
  } else {
    chars = str::count_chars(text);
  }

  // The stored width counts only when its flag is set; 0 otherwise sends text that has just a
  // precision straight out below.
  const usize width = (flag_bits & flags::WIDTH) ? options_.width : 0;
  if (chars >= width) return buf_->write_str(text);

  const auto missing = static_cast<u16>(width - chars);
  const detail::Padding padding = detail::split_padding(missing, options_.get_align(), Alignment::Left);
  const character::Char fill = options_.get_fill();
  VESK_TRY(write_fill(padding.before, fill));
  VESK_TRY(buf_->write_str(text));
  return write_fill(padding.after, fill);
}

Result Formatter::write_prefix(character::Char sign, bool has_sign, str::Str prefix) {
  if (has_sign) VESK_TRY(buf_->write_char(sign));
  if (!prefix.is_empty()) VESK_TRY(buf_->write_str(prefix));
  return Ok();
}

Result Formatter::pad_integral_padded(bool is_nonnegative, str::Str prefix, str::Str digits) {
  // Digits are ASCII, so their byte length is also their character count.
  usize total = digits.len();
  bool has_sign = false;
  character::Char sign = '+';
  if (!is_nonnegative) {
    has_sign = true;
    sign = '-';
  } else if (options_.get_sign_plus()) {
    has_sign = true;
  }
  if (has_sign) ++total;
  if (options_.get_alternate())
    total += str::count_chars(prefix);
  else
    prefix = str::Str();

  const usize width = options_.get_width().unwrap_or(0);
  if (total >= width) {
    VESK_TRY(write_prefix(sign, has_sign, prefix));
    return buf_->write_str(digits);
  }
  const usize missing = width - total;

  if (options_.get_sign_aware_zero_pad()) {
    // The sign and prefix go before the zeros; the placeholder's own fill
    // and alignment do not apply. On a sink failure the changed options
    // stay in place, as callers expect of this path.
    const FormattingOptions saved = options_;
    options_.fill('0').align(Alignment::Right);
    VESK_TRY(write_prefix(sign, has_sign, prefix));
    // Width 6 with -42 gives a total of 3, so this writes three zeros between the sign and the
    // digits: -00042.
    VESK_TRY(write_fill(missing, '0'));
    VESK_TRY(buf_->write_str(digits));
    options_ = saved;
    return Ok();
  }

  const detail::Padding padding = detail::split_padding(missing, options_.get_align(), Alignment::Right);
  const character::Char fill = options_.get_fill();
  VESK_TRY(write_fill(padding.before, fill));
  VESK_TRY(write_prefix(sign, has_sign, prefix));
  VESK_TRY(buf_->write_str(digits));
  return write_fill(padding.after, fill);
}

Result Formatter::pointer_fmt_inner(usize address) {
  const FormattingOptions saved = options_;
  if (options_.get_alternate()) {
    options_.set_flag(flags::SIGN_AWARE_ZERO_PAD, true);
    // 16 hexadecimal digits and "0x".
    if (options_.get_width().is_none()) options_.set_width(u16{18});
  }
  // Must follow the test above, which reads the caller's own alternate flag; from here the flag
  // just makes pad_integral keep "0x".
  options_.set_flag(flags::ALTERNATE, true);

  u8 buffer[16];
  usize at = sizeof buffer;
  // Fills the buffer from the right, testing after each digit so that address 0 still yields "0".
  // For 0x2a it stores 'a', then '2', leaving at = 14 and a length of 2.
  do {
    buffer[--at] = static_cast<u8>("0123456789abcdef"[address & 0xF]);
    address >>= 4;
  } while (address != 0);
  const Result result = pad_integral(true, "0x", str::Str::from_utf8_unchecked(buffer + at, sizeof buffer - at));
  // The result is held until the options are back, so a failed write restores them too.
  options_ = saved;
  return result;
}

Result Display<character::Char>::fmt(character::Char c, Formatter& f) {
  if ((f.options().flags & (flags::WIDTH | flags::PRECISION)) == 0) [[likely]]
    return f.sink().write_char(c);
  // Four bytes hold the longest UTF-8 sequence.
  u8 buffer[4];
  return f.pad(c.encode_utf8(buffer));
}

namespace {
// Where char is signed, bytes from 0x80 up are negative and would pass the comparison without the
// cast.
constexpr bool is_ascii(char c) { return static_cast<u8>(c) < 0x80; }
} // namespace

Result Display<char>::fmt(char c, Formatter& f) {
  return Display<character::Char>::fmt(
      is_ascii(c) ? character::Char::from_u32_unchecked(static_cast<u8>(c)) : character::Char(U'\uFFFD'), f);
}

Result Debug<char>::fmt(char c, Formatter& f) {
  if (is_ascii(c)) return Debug<character::Char>::fmt(character::Char::from_u32_unchecked(static_cast<u8>(c)), f);
  constexpr char digits[] = "0123456789abcdef";
  const u8 byte = static_cast<u8>(c);
  // Byte 0xe9 becomes '\xe9', quotes included. The array has no terminating zero, so its size is
  // exactly the six bytes to write.
  const char text[] = {'\'', '\\', 'x', digits[byte >> 4], digits[byte & 15], '\''};
  return f.write_str(str::Str::from_utf8_unchecked(reinterpret_cast<const u8*>(text), sizeof text));
}

} // namespace vesk::core::fmt
