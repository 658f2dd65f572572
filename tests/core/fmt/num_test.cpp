// Integer formatting: every radix and the scientific form through the
// builder, differential checks against the C library and ::std::to_chars,
// the digit writers, and the part lists with their padding.

#include "core/src/fmt/num.h"

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/parts.h"
#include "support/panic.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace vesk;
using vesk::testing::format;
using vesk::testing::StringSink;
using vesk::testing::view;
namespace fmt = vesk::core::fmt;
namespace num = vesk::core::fmt::num;
namespace numfmt = vesk::core::fmt::numfmt;

// One table row. The formatted text is computed while the table is being built, so a row holds
// finished output and the check only has to compare strings.
struct Case {
  const char* name;
  ::std::string got;
  // A borrowed pointer. Some rows take it from a temporary string through c_str(), which works
  // because temporaries in the argument list live until the check_table call that contains them
  // has returned. Storing a table in a named variable first would leave those pointers dangling.
  const char* expected;
};

// Uses EXPECT_EQ rather than ASSERT_EQ so that one bad row does not hide the rows after it. The
// row name is the label that identifies a failure. Comparing a string with a char pointer compares
// contents, not addresses.
void check_table(const ::std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

// Inverting zero sets all 128 bits, which gives 2^128 - 1 without needing a literal of that size.
constexpr u128 U128_MAX = ~u128{0};
// The shift happens in the unsigned type and only the result is converted, so bit 127 becomes the
// sign bit and the value is -2^127.
constexpr i128 I128_MIN = static_cast<i128>(u128{1} << 127);
// Fits in a 64-bit literal but is held as u128, so that TEN_POW_16 * TEN_POW_16 is computed in 128
// bits and yields 10^32 instead of wrapping.
constexpr u128 TEN_POW_16 = 10000000000000000ull;

// Covers extreme values and zero in each radix. Radix forms show the two's complement bits at the
// argument's own width, so i8 -1 is ff while int -1 is ffffffff; a plus flag therefore yields
// +ffffffff, not a minus sign.
TEST(IntegerFormat, EdgeCases) {
  check_table({
      {"zero in every form", format(format_args<"{} {:?} {:x} {:X} {:o} {:b} {:e} {:E}">(0, 0, 0, 0, 0, 0, 0, 0)),
       "0 0 0 0 0 0 0e0 0E0"},
      {"zero with alternate prefixes", format(format_args<"{:#x} {:#o} {:#b}">(0u, 0u, 0u)), "0x0 0o0 0b0"},
      {"zero with precision", format(format_args<"{:.3e}">(u8{0})), "0.000e0"},
      {"i8 min", format(format_args<"{}">(::std::numeric_limits<i8>::min())), "-128"},
      {"i16 min", format(format_args<"{}">(::std::numeric_limits<i16>::min())), "-32768"},
      {"i32 min", format(format_args<"{}">(::std::numeric_limits<i32>::min())), "-2147483648"},
      {"i64 min", format(format_args<"{}">(::std::numeric_limits<i64>::min())), "-9223372036854775808"},
      {"i128 min", format(format_args<"{}">(I128_MIN)), "-170141183460469231731687303715884105728"},
      {"u128 max", format(format_args<"{}">(U128_MAX)), "340282366920938463463374607431768211455"},
      {"10^16 keeps its zero block", format(format_args<"{}">(TEN_POW_16)), "10000000000000000"},
      {"10^32 keeps both zero blocks", format(format_args<"{}">(TEN_POW_16 * TEN_POW_16)),
       "100000000000000000000000000000000"},
      {"u64 max", format(format_args<"{}">(::std::numeric_limits<u64>::max())), "18446744073709551615"},
      {"i8 -1 in hex is its own width", format(format_args<"{:x}">(i8{-1})), "ff"},
      {"i8 -1 binary alternate", format(format_args<"{:#b}">(i8{-1})), "0b11111111"},
      {"i16 -1 in octal", format(format_args<"{:o}">(i16{-1})), "177777"},
      {"i128 -1 in hex", format(format_args<"{:x}">(i128{-1})), "ffffffffffffffffffffffffffffffff"},
      {"i128 min in upper hex", format(format_args<"{:#X}">(I128_MIN)), "0x80000000000000000000000000000000"},
      {"upper hex keeps a lower x", format(format_args<"{:#X}">(0xABCDEFu)), "0xABCDEF"},
      {"u128 max binary has 128 digits", format(format_args<"{:b}">(U128_MAX)), ::std::string(128, '1').c_str()},
      {"plus flag still signs radix forms", format(format_args<"{:+x}">(255)), "+ff"},
      {"negative never gets a minus in hex", format(format_args<"{:+x}">(-1)), "+ffffffff"},
      {"debug lower hex", format(format_args<"{:x?}">(255)), "ff"},
      {"debug lower hex alternate", format(format_args<"{:#x?}">(255)), "0xff"},
      {"debug upper hex", format(format_args<"{:#X?}">(255)), "0xFF"},
      {"debug hex of a negative", format(format_args<"{:x?}">(i8{-2})), "fe"},
      {"debug plain", format(format_args<"{:?}">(-5)), "-5"},
      {"long long and unsigned long", format(format_args<"{} {}">(-3ll, 4ul)), "-3 4"},
      {"signed and unsigned char are numbers",
       format(format_args<"{} {}">(static_cast<signed char>(-7), static_cast<unsigned char>(200))), "-7 200"},
      {"isize min", format(format_args<"{}">(::std::numeric_limits<isize>::min())), "-9223372036854775808"},
  });
}

// Pins the rounding rule, half to even on the last kept digit. With precision 2, 1235 keeps 123
// and drops an exact half, so the odd 3 goes up to 1.24e3; 1245 keeps 124, whose 4 is even, and
// stays at 1.24e3. A carry through nines raises the exponent: 999 with precision 1 becomes 1.0e3.
TEST(IntegerFormat, ScientificForm) {
  check_table({
      {"1234", format(format_args<"{:e}">(1234)), "1.234e3"},
      {"trailing zeros drop", format(format_args<"{:e}">(1200)), "1.2e3"},
      {"single digit", format(format_args<"{:e}">(7)), "7e0"},
      {"power of ten", format(format_args<"{:e}">(1000000)), "1e6"},
      {"upper letter", format(format_args<"{:E}">(1200)), "1.2E3"},
      {"round half to even, odd kept digit", format(format_args<"{:.2e}">(1235)), "1.24e3"},
      {"round half to even, even kept digit", format(format_args<"{:.2e}">(1245)), "1.24e3"},
      {"above half rounds up", format(format_args<"{:.2e}">(12451)), "1.25e4"},
      {"below half truncates", format(format_args<"{:.1e}">(1249)), "1.2e3"},
      {"carry out of all nines", format(format_args<"{:.1e}">(999)), "1.0e3"},
      {"carry with precision 0", format(format_args<"{:.0e}">(95)), "1e2"},
      {"precision 0 tie to even down", format(format_args<"{:.0e}">(25)), "2e1"},
      {"precision 0 tie to even up", format(format_args<"{:.0e}">(15)), "2e1"},
      {"added zeros", format(format_args<"{:.3e}">(12)), "1.200e1"},
      {"precision equal to digits", format(format_args<"{:.2e}">(123)), "1.23e2"},
      {"precision keeps trailing zeros", format(format_args<"{:.3e}">(1200)), "1.200e3"},
      {"negative", format(format_args<"{:+e}">(-1200)), "-1.2e3"},
      {"plus flag", format(format_args<"{:+e}">(5)), "+5e0"},
      {"plus flag with added zeros", format(format_args<"{:+.2e}">(5)), "+5.00e0"},
      {"negative with added zeros", format(format_args<"{:.2e}">(-5)), "-5.00e0"},
      {"two-digit exponent", format(format_args<"{:e}">(::std::numeric_limits<u64>::max())),
       "1.8446744073709551615e19"},
      {"i64 min", format(format_args<"{:e}">(::std::numeric_limits<i64>::min())), "-9.223372036854775808e18"},
      {"u128 max", format(format_args<"{:e}">(U128_MAX)), "3.40282366920938463463374607431768211455e38"},
      {"u128 max rounded", format(format_args<"{:.2e}">(U128_MAX)), "3.40e38"},
      {"i128 min", format(format_args<"{:e}">(I128_MIN)), "-1.70141183460469231731687303715884105728e38"},
      {"128-bit carry out of 38 nines", format(format_args<"{:.1e}">(TEN_POW_16 * TEN_POW_16 * 1000000 - 1)), "1.0e38"},
      {"128-bit tie to even", format(format_args<"{:.0e}">(static_cast<u128>(25) * TEN_POW_16 * TEN_POW_16)), "2e33"},
      {"long zero run", format(format_args<"{:.70e}">(3)), ("3." + ::std::string(70, '0') + "e0").c_str()},
      {"zero run and width", format(format_args<"{:>10.3e}">(5)), "   5.000e0"},
      {"zero run centered", format(format_args<"{:*^11.3e}">(5)), "**5.000e0**"},
      {"zero run left", format(format_args<"{:<9.2e}">(5)), "5.00e0   "},
      {"zero run zero padded", format(format_args<"{:010.3e}">(-5)), "-005.000e0"},
      {"zero run zero padded with plus", format(format_args<"{:+010.3e}">(5)), "+005.000e0"},
      {"no zero run zero padded", format(format_args<"{:08e}">(-1200)), "-001.2e3"},
      {"no zero run width", format(format_args<"{:>8e}">(1200)), "   1.2e3"},
      {"precision from argument", format(format_args<"{:.1$e}">(123456, 3)), "1.235e5"},
  });
}

// Zero padding goes between the sign or prefix and the digits, and it overrides fill and
// alignment: 255 as {:#010x} is 0x, six zeros, then ff. Centering puts the odd fill character on
// the right, so -42 in width 6 gets one star before and two after.
TEST(IntegerFormat, PaddingSignsAndPrefixes) {
  check_table({
      {"alternate zero padded hex", format(format_args<"{:#010x}">(255)), "0x000000ff"},
      {"zero padded negative", format(format_args<"{:06}">(-42)), "-00042"},
      {"zero padded plus", format(format_args<"{:+05}">(42)), "+0042"},
      {"zero padding ignores fill and alignment", format(format_args<"{:*<06}">(-42)), "-00042"},
      {"fill center plus", format(format_args<"{:*^6}">(-42)), "*-42**"},
      {"right is the default", format(format_args<"[{:5}]">(42)), "[   42]"},
      {"left", format(format_args<"[{:<5}]">(-4)), "[-4   ]"},
      {"multibyte fill", format(format_args<"{:é>4}">(7u)), "ééé7"},
      {"alternate octal", format(format_args<"{:#o}">(8)), "0o10"},
      {"alternate binary width", format(format_args<"{:#8b}">(5)), "   0b101"},
      {"zero padded binary", format(format_args<"{:08b}">(5)), "00000101"},
      {"wide enough already", format(format_args<"{:3}">(123456)), "123456"},
      {"debug hex zero padded", format(format_args<"{:#06x?}">(15)), "0x000f"},
      {"width from argument", format(format_args<"[{:>1$}]">(-7, 4)), "[  -7]"},
  });
}

// --- differential checks -------------------------------------------------

template <class T> using UnsignedOf = num::detail::Unsigned<T>;

// Reference digits by repeated division, for any width.
template <class U>::std::string reference_digits(U value, unsigned radix, bool upper = false) {
  // Indexed by a remainder, so the radix may be at most 16.
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  ::std::string out;
  // The loop tests after the first pass, so zero yields the single digit 0 rather than an empty
  // string.
  do {
    // Remainders come out least significant first, so each digit is inserted at the front.
    out.insert(out.begin(), digits[static_cast<unsigned>(value % radix)]);
    // Types narrower than int are promoted by the division, and the cast brings the quotient back
    // to U.
    value = static_cast<U>(value / radix);
  } while (value != 0);
  return out;
}

// Types up to 64 bits go through snprintf. The standard conversions used here stop at long long,
// so 128-bit values fall back to repeated division.
template <class T>::std::string reference_decimal(T value) {
  if constexpr (sizeof(T) <= 8) {
    // The longest text is the 64-bit minimum, 20 characters with its sign, plus the terminator.
    char buffer[32];
    if constexpr (num::detail::is_signed<T>)
      ::std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
    else
      ::std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(value));
    return buffer;
  } else {
    // The signedness test comes first, so unsigned types count as non-negative whatever their top
    // bit holds.
    const bool negative = num::detail::is_signed<T> && value < 0;
    const auto bits = static_cast<u128>(value);
    // The magnitude is found by subtracting from zero in unsigned arithmetic. Negating the signed
    // value would overflow for the i128 minimum, whereas here its bits, 2^127, map to 2^127, the
    // correct magnitude.
    return (negative ? "-" : "") + reference_digits(negative ? u128{0} - bits : bits, 10);
  }
}

template <class T>::std::string reference_radix(T value, unsigned radix, bool upper) {
  // Converting to the unsigned type of the same width comes before any widening. Without it, i8 -1
  // would be sign-extended to 64 bits and print sixteen f digits instead of two.
  const auto bits = static_cast<UnsignedOf<T>>(value);
  if constexpr (sizeof(T) <= 8) {
    // Sized for the binary form, which can need 64 digits.
    char buffer[80];
    if (radix == 2) {
      const auto r = ::std::to_chars(buffer, buffer + sizeof buffer, static_cast<u64>(bits), 2);
      // to_chars writes no terminator, so the string must be built from the returned end pointer.
      return ::std::string(buffer, r.ptr);
    }
    // The upper flag matters only for radix 16; octal has no letters.
    const char* conversion = radix == 8 ? "%llo" : upper ? "%llX" : "%llx";
    ::std::snprintf(buffer, sizeof buffer, conversion, static_cast<unsigned long long>(bits));
    return buffer;
  } else {
    return reference_digits(bits, radix, upper);
  }
}

// The scientific form built on the decimal string: rounding by digit
// comparison rather than by integer division.
::std::string reference_exp(const ::std::string& decimal, ::std::optional<unsigned> precision, char letter) {
  // Expects a non-empty decimal string with an optional leading minus. The sign is set aside, so
  // rounding works on the magnitude alone and is symmetric around zero.
  const bool negative = decimal[0] == '-';
  ::std::string digits = negative ? decimal.substr(1) : decimal;
  // Taken before any zeros are stripped, because the exponent depends on the full digit count:
  // 1200 has four digits, so its exponent is 3 even though the mantissa shrinks to 12. The
  // stripping loop keeps at least one digit, which leaves 0 intact.
  unsigned exponent = static_cast<unsigned>(digits.size() - 1);
  ::std::string mantissa;
  if (!precision) {
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    mantissa = digits;
  } else if (*precision >= exponent) {
    // The number has exponent digits after its first one, so a larger precision is met by
    // appending zeros. For 12 with precision 3, the exponent is 1 and two zeros are added, giving
    // 1200 and later 1.200e1.
    mantissa = digits + ::std::string(*precision - exponent, '0');
  } else {
    ::std::string kept = digits.substr(0, *precision + 1);
    // Cannot be empty: the precision is below the exponent here, so at least one digit is dropped
    // and reading rest[0] is valid.
    const ::std::string rest = digits.substr(*precision + 1);
    // A leading 5 is above half only if a non-zero digit follows. 12451 with precision 2 keeps 124
    // and drops 51, so it rounds up to 1.25e4 although 4 is even.
    const bool above_half = rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) != ::std::string::npos);
    // An exact half is a 5 followed by nothing but zeros. When the 5 is the last digit, the search
    // starts at the end of the string and finds nothing, which also counts as a tie.
    const bool tie = rest[0] == '5' && rest.find_first_not_of('0', 1) == ::std::string::npos;
    if (above_half || (tie && (kept.back() - '0') % 2 == 1)) {
      // Signed on purpose: the carry loop moves left over nines and ends at -1 when each kept
      // digit was a nine.
      int at = static_cast<int>(kept.size()) - 1;
      while (at >= 0 && kept[at] == '9') kept[at--] = '0';
      if (at < 0) {
        // The kept digits are now all zeros. Prepending 1 and dropping the last zero keeps the
        // digit count, and the exponent absorbs the shift. For 95 with precision 0, 9 turns into
        // 0, then 10, then 1, and the exponent goes from 1 to 2, giving 1e2.
        kept.insert(kept.begin(), '1');
        kept.pop_back();
        ++exponent;
      } else {
        ++kept[at];
      }
    }
    mantissa = kept;
  }
  ::std::string out = negative ? "-" : "";
  out += mantissa[0];
  // The point is written only when digits follow it, so 7 gives 7e0 and not 7.e0.
  if (mantissa.size() > 1) out += "." + mantissa.substr(1);
  return out + letter + ::std::to_string(exponent);
}

// Mixes fixed boundary values with random ones drawn from the caller's generator, which this
// function advances. Duplicates are possible and harmless, since each value is checked on its own.
template <class T>::std::vector<T> sample_values(::std::mt19937_64& rng) {
  using U = UnsignedOf<T>;
  constexpr unsigned bits = sizeof(T) * 8;
  ::std::vector<T> values;
  const T lowest = ::std::numeric_limits<T>::min(), highest = ::std::numeric_limits<T>::max();
  for (T v : {T(0), T(1), T(2), T(9), T(10), lowest, static_cast<T>(lowest + 1), highest, static_cast<T>(highest - 1)})
    values.push_back(v);
  if constexpr (num::detail::is_signed<T>) values.push_back(T(-1));
  // Every power of ten and of two that fits, and their neighbours.
  for (U p = 1;; p = static_cast<U>(p * 10)) {
    // The neighbours of a power of ten are where the digit count changes, for example 99, 100 and
    // 101.
    for (U v : {static_cast<U>(p - 1), p, static_cast<U>(p + 1)}) {
      values.push_back(static_cast<T>(v));
      // Negating in the unsigned type wraps instead of overflowing. For signed T this gives the
      // negative counterpart; for unsigned T it gives values near the top of the range.
      values.push_back(static_cast<T>(U{0} - v));
    }
    // Stops before the next multiplication would wrap. For u8 the limit is 255 / 10 = 25, so 10
    // continues, and 100 is sampled before the loop ends. The inner cast is needed because
    // inverting a promoted u8 gives the int -1.
    if (p > static_cast<U>(~U{0}) / 10) break;
  }
  for (unsigned k = 0; k < bits; ++k) {
    const U p = static_cast<U>(U{1} << k);
    // For signed types the last shift sets only the sign bit, so the minimum value appears here
    // again.
    values.push_back(static_cast<T>(p));
    values.push_back(static_cast<T>(p - 1));
  }
  // Random bit patterns of random length, so that every digit count occurs.
  for (int k = 0; k < 3000; ++k) {
    u128 raw = (static_cast<u128>(rng()) << 64) | rng();
    // The remainder keeps the shift in 0 to 127; shifting a 128-bit value by 128 would be
    // undefined.
    raw >>= rng() % 128;
    // Narrow types keep just the low bits of the shifted pattern.
    values.push_back(static_cast<T>(static_cast<U>(raw)));
  }
  return values;
}

// Compares each sample with the references in all supported forms. ASSERT_EQ returns from this
// function only, so a mismatch ends the checks for T while the calling test goes on to the next
// type.
template <class T> void check_against_references(::std::mt19937_64& rng) {
  for (const T value : sample_values<T>(rng)) {
    const ::std::string decimal = reference_decimal(value);
    SCOPED_TRACE(decimal);
    ASSERT_EQ(format(format_args<"{}">(value)), decimal);
    ASSERT_EQ(format(format_args<"{:?}">(value)), decimal);
    // Exactly the advertised size, so a constant too small for some sampled value of T would show
    // up here.
    u8 buffer[num::DECIMAL_BUFFER_LEN<T>];
    ASSERT_EQ(view(num::format_into(value, buffer)), decimal);
    if constexpr (sizeof(T) <= 8) {
      char chars[32];
      const auto r = ::std::to_chars(chars, chars + sizeof chars, value);
      // Checks the reference itself against a second, independent library conversion, so a faulty
      // expected value is not mistaken for a formatter error.
      ASSERT_EQ(decimal, ::std::string(chars, r.ptr));
    }
    ASSERT_EQ(format(format_args<"{:x}">(value)), reference_radix(value, 16, false));
    ASSERT_EQ(format(format_args<"{:X}">(value)), reference_radix(value, 16, true));
    ASSERT_EQ(format(format_args<"{:x?}">(value)), reference_radix(value, 16, false));
    ASSERT_EQ(format(format_args<"{:o}">(value)), reference_radix(value, 8, false));
    ASSERT_EQ(format(format_args<"{:b}">(value)), reference_radix(value, 2, false));
    ASSERT_EQ(format(format_args<"{:e}">(value)), reference_exp(decimal, ::std::nullopt, 'e'));
    // Ranges over 0 to 41. The longest value has 39 digits and so exponent 38, which means that
    // even 128-bit numbers can meet both rounding and added zeros.
    const unsigned precision = static_cast<unsigned>(rng() % 42);
    ASSERT_EQ(format(format_args<"{:.1$E}">(value, precision)), reference_exp(decimal, precision, 'E'))
        << "precision " << precision;
  }
}

// One generator with a fixed seed is shared by all the calls, so runs are repeatable. Each call
// continues the sequence where the previous one stopped; reordering the types or inserting one
// changes the samples of those that follow.
TEST(IntegerFormat, AgreesWithReferencesForEveryType) {
  ::std::mt19937_64 rng(0x5eed);
  check_against_references<u8>(rng);
  check_against_references<i8>(rng);
  check_against_references<u16>(rng);
  check_against_references<i16>(rng);
  check_against_references<u32>(rng);
  check_against_references<i32>(rng);
  check_against_references<u64>(rng);
  check_against_references<i64>(rng);
  check_against_references<usize>(rng);
  check_against_references<isize>(rng);
  check_against_references<long long>(rng);
  check_against_references<unsigned long long>(rng);
  check_against_references<u128>(rng);
  check_against_references<i128>(rng);
}

TEST(IntegerFormat, EverySixteenBitValue) {
  // Exhaustive over the domain of the four-digit loop's smallest users.
  for (u32 v = 0; v <= 0xFFFF; ++v) {
    // The counter is 32 bits wide because a 16-bit one would wrap from 65535 to 0 and the loop
    // would not end.
    const auto value = static_cast<u16>(v);
    const ::std::string expected = ::std::to_string(v);
    u8 buffer[num::DECIMAL_BUFFER_LEN<u16>];
    ASSERT_EQ(view(num::format_into(value, buffer)), expected);
    // Reuses the same 16 bits as a signed value: 0x8000 becomes -32768 and 0xFFFF becomes -1, so
    // the one loop also covers the whole i16 range.
    const auto signed_value = static_cast<i16>(value);
    u8 signed_buffer[num::DECIMAL_BUFFER_LEN<i16>];
    ASSERT_EQ(view(num::format_into(signed_value, signed_buffer)), ::std::to_string(signed_value));
  }
}

// Padding against the C library's printf for the flags both share.
TEST(IntegerFormat, PaddingAgreesWithPrintf) {
  // The lengths run from 1 to 20 characters, so the widths 0 to 24 include cases that pad and
  // cases where the text already fills the field.
  const long long values[] = {0, 1, -1, 42, -42, 1234567, -9876543210LL, ::std::numeric_limits<long long>::min()};
  for (const long long value : values) {
    for (int width = 0; width <= 24; ++width) {
      SCOPED_TRACE(::std::to_string(value) + " width " + ::std::to_string(width));
      char expected[64];
      ::std::snprintf(expected, sizeof expected, "%*lld", width, value);
      EXPECT_EQ(format(format_args<"{:>1$}">(value, width)), expected);
      ::std::snprintf(expected, sizeof expected, "%-*lld", width, value);
      EXPECT_EQ(format(format_args<"{:<1$}">(value, width)), expected);
      ::std::snprintf(expected, sizeof expected, "%0*lld", width, value);
      // In this specification the 0 is the zero-padding flag and 1$ takes the width from argument
      // 1; it is not a width of 01.
      EXPECT_EQ(format(format_args<"{:01$}">(value, width)), expected);
      ::std::snprintf(expected, sizeof expected, "%+0*lld", width, value);
      EXPECT_EQ(format(format_args<"{:+01$}">(value, width)), expected);
      // printf's hex conversion takes an unsigned argument, so negative values are compared as
      // their 64-bit two's complement pattern.
      const auto bits = static_cast<unsigned long long>(value);
      if (bits != 0) {
        // printf leaves the prefix off zero, so only non-zero values compare.
        ::std::snprintf(expected, sizeof expected, "%#0*llx", width, bits);
        EXPECT_EQ(format(format_args<"{:#01$x}">(bits, width)), expected);
      }
    }
  }
}

// --- digit writers ---------------------------------------------------------

TEST(DigitWriters, BufferSizes) {
  // Unsigned sizes are the digit count of the maximum, and the signed sizes add one byte for the
  // minus sign: 255 needs 3, -128 needs 4.
  EXPECT_EQ(num::DECIMAL_BUFFER_LEN<u8>, 3u);
  EXPECT_EQ(num::DECIMAL_BUFFER_LEN<i8>, 4u);
  EXPECT_EQ(num::DECIMAL_BUFFER_LEN<u16>, 5u);
  EXPECT_EQ(num::DECIMAL_BUFFER_LEN<i16>, 6u);
  EXPECT_EQ(num::DECIMAL_BUFFER_LEN<u32>, 10u);
  EXPECT_EQ(num::DECIMAL_BUFFER_LEN<i32>, 11u);
  EXPECT_EQ(num::DECIMAL_BUFFER_LEN<u64>, 20u);
  // Equal to the u64 size because the i64 minimum has only 19 digits, and the sign takes the
  // twentieth byte.
  EXPECT_EQ(num::DECIMAL_BUFFER_LEN<i64>, 20u);
  EXPECT_EQ(num::DECIMAL_BUFFER_LEN<usize>, 20u);
  EXPECT_EQ(num::DECIMAL_BUFFER_LEN<isize>, 20u);
  EXPECT_EQ(num::DECIMAL_BUFFER_LEN<u128>, 39u);
  EXPECT_EQ(num::DECIMAL_BUFFER_LEN<i128>, 40u);
}

TEST(DigitWriters, WriteAtTheEndOfTheBuffer) {
  u8 buffer[48];
  ::std::memset(buffer, '#', sizeof buffer);
  const Str text = num::fmt_u64(1234567890123ull, SliceMut<u8>(buffer));
  EXPECT_EQ(view(text), "1234567890123");
  // Digits are right-aligned: the returned text is a view into the caller's buffer that finishes
  // at its last byte, so the start depends on the digit count.
  EXPECT_EQ(text.data() + text.len(), buffer + sizeof buffer);
  // Thirteen digits occupy the last 13 of 48 bytes, indices 35 to 47, which makes index 34 the
  // first byte that must keep its marker.
  EXPECT_EQ(buffer[sizeof buffer - 14], '#') << "nothing written before the digits";

  EXPECT_EQ(view(num::fmt_u128(U128_MAX, SliceMut<u8>(buffer))), "340282366920938463463374607431768211455");
  EXPECT_EQ(view(num::fmt_u32(0, SliceMut<u8>(buffer))), "0");
  EXPECT_EQ(view(num::fmt_u16(65535, SliceMut<u8>(buffer))), "65535");
  EXPECT_EQ(view(num::fmt_u8(255, SliceMut<u8>(buffer))), "255");
  EXPECT_EQ(view(num::fmt_usize(::std::numeric_limits<usize>::max(), SliceMut<u8>(buffer))), "18446744073709551615");
}

TEST(DigitWriters, ShortBufferThatStillHoldsTheDigits) {
  u8 three[3];
  // The space required depends on the value, not on the type: three bytes are enough for 999 even
  // though a u64 can need twenty.
  EXPECT_EQ(view(num::fmt_u64(999, SliceMut<u8>(three))), "999");
  u8 seventeen[17];
  // 10^16: a zero-filled block of 16 digits and the leading 1, exactly.
  EXPECT_EQ(view(num::fmt_u128(TEN_POW_16, SliceMut<u8>(seventeen))), "10000000000000000");
}

TEST(DigitWritersPanicTest, BufferShorterThanTheDigitsPanics) {
  u8 three[3];
  // The panic message reports the digits needed against the slice length, here 4 against 3.
  // Changing the wording or the computed index breaks this expectation.
  VESK_EXPECT_PANIC((void)num::fmt_u64(1000, SliceMut<u8>(three)),
                    "range end index 4 out of range for slice of length 3");
  u8 thirty[30];
  VESK_EXPECT_PANIC((void)num::fmt_u128(U128_MAX, SliceMut<u8>(thirty)),
                    "range end index 39 out of range for slice of length 30");
}

// --- parts -----------------------------------------------------------------

TEST(Parts, LengthOfEachKind) {
  // Values for num sit on both sides of the digit-count changes, such as 999 and 1000, where a
  // length computed by comparison is most likely to be off by one.
  const struct {
    numfmt::Part part;
    usize len;
    const char* text;
  } rows[] = {
      {numfmt::Part::zero(0), 0, ""},         {numfmt::Part::zero(3), 3, "000"},
      {numfmt::Part::num(0), 1, "0"},         {numfmt::Part::num(9), 1, "9"},
      {numfmt::Part::num(10), 2, "10"},       {numfmt::Part::num(999), 3, "999"},
      {numfmt::Part::num(1000), 4, "1000"},   {numfmt::Part::num(9999), 4, "9999"},
      {numfmt::Part::num(10000), 5, "10000"}, {numfmt::Part::num(65535), 5, "65535"},
      {numfmt::Part::copy(Str("")), 0, ""},   {numfmt::Part::copy(Str("e-")), 2, "e-"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(row.part.len(), row.len);
    // Exact fit: written, length reported.
    u8 exact[8];
    ::std::memset(exact, '#', sizeof exact);
    // The slice covers only row.len bytes of the larger array, so the bytes beyond it can reveal a
    // write past the end.
    const Option<usize> written = row.part.write(SliceMut<u8>(exact, row.len));
    ASSERT_TRUE(written.is_some());
    EXPECT_EQ(*written, row.len);
    EXPECT_EQ(::std::string(reinterpret_cast<char*>(exact), row.len), row.text);
    // The longest row is 5 bytes in an array of 8, so this index is valid for each row.
    EXPECT_EQ(exact[row.len], '#');
    // One byte short: failure and nothing written.
    if (row.len > 0) {
      ::std::memset(exact, '#', sizeof exact);
      EXPECT_TRUE(row.part.write(SliceMut<u8>(exact, row.len - 1)).is_none());
      EXPECT_EQ(exact[0], '#');
    }
  }
}

TEST(Parts, EveryNumValueWritesItsDigits) {
  for (u32 v = 0; v <= 0xFFFF; ++v) {
    const numfmt::Part part = numfmt::Part::num(static_cast<u16>(v));
    // Five bytes hold the largest u16, 65535, while shorter numbers leave the tail unused; the
    // comparison therefore reads only the reported length.
    u8 buffer[5];
    const Option<usize> written = part.write(SliceMut<u8>(buffer));
    ASSERT_TRUE(written.is_some());
    ASSERT_EQ(::std::string(reinterpret_cast<char*>(buffer), *written), ::std::to_string(v));
    ASSERT_EQ(part.len(), *written);
  }
}

TEST(Parts, FormattedLengthSaturates) {
  const usize max = ::std::numeric_limits<usize>::max();
  // The true total is max + 1, which plain addition would wrap to 0. The length must stay at max,
  // since a wrapped value would look like short text.
  const numfmt::Part huge[] = {numfmt::Part::zero(max - 1), numfmt::Part::copy(Str("ab"))};
  EXPECT_EQ((numfmt::Formatted{"", Slice<numfmt::Part>(huge)}.len()), max);
  const numfmt::Part all[] = {numfmt::Part::zero(max)};
  EXPECT_EQ((numfmt::Formatted{"-", Slice<numfmt::Part>(all)}.len()), max);
  // Reaches the limit without passing it: 1 for the sign, max - 3 zeros and 2 digits add up to
  // exactly max.
  const numfmt::Part fits[] = {numfmt::Part::zero(max - 3), numfmt::Part::num(12)};
  EXPECT_EQ((numfmt::Formatted{"-", Slice<numfmt::Part>(fits)}.len()), max);
  const numfmt::Part small[] = {numfmt::Part::copy(Str("1.5")), numfmt::Part::zero(2), numfmt::Part::num(300)};
  EXPECT_EQ((numfmt::Formatted{"+", Slice<numfmt::Part>(small)}.len()), 9u);
}

TEST(Parts, FormattedWrite) {
  const numfmt::Part parts[] = {numfmt::Part::copy(Str("1.5")), numfmt::Part::zero(2), numfmt::Part::copy(Str("e")),
                                numfmt::Part::num(300)};
  const numfmt::Formatted formatted{"-", Slice<numfmt::Part>(parts)};
  u8 buffer[16];
  const Option<usize> written = formatted.write(SliceMut<u8>(buffer));
  ASSERT_TRUE(written.is_some());
  EXPECT_EQ(::std::string(reinterpret_cast<char*>(buffer), *written), "-1.500e300");
  // The text takes 1 + 3 + 2 + 1 + 3 = 10 bytes, so lengths 0 to 9 must fail and 10 is the
  // smallest that succeeds.
  for (usize short_len = 0; short_len < 10; ++short_len)
    EXPECT_TRUE(formatted.write(SliceMut<u8>(buffer, short_len)).is_none()) << short_len;
  EXPECT_TRUE(formatted.write(SliceMut<u8>(buffer, 10)).is_some());
}

// Records the size of every write_str call.
class ChunkSink final : public fmt::Write {
public:
  fmt::Result write_str(Str text) override {
    // Records byte lengths in call order, which lets a test see how output was split as well as
    // what it says.
    chunks.push_back(text.len());
    out.append(text.char_data(), text.len());
    return Ok();
  }
  ::std::vector<usize> chunks;
  ::std::string out;
};

TEST(Parts, ZeroRunsAreWrittenInSlicesOfSixtyFour) {
  // A run is cut into full blocks of 64 and a remainder, so 130 gives 64, 64 and 2. The empty row
  // also shows that neither an empty sign nor a zero-length part causes a sink call.
  const struct {
    usize zeros;
    ::std::vector<usize> chunks;
  } rows[] = {{0, {}}, {1, {1}}, {64, {64}}, {65, {64, 1}}, {130, {64, 64, 2}}};
  for (const auto& row : rows) {
    ChunkSink sink;
    fmt::Formatter f(sink, fmt::FormattingOptions{});
    const numfmt::Part parts[] = {numfmt::Part::zero(row.zeros)};
    ASSERT_TRUE(f.write_formatted_parts(numfmt::Formatted{"", Slice<numfmt::Part>(parts)}).is_ok());
    EXPECT_EQ(sink.chunks, row.chunks) << row.zeros;
    EXPECT_EQ(sink.out, ::std::string(row.zeros, '0'));
  }
}

fmt::FormattingOptions options_with(u32 extra_flags, Option<u16> width, char32_t fill = U' ',
                                    Option<fmt::Alignment> align = None) {
  fmt::FormattingOptions options;
  // Adds to the default flags instead of replacing them, so whatever bits a default-constructed
  // value carries are kept.
  options.flags |= extra_flags;
  options.set_width(width);
  // The conversion result is unwrapped, so the fill must be a code point that from_u32 accepts.
  options.fill(Char::from_u32(static_cast<u32>(fill)).unwrap());
  options.align(align);
  return options;
}

TEST(Parts, PadFormattedParts) {
  // Renders as 1.50, four characters, or five with a sign. The widths in the table below are
  // chosen around those two lengths.
  const numfmt::Part parts[] = {numfmt::Part::copy(Str("1.5")), numfmt::Part::zero(1)};
  const Slice<numfmt::Part> p(parts);
  using fmt::Alignment;
  const struct {
    const char* name;
    fmt::FormattingOptions options;
    Str sign;
    const char* expected;
  } rows[] = {
      {"no width", options_with(0, None), "-", "-1.50"},
      {"width zero", options_with(0, u16{0}), "-", "-1.50"},
      {"wide enough", options_with(0, u16{5}), "-", "-1.50"},
      {"right by default", options_with(0, u16{8}), "-", "   -1.50"},
      {"left", options_with(0, u16{8}, U'*', Alignment::Left), "+", "+1.50***"},
      {"center rounds down before", options_with(0, u16{8}, U'*', Alignment::Center), "", "**1.50**"},
      {"zero padding after the sign", options_with(fmt::flags::SIGN_AWARE_ZERO_PAD, u16{8}, U'*', Alignment::Left), "-",
       "-0001.50"},
      {"zero padding without sign", options_with(fmt::flags::SIGN_AWARE_ZERO_PAD, u16{6}), "", "001.50"},
      {"zero padding narrower than the sign", options_with(fmt::flags::SIGN_AWARE_ZERO_PAD, u16{1}), "-", "-1.50"},
  };
  // With zero padding the sign is written first and uses up part of the width: width 8 with a
  // minus leaves 7 for the four-character body, so three zeros are added. Width 1 is consumed by
  // the sign, and the remainder must not drop below zero.
  for (const auto& row : rows) {
    StringSink sink;
    fmt::Formatter f(sink, row.options);
    EXPECT_TRUE(f.pad_formatted_parts(numfmt::Formatted{row.sign, p}).is_ok()) << row.name;
    EXPECT_EQ(sink.out, row.expected) << row.name;
    // The formatter must come back with the caller's options, even where zero padding overrode the
    // star fill and left alignment for this one value.
    EXPECT_EQ(f.options(), row.options) << row.name << ": options restored";
  }
}

TEST(Parts, PadFormattedPartsRestoresOptionsWhenTheSinkFails) {
  // Seventy zeros exceed one block of 64, so this part needs two sink calls and a failure can also
  // strike between them. The whole text is 75 characters, leaving five to pad at width 80.
  const numfmt::Part parts[] = {numfmt::Part::copy(Str("5.")), numfmt::Part::zero(70), numfmt::Part::copy(Str("e0"))};
  const numfmt::Formatted formatted{"-", Slice<numfmt::Part>(parts)};
  // The two variants fail in a different order: zero padding writes the sign before the fills,
  // while centering puts fills on both sides of the signed text.
  const fmt::FormattingOptions variants[] = {
      options_with(fmt::flags::SIGN_AWARE_ZERO_PAD, u16{80}, U'*', fmt::Alignment::Center),
      options_with(0, u16{80}, U'*', fmt::Alignment::Center),
  };
  for (const fmt::FormattingOptions& options : variants) {
    // Fail at each call in turn (the sign, each fill, each part) until the
    // budget is large enough to succeed.
    for (int budget = 0;; ++budget) {
      vesk::testing::FailingSink sink(budget);
      fmt::Formatter f(sink, options);
      const bool failed = f.pad_formatted_parts(formatted).is_err();
      // Checked on failure as well as success, so an early error return that skips restoring the
      // options is caught.
      EXPECT_EQ(f.options(), options) << "budget " << budget;
      if (!failed) {
        // The first budget that succeeds equals the number of writes: one sign, five fills, then
        // the leading text, 64 zeros, 6 zeros and the exponent text.
        EXPECT_EQ(budget, 10) << "sign, five fills, four parts";
        break;
      }
    }
  }
}

TEST(Parts, ExponentFormWithZerosFailsCleanly) {
  // A sink failure in the middle of a long zero run stops the write.
  vesk::testing::FailingSink sink(2);
  // The budget of two covers the leading 7. and the first block of 64 zeros. The third write, the
  // remaining 36 zeros, fails, and the error must reach the caller.
  EXPECT_TRUE(fmt::write(sink, format_args<"{:.100e}">(7)).is_err());
  // Text accepted before the failure stays in the sink, and nothing from the later parts follows
  // it.
  EXPECT_EQ(sink.out, "7." + ::std::string(64, '0'));
}

} // namespace
