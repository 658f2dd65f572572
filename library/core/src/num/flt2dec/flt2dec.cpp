// Float to decimal text: choosing the digit generator, the sign and the
// special values, and laying the digits out as parts.

#include "core/src/num/flt2dec/flt2dec.h"

#include "core/src/panicking/panicking.h"

namespace vesk::core::num::flt2dec {

using fmt::numfmt::Formatted;
using fmt::numfmt::Part;

namespace detail {

// The message must be a NUL-terminated string of valid UTF-8: its length comes from strlen and the
// bytes become a Str without a check. The location is handed on to the panic as given.
void assertion_failed(const char* message, panic::Location at) {
  panicking::panic(Str::from_utf8_unchecked(message, __builtin_strlen(message)), at);
}

// Works out which precondition failed by testing them again, in order, and reports the first. The
// last message has no test of its own: it is what remains when the decoded value passes, so this
// must be called only after a check has failed.
void shortest_requirements_failed(const DecodedFloat& d) {
  if (d.mant == 0) detail::assertion_failed("assertion failed: d.mant > 0");
  if (d.minus == 0) detail::assertion_failed("assertion failed: d.minus > 0");
  if (d.plus == 0) detail::assertion_failed("assertion failed: d.plus > 0");
  u64 sum;
  // The sum itself is not used; only the overflow matters, since the digit generators form mant +
  // plus in 64 bits.
  if (__builtin_add_overflow(d.mant, d.plus, &sum))
    detail::assertion_failed("assertion failed: d.mant.checked_add(d.plus).is_some()");
  if (d.mant < d.minus) detail::assertion_failed("assertion failed: d.mant.checked_sub(d.minus).is_some()");
  detail::assertion_failed("assertion failed: buf.len() >= MAX_SIG_DIGITS");
}

// Writes value in decimal at dst and returns the position after the last digit, with no
// terminator. Digits come out lowest first, so they fill tmp from its end; five places hold the
// largest u16, 65535.
u8* put_long_exponent(u8* dst, u16 value) {
  u8 tmp[5];
  usize start = sizeof tmp;
  // The test comes after the body so that 0 still yields one digit.
  do {
    tmp[--start] = static_cast<u8>('0' + value % 10);
    value = static_cast<u16>(value / 10);
  } while (value != 0);
  for (usize i = start; i < sizeof tmp; ++i) *dst++ = tmp[i];
  return dst;
}

} // namespace detail

// Adds one unit in the last place of a digit string, in place. None means the carry was absorbed,
// as when 1299 becomes 1300. A returned digit means the value reached the next power of ten: the
// caller must raise its exponent by one and may append that digit if it has room for it.
Option<u8> round_up(SliceMut<u8> digits) {
  u8* const d = digits.data();
  usize i = digits.len();
  while (i > 0 && d[i - 1] == '9') --i;
  if (i > 0) {
    // d[i - 1] is the last digit that is not a nine.
    ++d[i - 1];
    for (usize j = i; j < digits.len(); ++j) d[j] = '0';
    return None;
  }
  // With no digits kept, rounding up gives a lone 1 one place higher; the dragon exact path gets
  // here when the limit leaves it no digit to produce.
  if (digits.is_empty()) return u8{'1'};
  // 99...9 becomes 100...0: the string gains a place, whose digit is 0.
  d[0] = '1';
  for (usize j = 1; j < digits.len(); ++j) d[j] = '0';
  return u8{'0'};
}

// Tries the grisu generator first and falls back to dragon, which handles every value. Dragon
// writes the buffer from its start again, so nothing grisu left there matters.
Digits format_shortest(const DecodedFloat& d, SliceMut<u8> buf) {
  // A length of zero is the sign of a declined value; a real result has at least one digit.
  const Digits fast = grisu::format_shortest_or_decline(d, buf);
  if (fast.len != 0) [[likely]]
    return fast;
  return dragon::format_shortest(d, buf);
}

// Produces digits until buf is full or the place 10^limit is reached, whichever comes first. The
// generators are tried in turn, and the last one has no way to decline. The result can have length
// zero when the whole value lies below the limit.
Digits format_exact(const DecodedFloat& d, SliceMut<u8> buf, i16 limit) {
  if (d.mant == 0) detail::assertion_failed("assertion failed: d.mant > 0");
  if (buf.is_empty()) detail::assertion_failed("assertion failed: !buf.is_empty()");
  const Option<Digits> exact = small_exact::format_exact_opt(d, buf, limit);
  if (exact.is_some()) return *exact;
  const Option<Digits> fast = grisu::format_exact_opt(d, buf, limit);
  if (fast.is_some()) [[likely]]
    return *fast;
  return dragon::format_exact(d, buf, limit);
}

namespace {

// The layouts read the digits as 0.d1d2... * 10^exp with d1 not zero. A leading zero would give a
// form like 0.5e3 in exponent notation, and an empty string has no first digit to print.
void check_digits(Slice<u8> buf) {
  if (buf.is_empty()) detail::assertion_failed("assertion failed: !buf.is_empty()");
  if (buf.data()[0] <= '0') detail::assertion_failed("assertion failed: buf[0] > b'0'");
}

Part copy(const u8* bytes, usize len) { return Part::copy(Slice<u8>(bytes, len)); }
Part text(const char* literal, usize len) { return copy(reinterpret_cast<const u8*>(literal), len); }

// NaN gets no sign, even with its sign bit set or sign_plus given. Zero keeps its sign bit, so
// negative zero prints as -0.
Str determine_sign(const Decoded& value, bool sign_plus) {
  if (value.category.kind == FloatCategory::Kind::Nan) return Str();
  if (value.negative) return Str("-");
  return sign_plus ? Str("+") : Str();
}

// NaN and infinity in every notation; false for the other categories.
bool special(const Decoded& value, SliceMut<Part> parts, usize& used) {
  // The used count is written only when the result is true; for zero and finite values both it and
  // the parts stay as they were.
  switch (value.category.kind) {
  case FloatCategory::Kind::Nan:
    parts.data()[0] = text("NaN", 3);
    used = 1;
    return true;
  case FloatCategory::Kind::Infinite:
    parts.data()[0] = text("inf", 3);
    used = 1;
    return true;
  default: return false;
  }
}

// Zero in fixed notation with `frac_digits` zeros after the point.
usize fixed_zero(usize frac_digits, Part* parts) {
  if (frac_digits == 0) {
    parts[0] = text("0", 1);
    return 1;
  }
  parts[0] = text("0.", 2);
  parts[1] = Part::zero(frac_digits);
  return 2;
}

// Zero in exponent notation: 0e0, or with two fraction digits 0.00e0. The plain form is a single
// part, so no point appears without digits after it.
usize exp_zero(usize frac_digits, Letter letter, Part* parts) {
  const char* const e0 = letter == Letter::Upper ? "E0" : "e0";
  if (frac_digits == 0) {
    parts[0] = text(letter == Letter::Upper ? "0E0" : "0e0", 3);
    return 1;
  }
  parts[0] = text("0.", 2);
  parts[1] = Part::zero(frac_digits);
  parts[2] = text(e0, 2);
  return 3;
}

// The result refers to the caller's parts array, so that array must outlive it.
Formatted formatted(Str sign, Part* parts, usize used) { return Formatted{sign, Slice<Part>(parts, used)}; }

} // namespace

// Lays out 0.d1d2... * 10^exp without an exponent. For the digits 1234, an exp of -2 gives
// 0.001234, 2 gives 12.34 and 6 gives 123400. frac_digits is a minimum: it adds zeros at the end
// but never cuts digits, so rounding must already be done.
Slice<Part> digits_to_dec_str(Slice<u8> buf, i16 exp, usize frac_digits, SliceMut<Part> parts) {
  check_digits(buf);
  if (parts.len() < 4) detail::assertion_failed("assertion failed: parts.len() >= 4");
  Part* const out = parts.data();
  const u8* const digits = buf.data();
  const usize len = buf.len();
  usize used = 0;
  if (exp <= 0) {
    // 0.000ddd
    const auto leading = static_cast<usize>(-static_cast<i32>(exp));
    out[used++] = text("0.", 2);
    out[used++] = Part::zero(leading);
    out[used++] = copy(digits, len);
    // The fraction already holds the leading zeros and the digits. For the digit 5 with exp -1 and
    // frac_digits 4, two zeros are added: 0.0500.
    if (frac_digits > len + leading) out[used++] = Part::zero(frac_digits - len - leading);
  } else if (static_cast<usize>(exp) < len) {
    // ddd.ddd
    const auto whole = static_cast<usize>(exp);
    out[used++] = copy(digits, whole);
    out[used++] = text(".", 1);
    out[used++] = copy(digits + whole, len - whole);
    if (frac_digits > len - whole) out[used++] = Part::zero(frac_digits - (len - whole));
  } else {
    // ddd000[.000]
    out[used++] = copy(digits, len);
    // When exp equals len this is a part of zero zeros, which still takes a slot.
    out[used++] = Part::zero(static_cast<usize>(exp) - len);
    if (frac_digits > 0) {
      out[used++] = text(".", 1);
      out[used++] = Part::zero(frac_digits);
    }
  }
  return Slice<Part>(out, used);
}

Slice<Part> digits_to_exp_str(Slice<u8> buf, i16 exp, usize frac_digits, Letter letter, SliceMut<Part> parts) {
  check_digits(buf);
  // The longest form has six parts: first digit, point, other digits, padding zeros, exponent mark
  // and exponent.
  if (parts.len() < 6) detail::assertion_failed("assertion failed: parts.len() >= 6");
  Part* const out = parts.data();
  const u8* const digits = buf.data();
  const usize len = buf.len();
  usize used = 0;
  out[used++] = copy(digits, 1);
  // A single digit with no fraction asked for gets no point, as in 1e5.
  if (len > 1 || frac_digits > 0) {
    out[used++] = text(".", 1);
    if (len > 1) out[used++] = copy(digits + 1, len - 1);
    if (frac_digits > len - 1) out[used++] = Part::zero(frac_digits - (len - 1));
  }
  // 0.d1d2... * 10^exp is d1.d2... * 10^(exp - 1).
  const i32 shown = static_cast<i32>(exp) - 1;
  const bool upper = letter == Letter::Upper;
  // The minus sign goes into the text because the number part takes an unsigned magnitude. The
  // lowest exp, -32768, gives 32769, which still fits a u16.
  if (shown < 0) {
    out[used++] = text(upper ? "E-" : "e-", 2);
    out[used++] = Part::num(static_cast<u16>(-shown));
  } else {
    out[used++] = text(upper ? "E" : "e", 1);
    out[used++] = Part::num(static_cast<u16>(shown));
  }
  return Slice<Part>(out, used);
}

namespace {

using detail::put_zeros;

// Moves the `n` digits at src to dst, to the right of it and maybe
// overlapping: a shortest string (17 bytes at most) is loaded whole before
// anything is stored, so the caller may write between the two halves; the
// longer strings of exact conversions go byte by byte from the end.
struct HeldDigits {
  u8 head[16];
  u8 last;
};
// Reads 17 bytes whatever the digit count, so that many must be readable at src. Bytes past the
// real digits are carried along and are not part of the text.
HeldDigits hold(const u8* src) {
  HeldDigits held;
  __builtin_memcpy(held.head, src, 16);
  held.last = src[16];
  return held;
}
// Stores all 17 bytes, so it can write past the end of the digits. Any padding has to be written
// after it.
void release(u8* dst, const HeldDigits& held) {
  __builtin_memcpy(dst, held.head, 16);
  dst[16] = held.last;
}

// The text from where it starts to where `end` has got.
TextSpan span(const u8* text, const u8* start, const u8* end) {
  return TextSpan{static_cast<usize>(start - text), static_cast<usize>(end - start)};
}

} // namespace

// Does in one buffer what digits_to_dec_str does with parts. The caller has already put len digits
// at DIGITS_AT; they are shifted as needed and the span of the finished text is returned. An empty
// span means it does not fit, and then the buffer is unchanged.
TextSpan lay_out_dec_str(SliceMut<u8> text, usize len, i16 exp, usize frac_digits) {
  u8* const base = text.data();
  u8* const digits = base + DIGITS_AT;
  // Also keeps the sums below from wrapping.
  if (frac_digits > text.len() || len > text.len() - DIGITS_AT) return TextSpan{0, 0};
  check_digits(Slice<u8>(digits, len));
  usize needed;
  if (exp <= 0) {
    const auto leading = static_cast<usize>(-static_cast<i32>(exp));
    // Two bytes for "0." and then the longer of the requested fraction and the real one: the digit
    // 5 with exp -1 and frac_digits 4 needs 2 + 4 = 6.
    needed = 2 + (frac_digits > leading + len ? frac_digits : leading + len);
  } else if (static_cast<usize>(exp) < len) {
    const usize frac = len - static_cast<usize>(exp);
    needed = static_cast<usize>(exp) + 1 + (frac_digits > frac ? frac_digits : frac);
  } else {
    needed = static_cast<usize>(exp) + (frac_digits > 0 ? 1 + frac_digits : 0);
  }
  // The first test keeps the subtraction in the second from wrapping. The slack leaves room for
  // the fixed-size stores that run past the text.
  if (needed > text.len() || text.len() - needed < DIGITS_AT + TEXT_SLACK) return TextSpan{0, 0};

  if (exp <= 0) {
    // 0.000ddd: the text starts one byte before the digits, which move
    // right past the zeros.
    const auto leading = static_cast<usize>(-static_cast<i32>(exp));
    u8* const start = digits - 1;
    u8* const moved = start + 2 + leading;
    if (len <= MAX_SIG_DIGITS) [[likely]] {
      // The digits must be held before the point is written, because start[1] is the place of the
      // first digit.
      const HeldDigits held = hold(digits);
      start[0] = '0';
      start[1] = '.';
      put_zeros(start + 2, leading);
      // Comes after the zeros, so that anything put_zeros stores beyond them is overwritten by the
      // digits.
      release(moved, held);
    } else {
      // Moved first, then the zeros one by one: a wide store would reach
      // into the moved digits.
      for (usize i = len; i-- > 0;) moved[i] = digits[i];
      start[0] = '0';
      start[1] = '.';
      for (usize i = 0; i < leading; ++i) start[2 + i] = '0';
    }
    u8* end = moved + len;
    if (frac_digits > len + leading) end = put_zeros(end, frac_digits - len - leading);
    return span(base, start, end);
  }
  if (static_cast<usize>(exp) < len) {
    // ddd.ddd: the fraction (at most 16 digits in a shortest string) moves
    // one place right for the point.
    const auto whole = static_cast<usize>(exp);
    if (len <= MAX_SIG_DIGITS) [[likely]] {
      u8 fraction[16];
      // Goes through a temporary because source and target overlap by all but one byte. Sixteen
      // bytes are enough, since at least one of the 17 digits is before the point.
      __builtin_memcpy(fraction, digits + whole, 16);
      __builtin_memcpy(digits + whole + 1, fraction, 16);
    } else {
      for (usize i = len; i-- > whole;) digits[i + 1] = digits[i];
    }
    // Only now is this place free: it held the first fraction digit. For 1234 with exp 2, 34 moves
    // up one place and the text becomes 12.34.
    digits[whole] = '.';
    u8* end = digits + len + 1;
    if (frac_digits > len - whole) end = put_zeros(end, frac_digits - (len - whole));
    return span(base, digits, end);
  }
  // ddd000[.000]
  u8* end = put_zeros(digits + len, static_cast<usize>(exp) - len);
  if (frac_digits > 0) {
    *end++ = '.';
    end = put_zeros(end, frac_digits);
  }
  return span(base, digits, end);
}

TextSpan lay_out_exp_str(SliceMut<u8> text, usize len, i16 exp, usize frac_digits, Letter letter) {
  u8* const base = text.data();
  u8* const digits = base + DIGITS_AT;
  if (frac_digits > text.len() || len > text.len() - DIGITS_AT) return TextSpan{0, 0};
  check_digits(Slice<u8>(digits, len));
  // The digits after the first are all fraction, so 1234 has three even when frac_digits is 0.
  const usize frac = frac_digits > len - 1 ? frac_digits : len - 1;
  // The mantissa, the point, "e-" and five exponent digits at most.
  const usize needed = 1 + (frac > 0 ? 1 + frac : 0) + 2 + 5;
  if (needed > text.len() || text.len() - needed < DIGITS_AT + TEXT_SLACK) return TextSpan{0, 0};

  return detail::exp_text(base, len, exp, frac_digits, letter);
}

// The special values and zero are dealt with first, since the decoded fields mean something only
// for finite values. frac_digits only pads: the shortest digits are never rounded to it.
Formatted to_shortest_str(const Decoded& value, bool sign_plus, usize frac_digits, ShortestBuffers& buffers) {
  const Str sign = determine_sign(value, sign_plus);
  usize used = 0;
  if (special(value, SliceMut<Part>(buffers.parts), used)) return formatted(sign, buffers.parts, used);
  if (value.category.kind == FloatCategory::Kind::Zero)
    return formatted(sign, buffers.parts, fixed_zero(frac_digits, buffers.parts));
  const Digits digits = format_shortest(value.category.decoded, SliceMut<u8>(buffers.digits));
  const Slice<Part> parts =
      digits_to_dec_str(Slice<u8>(buffers.digits, digits.len), digits.exp, frac_digits, SliceMut<Part>(buffers.parts));
  return Formatted{sign, parts};
}

Formatted to_shortest_exp_str(const Decoded& value, bool sign_plus, Letter letter, ShortestBuffers& buffers) {
  const Str sign = determine_sign(value, sign_plus);
  usize used = 0;
  if (special(value, SliceMut<Part>(buffers.parts), used)) return formatted(sign, buffers.parts, used);
  if (value.category.kind == FloatCategory::Kind::Zero)
    return formatted(sign, buffers.parts, exp_zero(0, letter, buffers.parts));
  // The zero passed as frac_digits below means no padding, so 1.0 prints as 1e0.
  const Digits digits = format_shortest(value.category.decoded, SliceMut<u8>(buffers.digits));
  const Slice<Part> parts =
      digits_to_exp_str(Slice<u8>(buffers.digits, digits.len), digits.exp, 0, letter, SliceMut<Part>(buffers.parts));
  return Formatted{sign, parts};
}

Formatted to_exact_fixed_str(const Decoded& value, bool sign_plus, usize frac_digits, ExactBuffers& buffers) {
  const Str sign = determine_sign(value, sign_plus);
  usize used = 0;
  if (special(value, SliceMut<Part>(buffers.parts), used)) return formatted(sign, buffers.parts, used);
  if (value.category.kind == FloatCategory::Kind::Zero)
    return formatted(sign, buffers.parts, fixed_zero(frac_digits, buffers.parts));

  const DecodedFloat& d = value.category.decoded;
  const usize maxlen = estimate_max_buf_len(d.exp);
  // Must come before format_exact, which is given maxlen bytes of the digit buffer.
  if (maxlen > MAX_EXACT_BUF_LEN) detail::assertion_failed("assertion failed: buf.len() >= maxlen");
  // No digit below 10^-frac_digits; a precision beyond the i16 range
  // cannot limit anything.
  const i16 limit = frac_digits < 0x8000 ? static_cast<i16>(-static_cast<i32>(frac_digits)) : static_cast<i16>(-0x8000);
  const Digits digits = format_exact(d, SliceMut<u8>(buffers.digits, maxlen), limit);
  // At two fraction digits the limit is -2. 0.004 is 0.4 * 10^-2, so its exp of -2 ends here and
  // prints 0.00, while 0.006 rounds up to the digit 1 with exp -1 and prints 0.01. The digit
  // string can be empty here, which digits_to_dec_str would reject.
  if (digits.exp <= limit) {
    // Rounds to nothing at this precision: zero, with the value's sign.
    return formatted(sign, buffers.parts, fixed_zero(frac_digits, buffers.parts));
  }
  const Slice<Part> parts =
      digits_to_dec_str(Slice<u8>(buffers.digits, digits.len), digits.exp, frac_digits, SliceMut<Part>(buffers.parts));
  return Formatted{sign, parts};
}

Formatted to_exact_exp_str(const Decoded& value, bool sign_plus, usize frac_digits, Letter letter,
                           ExactBuffers& buffers) {
  const Str sign = determine_sign(value, sign_plus);
  usize used = 0;
  if (special(value, SliceMut<Part>(buffers.parts), used)) return formatted(sign, buffers.parts, used);
  if (value.category.kind == FloatCategory::Kind::Zero)
    return formatted(sign, buffers.parts, exp_zero(frac_digits, letter, buffers.parts));

  const DecodedFloat& d = value.category.decoded;
  // The first digit and frac_digits more, but never more than the value
  // has: the rest are zeros.
  const usize maxlen = estimate_max_buf_len(d.exp);
  const usize wanted = frac_digits + 1;
  // Places beyond maxlen are not generated; digits_to_exp_str fills them with zeros up to
  // frac_digits.
  const usize sig_digits = wanted < maxlen ? wanted : maxlen;
  if (sig_digits > MAX_EXACT_BUF_LEN) detail::assertion_failed("assertion failed: buf.len() >= sig_digits");
  // The lowest possible limit leaves the buffer length to decide where digits stop. A carry keeps
  // that length: 9.96 with one fraction digit becomes the digits 10 with exp 2, printed as 1.0e1.
  const Digits digits = format_exact(d, SliceMut<u8>(buffers.digits, sig_digits), static_cast<i16>(-0x8000));
  const Slice<Part> parts = digits_to_exp_str(Slice<u8>(buffers.digits, digits.len), digits.exp, frac_digits, letter,
                                              SliceMut<Part>(buffers.parts));
  return Formatted{sign, parts};
}

} // namespace vesk::core::num::flt2dec
