// The three tiers in order of cost: Clinger's fast path, the Eisel-Lemire
// step, and the big-decimal path for the few inputs the first two cannot
// decide. Each entry is one instance of `parse_float`, with the cheap tiers
// inlined into it.
#include "core/src/num/dec2flt/dec2flt.h"

#include "core/src/num/dec2flt/decimal_number.h"
#include "core/src/num/dec2flt/float_format.h"
#include "core/src/num/dec2flt/lemire.h"
#include "core/src/num/dec2flt/parse.h"
#include "core/src/num/dec2flt/slow.h"

namespace vesk::core::num {

namespace {

// The outcome as the value's bits and a status: every path meets in
// integer registers, and the Result is built once, at the end.
enum class Status : u8 { Ok, Empty, Invalid };

template <class F>
[[gnu::always_inline]] inline Status parse_bits(const u8* s, const u8* const end,
                                                typename dec2flt::FloatFormat<F>::Bits& bits) {
  using Format = dec2flt::FloatFormat<F>;
  using Bits = typename Format::Bits;
  if (s == end) return Status::Empty;
  const bool negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  if (s == end) return Status::Invalid;

  const Option<dec2flt::DecimalNumber> parsed = dec2flt::parse_number(s, end, negative);
  if (!parsed.is_some()) [[unlikely]] {
    const Option<F> special = dec2flt::parse_inf_nan<F>(s, end, negative);
    if (!special.is_some()) return Status::Invalid;
    bits = __builtin_bit_cast(Bits, *special);
    return Status::Ok;
  }
  const dec2flt::DecimalNumber& number = *parsed;
  const Option<F> fast = dec2flt::try_fast_path<F>(number);
  if (fast.is_some()) {
    bits = __builtin_bit_cast(Bits, *fast);
    return Status::Ok;
  }

  dec2flt::BiasedFp fp = dec2flt::compute_float<F>(number.exponent, number.mantissa);
  // With digits dropped the value lies between mantissa and mantissa + 1:
  // when both ends round alike, so does the value.
  if (number.many_digits && fp.e >= 0 && fp != dec2flt::compute_float<F>(number.exponent, number.mantissa + 1))
    fp.e = -1;
  if (fp.e < 0) [[unlikely]]
    fp = dec2flt::parse_long_mantissa<F>(s, end);

  bits = static_cast<Bits>(fp.f | (static_cast<u64>(fp.e) << Format::MANTISSA_EXPLICIT_BITS));
  if (negative) bits = static_cast<Bits>(bits | (Bits{1} << Format::SIGN_INDEX));
  return Status::Ok;
}

template <class F> [[gnu::always_inline]] inline result::Result<F, ParseFloatError> parse_float(Slice<u8> bytes) {
  typename dec2flt::FloatFormat<F>::Bits bits = 0;
  const Status status = parse_bits<F>(bytes.data(), bytes.data() + bytes.len(), bits);
  if (status == Status::Ok) [[likely]]
    return result::Ok(dec2flt::FloatFormat<F>::from_bits(bits));
  return result::Err(ParseFloatError(status == Status::Empty ? FloatErrorKind::Empty : FloatErrorKind::Invalid));
}

} // namespace

result::Result<f64, ParseFloatError> parse_f64_bytes(Slice<u8> bytes) { return parse_float<f64>(bytes); }
result::Result<f32, ParseFloatError> parse_f32_bytes(Slice<u8> bytes) { return parse_float<f32>(bytes); }
result::Result<f16, ParseFloatError> parse_f16_bytes(Slice<u8> bytes) { return parse_float<f16>(bytes); }

} // namespace vesk::core::num
