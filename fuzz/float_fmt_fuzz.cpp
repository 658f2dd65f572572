// Float formatting of arbitrary bit patterns: the shortest forms read back
// through the library's own parser as the same value and have as many
// significant digits as std::to_chars's shortest form; fixed and
// exponential precisions equal glibc's printf byte for byte (binary32 and
// binary16 through their exact widening to binary64).
//
// Input: 8 bytes of binary64, 4 of binary32, 2 of binary16, 2 of precision
// (missing bytes are zero).

#include "core/src/fmt/float.h"
#include "core/src/fmt/format_args.h"
#include "core/src/num/dec2flt/dec2flt.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace vesk;

// Appends each piece in call order, so text written in several calls ends up whole in `out`. It
// never returns an error, so an error seen by `format` comes from the formatting itself.
class StringSink final : public core::fmt::Write {
public:
  core::fmt::Result write_str(Str text) override {
    out.append(text.char_data(), text.len());
    return Ok();
  }
  std::string out;
};

std::string format(core::fmt::Arguments args) {
  StringSink sink;
  if (core::fmt::write(sink, args).is_err()) std::abort();
  return sink.out;
}

[[noreturn]] void fail(const char* what, const std::string& got, const std::string& expected) {
  std::fprintf(stderr, "float_fmt_fuzz: %s: got \"%s\", expected \"%s\"\n", what, got.c_str(), expected.c_str());
  std::abort();
}

// Reduces a number to its bare digits so that forms with the point in different places can be
// compared: "1.50e-3" gives "150", then "15". A zero, having no nonzero digit, gives "0".
std::string significant_digits(const std::string& text) {
  std::string digits;
  for (const char c : text) {
    // Without this stop the exponent's digits would be counted as part of the number.
    if (c == 'e' || c == 'E') break;
    if (c >= '0' && c <= '9') digits += c;
  }
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return "0";
  digits.erase(0, first);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return digits;
}

// glibc's exponent "e+05" in our form "e5".
std::string exponent_form(const char* text) {
  const std::string s(text);
  const size_t e = s.find('e');
  if (e == std::string::npos) return s;
  // `atoi` reads the sign and drops both the plus and the leading zeros: "1.5e+05" becomes "1.5e5"
  // and "2e-07" becomes "2e-7".
  return s.substr(0, e + 1) + std::to_string(std::atoi(s.c_str() + e + 1));
}

// Comparing bits rather than values keeps 0.0 and -0.0 apart. The bit cast needs equal sizes, so T
// must be 4 or 8 bytes wide.
template <class T> u64 bits_of(T value) {
  if constexpr (sizeof(T) == 8)
    return __builtin_bit_cast(u64, value);
  else
    return __builtin_bit_cast(u32, value);
}

// The width of T picks the parser, so a binary32 text is rounded once, straight to binary32.
template <class T> void check_round_trip(T value, const std::string& text) {
  const Str view = Str::from_utf8_unchecked(text.data(), text.size());
  if constexpr (sizeof(T) == 8) {
    const auto back = core::num::parse_f64(view);
    if (back.is_err() || bits_of(*back) != bits_of(value)) fail("binary64 round trip", text, "");
  } else {
    const auto back = core::num::parse_f32(view);
    if (back.is_err() || bits_of(*back) != bits_of(value)) fail("binary32 round trip", text, "");
  }
}

void check_exact(f64 wide, const std::string& fixed, const std::string& exponential, int precision) {
  // The longest fixed text is a sign, 309 integer digits, the point and 1100 decimals, 1411
  // characters, so `snprintf` never truncates here.
  static char buf[70000];
  std::snprintf(buf, sizeof buf, "%.*f", precision, wide);
  if (fixed != buf) fail("fixed precision", fixed, buf);
  std::snprintf(buf, sizeof buf, "%.*e", precision, wide);
  const std::string expected = exponent_form(buf);
  if (exponential != expected) fail("exponential precision", exponential, expected);
}

template <class T> void check(T value, int precision) {
  if (std::isnan(value)) {
    // A NaN's text carries neither its sign nor its payload, even under `+`, so it is compared as
    // text and skips the round trip.
    if (format(format_args<"{:+} {:e} {:?}">(value, value, value)) != "NaN NaN NaN") fail("NaN", "", "NaN");
    return;
  }
  const std::string shortest = format(format_args<"{:e}">(value));
  for (const std::string& text : {shortest, format(format_args<"{}">(value)), format(format_args<"{:?}">(value))})
    check_round_trip(value, text);
  // Infinities have passed the round trip above; the digit comparisons below need a finite value.
  if (std::isfinite(value)) {
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string theirs(buf, result.ptr);
    // Just the number of digits is compared, not the digits themselves.
    if (significant_digits(theirs).size() != significant_digits(shortest).size())
      fail("shortest digit count", shortest, theirs);
    check_exact(static_cast<f64>(value), format(format_args<"{:.*}">(static_cast<usize>(precision), value)),
                format(format_args<"{:.*e}">(static_cast<usize>(precision), value)), precision);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Zeroed first so that a short input leaves the remaining fields zero; bytes past the sixteenth
  // are ignored.
  u8 bytes[16] = {};
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
  u64 bits64;
  u32 bits32;
  u16 bits16;
  u16 precision;
  std::memcpy(&bits64, bytes, 8);
  std::memcpy(&bits32, bytes + 8, 4);
  std::memcpy(&bits16, bytes + 12, 2);
  std::memcpy(&precision, bytes + 14, 2);
  // Long precisions cost time without reaching new paths past the value's
  // last digit: at most 1100 digits.
  const int p = precision % 1101;

  check(__builtin_bit_cast(f64, bits64), p);
  check(__builtin_bit_cast(f32, bits32), p);

  // binary16 is handled apart from `check`, whose helpers take 4- or 8-byte types.
  const f16 half = f16::from_bits(bits16);
  const std::string text = format(format_args<"{:e}">(half));
  const auto back = core::num::parse_f16(Str::from_utf8_unchecked(text.data(), text.size()));
  if (half.is_nan()) {
    if (text != "NaN") fail("binary16 NaN", text, "NaN");
  } else {
    // Infinities must round-trip too; the finite test below guards just the printf comparison.
    if (back.is_err() || back->to_bits() != half.to_bits()) fail("binary16 round trip", text, "");
    if (!half.is_infinite())
      check_exact(half.to_f64(), format(format_args<"{:.*}">(static_cast<usize>(p), half)),
                  format(format_args<"{:.*e}">(static_cast<usize>(p), half)), p);
  }
  return 0;
}
