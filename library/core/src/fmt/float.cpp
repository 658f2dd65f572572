// The float formatting workers: decode, lay the digits out as parts, and
// pad them through the Formatter.

#include "core/src/fmt/float.h"

#include "core/src/fmt/parts.h"
#include "core/src/num/flt2dec/flt2dec.h"

namespace vesk::core::fmt::float_fmt {

namespace {

namespace flt2dec = num::flt2dec;

flt2dec::Letter letter_of(Letter letter) {
  return letter == Letter::Upper ? flt2dec::Letter::Upper : flt2dec::Letter::Lower;
}

template <class T> Result decimal_shortest(Formatter& f, T value, bool sign_plus, usize min_precision) {
  flt2dec::ShortestBuffers buffers;
  const numfmt::Formatted text = flt2dec::to_shortest_str(flt2dec::decode(value), sign_plus, min_precision, buffers);
  return f.pad_formatted_parts(text);
}

template <class T> Result decimal_exact(Formatter& f, T value, bool sign_plus, usize precision) {
  flt2dec::ExactBuffers buffers;
  const numfmt::Formatted text = flt2dec::to_exact_fixed_str(flt2dec::decode(value), sign_plus, precision, buffers);
  return f.pad_formatted_parts(text);
}

template <class T> Result exponential_shortest(Formatter& f, T value, bool sign_plus, Letter letter) {
  flt2dec::ShortestBuffers buffers;
  const numfmt::Formatted text =
      flt2dec::to_shortest_exp_str(flt2dec::decode(value), sign_plus, letter_of(letter), buffers);
  return f.pad_formatted_parts(text);
}

template <class T> Result exponential_exact(Formatter& f, T value, bool sign_plus, usize precision, Letter letter) {
  flt2dec::ExactBuffers buffers;
  const numfmt::Formatted text =
      flt2dec::to_exact_exp_str(flt2dec::decode(value), sign_plus, precision, letter_of(letter), buffers);
  return f.pad_formatted_parts(text);
}

} // namespace

#define VESK_FLOAT_WORKERS(T)                                                                                     \
  Result float_to_decimal_common_shortest(Formatter& f, T value, bool sign_plus, usize min_precision) {          \
    return decimal_shortest(f, value, sign_plus, min_precision);                                                  \
  }                                                                                                               \
  Result float_to_decimal_common_exact(Formatter& f, T value, bool sign_plus, usize precision) {                 \
    return decimal_exact(f, value, sign_plus, precision);                                                         \
  }                                                                                                               \
  Result float_to_exponential_common_shortest(Formatter& f, T value, bool sign_plus, Letter letter) {            \
    return exponential_shortest(f, value, sign_plus, letter);                                                     \
  }                                                                                                               \
  Result float_to_exponential_common_exact(Formatter& f, T value, bool sign_plus, usize precision,               \
                                           Letter letter) {                                                       \
    return exponential_exact(f, value, sign_plus, precision, letter);                                             \
  }
VESK_FLOAT_WORKERS(f16)
VESK_FLOAT_WORKERS(f32)
VESK_FLOAT_WORKERS(f64)
#undef VESK_FLOAT_WORKERS

} // namespace vesk::core::fmt::float_fmt
