// The number errors: messages, Debug forms, checked conversions and the
// reporters of the panicking integer operations.

#include "alloc/src/io/error.h"
#include "core/src/num/int_error.h"
#include "core/src/num/overflow_panic.h"
#include "core/src/num/try_from_int.h"
#include "support/panic.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vesk;
using core::num::try_from_int;
using vesk::testing::format;

// The kind prints as its bare name under Debug, while the error wraps that name in a struct with a
// kind field. The rows hold the name once and the test builds the longer form from it.
TEST(IntError, ParseIntErrorMessagesAndDebug) {
  const struct {
    IntErrorKind kind;
    const char* message;
    const char* name;
  } cases[] = {
      {IntErrorKind::Empty, "cannot parse integer from empty string", "Empty"},
      {IntErrorKind::InvalidDigit, "invalid digit found in string", "InvalidDigit"},
      {IntErrorKind::PosOverflow, "number too large to fit in target type", "PosOverflow"},
      {IntErrorKind::NegOverflow, "number too small to fit in target type", "NegOverflow"},
      {IntErrorKind::Zero, "number would be zero for non-zero type", "Zero"},
      {IntErrorKind::NotAPowerOfTwo, "number is not a power of two", "NotAPowerOfTwo"},
  };
  for (const auto& c : cases) {
    const ParseIntError error(c.kind);
    EXPECT_EQ(format(format_args<"{}">(error)), c.message);
    EXPECT_EQ(format(format_args<"{:?}">(c.kind)), c.name);
    EXPECT_EQ(format(format_args<"{:?}">(error)), ::std::string("ParseIntError { kind: ") + c.name + " }");
  }
}

// Only four kinds have a message here; Empty and InvalidDigit have a death test of their own.
// Debug uses the tuple form, without a field name, unlike ParseIntError.
TEST(IntError, TryFromIntErrorMessagesAndDebug) {
  const struct {
    IntErrorKind kind;
    const char* message;
    const char* debug;
  } cases[] = {
      {IntErrorKind::PosOverflow, "number too large to fit in target type", "TryFromIntError(PosOverflow)"},
      {IntErrorKind::NegOverflow, "number too small to fit in target type", "TryFromIntError(NegOverflow)"},
      {IntErrorKind::Zero, "number would be zero for non-zero type", "TryFromIntError(Zero)"},
      {IntErrorKind::NotAPowerOfTwo, "number is not a power of two", "TryFromIntError(NotAPowerOfTwo)"},
  };
  for (const auto& c : cases) {
    const TryFromIntError error(c.kind);
    EXPECT_EQ(format(format_args<"{}">(error)), c.message);
    EXPECT_EQ(format(format_args<"{:?}">(error)), c.debug);
  }
  // The pretty form puts the field on its own line, indented by four spaces and followed by a
  // comma.
  EXPECT_EQ(format(format_args<"{:#?}">(TryFromIntError(IntErrorKind::Zero))), "TryFromIntError(\n    Zero,\n)");
  // description() returns a fixed notice and not the message for the kind, so callers that want
  // the reason must format the error.
  EXPECT_EQ(vesk::testing::view(TryFromIntError(IntErrorKind::Zero).description()),
            "description() is deprecated; use Display");
}

// Both messages go through the padding: width, alignment and precision
// apply. The Debug forms take the pretty layout.
TEST(IntError, MessagesArePadded) {
  const ParseIntError empty(IntErrorKind::Empty);
  // The message has 38 characters, so a width of 40 adds two spaces, on the left because of the
  // right alignment.
  EXPECT_EQ(format(format_args<"[{:>40}]">(empty)), "[  cannot parse integer from empty string]");
  // Precision cuts the text to its first six characters.
  EXPECT_EQ(format(format_args<"[{:.6}]">(empty)), "[cannot]");
  // This message also has 38 characters, more than the width of 34, so no fill appears: width is a
  // minimum and never shortens.
  EXPECT_EQ(format(format_args<"[{:*^34}]">(TryFromIntError(IntErrorKind::NegOverflow))),
            "[number too small to fit in target type]");
  // Precision applies before width: the text is cut to the 6 characters of "number", then filled
  // with 24 dashes up to 30.
  EXPECT_EQ(format(format_args<"[{:-<30.6}]">(TryFromIntError(IntErrorKind::PosOverflow))),
            "[number------------------------]");
  EXPECT_EQ(format(format_args<"{:#?}">(empty)), "ParseIntError {\n    kind: Empty,\n}");
}

// Both kinds describe faults in text, which a conversion between integers never reads, so they
// have no message in this type. The line breaks around the expected text require the panic message
// to fill its whole line.
TEST(IntErrorDeathTest, TryFromIntErrorOfATextKindIsUnreachable) {
  VESK_EXPECT_PANIC(format(format_args<"{}">(TryFromIntError(IntErrorKind::Empty))),
                    "\ninternal error: entered unreachable code\n");
  VESK_EXPECT_PANIC(format(format_args<"{}">(TryFromIntError(IntErrorKind::InvalidDigit))),
                    "\ninternal error: entered unreachable code\n");
}

// To comes first so that callers name only the target and From is deduced from the argument. A
// success returns plain "ok" without the value, so the table below checks whether a conversion
// fits, not what it yields.
template <class To, class From>::std::string convert(From value) {
  const auto result = try_from_int<To>(value);
  if (result.is_ok()) return "ok";
  return format(format_args<"{:?}">(result.error()));
}

// The rows sit on both sides of each limit, with sources wider, narrower and as wide as the
// target. Width alone does not decide: i8 -1 fails for u128 because of its sign, and u8 128 fails
// for i8, which ends at 127. INT64_MIN is widened to i128 before 1 is subtracted, as the
// subtraction would overflow in 64 bits.
TEST(TryFromInt, EveryPairOfSignsAtTheEdges) {
  const struct {
    ::std::string actual, expected;
  } cases[] = {
      {convert<u8>(i64{255}), "ok"},
      {convert<u8>(i64{256}), "TryFromIntError(PosOverflow)"},
      {convert<u8>(i64{-1}), "TryFromIntError(NegOverflow)"},
      {convert<u8>(u64{0}), "ok"},
      {convert<i8>(i32{-128}), "ok"},
      {convert<i8>(i32{-129}), "TryFromIntError(NegOverflow)"},
      {convert<i8>(i32{127}), "ok"},
      {convert<i8>(u8{128}), "TryFromIntError(PosOverflow)"},
      {convert<i64>(u64{1} << 63), "TryFromIntError(PosOverflow)"},
      {convert<i64>((u64{1} << 63) - 1), "ok"},
      {convert<u64>(i64{-1}), "TryFromIntError(NegOverflow)"},
      {convert<u64>(INT64_MAX), "ok"},
      {convert<u128>(i8{-1}), "TryFromIntError(NegOverflow)"},
      {convert<u128>(UINT64_MAX), "ok"},
      {convert<i128>(~u128{0}), "TryFromIntError(PosOverflow)"},
      {convert<i64>(static_cast<i128>(INT64_MIN) - 1), "TryFromIntError(NegOverflow)"},
      {convert<i64>(static_cast<i128>(INT64_MIN)), "ok"},
      {convert<u32>(static_cast<u128>(UINT32_MAX) + 1), "TryFromIntError(PosOverflow)"},
      {convert<i32>(i8{-128}), "ok"},
      {convert<u16>(i16{-32768}), "TryFromIntError(NegOverflow)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
  // convert drops the converted number, so these two lines check that the value itself survives,
  // once negative and once at the top of u32.
  EXPECT_EQ(try_from_int<i8>(i64{-100}).value(), -100);
  EXPECT_EQ(try_from_int<u32>(u128{0xFFFFFFFF}).value(), 0xFFFFFFFFu);
}

// A conversion error as an I/O error: boxed, with its message and kind.
TEST(TryFromInt, AsAnIoError) {
  // The caller chooses the I/O kind; it is not derived from PosOverflow. The boxed error supplies
  // the message, which Display passes on without adding the kind.
  const core::io::Error error =
      alloc::io::new_error(core::io::ErrorKind::InvalidInput, TryFromIntError(IntErrorKind::PosOverflow));
  EXPECT_EQ(error.kind(), core::io::ErrorKind::InvalidInput);
  EXPECT_EQ(format(format_args<"{}">(error)), "number too large to fit in target type");
}

TEST(OverflowPanicDeathTest, EveryReporterNamesItsOperationAndTheCaller) {
  using namespace core::num;
  // All reporters share one signature, so a table of function pointers can hold them. The last two
  // report an argument outside the function's domain, not an overflow.
  const struct {
    void (*report)(const Location&);
    const char* message;
  } cases[] = {
      {&overflow_panic::add, "attempt to add with overflow"},
      {&overflow_panic::sub, "attempt to subtract with overflow"},
      {&overflow_panic::mul, "attempt to multiply with overflow"},
      {&overflow_panic::neg, "attempt to negate with overflow"},
      {&overflow_panic::rem, "attempt to calculate the remainder with overflow"},
      {&overflow_panic::shl, "attempt to shift left with overflow"},
      {&overflow_panic::shr, "attempt to shift right with overflow"},
      {&overflow_panic::pow, "attempt to exponentiate with overflow"},
      {&overflow_panic::cast_integer, "attempt to cast integer with overflow"},
      {&int_sqrt::panic_for_negative_argument, "argument of integer square root cannot be negative"},
      {&int_log10::panic_for_nonpositive_argument, "argument of integer logarithm must be positive"},
  };
  for (const auto& c : cases) {
    // An invented location, so the panic can only name it if the reporter uses the one it was
    // handed and not its own place or this test's.
    const Location here{"user/code.vk", 12, 34};
    // The expected text joins the location line, as file:line:column, with the message on the next
    // line, so each row checks both parts together.
    VESK_EXPECT_PANIC(c.report(here), ::std::string("panicked at user/code.vk:12:34:\n") + c.message + "\n");
  }
}

} // namespace
