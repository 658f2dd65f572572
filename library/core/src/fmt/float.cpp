// The float formatting workers: decode, lay the digits out as parts, and
// pad them through the Formatter.

#include "core/src/fmt/float.h"

#include "core/src/fmt/parts.h"
#include "core/src/num/flt2dec/flt2dec.h"

namespace vesk::core::fmt::float_fmt {

namespace {

namespace flt2dec = num::flt2dec;

// Without a width nothing pads: text that fits a small buffer goes to the
// sink in one write instead of one per part. The pieces are a few bytes
// each, so they are copied by plain loops rather than calls to memcpy.
Result emit(Formatter& f, const numfmt::Formatted& text) {
  if (f.width().is_none()) {
    u8 buffer[128];
    usize length = 0;
    bool fits = true;
    for (usize i = 0; i < text.sign.len(); ++i) buffer[length++] = text.sign.data()[i];
    for (const numfmt::Part& part : text.parts) {
      const usize count = part.count();
      switch (part.kind()) {
      case numfmt::Part::Kind::Copy:
        if (count > sizeof buffer - length) {
          fits = false;
          break;
        }
        for (usize i = 0; i < count; ++i) buffer[length + i] = part.bytes()[i];
        length += count;
        break;
      case numfmt::Part::Kind::Zero:
        if (count > sizeof buffer - length) {
          fits = false;
          break;
        }
        for (usize i = 0; i < count; ++i) buffer[length + i] = '0';
        length += count;
        break;
      case numfmt::Part::Kind::Num: {
        const Option<usize> written = part.write(SliceMut<u8>(buffer + length, sizeof buffer - length));
        if (written.is_none()) {
          fits = false;
          break;
        }
        length += *written;
        break;
      }
      }
      if (!fits) break;
    }
    if (fits) return f.write_str(Str::from_utf8_unchecked(buffer, length));
  }
  return f.pad_formatted_parts(text);
}

flt2dec::Letter letter_of(Letter letter) {
  return letter == Letter::Upper ? flt2dec::Letter::Upper : flt2dec::Letter::Lower;
}

// The common shortest case, a finite non-zero value with no width: the
// digits are generated into the text buffer and laid out around
// themselves, the sign goes before them, and the text goes to the sink in
// one write. Text too long for the buffer (a magnitude far from 1 in fixed
// notation) takes the parts from the same digits.
enum class Notation : u8 { Decimal, Exponential };

template <Notation N>
[[gnu::always_inline]] inline Result shortest_unpadded(Formatter& f, const flt2dec::Decoded& decoded, bool sign_plus,
                                                       usize frac_digits, flt2dec::Letter letter) {
  u8 text[flt2dec::DIGITS_AT + 64 + flt2dec::TEXT_SLACK];
  u8* const digits = text + flt2dec::DIGITS_AT;
  const flt2dec::Digits found =
      flt2dec::shortest_digits_of_decoded(decoded.category.decoded, SliceMut<u8>(digits, flt2dec::MAX_SIG_DIGITS));
  // The exponential text always fits: at most 17 digits, a point and a
  // five-byte exponent, with no fractional zeros on this path.
  const flt2dec::TextSpan laid = N == Notation::Decimal
                                     ? flt2dec::lay_out_dec_str(SliceMut<u8>(text), found.len, found.exp, frac_digits)
                                     : flt2dec::detail::exp_text(text, found.len, found.exp, 0, letter);
  if (laid.len != 0) [[likely]] {
    // The sign byte is stored whether or not it is shown: the sign of
    // random values is a branch no predictor learns.
    // (In integers: g++ turns the conditional forms back into branches.)
    const auto negative = static_cast<usize>(decoded.negative);
    const usize sign_len = negative | static_cast<usize>(sign_plus);
    text[laid.start - 1] = static_cast<u8>('+' + 2 * negative); // '-' follows '+' by two
    return f.sink().write_str(Str::from_utf8_unchecked(text + laid.start - sign_len, laid.len + sign_len));
  }
  const Str sign = decoded.negative ? Str("-") : sign_plus ? Str("+") : Str();
  const Slice<u8> shown(digits, found.len);
  numfmt::Part parts[6] = {numfmt::Part::zero(0), numfmt::Part::zero(0), numfmt::Part::zero(0),
                           numfmt::Part::zero(0), numfmt::Part::zero(0), numfmt::Part::zero(0)};
  const Slice<numfmt::Part> laid_out =
      N == Notation::Decimal
          ? flt2dec::digits_to_dec_str(shown, found.exp, frac_digits, SliceMut<numfmt::Part>(parts))
          : flt2dec::digits_to_exp_str(shown, found.exp, frac_digits, letter, SliceMut<numfmt::Part>(parts));
  return emit(f, numfmt::Formatted{sign, laid_out});
}

template <class T> Result decimal_shortest(Formatter& f, T value, bool sign_plus, usize min_precision) {
  const flt2dec::Decoded decoded = flt2dec::decode(value);
  if (decoded.category.kind == flt2dec::FloatCategory::Kind::Finite && f.width().is_none()) [[likely]]
    return shortest_unpadded<Notation::Decimal>(f, decoded, sign_plus, min_precision, flt2dec::Letter::Lower);
  flt2dec::ShortestBuffers buffers;
  const numfmt::Formatted text = flt2dec::to_shortest_str(decoded, sign_plus, min_precision, buffers);
  return emit(f, text);
}

template <class T> Result decimal_exact(Formatter& f, T value, bool sign_plus, usize precision) {
  const flt2dec::Decoded decoded = flt2dec::decode(value);
  if (decoded.category.kind == flt2dec::FloatCategory::Kind::Finite &&
      precision <= flt2dec::small_exact::MAX_FIXED_FRAC_DIGITS) {
    // Short precisions of values near 1: the whole text in one step, with
    // room for the sign before it.
    u8 buffer[1 + flt2dec::small_exact::MAX_FIXED_LEN];
    const Option<usize> start = flt2dec::small_exact::format_fixed(decoded.category.decoded, precision,
                                                                   SliceMut<u8>(buffer + 1, sizeof buffer - 1));
    if (start.is_some()) {
      u8* text = buffer + 1 + *start;
      const auto length = static_cast<usize>(buffer + sizeof buffer - text);
      if (f.width().is_none()) {
        if (!decoded.negative && !sign_plus) return f.write_str(Str::from_utf8_unchecked(text, length));
        *--text = decoded.negative ? '-' : '+';
        return f.write_str(Str::from_utf8_unchecked(text, length + 1));
      }
      const numfmt::Part part = numfmt::Part::copy(Slice<u8>(text, length));
      const Str sign = decoded.negative ? Str("-") : sign_plus ? Str("+") : Str();
      return f.pad_formatted_parts(numfmt::Formatted{sign, Slice<numfmt::Part>(&part, 1)});
    }
  }
  flt2dec::ExactBuffers buffers;
  const numfmt::Formatted text = flt2dec::to_exact_fixed_str(decoded, sign_plus, precision, buffers);
  return emit(f, text);
}

template <class T> Result exponential_shortest(Formatter& f, T value, bool sign_plus, Letter letter) {
  const flt2dec::Decoded decoded = flt2dec::decode(value);
  if (decoded.category.kind == flt2dec::FloatCategory::Kind::Finite && f.width().is_none()) [[likely]]
    return shortest_unpadded<Notation::Exponential>(f, decoded, sign_plus, 0, letter_of(letter));
  flt2dec::ShortestBuffers buffers;
  const numfmt::Formatted text = flt2dec::to_shortest_exp_str(decoded, sign_plus, letter_of(letter), buffers);
  return emit(f, text);
}

template <class T> Result exponential_exact(Formatter& f, T value, bool sign_plus, usize precision, Letter letter) {
  flt2dec::ExactBuffers buffers;
  const numfmt::Formatted text =
      flt2dec::to_exact_exp_str(flt2dec::decode(value), sign_plus, precision, letter_of(letter), buffers);
  return emit(f, text);
}

} // namespace

#define VESK_FLOAT_WORKERS(T)                                                                                          \
  Result float_to_decimal_common_shortest(Formatter& f, T value, bool sign_plus, usize min_precision) {                \
    return decimal_shortest(f, value, sign_plus, min_precision);                                                       \
  }                                                                                                                    \
  Result float_to_decimal_common_exact(Formatter& f, T value, bool sign_plus, usize precision) {                       \
    return decimal_exact(f, value, sign_plus, precision);                                                              \
  }                                                                                                                    \
  Result float_to_exponential_common_shortest(Formatter& f, T value, bool sign_plus, Letter letter) {                  \
    return exponential_shortest(f, value, sign_plus, letter);                                                          \
  }                                                                                                                    \
  Result float_to_exponential_common_exact(Formatter& f, T value, bool sign_plus, usize precision, Letter letter) {    \
    return exponential_exact(f, value, sign_plus, precision, letter);                                                  \
  }
VESK_FLOAT_WORKERS(f16)
VESK_FLOAT_WORKERS(f32)
VESK_FLOAT_WORKERS(f64)
#undef VESK_FLOAT_WORKERS

} // namespace vesk::core::fmt::float_fmt
