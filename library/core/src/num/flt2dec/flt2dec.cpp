// Float to decimal text: choosing the digit generator, the sign and the
// special values, and laying the digits out as parts.

#include "core/src/num/flt2dec/flt2dec.h"

#include "core/src/panicking/panicking.h"

namespace vesk::core::num::flt2dec {

using fmt::numfmt::Formatted;
using fmt::numfmt::Part;

namespace detail {

void assertion_failed(const char* message, panic::Location at) {
  panicking::panic(Str::from_utf8_unchecked(message, __builtin_strlen(message)), at);
}

void check_shortest_requirements(const DecodedFloat& d, usize buf_len) {
  if (d.mant == 0) detail::assertion_failed("assertion failed: d.mant > 0");
  if (d.minus == 0) detail::assertion_failed("assertion failed: d.minus > 0");
  if (d.plus == 0) detail::assertion_failed("assertion failed: d.plus > 0");
  u64 sum;
  if (__builtin_add_overflow(d.mant, d.plus, &sum))
    detail::assertion_failed("assertion failed: d.mant.checked_add(d.plus).is_some()");
  if (d.mant < d.minus) detail::assertion_failed("assertion failed: d.mant.checked_sub(d.minus).is_some()");
  if (buf_len < MAX_SIG_DIGITS) detail::assertion_failed("assertion failed: buf.len() >= MAX_SIG_DIGITS");
}

} // namespace detail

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
  if (digits.is_empty()) return u8{'1'};
  // 99...9 becomes 100...0: the string gains a place, whose digit is 0.
  d[0] = '1';
  for (usize j = 1; j < digits.len(); ++j) d[j] = '0';
  return u8{'0'};
}

Digits format_shortest(const DecodedFloat& d, SliceMut<u8> buf) {
  const Digits fast = grisu::format_shortest_or_decline(d, buf);
  if (fast.len != 0) [[likely]]
    return fast;
  return dragon::format_shortest(d, buf);
}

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

void check_digits(Slice<u8> buf) {
  if (buf.is_empty()) detail::assertion_failed("assertion failed: !buf.is_empty()");
  if (buf.data()[0] <= '0') detail::assertion_failed("assertion failed: buf[0] > b'0'");
}

Part copy(const u8* bytes, usize len) { return Part::copy(Slice<u8>(bytes, len)); }
Part text(const char* literal, usize len) { return copy(reinterpret_cast<const u8*>(literal), len); }

Str determine_sign(const Decoded& value, bool sign_plus) {
  if (value.category.kind == FloatCategory::Kind::Nan) return Str();
  if (value.negative) return Str("-");
  return sign_plus ? Str("+") : Str();
}

// NaN and infinity in every notation; false for the other categories.
bool special(const Decoded& value, SliceMut<Part> parts, usize& used) {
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

Formatted formatted(Str sign, Part* parts, usize used) { return Formatted{sign, Slice<Part>(parts, used)}; }

} // namespace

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
  if (parts.len() < 6) detail::assertion_failed("assertion failed: parts.len() >= 6");
  Part* const out = parts.data();
  const u8* const digits = buf.data();
  const usize len = buf.len();
  usize used = 0;
  out[used++] = copy(digits, 1);
  if (len > 1 || frac_digits > 0) {
    out[used++] = text(".", 1);
    if (len > 1) out[used++] = copy(digits + 1, len - 1);
    if (frac_digits > len - 1) out[used++] = Part::zero(frac_digits - (len - 1));
  }
  // 0.d1d2... * 10^exp is d1.d2... * 10^(exp - 1).
  const i32 shown = static_cast<i32>(exp) - 1;
  const bool upper = letter == Letter::Upper;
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

// Copies n bytes (at most 32) with at most two overlapping moves of a
// fixed size, instead of a call or a loop per byte; it reads and writes
// only [0, n).
void copy_short(u8* dst, const u8* src, usize n) {
  if (n >= 16) {
    __builtin_memcpy(dst, src, 16);
    __builtin_memcpy(dst + n - 16, src + n - 16, 16);
  } else if (n >= 8) {
    __builtin_memcpy(dst, src, 8);
    __builtin_memcpy(dst + n - 8, src + n - 8, 8);
  } else if (n >= 4) {
    __builtin_memcpy(dst, src, 4);
    __builtin_memcpy(dst + n - 4, src + n - 4, 4);
  } else {
    for (usize i = 0; i < n; ++i) dst[i] = src[i];
  }
}

// Copies the digits, which a shortest conversion keeps to 17 bytes; longer
// exact strings go byte by byte.
u8* put_digits(u8* dst, const u8* src, usize n) {
  if (n <= 32) [[likely]]
    copy_short(dst, src, n);
  else
    for (usize i = 0; i < n; ++i) dst[i] = src[i];
  return dst + n;
}

// Eight zeros per store: up to 7 bytes past the run are overwritten, which
// the slack covers.
u8* put_zeros(u8* dst, usize count) {
  for (usize i = 0; i < count; i += 8) __builtin_memcpy(dst + i, "00000000", 8);
  return dst + count;
}

u8* put_u16(u8* dst, u16 value) {
  u8 tmp[5];
  usize start = sizeof tmp;
  do {
    tmp[--start] = static_cast<u8>('0' + value % 10);
    value = static_cast<u16>(value / 10);
  } while (value != 0);
  for (usize i = start; i < sizeof tmp; ++i) *dst++ = tmp[i];
  return dst;
}

} // namespace

usize write_dec_str(Slice<u8> buf, i16 exp, usize frac_digits, SliceMut<u8> out) {
  check_digits(buf);
  const u8* const digits = buf.data();
  const usize len = buf.len();
  // Also keeps the sums below from wrapping.
  if (frac_digits > out.len() || len > out.len()) return 0;
  usize needed;
  if (exp <= 0) {
    const auto leading = static_cast<usize>(-static_cast<i32>(exp));
    needed = 2 + (frac_digits > leading + len ? frac_digits : leading + len);
  } else if (static_cast<usize>(exp) < len) {
    const usize frac = len - static_cast<usize>(exp);
    needed = static_cast<usize>(exp) + 1 + (frac_digits > frac ? frac_digits : frac);
  } else {
    needed = static_cast<usize>(exp) + (frac_digits > 0 ? 1 + frac_digits : 0);
  }
  if (needed > out.len() || out.len() - needed < TEXT_SLACK) return 0;

  u8* p = out.data();
  if (exp <= 0) {
    const auto leading = static_cast<usize>(-static_cast<i32>(exp));
    *p++ = '0';
    *p++ = '.';
    p = put_zeros(p, leading);
    p = put_digits(p, digits, len);
    if (frac_digits > len + leading) p = put_zeros(p, frac_digits - len - leading);
  } else if (static_cast<usize>(exp) < len) {
    const auto whole = static_cast<usize>(exp);
    p = put_digits(p, digits, whole);
    *p++ = '.';
    p = put_digits(p, digits + whole, len - whole);
    if (frac_digits > len - whole) p = put_zeros(p, frac_digits - (len - whole));
  } else {
    p = put_digits(p, digits, len);
    p = put_zeros(p, static_cast<usize>(exp) - len);
    if (frac_digits > 0) {
      *p++ = '.';
      p = put_zeros(p, frac_digits);
    }
  }
  return static_cast<usize>(p - out.data());
}

usize write_exp_str(Slice<u8> buf, i16 exp, usize frac_digits, Letter letter, SliceMut<u8> out) {
  check_digits(buf);
  const u8* const digits = buf.data();
  const usize len = buf.len();
  if (frac_digits > out.len() || len > out.len()) return 0;
  const usize frac = frac_digits > len - 1 ? frac_digits : len - 1;
  // The mantissa, the point, "e-" and five exponent digits at most.
  const usize needed = 1 + (frac > 0 ? 1 + frac : 0) + 2 + 5;
  if (needed > out.len() || out.len() - needed < TEXT_SLACK) return 0;

  u8* p = out.data();
  *p++ = digits[0];
  if (len > 1 || frac_digits > 0) {
    *p++ = '.';
    p = put_digits(p, digits + 1, len - 1);
    if (frac_digits > len - 1) p = put_zeros(p, frac_digits - (len - 1));
  }
  // 0.d1d2... * 10^exp is d1.d2... * 10^(exp - 1).
  const i32 shown = static_cast<i32>(exp) - 1;
  *p++ = letter == Letter::Upper ? 'E' : 'e';
  if (shown < 0) {
    *p++ = '-';
    p = put_u16(p, static_cast<u16>(-shown));
  } else {
    p = put_u16(p, static_cast<u16>(shown));
  }
  return static_cast<usize>(p - out.data());
}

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
  if (maxlen > MAX_EXACT_BUF_LEN) detail::assertion_failed("assertion failed: buf.len() >= maxlen");
  // No digit below 10^-frac_digits; a precision beyond the i16 range
  // cannot limit anything.
  const i16 limit = frac_digits < 0x8000 ? static_cast<i16>(-static_cast<i32>(frac_digits)) : static_cast<i16>(-0x8000);
  const Digits digits = format_exact(d, SliceMut<u8>(buffers.digits, maxlen), limit);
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
  const usize sig_digits = wanted < maxlen ? wanted : maxlen;
  if (sig_digits > MAX_EXACT_BUF_LEN) detail::assertion_failed("assertion failed: buf.len() >= sig_digits");
  const Digits digits = format_exact(d, SliceMut<u8>(buffers.digits, sig_digits), static_cast<i16>(-0x8000));
  const Slice<Part> parts = digits_to_exp_str(Slice<u8>(buffers.digits, digits.len), digits.exp, frac_digits, letter,
                                              SliceMut<Part>(buffers.parts));
  return Formatted{sign, parts};
}

} // namespace vesk::core::num::flt2dec
