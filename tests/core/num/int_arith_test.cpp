// The overflow-aware integer methods, every form of every operation, for
// every width and sign, checked against an exact reference at the edges of
// each type: MIN, MAX, 0, ±1 and their neighbours, the halves, and the
// shift widths.

#include "core/src/num/int_arith.h"
#include "core/src/num/int_math.h"
#include "exact.h"
#include "support/panic.h"
#include "support/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vesk;
using namespace vesk::core::num;
using vesk::testing::Exact;

// The tests put this name in failure messages, since the same checks run for ten types. A type
// added to for_each_type needs a branch here too, because a type that matches none would run off
// the end without returning a value.
template <class T> const char* name_of() {
  if constexpr (::std::is_same_v<T, u8>) return "u8";
  if constexpr (::std::is_same_v<T, u16>) return "u16";
  if constexpr (::std::is_same_v<T, u32>) return "u32";
  if constexpr (::std::is_same_v<T, u64>) return "u64";
  if constexpr (::std::is_same_v<T, u128>) return "u128";
  if constexpr (::std::is_same_v<T, i8>) return "i8";
  if constexpr (::std::is_same_v<T, i16>) return "i16";
  if constexpr (::std::is_same_v<T, i32>) return "i32";
  if constexpr (::std::is_same_v<T, i64>) return "i64";
  if constexpr (::std::is_same_v<T, i128>) return "i128";
}

// Results are compared and reported as text made through Exact. A stream would print 8-bit values
// as characters, and has no standard output for 128-bit ones.
template <class T>::std::string show(T value) { return Exact::of(value).text(); }

// Calls f once per type, with the type as an explicit template argument. The lambdas take no
// parameters, so there is nothing to deduce T from, hence the f.template operator() spelling. A
// failed EXPECT does not stop the run, so the later types are still checked.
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

// The values at the edges of T (for unsigned T, the negative ones wrap to
// the values just below MAX).
template <class T>::std::vector<T> edges() {
  // Just below the middle of the width. For u8 this is 1 << 3 = 8, so the doubled entry below is
  // 16, and 16 * 16 = 256 is the first square past MAX.
  const T half_bit = static_cast<T>(T(1) << (BITS<T> / 2 - 1));
  // The casts undo the promotion of small types to int. For unsigned types some entries coincide,
  // as MIN, MIN / 2 and 0 are all 0; that only repeats a check. For u8 the entries -3, -2 and -1
  // become 253, 254 and 255.
  return {MIN<T>,
          static_cast<T>(MIN<T> + 1),
          static_cast<T>(MIN<T> / 2),
          static_cast<T>(-3),
          static_cast<T>(-2),
          static_cast<T>(-1),
          T(0),
          T(1),
          T(2),
          T(3),
          T(7),
          half_bit,
          static_cast<T>(half_bit * 2),
          static_cast<T>(half_bit * 2 + 1),
          static_cast<T>(MAX<T> / 2),
          static_cast<T>(MAX<T> / 2 + 1),
          static_cast<T>(MAX<T> - 1),
          MAX<T>};
}

// Amounts on both sides of the width, then far beyond it. For u8, 8 and 16 reduce to 0, 9 to 1,
// and 0xFFFFFFFF to 7, so the large amounts also show that the whole amount is reduced and not cut
// off at some limit.
template <class T>::std::vector<u32> shift_amounts() {
  return {0, 1, 2, BITS<T> / 2, BITS<T> - 1, BITS<T>, BITS<T> + 1, 2 * BITS<T>, 1000, 0xFFFFFFFF};
}

// What an exact result means for each form.
template <class T> struct Expected {
  // Decides which outcome the checked, overflowing and strict forms must show. It usually means
  // that the exact result does not fit T, but the remainder and shift tests set it by their own
  // rule.
  bool overflows;
  // The low bits of the exact result. When nothing overflows this is the exact result itself, so
  // the checked and strict forms are compared with it too.
  T wrapped;
  // Read only when a saturating form is passed; the shift tests fill it with a 0 that is not
  // looked at.
  T saturated;

  // For u8, 200 + 100 = 300 gives overflows = true, wrapped = 300 - 256 = 44 and saturated = 255.
  static Expected from(const Exact& exact) {
    return {!exact.template fits<T>(), exact.template wrapped<T>(), exact.template saturated<T>()};
  }
};

// Passed in place of the saturating callable for operations without that form. check_forms tests
// for this type at compile time.
struct NotOffered {};

template <class T>::std::string show(const Option<T>& value) {
  return value.is_some() ? "Some(" + show(*value) + ")" : "None";
}

// Checks the checked, wrapping, saturating (unless NotOffered), overflowing
// and strict forms of one operation on one set of operands.
template <class T, class Checked, class Wrapping, class Saturating, class Overflowed, class Strict>
void check_forms(const ::std::string& what, const Expected<T>& expected, Checked checked, Wrapping wrapping,
                 Saturating saturating, Overflowed overflowing, Strict strict, const char* message) {
  // None on overflow. Otherwise the wrapped value serves, because it equals the exact result
  // whenever that fits.
  const Option<T> want_checked = expected.overflows ? Option<T>() : Option<T>(expected.wrapped);
  const Option<T> got_checked = checked();
  EXPECT_TRUE(got_checked == want_checked)
      << "checked_" << what << " = " << show(got_checked) << ", expected " << show(want_checked);
  EXPECT_EQ(show(wrapping()), show(expected.wrapped)) << "wrapping_" << what;
  // This has to be if constexpr: NotOffered has no call operator, so saturating() must be
  // discarded and not merely skipped at run time.
  if constexpr (!::std::is_same_v<Saturating, NotOffered>) {
    EXPECT_EQ(show(saturating()), show(expected.saturated)) << "saturating_" << what;
  }
  // One call supplies both the value and the flag. The value must be the wrapped one even when the
  // flag is set.
  const Overflowing<T> got = overflowing();
  EXPECT_EQ(show(got.value), show(expected.wrapped)) << "overflowing_" << what;
  EXPECT_EQ(got.overflowed, expected.overflows) << "overflowing_" << what;
  // The strict form has two outcomes, the exact value or a panic. It is called directly only where
  // no panic is expected.
  if (!expected.overflows) {
    EXPECT_EQ(show(strict()), show(expected.wrapped)) << "strict_" << what;
  } else {
    // Only the panic and its message matter here, so the result is cast to void.
    const vesk::testing::Caught caught = vesk::testing::catch_panic([&] { (void)strict(); });
    EXPECT_TRUE(caught.panicked) << "strict_" << what << " did not panic";
    EXPECT_EQ(caught.message, message) << "strict_" << what;
  }
}

// Builds text such as "add(u8 200, 100)". check_forms puts the form in front, which gives
// "checked_add(u8 200, 100)" in a failure.
template <class T>::std::string operands(const char* op, T a, T b) {
  return ::std::string(op) + "(" + name_of<T>() + " " + show(a) + ", " + show(b) + ")";
}

TEST(IntArith, AddSubMulAgainstTheExactResult) {
  for_each_type([]<class T>() {
    // All ordered pairs of the 18 edge values, 324 for each type. Both orders are needed because
    // subtraction is not symmetric.
    for (const T a : edges<T>())
      for (const T b : edges<T>()) {
        // The operands are widened before the arithmetic, so the reference does not wrap. Even the
        // largest case, the square of the u128 MAX, stays below 2^256.
        const Exact x = Exact::of(a), y = Exact::of(b);
        check_forms<T>(
            operands("add", a, b), Expected<T>::from(sum(x, y)), [&] { return checked_add(a, b); },
            [&] { return wrapping_add(a, b); }, [&] { return saturating_add(a, b); },
            [&] { return overflowing_add(a, b); }, [&] { return strict_add(a, b); }, "attempt to add with overflow");
        // For unsigned types each pair with a < b overflows downward: u8 0 - 1 is exactly -1,
        // which wraps to 255 and saturates to 0.
        check_forms<T>(
            operands("sub", a, b), Expected<T>::from(difference(x, y)), [&] { return checked_sub(a, b); },
            [&] { return wrapping_sub(a, b); }, [&] { return saturating_sub(a, b); },
            [&] { return overflowing_sub(a, b); }, [&] { return strict_sub(a, b); },
            "attempt to subtract with overflow");
        // For u8, 16 * 16 = 256 wraps to 0 and saturates to 255, so a wrong choice between the two
        // forms shows up at once.
        check_forms<T>(
            operands("mul", a, b), Expected<T>::from(product(x, y)), [&] { return checked_mul(a, b); },
            [&] { return wrapping_mul(a, b); }, [&] { return saturating_mul(a, b); },
            [&] { return overflowing_mul(a, b); }, [&] { return strict_mul(a, b); },
            "attempt to multiply with overflow");
      }
  });
}

TEST(IntArith, DivRemAgainstTheExactResult) {
  for_each_type([]<class T>() {
    for (const T a : edges<T>())
      for (const T b : edges<T>()) {
        // A zero divisor has no exact quotient to compare with; the next test covers it.
        if (b == T(0)) continue;
        const Exact x = Exact::of(a), y = Exact::of(b);
        // The only overflow here is a signed MIN / -1. For i8 the exact 128 wraps to -128 and
        // saturates to 127.
        check_forms<T>(
            operands("div", a, b), Expected<T>::from(quotient(x, y)), [&] { return checked_div(a, b); },
            [&] { return wrapping_div(a, b); }, [&] { return saturating_div(a, b); },
            [&] { return overflowing_div(a, b); }, [&] { return strict_div(a, b); }, "attempt to divide with overflow");
        // The remainder of MIN / -1 is 0, which fits; it still counts as an
        // overflow, since the division behind it does.
        Expected<T> rem = Expected<T>::from(remainder(x, y));
        // For i8 -128 and -1 the wrapped value stays 0 while the flag becomes true: checked must
        // give None and strict must panic, yet wrapping and overflowing still return 0.
        rem.overflows = !quotient(x, y).template fits<T>();
        check_forms<T>(
            operands("rem", a, b), rem, [&] { return checked_rem(a, b); }, [&] { return wrapping_rem(a, b); },
            NotOffered{}, [&] { return overflowing_rem(a, b); }, [&] { return strict_rem(a, b); },
            "attempt to calculate the remainder with overflow");
      }
  });
}

TEST(IntArith, AZeroDivisorPanicsInEveryFormButChecked) {
  for_each_type([]<class T>() {
    for (const T a : {MIN<T>, T(0), MAX<T>}) {
      // The checked forms report a zero divisor as None, just as they report an overflow.
      EXPECT_TRUE(checked_div(a, T(0)).is_none());
      EXPECT_TRUE(checked_rem(a, T(0)).is_none());
      EXPECT_TRUE(checked_div_euclid(a, T(0)).is_none());
      EXPECT_TRUE(checked_rem_euclid(a, T(0)).is_none());
      // Wrapping, saturating and overflowing give a value on overflow, but for a zero divisor they
      // must panic like the strict form. The case 0 / 0 is included.
      VESK_EXPECT_PANIC(wrapping_div(a, T(0)), "attempt to divide by zero");
      VESK_EXPECT_PANIC(saturating_div(a, T(0)), "attempt to divide by zero");
      VESK_EXPECT_PANIC(overflowing_div(a, T(0)), "attempt to divide by zero");
      VESK_EXPECT_PANIC(strict_div(a, T(0)), "attempt to divide by zero");
      VESK_EXPECT_PANIC(div_euclid(a, T(0)), "attempt to divide by zero");
      VESK_EXPECT_PANIC(div_ceil(a, T(0)), "attempt to divide by zero");
      // The remainder forms have their own message, distinct from the one for division.
      VESK_EXPECT_PANIC(wrapping_rem(a, T(0)), "attempt to calculate the remainder with a divisor of zero");
      VESK_EXPECT_PANIC(strict_rem(a, T(0)), "attempt to calculate the remainder with a divisor of zero");
      VESK_EXPECT_PANIC(rem_euclid(a, T(0)), "attempt to calculate the remainder with a divisor of zero");
    }
  });
}

TEST(IntArith, NegAndAbsAgainstTheExactResult) {
  for_each_type([]<class T>() {
    for (const T a : edges<T>()) {
      const Exact x = Exact::of(a);
      const ::std::string what = ::std::string("(") + name_of<T>() + " " + show(a) + ")";
      // For signed types only MIN overflows, in negation and in abs alike: the i8 result 128 wraps
      // back to -128 and saturates to 127.
      if constexpr (SignedInteger<T>) {
        check_forms<T>(
            "neg" + what, Expected<T>::from(negated(x)), [&] { return checked_neg(a); },
            [&] { return wrapping_neg(a); }, [&] { return saturating_neg(a); }, [&] { return overflowing_neg(a); },
            [&] { return strict_neg(a); }, "attempt to negate with overflow");
        // Exact keeps its sign apart from its magnitude, so clearing the flag gives the absolute
        // value, even for MIN, where T itself cannot hold it.
        Exact magnitude = x;
        magnitude.negative = false;
        check_forms<T>(
            "abs" + what, Expected<T>::from(magnitude), [&] { return checked_abs(a); }, [&] { return wrapping_abs(a); },
            [&] { return saturating_abs(a); }, [&] { return overflowing_abs(a); }, [&] { return strict_abs(a); },
            "attempt to negate with overflow");
        // Compared with the exact text and not with a value of T, because the result for MIN lies
        // outside T: i8 -128 must give 128.
        EXPECT_EQ(show(unsigned_abs(a)), magnitude.text()) << "unsigned_abs" << what;
      } else {
        // For unsigned types 0 is the only value whose negation fits. Negating u8 1 gives -1,
        // which wraps to 255.
        check_forms<T>(
            "neg" + what, Expected<T>::from(negated(x)), [&] { return checked_neg(a); },
            [&] { return wrapping_neg(a); }, NotOffered{}, [&] { return overflowing_neg(a); },
            [&] { return strict_neg(a); }, "attempt to negate with overflow");
      }
    }
  });
}

// a * 2^n and floor(a / 2^n), exactly.
Exact times_power_of_two(Exact a, u32 n) {
  // Doubles n times. The caller keeps n below the width, so the value stays below 2^255 and inside
  // the range Exact can hold.
  for (u32 i = 0; i < n; ++i) a = sum(a, a);
  return a;
}
// Works on the exact value, so that the reference does not lean on the built-in >> of T that it is
// meant to check.
template <class T> T floor_shift(T a, u32 n) {
  // Repeated floor halving: (a - (a mod 2)) / 2, with the remainder taken
  // toward negative infinity.
  Exact x = Exact::of(a);
  for (u32 i = 0; i < n; ++i) {
    // Makes an odd negative value even by moving it down: -3 becomes -4, then halves to -2.
    // Halving the magnitude alone would give -1. A value of -1 goes to -2 and back to -1, so it
    // stays there however often it is shifted.
    if (x.negative && (x.low & 1)) x = difference(x, Exact::of(1));
    // Shifting low alone is enough, because the magnitude of a T, even after the step down, fits
    // in 128 bits.
    x.low >>= 1;
    x = normalized(x);
  }
  return x.template wrapped<T>();
}

// Only the amount decides overflow, not the bits pushed out: u8 200 << 1 is 144 and counts as no
// overflow, while a shift by 8 overflows even for 0.
TEST(IntArith, ShiftsOverflowOnTheAmount) {
  for_each_type([]<class T>() {
    for (const T a : edges<T>())
      for (const u32 amount : shift_amounts<T>()) {
        // The amount that the wrapping and overflowing forms must really use: for u8, 9 shifts by
        // 1 and 8 shifts by 0.
        const u32 effective = amount % BITS<T>;
        const ::std::string what =
            ::std::string("(") + name_of<T>() + " " + show(a) + ", " + ::std::to_string(amount) + ")";
        Expected<T> left{amount >= BITS<T>, times_power_of_two(Exact::of(a), effective).template wrapped<T>(), T(0)};
        check_forms<T>(
            "shl" + what, left, [&] { return checked_shl(a, amount); }, [&] { return wrapping_shl(a, amount); },
            NotOffered{}, [&] { return overflowing_shl(a, amount); }, [&] { return strict_shl(a, amount); },
            "attempt to shift left with overflow");
        // For signed types the reference rounds toward negative infinity, so it expects a shift
        // that keeps the sign.
        Expected<T> right{amount >= BITS<T>, floor_shift(a, effective), T(0)};
        check_forms<T>(
            "shr" + what, right, [&] { return checked_shr(a, amount); }, [&] { return wrapping_shr(a, amount); },
            NotOffered{}, [&] { return overflowing_shr(a, amount); }, [&] { return strict_shr(a, amount); },
            "attempt to shift right with overflow");
      }
  });
}

TEST(IntArith, PowAgainstRepeatedMultiplication) {
  for_each_type([]<class T>() {
    ::std::vector<T> bases = edges<T>();
    // For unsigned types the negative bases wrap to values near MAX, for example 251 and 246 in
    // u8.
    for (const int small : {5, 10, -5, -10}) bases.push_back(static_cast<T>(small));
    // The exponents around the width put powers of two right at the limits: 2^7 = 128 fits u8 but
    // not i8, (-2)^7 = -128 just fits i8, and 2^8 overflows both. Exponent 0 must give 1 for every
    // base, 0 included.
    const u32 exponents[] = {0, 1, 2, 3, 5, 7, 8, BITS<T> / 2 - 1, BITS<T> / 2, BITS<T> - 1, BITS<T>, 200};
    for (const T base : bases)
      for (const u32 exp : exponents) {
        Exact power = Exact::of(1);
        // A second product kept modulo 2^128. It is unsigned, so its wrapping is well defined, and
        // a negative base is sign-extended by the cast, which leaves the low bits right for every
        // narrower T.
        u128 wrapped = 1;
        for (u32 i = 0; i < exp; ++i) {
          power = product(power, Exact::of(base));
          wrapped *= static_cast<u128>(base);
        }
        // A power past 2^256 keeps only its sign: its wrapped value comes
        // from the multiplication modulo 2^128, which agrees with the exact
        // one wherever both exist.
        Expected<T> expected = Expected<T>::from(power);
        // While the exact power still exists, the two references must agree with each other before
        // either is used to judge the code.
        if (!power.huge) {
          EXPECT_EQ(show(expected.wrapped), show(static_cast<T>(wrapped)));
        }
        // Only the wrapped value is replaced. The overflow flag and the saturated value still come
        // from power, which needs no more than its size and sign for them.
        expected.wrapped = static_cast<T>(wrapped);
        const ::std::string what =
            ::std::string("(") + name_of<T>() + " " + show(base) + ", " + ::std::to_string(exp) + ")";
        check_forms<T>(
            "pow" + what, expected, [&] { return checked_pow(base, exp); }, [&] { return wrapping_pow(base, exp); },
            [&] { return saturating_pow(base, exp); }, [&] { return overflowing_pow(base, exp); },
            [&] { return strict_pow(base, exp); }, "attempt to exponentiate with overflow");
      }
  });
}

TEST(IntArith, EuclideanDivisionAndDivCeil) {
  for_each_type([]<class T>() {
    for (const T a : edges<T>())
      for (const T b : edges<T>()) {
        if (b == T(0)) continue;
        const Exact x = Exact::of(a), y = Exact::of(b);
        // Truncated division, where the remainder takes the sign of the dividend: -7 / 2 gives q =
        // -3 and r = -1.
        Exact q = quotient(x, y), r = remainder(x, y);
        // Move a negative remainder up by |b|, and the quotient the other way.
        if (r.negative) {
          // |b| is formed as an Exact because the magnitude of MIN does not fit T.
          Exact magnitude = y;
          magnitude.negative = false;
          r = sum(r, magnitude);
          // Keeps a = q * b + r true. For -7 and 2, r becomes 1 and q becomes -4; for -7 and -2, q
          // goes from 3 to 4.
          q = y.negative ? sum(q, Exact::of(1)) : difference(q, Exact::of(1));
        }
        const ::std::string what = operands("euclid", a, b);
        // Only a signed MIN by -1 fails this. Its remainder, 0, would fit, but the quotient
        // decides for both operations.
        if (q.template fits<T>()) {
          EXPECT_EQ(show(div_euclid(a, b)), q.text()) << what;
          EXPECT_EQ(show(rem_euclid(a, b)), r.text()) << what;
          EXPECT_EQ(show(checked_div_euclid(a, b)), "Some(" + q.text() + ")") << what;
          EXPECT_EQ(show(checked_rem_euclid(a, b)), "Some(" + r.text() + ")") << what;
        } else {
          EXPECT_TRUE(checked_div_euclid(a, b).is_none()) << what;
          EXPECT_TRUE(checked_rem_euclid(a, b).is_none()) << what;
          VESK_EXPECT_PANIC(div_euclid(a, b), "attempt to divide with overflow");
          VESK_EXPECT_PANIC(rem_euclid(a, b), "attempt to calculate the remainder with overflow");
        }
        // Checked whether or not the quotient fits: i8 -128 by -1 must give a quotient of -128 and
        // a remainder of 0.
        EXPECT_EQ(show(wrapping_div_euclid(a, b)), show(q.template wrapped<T>())) << what;
        EXPECT_EQ(show(wrapping_rem_euclid(a, b)), show(r.template wrapped<T>())) << what;

        // The ceiling: the truncated quotient, one up when the exact
        // quotient is positive and inexact.
        Exact ceiling = quotient(x, y);
        // 7 / 2 truncates to 3 and goes up to 4, while -7 / 2 truncates to -3, which is already
        // the ceiling. A zero dividend leaves no remainder, so its sign does not matter.
        if (!remainder(x, y).is_zero() && x.negative == y.negative) ceiling = sum(ceiling, Exact::of(1));
        if (ceiling.template fits<T>())
          EXPECT_EQ(show(div_ceil(a, b)), ceiling.text()) << operands("div_ceil", a, b);
        else
          VESK_EXPECT_PANIC(div_ceil(a, b), "attempt to divide with overflow");
      }
  });
}

TEST(IntMath, AbsDiffAndMidpoint) {
  for_each_type([]<class T>() {
    for (const T a : edges<T>())
      for (const T b : edges<T>()) {
        Exact distance = difference(Exact::of(a), Exact::of(b));
        // The distance may lie outside a signed T: i8 -128 and 127 are 255 apart. That is why it
        // is compared as text.
        distance.negative = false;
        EXPECT_EQ(show(abs_diff(a, b)), distance.text()) << operands("abs_diff", a, b);
        // Half the exact sum, toward zero (toward negative infinity is the
        // same for unsigned sums, which are never negative).
        Exact half = sum(Exact::of(a), Exact::of(b));
        // Shifts the two 128-bit halves right as one number, which the 129-bit sum of two u128
        // values needs. The low bit of high must be moved into low before high is shifted, or it
        // would be lost. Only the magnitude is halved, so -3 gives -1.
        half.low = (half.low >> 1) | (half.high << 127);
        half.high >>= 1;
        // A sum of -1 leaves magnitude 0 with the negative flag still set, so the value is
        // normalized before its text is compared with that of a plain 0.
        half = normalized(half);
        EXPECT_EQ(show(midpoint(a, b)), half.text()) << operands("midpoint", a, b);
      }
  });
}

TEST(IntMath, IsqrtBracketsTheRoot) {
  for_each_type([]<class T>() {
    ::std::vector<T> values = edges<T>();
    // Perfect squares and their neighbours, where a root that is off by one shows. All of them fit
    // i8.
    for (const u64 square : {4u, 9u, 15u, 16u, 17u, 99u, 100u, 101u}) values.push_back(static_cast<T>(square));
    for (const T n : values) {
      if constexpr (SignedInteger<T>) {
        // A negative value has no root to bracket, so after the None and panic checks the loop
        // moves on.
        if (n < 0) {
          EXPECT_TRUE(checked_isqrt(n).is_none());
          VESK_EXPECT_PANIC(isqrt(n), "argument of integer square root cannot be negative");
          continue;
        }
      }
      const T root = isqrt(n);
      // The next root is kept as an Exact because its square can leave T: for u8 255 the root is
      // 15, and 16 * 16 = 256.
      const Exact r = Exact::of(root), next = sum(r, Exact::of(1));
      // root^2 <= n < (root + 1)^2
      EXPECT_FALSE(less(Exact::of(n), product(r, r))) << name_of<T>() << " isqrt(" << show(n) << ") = " << show(root);
      EXPECT_TRUE(less(Exact::of(n), product(next, next)))
          << name_of<T>() << " isqrt(" << show(n) << ") = " << show(root);
      EXPECT_EQ(show(checked_isqrt(n)), "Some(" + show(root) + ")");
    }
  });
}

TEST(IntMath, LogarithmsBracketTheValue) {
  for_each_type([]<class T>() {
    ::std::vector<T> values = edges<T>();
    // In 8-bit types the larger values wrap: 999 becomes 231 in u8 and -25 in i8, and 1024 becomes
    // 0. The loop sorts them by their value after the cast, so those that end up at 0 or below go
    // through the panic checks.
    for (const u64 v : {9u, 10u, 11u, 99u, 100u, 999u, 1000u, 1024u, 1023u}) values.push_back(static_cast<T>(v));
    for (const T n : values) {
      for (const u32 base : {2u, 3u, 10u, 16u, 36u, 100u}) {
        // Each base listed fits even i8, whose MAX is 127. The check keeps a larger base, if one
        // is added, from wrapping into a different one.
        if (!Exact::of(base).template fits<T>()) continue;
        const T b = static_cast<T>(base);
        const ::std::string what = operands("ilog", n, b);
        // For unsigned types this catches only 0.
        if (n <= T(0)) {
          EXPECT_TRUE(checked_ilog(n, b).is_none()) << what;
          VESK_EXPECT_PANIC(ilog(n, b), "argument of integer logarithm must be positive");
          continue;
        }
        const u32 log = ilog(n, b);
        // base^log <= n < base^(log + 1)
        Exact power = Exact::of(1);
        // For 99 in base 10 the log is 1, as 10 <= 99 < 100. The upper bound can exceed T, as
        // 2^128 does for the u128 MAX, so both bounds are computed exactly.
        for (u32 i = 0; i < log; ++i) power = product(power, Exact::of(b));
        EXPECT_FALSE(less(Exact::of(n), power)) << what << " = " << log;
        EXPECT_TRUE(less(Exact::of(n), product(power, Exact::of(b)))) << what << " = " << log;
        EXPECT_TRUE(checked_ilog(n, b) == Option<u32>(log)) << what;
        // The fixed-base functions are held to the general result that has just been bracketed.
        if (base == 2) {
          EXPECT_EQ(ilog2(n), log) << what;
          EXPECT_TRUE(checked_ilog2(n) == Option<u32>(log)) << what;
        }
        if (base == 10) {
          EXPECT_EQ(ilog10(n), log) << what;
          EXPECT_TRUE(checked_ilog10(n) == Option<u32>(log)) << what;
        }
      }
      // These functions take no base, so their failures are checked once for each value, outside
      // the base loop.
      if (n <= T(0)) {
        EXPECT_TRUE(checked_ilog2(n).is_none());
        EXPECT_TRUE(checked_ilog10(n).is_none());
        VESK_EXPECT_PANIC(ilog2(n), "argument of integer logarithm must be positive");
        VESK_EXPECT_PANIC(ilog10(n), "argument of integer logarithm must be positive");
      }
    }
    // Powers of 0 and 1 never grow, so neither can serve as a base. The argument 100 is positive
    // in every type, which leaves the base as the only reason to fail.
    EXPECT_TRUE(checked_ilog(T(100), T(1)).is_none());
    EXPECT_TRUE(checked_ilog(T(100), T(0)).is_none());
    VESK_EXPECT_PANIC(ilog(T(100), T(1)), "base of integer logarithm must be at least 2");
  });
}

TEST(IntMath, PowersOfTwo) {
  for_each_type([]<class T>() {
    if constexpr (UnsignedInteger<T>) {
      for (const T n : edges<T>()) {
        // n & (n - 1) clears the lowest set bit, leaving 0 if there was only one. Zero passes that
        // test as well, so it is excluded separately.
        EXPECT_EQ(is_power_of_two(n), n != 0 && (n & (n - 1)) == 0) << show(n);
        // The smallest power of two that is >= n, by doubling.
        Exact power = Exact::of(1);
        while (less(power, Exact::of(n))) power = sum(power, power);
        // The doubling starts at 1, so n = 0 expects 1. A value above the top power of two does
        // not fit: u8 253 needs 256, so checked gives None and the plain form panics.
        if (power.template fits<T>()) {
          EXPECT_EQ(show(next_power_of_two(n)), power.text()) << name_of<T>() << " " << show(n);
          EXPECT_EQ(show(checked_next_power_of_two(n)), "Some(" + power.text() + ")");
        } else {
          EXPECT_TRUE(checked_next_power_of_two(n).is_none()) << show(n);
          VESK_EXPECT_PANIC(next_power_of_two(n), "attempt to add with overflow");
        }
      }
    }
  });
}

// Every panicking form names the line that called it.
TEST(IntArith, PanicsReportTheCallersLine) {
  // Volatile keeps the compiler from working the operands out in advance, and static lets the
  // lambdas below read them without a capture.
  static volatile i32 zero = 0;
  static volatile i32 minimum = MIN<i32>;
  static volatile u8 big = 200;
  // Each row must stay on a single line: __LINE__ is the expected line of the panic raised by the
  // call beside it, so wrapping a row could separate the two.
  const vesk::testing::ReportCase cases[] = {
      {__LINE__, [] { (void)strict_add<u8>(big, big); }, "attempt to add with overflow"},
      {__LINE__, [] { (void)strict_sub<u8>(0, big); }, "attempt to subtract with overflow"},
      {__LINE__, [] { (void)strict_mul<u8>(big, 2); }, "attempt to multiply with overflow"},
      {__LINE__, [] { (void)strict_div<i32>(minimum, -1); }, "attempt to divide with overflow"},
      {__LINE__, [] { (void)strict_div<i32>(1, zero); }, "attempt to divide by zero"},
      {__LINE__, [] { (void)strict_rem<i32>(minimum, -1); }, "attempt to calculate the remainder with overflow"},
      {__LINE__, [] { (void)wrapping_rem<i32>(1, zero); }, "attempt to calculate the remainder with a divisor of zero"},
      {__LINE__, [] { (void)strict_neg<i32>(minimum); }, "attempt to negate with overflow"},
      {__LINE__, [] { (void)strict_abs<i32>(minimum); }, "attempt to negate with overflow"},
      {__LINE__, [] { (void)strict_shl<u8>(1, 8); }, "attempt to shift left with overflow"},
      {__LINE__, [] { (void)strict_shr<i32>(1, 32); }, "attempt to shift right with overflow"},
      {__LINE__, [] { (void)strict_pow<u8>(big, 2); }, "attempt to exponentiate with overflow"},
      {__LINE__, [] { (void)isqrt<i32>(minimum); }, "argument of integer square root cannot be negative"},
      {__LINE__, [] { (void)ilog10<i32>(zero); }, "argument of integer logarithm must be positive"},
      {__LINE__, [] { (void)ilog2<i32>(minimum); }, "argument of integer logarithm must be positive"},
      {__LINE__, [] { (void)ilog<i32>(8, 1); }, "base of integer logarithm must be at least 2"},
      {__LINE__, [] { (void)next_power_of_two<u8>(big); }, "attempt to add with overflow"},
      {__LINE__, [] { (void)div_euclid<i32>(minimum, -1); }, "attempt to divide with overflow"},
  };
  VESK_EXPECT_REPORTS(cases);
}

// The forms are usable while compiling.
static_assert(checked_add<u8>(200, 100).is_none() && saturating_sub<i8>(-100, 100) == -128);
// 0x100 * 0x100 is 0x10000, whose low 16 bits are 0. (-2)^63 is exactly MIN, so strict_pow must
// reach it without reporting overflow, although 2^63 does not fit i64.
static_assert(wrapping_mul<u16>(0x100, 0x100) == 0 && strict_pow<i64>(-2, 63) == MIN<i64>);
// The root of 2^128 - 1 is 2^64 - 1, since 2^64 squared would be one too many. The second constant
// is 10^19, the largest power of ten in u64.
static_assert(isqrt<u128>(~u128(0)) == ~u64(0) && ilog10<u64>(10000000000000000000u) == 19);

} // namespace
