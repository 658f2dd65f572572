#include "core/src/time/duration.h"

#include "core/src/fmt/builders.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/fmt/padding.h"
#include "core/src/panicking/panicking.h"

#include <bit>

namespace vesk::core::time {

namespace detail {

void new_overflow(const panic::Location& at) { panicking::panic("overflow in Duration::new", at); }
void add_overflow() { panicking::panic("overflow when adding durations", panic::Location::caller()); }
void sub_overflow() { panicking::panic("overflow when subtracting durations", panic::Location::caller()); }
void mul_overflow() { panicking::panic("overflow when multiplying duration by scalar", panic::Location::caller()); }
void div_by_zero() {
  panicking::panic("divide by zero error when dividing duration by scalar", panic::Location::caller());
}
void float_secs_failed(TryFromFloatSecsError error, const panic::Location& at) {
  panicking::panic(error.description(), at);
}

} // namespace detail

str::Str TryFromFloatSecsError::description() const {
  switch (kind_) {
  case TryFromFloatSecsErrorKind::Negative: return "cannot convert float seconds to Duration: value is negative";
  case TryFromFloatSecsErrorKind::OverflowOrNan:
    return "cannot convert float seconds to Duration: value is either too big or NaN";
  }
  __builtin_unreachable();
}

namespace {

using FloatResult = result::Result<Duration, TryFromFloatSecsError>;

// The Duration nearest to mantissa * 2^exponent seconds (mantissa below
// 2^53), ties to even, or overflow when that is 2^64 seconds or more.
Option<Duration> from_binary(u64 mantissa, i32 exponent) {
  if (mantissa == 0) return Duration();
  if (exponent >= 0) {
    // An integer: it fits when no bit is shifted out of the u64.
    if (exponent >= 64 || (exponent > 0 && (mantissa >> (64 - exponent)) != 0)) return None;
    return Duration::from_secs(mantissa << exponent);
  }
  const u32 shift = static_cast<u32>(-exponent);
  // Below 2^53 * 2^-121 = 2^-68 seconds: far under half a nanosecond.
  if (shift > 120) return Duration();
  const u64 secs = shift >= 64 ? 0 : mantissa >> shift;
  const u64 fraction_bits = shift >= 64 ? mantissa : mantissa & ((u64{1} << shift) - 1);
  // The fraction is fraction_bits / 2^shift seconds; in nanoseconds that is
  // scaled / 2^shift, exact in 128 bits (below 2^53 * 2^30).
  const u128 scaled = static_cast<u128>(fraction_bits) * NANOS_PER_SEC;
  u128 nanos = scaled >> shift;
  const u128 rest = scaled - (nanos << shift);
  const u128 half = u128{1} << (shift - 1);
  if (rest > half || (rest == half && (nanos & 1) != 0)) ++nanos;
  if (nanos == NANOS_PER_SEC) {
    if (secs == ::std::numeric_limits<u64>::max()) return None;
    return Duration::from_secs(secs + 1);
  }
  return Duration(secs, static_cast<u32>(nanos));
}

} // namespace

FloatResult Duration::try_from_secs_f64(double secs) {
  const u64 bits = ::std::bit_cast<u64>(secs);
  const bool negative = (bits >> 63) != 0;
  const u32 biased = static_cast<u32>(bits >> 52) & 0x7FF;
  u64 mantissa = bits & ((u64{1} << 52) - 1);
  if (biased == 0x7FF) {
    // Infinity or NaN.
    if (mantissa == 0 && negative) return Err(TryFromFloatSecsError(TryFromFloatSecsErrorKind::Negative));
    return Err(TryFromFloatSecsError(TryFromFloatSecsErrorKind::OverflowOrNan));
  }
  i32 exponent = -1074;
  if (biased != 0) {
    mantissa |= u64{1} << 52;
    exponent = static_cast<i32>(biased) - 1075;
  }
  const Option<Duration> magnitude = from_binary(mantissa, exponent);
  if (negative && (magnitude.is_none() || !magnitude->is_zero()))
    return Err(TryFromFloatSecsError(TryFromFloatSecsErrorKind::Negative));
  if (magnitude.is_none()) return Err(TryFromFloatSecsError(TryFromFloatSecsErrorKind::OverflowOrNan));
  return Ok(*magnitude);
}

// Every float is exactly a double, so the nearest Duration is the same.
FloatResult Duration::try_from_secs_f32(float secs) { return try_from_secs_f64(static_cast<double>(secs)); }

} // namespace vesk::core::time

namespace vesk::core::fmt {

namespace {

// The text after the integer part: the point and the fraction digits,
// zero-padded on the right to `width`, when `point` is set; then the unit.
struct DecimalText {
  str::Str prefix;
  str::Str integer;
  bool point;
  str::Str fraction;
  usize fraction_width;
  str::Str suffix;
};

Result write_decimal(Formatter& f, const DecimalText& text) {
  VESK_TRY(f.write_str(text.prefix));
  VESK_TRY(f.write_str(text.integer));
  if (text.point) VESK_TRY(write(f.sink(), format_args<".{:0<1$}">(text.fraction, text.fraction_width)));
  return f.write_str(text.suffix);
}

// `integer_part` and the fraction `fractional_part`, whose first digit has
// the value `divisor`, as decimal text in the unit `suffix` (of
// `suffix_chars` characters).
Result fmt_decimal(Formatter& f, u64 integer_part, u32 fractional_part, u32 divisor, str::Str suffix,
                   usize suffix_chars) {
  char digits[9] = {'0', '0', '0', '0', '0', '0', '0', '0', '0'};
  const Option<u16> precision = f.precision();
  const usize limit = precision.is_some() ? (*precision < 9 ? *precision : 9) : 9;
  usize emitted = 0;
  // Without a precision the loop stops once the fraction is used up, so no
  // trailing zero is ever emitted.
  while (fractional_part > 0 && emitted < limit) {
    digits[emitted] = static_cast<char>('0' + fractional_part / divisor);
    fractional_part %= divisor;
    divisor /= 10;
    ++emitted;
  }

  // What the digits left out, against half a unit of the last one.
  bool integer_overflow = false;
  if (fractional_part > 0) {
    const u32 half = divisor * 5;
    bool round_up = fractional_part > half;
    if (fractional_part == half) {
      const u64 last = emitted > 0 ? static_cast<u64>(digits[emitted - 1] - '0') : integer_part;
      round_up = (last & 1) != 0;
    }
    if (round_up) {
      bool carry = true;
      for (usize i = emitted; carry && i > 0; --i) {
        if (digits[i - 1] < '9') {
          ++digits[i - 1];
          carry = false;
        } else {
          digits[i - 1] = '0';
        }
      }
      if (carry) {
        if (integer_part == ::std::numeric_limits<u64>::max())
          integer_overflow = true;
        else
          ++integer_part;
      }
    }
  }

  u8 integer_buffer[num::DECIMAL_BUFFER_LEN<u64>];
  DecimalText text{
      f.sign_plus() ? str::Str("+") : str::Str(""),
      // The carry out of the largest u64: one more than fits.
      integer_overflow ? str::Str("18446744073709551616") : num::format_into(integer_part, integer_buffer),
      emitted > 0 || (precision.is_some() && *precision > 0),
      str::Str::from_utf8_unchecked(digits, emitted),
      precision.is_some() ? *precision : emitted,
      suffix,
  };

  const Option<u16> width = f.width();
  if (width.is_none()) return write_decimal(f, text);
  const usize length =
      text.prefix.len() + text.integer.len() + (text.point ? 1 + text.fraction_width : 0) + suffix_chars;
  if (*width <= length) return write_decimal(f, text);
  const detail::Padding padding = detail::split_padding(*width - length, f.align(), Alignment::Left);
  const character::Char fill = f.fill();
  VESK_TRY(f.write_fill(padding.before, fill));
  VESK_TRY(write_decimal(f, text));
  return f.write_fill(padding.after, fill);
}

} // namespace

Result Debug<time::Duration>::fmt(const time::Duration& duration, Formatter& f) {
  const u64 secs = duration.as_secs();
  const u32 nanos = duration.subsec_nanos();
  if (secs > 0) return fmt_decimal(f, secs, nanos, time::NANOS_PER_SEC / 10, "s", 1);
  if (nanos >= time::NANOS_PER_MILLI)
    return fmt_decimal(f, nanos / time::NANOS_PER_MILLI, nanos % time::NANOS_PER_MILLI, time::NANOS_PER_MILLI / 10,
                       "ms", 2);
  if (nanos >= time::NANOS_PER_MICRO)
    return fmt_decimal(f, nanos / time::NANOS_PER_MICRO, nanos % time::NANOS_PER_MICRO, time::NANOS_PER_MICRO / 10,
                       "\u00B5s", 2);
  return fmt_decimal(f, nanos, 0, 1, "ns", 2);
}

Result Debug<time::TryFromFloatSecsErrorKind>::fmt(const time::TryFromFloatSecsErrorKind& kind, Formatter& f) {
  switch (kind) {
  case time::TryFromFloatSecsErrorKind::Negative: return f.write_str("Negative");
  case time::TryFromFloatSecsErrorKind::OverflowOrNan: return f.write_str("OverflowOrNan");
  }
  __builtin_unreachable();
}

Result Debug<time::TryFromFloatSecsError>::fmt(const time::TryFromFloatSecsError& error, Formatter& f) {
  const time::TryFromFloatSecsErrorKind kind = error.kind();
  return f.debug_struct_field1_finish("TryFromFloatSecsError", "kind", DebugRef(kind));
}

} // namespace vesk::core::fmt
