// Integer parsing: the grammar, every width in every radix at its
// boundaries, the order of the errors, and the radix contract.

#include "core/src/num/parse_int.h"
#include "support/panic.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vesk;
using core::num::from_ascii_bytes_radix;
using core::num::from_str;
using core::num::from_str_radix;

::std::string kind_name(IntErrorKind kind) {
  switch (kind) {
  case IntErrorKind::Empty: return "Empty";
  case IntErrorKind::InvalidDigit: return "InvalidDigit";
  case IntErrorKind::PosOverflow: return "PosOverflow";
  case IntErrorKind::NegOverflow: return "NegOverflow";
  case IntErrorKind::Zero: return "Zero";
  case IntErrorKind::NotAPowerOfTwo: return "NotAPowerOfTwo";
  }
  return "?";
}

// The digits of a magnitude in a radix, lower case.
::std::string digits_of(u128 magnitude, u32 radix) {
  ::std::string text;
  do {
    const u32 digit = static_cast<u32>(magnitude % radix);
    text.insert(text.begin(), static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10));
    magnitude /= radix;
  } while (magnitude != 0);
  return text;
}

// Adds one to a digit string (which is then one digit longer when it was
// all top digits).
::std::string plus_one(::std::string text, u32 radix) {
  const char top = static_cast<char>(radix <= 10 ? '0' + radix - 1 : 'a' + radix - 11);
  usize i = text.size();
  while (i > 0 && text[i - 1] == top) text[--i] = '0';
  if (i == 0)
    text.insert(text.begin(), '1');
  else
    text[i - 1] = text[i - 1] == '9' ? 'a' : static_cast<char>(text[i - 1] + 1);
  return text;
}

template <class T>::std::string signed_text(T value) {
  const bool negative = value < 0;
  const u128 magnitude = negative ? static_cast<u128>(0) - static_cast<u128>(value) : static_cast<u128>(value);
  return (negative ? "-" : "") + digits_of(magnitude, 10);
}

// "ok <decimal value>" or "err <kind>": one string compares value and error
// together and shows both in a failure.
template <class T>::std::string parse(const ::std::string& text, u32 radix) {
  const auto result =
      from_ascii_bytes_radix<T>(Slice<u8>(reinterpret_cast<const u8*>(text.data()), text.size()), radix);
  if (result.is_err()) return "err " + kind_name(result.error().kind());
  return "ok " + signed_text(result.value());
}

enum class Type { U8, U16, U32, U64, U128, I8, I16, I32, I64, I128 };

::std::string parse_as(Type type, const ::std::string& text, u32 radix) {
  switch (type) {
  case Type::U8: return parse<u8>(text, radix);
  case Type::U16: return parse<u16>(text, radix);
  case Type::U32: return parse<u32>(text, radix);
  case Type::U64: return parse<u64>(text, radix);
  case Type::U128: return parse<u128>(text, radix);
  case Type::I8: return parse<i8>(text, radix);
  case Type::I16: return parse<i16>(text, radix);
  case Type::I32: return parse<i32>(text, radix);
  case Type::I64: return parse<i64>(text, radix);
  case Type::I128: return parse<i128>(text, radix);
  }
  return "?";
}

TEST(ParseInt, Grammar) {
  const struct {
    Type type;
    const char* text;
    u32 radix;
    const char* expected;
  } cases[] = {
      {Type::U32, "", 10, "err Empty"},
      {Type::I32, "", 10, "err Empty"},
      {Type::U32, "+", 10, "err InvalidDigit"},
      {Type::U32, "-", 10, "err InvalidDigit"},
      {Type::I32, "+", 10, "err InvalidDigit"},
      {Type::I32, "-", 10, "err InvalidDigit"},
      {Type::U32, "+5", 10, "ok 5"},
      {Type::I32, "+5", 10, "ok 5"},
      {Type::I32, "-5", 10, "ok -5"},
      {Type::U32, "-5", 10, "err InvalidDigit"},
      {Type::U32, "-0", 10, "err InvalidDigit"},
      {Type::I32, "-0", 10, "ok 0"},
      {Type::I32, "+-5", 10, "err InvalidDigit"},
      {Type::I32, "-+5", 10, "err InvalidDigit"},
      {Type::I32, "--5", 10, "err InvalidDigit"},
      {Type::U32, "++5", 10, "err InvalidDigit"},
      {Type::U32, " 5", 10, "err InvalidDigit"},
      {Type::U32, "5 ", 10, "err InvalidDigit"},
      {Type::U32, "5\n", 10, "err InvalidDigit"},
      {Type::U32, "1_000", 10, "err InvalidDigit"},
      {Type::U32, "0x10", 16, "err InvalidDigit"},
      {Type::U32, "0010", 10, "ok 10"},
      {Type::U32, "1g", 16, "err InvalidDigit"},
      {Type::U32, "FF", 16, "ok 255"},
      {Type::U32, "ff", 16, "ok 255"},
      {Type::U32, "fF", 16, "ok 255"},
      {Type::U32, "z", 36, "ok 35"},
      {Type::U32, "Z", 36, "ok 35"},
      {Type::U32, "10", 2, "ok 2"},
      {Type::U32, "12", 2, "err InvalidDigit"},
      {Type::U32, "a", 10, "err InvalidDigit"},
      {Type::U32, "9", 9, "err InvalidDigit"},
      {Type::U32, "\xEF\xBC\x91", 10, "err InvalidDigit"}, // a full-width digit one
      {Type::U64, "ffffffffffffffff", 16, "ok 18446744073709551615"},
      {Type::U64, "10000000000000000", 16, "err PosOverflow"},
      {Type::U64, "0000000000000000000000000000000000000000ffffffffffffffff", 16, "ok 18446744073709551615"},
      {Type::U64, "00000000000000000000000000000000000000000", 10, "ok 0"},
      {Type::I64, "-00000000000000000000000000000000000000009223372036854775808", 10, "ok -9223372036854775808"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::std::string("\"") + c.text + "\" in radix " + ::std::to_string(c.radix));
    EXPECT_EQ(parse_as(c.type, c.text, c.radix), c.expected);
  }
}

// Left to right, the first failure wins; at one position an invalid digit
// is reported before the overflow its product would cause.
TEST(ParseInt, FirstErrorFromTheLeft) {
  const struct {
    Type type;
    const char* text;
    const char* expected;
  } cases[] = {
      {Type::U8, "25x", "err InvalidDigit"},  // 250 fits: the 'x' fails
      {Type::U8, "256", "err PosOverflow"},   // the sum overflows
      {Type::U8, "300", "err PosOverflow"},   // the product overflows
      {Type::U8, "30x", "err InvalidDigit"},  // product overflows, but the digit is checked first
      {Type::U8, "2560x", "err PosOverflow"}, // overflow before the invalid digit
      {Type::U8, "x2560", "err InvalidDigit"},
      {Type::I8, "-128", "ok -128"},
      {Type::I8, "-129", "err NegOverflow"},
      {Type::I8, "-13x", "err InvalidDigit"},
      {Type::I8, "-1300", "err NegOverflow"},
      {Type::I8, "128", "err PosOverflow"},
      {Type::U64, "18446744073709551616", "err PosOverflow"},
      {Type::U64, "1844674407370955161x", "err InvalidDigit"},
      {Type::U64, "18446744073709551615x", "err InvalidDigit"},
      {Type::U64, "184467440737095516150", "err PosOverflow"},
      {Type::U64, "99999999999999999999999999999999999999x", "err PosOverflow"},
      {Type::I64, "-9223372036854775809", "err NegOverflow"},
      {Type::I64, "9223372036854775808", "err PosOverflow"},
      {Type::U128, "340282366920938463463374607431768211456", "err PosOverflow"},
      {Type::I128, "-170141183460469231731687303715884105729", "err NegOverflow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_as(c.type, c.text, 10), c.expected);
  }
}

// Every width in every radix: the extremes parse, one past them overflows,
// leading zeros and a '+' change nothing, and both letter cases are digits.
template <class T> void check_boundaries(Type type) {
  using U = core::num::detail::UnsignedOf<T>;
  constexpr bool is_signed = core::num::detail::IS_SIGNED<T>;
  const U max = core::num::detail::max_of<T>();
  for (u32 radix = 2; radix <= 36; ++radix) {
    SCOPED_TRACE("radix " + ::std::to_string(radix));
    const ::std::string max_digits = digits_of(max, radix);
    const ::std::string max_value = "ok " + digits_of(max, 10);
    EXPECT_EQ(parse_as(type, max_digits, radix), max_value);
    EXPECT_EQ(parse_as(type, "+" + max_digits, radix), max_value);
    EXPECT_EQ(parse_as(type, ::std::string(45, '0') + max_digits, radix), max_value);
    ::std::string upper = max_digits;
    for (char& c : upper)
      if (c >= 'a') c = static_cast<char>(c - 'a' + 'A');
    EXPECT_EQ(parse_as(type, upper, radix), max_value);

    const ::std::string past_max = plus_one(max_digits, radix);
    EXPECT_EQ(parse_as(type, past_max, radix), "err PosOverflow");
    EXPECT_EQ(parse_as(type, ::std::string(45, '0') + past_max, radix), "err PosOverflow");
    EXPECT_EQ(parse_as(type, max_digits + "0", radix), "err PosOverflow");

    // The largest digit, where each radix's range ends.
    const char top = static_cast<char>(radix <= 10 ? '0' + radix - 1 : 'a' + radix - 11);
    EXPECT_EQ(parse_as(type, ::std::string(1, top), radix), "ok " + ::std::to_string(radix - 1));
    if (radix < 36) {
      const char past = static_cast<char>(radix == 10 ? 'a' : top + 1);
      EXPECT_EQ(parse_as(type, ::std::string(1, past), radix), "err InvalidDigit");
    }

    if constexpr (is_signed) {
      const ::std::string min_digits = plus_one(max_digits, radix); // |min| = max + 1
      const ::std::string min_value = "ok -" + digits_of(static_cast<u128>(max) + 1, 10);
      EXPECT_EQ(parse_as(type, "-" + min_digits, radix), min_value);
      EXPECT_EQ(parse_as(type, "-" + ::std::string(45, '0') + min_digits, radix), min_value);
      EXPECT_EQ(parse_as(type, "-" + plus_one(min_digits, radix), radix), "err NegOverflow");
      EXPECT_EQ(parse_as(type, "-" + min_digits + "0", radix), "err NegOverflow");
      EXPECT_EQ(parse_as(type, "-" + max_digits, radix), "ok -" + digits_of(max, 10));
    } else {
      EXPECT_EQ(parse_as(type, "-1", radix), "err InvalidDigit");
    }
  }
}

TEST(ParseInt, BoundariesOfEveryWidthInEveryRadix) {
  check_boundaries<u8>(Type::U8);
  check_boundaries<u16>(Type::U16);
  check_boundaries<u32>(Type::U32);
  check_boundaries<u64>(Type::U64);
  check_boundaries<u128>(Type::U128);
  check_boundaries<i8>(Type::I8);
  check_boundaries<i16>(Type::I16);
  check_boundaries<i32>(Type::I32);
  check_boundaries<i64>(Type::I64);
  check_boundaries<i128>(Type::I128);
}

// Every byte as a one-digit number in every radix, against the definition
// of a digit.
TEST(ParseInt, EveryByteAsADigit) {
  for (u32 radix = 2; radix <= 36; ++radix) {
    for (u32 byte = 0; byte < 256; ++byte) {
      i32 value = -1;
      if (byte >= '0' && byte <= '9') value = static_cast<i32>(byte - '0');
      if (byte >= 'a' && byte <= 'z') value = static_cast<i32>(byte - 'a' + 10);
      if (byte >= 'A' && byte <= 'Z') value = static_cast<i32>(byte - 'A' + 10);
      if (value >= static_cast<i32>(radix)) value = -1;
      const ::std::string text(1, static_cast<char>(byte));
      const ::std::string expected = value >= 0 ? "ok " + ::std::to_string(value) : "err InvalidDigit";
      EXPECT_EQ(parse_as(Type::U8, text, radix), expected) << "byte " << byte << " radix " << radix;
      // The same byte after zeros, on the checked path for long inputs.
      EXPECT_EQ(parse_as(Type::U64, ::std::string(70, '0') + text, radix), expected) << "byte " << byte;
    }
  }
}

// Decimal digits are checked eight at a time: every byte at every place of
// such a group must still be caught, and a digit must still count.
TEST(ParseInt, EveryByteAtEveryPlaceOfALongDecimal) {
  for (usize place = 0; place < 18; ++place) {
    for (u32 byte = 0; byte < 256; ++byte) {
      ::std::string text(18, '1');
      text[place] = static_cast<char>(byte);
      const bool number = (byte >= '0' && byte <= '9') || (place == 0 && (byte == '+' || byte == '-'));
      const ::std::string expected = number ? "ok " + ::std::to_string(::std::stoll(text)) : "err InvalidDigit";
      EXPECT_EQ(parse_as(Type::I64, text, 10), expected) << "byte " << byte << " at " << place;
    }
  }
}

TEST(ParseInt, TextEntries) {
  const auto decimal = from_str<i32>("-2147483648");
  ASSERT_TRUE(decimal.is_ok());
  EXPECT_EQ(decimal.value(), INT32_MIN);
  EXPECT_EQ(from_str<u16>("65536").error().kind(), IntErrorKind::PosOverflow);
  EXPECT_EQ(from_str<u32>("ff").error().kind(), IntErrorKind::InvalidDigit);
  const auto hex = from_str_radix<u64>("7fffffffffffffff", 16);
  ASSERT_TRUE(hex.is_ok());
  EXPECT_EQ(hex.value(), 0x7fffffffffffffffu);
  // The other spellings of the 64-bit types.
  EXPECT_EQ(from_str<unsigned long long>("18446744073709551615").value(), 18446744073709551615ull);
  EXPECT_EQ(from_str<long>("-9223372036854775808").value(), INT64_MIN);
}

// Usable while compiling.
constexpr u8 BYTES_255[] = {'f', 'F'};
static_assert(from_ascii_bytes_radix<u8>(Slice<u8>(BYTES_255), 16).value() == 255);
static_assert(from_ascii_bytes_radix<i8>(Slice<u8>(BYTES_255), 16).error().kind() == IntErrorKind::PosOverflow);

TEST(ParseIntDeathTest, RadixOutsideTwoToThirtySixPanicsAtTheCaller) {
  const ::std::string at = "panicked at tests/core/num/parse_int_test.cpp:";
  const ::std::string message = ":[0-9]+:\nfrom_ascii_bytes_radix: radix must lie in the range `\\[2, 36\\]` - found ";
  // clang-format off
  const int line = __LINE__ + 1;
  VESK_EXPECT_PANIC(from_str_radix<u32>("1", 37), at + ::std::to_string(line) + message + "37\n");
  VESK_EXPECT_PANIC(from_str_radix<i8>("1", 1), at + ::std::to_string(line + 1) + message + "1\n");
  VESK_EXPECT_PANIC(from_ascii_bytes_radix<u64>(Slice<u8>(), 0), at + ::std::to_string(line + 2) + message + "0\n");
  VESK_EXPECT_PANIC(from_str_radix<u128>("", 4294967295u), at + ::std::to_string(line + 3) + message + "4294967295\n");
  // clang-format on
  // The ends of the range are radices, and the contract comes before the
  // input: even empty text panics.
  EXPECT_EQ(from_str_radix<u32>("1", 2).value(), 1u);
  EXPECT_EQ(from_str_radix<u32>("1", 36).value(), 1u);
}

} // namespace
