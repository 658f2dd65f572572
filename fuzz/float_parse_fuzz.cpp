// Float parsing of arbitrary bytes against glibc's strtod/strtof and
// libstdc++'s std::from_chars, all correctly rounded.
//
// Which texts are numbers comes from std::from_chars: after an optional
// sign, a text is accepted exactly when from_chars takes it whole. The
// differences its grammar allows: a leading '+' (which from_chars refuses
// and the library takes), "nan(...)" with a payload (which from_chars takes
// and the library refuses), and from_chars's own '-' after the library's
// sign (refused). The value of an accepted number must be strtod's and
// strtof's, bit for bit; binary16, which has no peer, must be the binary16
// value whose rounding interval holds strtod's result.

#include "core/src/num/dec2flt/dec2flt.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace vesk;

[[noreturn]] void fail(const char* what, int line, const u8* data, usize size) {
  std::fprintf(stderr, "float_parse_fuzz:%d: check failed: %s\ninput (%zu bytes):", line, what, size);
  for (usize k = 0; k < size; ++k) std::fprintf(stderr, " %02X", data[k]);
  std::fprintf(stderr, "\n");
  std::abort();
}
#define CHECK(condition)                                                                                               \
  do {                                                                                                                 \
    if (!(condition)) fail(#condition, __LINE__, data, size);                                                          \
  } while (0)

bool lower_equals(const std::string& text, const char* word) {
  if (text.size() != std::strlen(word)) return false;
  for (usize k = 0; k < text.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(text[k])) != word[k]) return false;
  return true;
}

// The binary16 neighbours of a finite value, as f64 (the next value after
// the largest finite one is 2^16, where infinity begins).
f64 f16_value(u32 bits) { return bits >= 0x7C00 ? 65536.0 : f16::from_bits(static_cast<u16>(bits)).to_f64(); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Slice<u8> bytes(data, size);
  const auto ours64 = core::num::parse_f64_bytes(bytes);
  const auto ours32 = core::num::parse_f32_bytes(bytes);
  const auto ours16 = core::num::parse_f16_bytes(bytes);
  CHECK(ours64.is_ok() == ours32.is_ok() && ours64.is_ok() == ours16.is_ok());

  if (size == 0) {
    CHECK(ours64.is_err() && ours64.error().kind() == FloatErrorKind::Empty);
    CHECK(ours32.error() == ours64.error() && ours16.error() == ours64.error());
    return 0;
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  const bool negative = text[0] == '-';
  const std::string body = text.substr(text[0] == '-' || text[0] == '+' ? 1 : 0);

  bool accepted = false;
  f64 from_chars64 = 0;
  f32 from_chars32 = 0;
  bool from_chars_in_range = false;
  if (!body.empty() && body[0] != '-') {
    const char* first = body.data();
    const char* last = first + body.size();
    const auto result = std::from_chars(first, last, from_chars64);
    accepted = result.ptr == last && (result.ec == std::errc() || result.ec == std::errc::result_out_of_range);
    from_chars_in_range = result.ec == std::errc();
    const auto result32 = std::from_chars(first, last, from_chars32);
    from_chars_in_range = from_chars_in_range && result32.ec == std::errc();
    // NaN with a payload in parentheses is from_chars's alone.
    if (accepted && body.size() > 3 && body[3] == '(') accepted = false;
  }

  if (!accepted) {
    CHECK(ours64.is_err() && ours64.error().kind() == FloatErrorKind::Invalid);
    CHECK(ours32.error() == ours64.error() && ours16.error() == ours64.error());
    return 0;
  }
  CHECK(ours64.is_ok());
  const f64 value64 = ours64.value();
  const f32 value32 = ours32.value();
  const f16 value16 = ours16.value();

  if (lower_equals(body, "nan")) {
    CHECK(std::isnan(value64) && std::isnan(value32) && value16.is_nan());
    CHECK(std::signbit(value64) == negative && std::signbit(value32) == negative);
    CHECK(value16.is_sign_negative() == negative);
    return 0;
  }
  if (lower_equals(body, "inf") || lower_equals(body, "infinity")) {
    CHECK(std::isinf(value64) && std::isinf(value32) && value16.is_infinite());
    CHECK(std::signbit(value64) == negative && std::signbit(value32) == negative);
    CHECK(value16.is_sign_negative() == negative);
    return 0;
  }

  // A number: strtod reads the same text, sign included.
  char* end;
  const f64 strtod_value = std::strtod(text.c_str(), &end);
  CHECK(end == text.c_str() + size);
  const f32 strtof_value = std::strtof(text.c_str(), &end);
  CHECK(__builtin_bit_cast(u64, value64) == __builtin_bit_cast(u64, strtod_value));
  CHECK(__builtin_bit_cast(u32, value32) == __builtin_bit_cast(u32, strtof_value));
  if (from_chars_in_range) {
    CHECK(__builtin_bit_cast(u64, std::fabs(value64)) == __builtin_bit_cast(u64, from_chars64));
    CHECK(__builtin_bit_cast(u32, std::fabs(value32)) == __builtin_bit_cast(u32, from_chars32));
  }

  // binary16: the exact value rounds to ours, so strtod's rounding of it
  // lies between the midpoints to our neighbours (those are exact in f64).
  CHECK(value16.is_sign_negative() == negative);
  const f64 magnitude = std::fabs(strtod_value);
  const u32 bits16 = value16.to_bits() & 0x7FFF;
  CHECK(bits16 <= 0x7C00);
  const f64 ours = f16_value(bits16);
  const f64 low_midpoint = bits16 == 0 ? 0.0 : (ours + f16_value(bits16 - 1)) / 2;
  CHECK(magnitude >= low_midpoint);
  if (bits16 < 0x7C00) CHECK(magnitude <= (ours + f16_value(bits16 + 1)) / 2);
  return 0;
}
