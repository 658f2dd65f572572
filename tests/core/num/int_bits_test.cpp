// Bit counts, rotation and byte order of every integer type, against bit-
// by-bit loops and the bytes in memory; and NonZero.

#include "alloc/src/fmt/format.h"
#include "core/src/num/int_bits.h"
#include "core/src/num/nonzero.h"
#include "support/panic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vesk;
using namespace vesk::core::num;

::std::string text(const alloc::string::String& s) { return ::std::string(s.as_str().char_data(), s.len()); }

// The callable takes no argument to deduce the type from, so each call names it through the
// templated operator(). A lambda written as []<class T>() fits.
template <class F> void for_each_type(F&& f) {
  f.template operator()<u8>();
  f.template operator()<u16>();
  f.template operator()<u32>();
  f.template operator()<u64>();
  f.template operator()<u128>();
  f.template operator()<i8>();
  f.template operator()<i16>();
  f.template operator()<i32>();
  f.template operator()<i64>();
  f.template operator()<i128>();
}

// Bit i of a value (0 the lowest).
template <class T> bool bit(T value, u32 i) { return ((static_cast<Unsigned<T>>(value) >> i) & 1) != 0; }

// Gives 22 values: six edges, then two for each of eight rounds. Duplicates occur, such as T(0)
// and MIN<T> for unsigned types, and only repeat a check.
template <class T>::std::vector<T> samples() {
  ::std::vector<T> values = {T(0), T(1), static_cast<T>(-1), MIN<T>, MAX<T>, static_cast<T>(MAX<T> - 1)};
  // Patterns that differ in every byte and across the 64-bit halves.
  u128 pattern = (static_cast<u128>(0x0123456789ABCDEFull) << 64) | 0xF0E1D2C3B4A59687ull;
  for (u32 i = 0; i < 8; ++i) {
    values.push_back(static_cast<T>(pattern));
    // A single set bit, whose place stays below the width through the modulo. For 8 bits, i * 17 %
    // 8 is i, so every bit gets its turn; for 128 bits the places are 0, 17, 34 and so on up to
    // 119.
    values.push_back(static_cast<T>(u128(1) << (i * 17 % BITS<T>)));
    // Rotates the 128-bit pattern left by 13 (13 + 115 = 128), so the narrow types, which keep
    // just the low bits, see new ones each round.
    pattern = (pattern << 13) | (pattern >> 115);
  }
  return values;
}

TEST(IntBits, CountsAgainstABitLoop) {
  for_each_type([]<class T>() {
    for (const T v : samples<T>()) {
      // Each loop below stops at BITS<T>, which makes the width itself the expected answer at the
      // extremes: zero has BITS<T> leading and trailing zeros, and -1 as many leading and trailing
      // ones.
      u32 ones = 0, leading = 0, trailing = 0, leading_one = 0, trailing_one = 0;
      for (u32 i = 0; i < BITS<T>; ++i) ones += bit(v, i);
      while (leading < BITS<T> && !bit(v, BITS<T> - 1 - leading)) ++leading;
      while (trailing < BITS<T> && !bit(v, trailing)) ++trailing;
      while (leading_one < BITS<T> && bit(v, BITS<T> - 1 - leading_one)) ++leading_one;
      while (trailing_one < BITS<T> && bit(v, trailing_one)) ++trailing_one;
      // Used in failure messages only. Going through the unsigned type first avoids sign
      // extension, so an i8 of -1 shows as 255; a 128-bit value shows its low 64 bits.
      const auto value = static_cast<u64>(static_cast<Unsigned<T>>(v));
      EXPECT_EQ(count_ones(v), ones) << value;
      EXPECT_EQ(count_zeros(v), BITS<T> - ones) << value;
      EXPECT_EQ(leading_zeros(v), leading) << value;
      EXPECT_EQ(trailing_zeros(v), trailing) << value;
      EXPECT_EQ(leading_ones(v), leading_one) << value;
      EXPECT_EQ(trailing_ones(v), trailing_one) << value;
    }
  });
}

TEST(IntBits, RotationAndReversal) {
  for_each_type([]<class T>() {
    for (const T v : samples<T>()) {
      // Amounts of the width and above must wrap around: for 8 bits, 8 acts as 0, BITS<T> + 5 as
      // 5, and 1000 as 0 because 1000 is 125 * 8.
      for (const u32 amount : {0u, 1u, 3u, BITS<T> / 2, BITS<T> - 1, BITS<T>, BITS<T> + 5, 1000u}) {
        const T left = rotate_left(v, amount), right = rotate_right(v, amount);
        for (u32 i = 0; i < BITS<T>; ++i) {
          // A left rotation carries bit i to place i + amount, modulo the width. With u8 0x81 and
          // amount 1, bit 7 lands on bit 0 and bit 0 on bit 1, giving 0x03.
          EXPECT_EQ(bit(left, (i + amount) % BITS<T>), bit(v, i)) << "rotate_left by " << amount;
          // The same relation read backwards: bit i of the result comes from place i + amount, so
          // a right rotation undoes the left one.
          EXPECT_EQ(bit(right, i), bit(v, (i + amount) % BITS<T>)) << "rotate_right by " << amount;
        }
      }
      const T reversed = reverse_bits(v);
      for (u32 i = 0; i < BITS<T>; ++i) EXPECT_EQ(bit(reversed, i), bit(v, BITS<T> - 1 - i));
    }
  });
}

TEST(IntBits, ByteOrderMatchesMemory) {
  for_each_type([]<class T>() {
    for (const T v : samples<T>()) {
      // The object's own bytes, copied out with memcpy, serve as the reference, so the expected
      // order does not come from the functions under test.
      u8 memory[sizeof(T)];
      ::std::memcpy(memory, &v, sizeof(T));
      const IntBytes<sizeof(T)> le = to_le_bytes(v), be = to_be_bytes(v), ne = to_ne_bytes(v);
      for (usize i = 0; i < sizeof(T); ++i) {
        // Comparing both the little-endian and the native bytes with memory in the same order ties
        // this test to a little-endian target. There u32 0x01020304 is stored as 04 03 02 01.
        EXPECT_EQ(le[i], memory[i]);
        EXPECT_EQ(ne[i], memory[i]);
        EXPECT_EQ(be[i], memory[sizeof(T) - 1 - i]);
      }
      EXPECT_TRUE(from_le_bytes<T>(le) == v);
      EXPECT_TRUE(from_be_bytes<T>(be) == v);
      EXPECT_TRUE(from_ne_bytes<T>(ne) == v);
      // The swapped value has the big-endian bytes in memory.
      const T swapped = swap_bytes(v);
      ::std::memcpy(memory, &swapped, sizeof(T));
      EXPECT_EQ(::std::memcmp(memory, be.bytes, sizeof(T)), 0);
      // On such a target the big-endian conversions swap and the little-endian ones return their
      // input unchanged.
      EXPECT_TRUE(to_be(v) == swapped && from_be(swapped) == v && to_le(v) == v && from_le(v) == v);
    }
  });
}

TEST(NonZero, MakeRefusesZeroAndKeepsEverythingElse) {
  for_each_type([]<class T>() {
    EXPECT_TRUE(NonZero<T>::make(T(0)).is_none());
    EXPECT_EQ(NonZero<T>::try_from(T(0)).error().kind(), IntErrorKind::Zero);
    for (const T v : {T(1), static_cast<T>(-1), MIN<T>, MAX<T>}) {
      // MIN<T> is 0 for the unsigned types and was already covered by the refusals above; for the
      // signed types it is a valid non-zero value and gets checked.
      if (v == T(0)) continue;
      EXPECT_TRUE(NonZero<T>::make(v).is_some());
      EXPECT_TRUE(NonZero<T>::make(v)->get() == v);
      EXPECT_TRUE(NonZero<T>::try_from(v).value().get() == v);
    }
    EXPECT_TRUE(NonZero<T>::max_value().get() == MAX<T>);
    // The smallest non-zero value is 1 for unsigned types, but a signed range reaches below zero,
    // so there it stays MIN<T>.
    EXPECT_TRUE(NonZero<T>::min_value().get() == (SignedInteger<T> ? MIN<T> : T(1)));
    static_assert(sizeof(NonZero<T>) == sizeof(T));
  });
}

TEST(NonZero, ParsingAZeroValueIsTheZeroKind) {
  // Every row is parsed as i8, so 127 and -128 are the last values that fit. A minus sign is legal
  // for a signed type, which is why "-0" gets as far as the zero check and "-" alone lacks a
  // digit.
  const struct {
    const char* text;
    u32 radix;
    const char* expected; // the value, or the error kind by Debug
  } cases[] = {
      {"0", 10, "Zero"},           {"+0", 10, "Zero"},        {"-0", 10, "Zero"},        {"0000", 16, "Zero"},
      {"", 10, "Empty"},           {"-", 10, "InvalidDigit"}, {"x", 10, "InvalidDigit"}, {"128", 10, "PosOverflow"},
      {"-129", 10, "NegOverflow"}, {"-128", 10, "-128"},      {"7f", 16, "127"},         {"-1", 2, "-1"},
  };
  for (const auto& c : cases) {
    const auto parsed = NonZero<i8>::from_str_radix(Str::from_utf8_unchecked(c.text, ::std::strlen(c.text)), c.radix);
    // Value and error become one string, so a single comparison covers both outcomes. to_string
    // takes the i8 as an int and prints a number, not a character.
    const ::std::string got = parsed.is_ok() ? ::std::to_string(parsed.value().get())
                                             : text(format(format_args<"{:?}">(parsed.error().kind())));
    EXPECT_EQ(got, c.expected) << '"' << c.text << '"';
  }
  EXPECT_EQ(NonZero<u64>::from_str("18446744073709551615").value().get(), ~u64(0));
  EXPECT_EQ(NonZero<u64>::from_str("0").error(), ParseIntError(IntErrorKind::Zero));
  // An unsigned type accepts no minus sign, so this fails on the sign and not as an overflow.
  EXPECT_EQ(NonZero<u64>::from_str("-1").error(), ParseIntError(IntErrorKind::InvalidDigit));
  EXPECT_EQ(text(format(format_args<"{}">(NonZero<u64>::from_str("00").error()))),
            "number would be zero for non-zero type");
}

TEST(NonZero, MembersStayNonZero) {
  // The dereference needs make to have returned a value, which holds because both constants are
  // non-zero.
  const NonZero<u8> two = *NonZero<u8>::make(2), big = *NonZero<u8>::make(200);
  // 2 * 200 is 400, above 255: the checked form gives none and the saturating form stops at 255.
  EXPECT_TRUE(two.checked_mul(big).is_none());
  EXPECT_EQ(two.saturating_mul(big).get(), 255);
  // 2 to the 7th is 128 and still fits; the 8th power is 256, one past the maximum.
  EXPECT_EQ(two.checked_pow(7)->get(), 128);
  EXPECT_TRUE(two.checked_pow(8).is_none());
  EXPECT_EQ(two.saturating_pow(8).get(), 255);
  EXPECT_TRUE(big.checked_add(56).is_none());
  EXPECT_EQ(big.checked_add(55)->get(), 255);
  EXPECT_EQ(big.saturating_add(100).get(), 255);
  // 200 lies between 128 and 256, and between 100 and 1000, so the logarithms round down to 7 and
  // 2.
  EXPECT_EQ(big.ilog2(), 7u);
  EXPECT_EQ(big.ilog10(), 2u);
  EXPECT_TRUE(two.is_power_of_two() && !big.is_power_of_two());
  EXPECT_EQ(NonZero<u8>::make(100)->checked_next_power_of_two()->get(), 128);
  // The next power after 129 is 256, which u8 cannot hold.
  EXPECT_TRUE(NonZero<u8>::make(129)->checked_next_power_of_two().is_none());
  // The sum 1 + 255 is 256 and does not fit in u8, yet the midpoint must still come out as 128.
  EXPECT_EQ(NonZero<u8>::make(1)->midpoint(NonZero<u8>::max_value()).get(), 128);
  // 200 is 0b11001000: the top bit is set, three zeros end it and three bits are ones.
  EXPECT_EQ(big.leading_zeros(), 0u);
  EXPECT_EQ(big.trailing_zeros(), 3u);
  EXPECT_EQ(big.count_ones(), 3u);

  // -128 has no positive counterpart in i8, so every way of negating it shows its own overflow
  // rule: none, wrapping back to -128, saturating at 127, or a flag. Only unsigned_abs can return
  // the true 128.
  const NonZero<i8> minimum = NonZero<i8>::min_value(), minus_three = *NonZero<i8>::make(-3);
  EXPECT_TRUE(minus_three.is_negative() && !minus_three.is_positive());
  EXPECT_EQ(minus_three.abs().get(), 3);
  EXPECT_TRUE(minimum.checked_abs().is_none());
  EXPECT_EQ(minimum.wrapping_abs().get(), -128);
  EXPECT_EQ(minimum.saturating_abs().get(), 127);
  EXPECT_TRUE(minimum.overflowing_abs().overflowed && minimum.overflowing_neg().overflowed);
  EXPECT_EQ(minimum.unsigned_abs().get(), 128);
  EXPECT_TRUE(minimum.checked_neg().is_none());
  EXPECT_EQ(minus_three.checked_neg()->get(), 3);
  EXPECT_EQ(minimum.saturating_neg().get(), 127);
  EXPECT_EQ(minimum.wrapping_neg().get(), -128);
  // The product is -300, so it saturates at the lower end, not the upper.
  EXPECT_EQ(minus_three.saturating_mul(*NonZero<i8>::make(100)).get(), -128);
  VESK_EXPECT_PANIC(minimum.abs(), "attempt to negate with overflow");

  EXPECT_TRUE(two < big && two == *NonZero<u8>::make(2));
  // Debug prints the bare number with no wrapper name, and the radix forms follow the inner
  // integer: 200 is c8 in hex, and # adds the 0b prefix.
  EXPECT_EQ(text(format(format_args<"{} {:?} {:x} {:#b}">(big, big, big, two))), "200 200 c8 0b10");
}

} // namespace
