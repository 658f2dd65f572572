// Utf8Error and ParseBoolError: values, equality and their messages.

#include "core/src/str/converts.h"
#include "core/src/str/parse_bool.h"
#include "core/src/str/utf8_error.h"
#include "support/sink.h"

#include <gtest/gtest.h>

namespace {

using namespace vesk;
using vesk::testing::format;

TEST(Utf8Error, Messages) {
  // The second argument is the length of the bad sequence; `None` selects the `incomplete`
  // wording, which names no length. The noun stays `bytes` even for a length of 1.
  EXPECT_EQ(format(format_args<"{}">(Utf8Error(3, u8{2}))), "invalid utf-8 sequence of 2 bytes from index 3");
  EXPECT_EQ(format(format_args<"{}">(Utf8Error(0, None))), "incomplete utf-8 byte sequence from index 0");
  EXPECT_EQ(format(format_args<"{}">(Utf8Error(~usize{0}, u8{1}))),
            "invalid utf-8 sequence of 1 bytes from index 18446744073709551615");
  // Written without padding: the placeholder's width, fill and precision
  // do not reach the message.
  EXPECT_EQ(format(format_args<"[{:*^60.5}]">(Utf8Error(7, u8{3}))),
            "[invalid utf-8 sequence of 3 bytes from index 7]");
}

TEST(Utf8Error, FromValidation) {
  // 0xE2 leads a three-byte sequence and 0x82 may follow it, so the input ends before the sequence
  // is shown to be wrong.
  const u8 cut_off[] = {0xE2, 0x82};
  const auto result = core::str::from_utf8(Slice<u8>(cut_off));
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(format(format_args<"{}">(result.error())), "incomplete utf-8 byte sequence from index 0");
}

TEST(Utf8Error, EqualityComparesBothFields) {
  EXPECT_EQ(Utf8Error(4, u8{1}), Utf8Error(4, u8{1}));
  EXPECT_NE(Utf8Error(4, u8{1}), Utf8Error(5, u8{1}));
  EXPECT_NE(Utf8Error(4, u8{1}), Utf8Error(4, u8{2}));
  EXPECT_NE(Utf8Error(4, u8{1}), Utf8Error(4, None));
}

TEST(ParseBool, OnlyTheExactWords) {
  // The rejected words are near misses: other case, a space at either end, a missing or an extra
  // letter.
  const struct {
    Str text;
    int expected; // -1: error
  } cases[] = {{"true", 1},   {"false", 0}, {"", -1},       {"True", -1}, {" true", -1},
               {"true ", -1}, {"tru", -1},  {"falsey", -1}, {"1", -1},    {"FALSE", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(vesk::testing::view(c.text));
    const auto result = core::str::parse_bool(c.text);
    // `ASSERT`, since the branches below read `value()` or `error()` according to the expectation
    // and need the result to be of that kind.
    ASSERT_EQ(result.is_ok(), c.expected >= 0);
    if (c.expected >= 0)
      EXPECT_EQ(result.value(), c.expected == 1);
    else
      EXPECT_EQ(result.error(), ParseBoolError{});
  }
  // Holds that `parse_bool` can also be evaluated at compile time.
  static_assert(core::str::parse_bool("true").value());
}

TEST(ParseBool, MessageIsPadded) {
  EXPECT_EQ(format(format_args<"{}">(ParseBoolError{})), "provided string was not `true` or `false`");
  // The message has 41 characters, so a width of 44 puts three spaces in front; the bar marks
  // where the output ends.
  EXPECT_EQ(format(format_args<"{:>44}|">(ParseBoolError{})), "   provided string was not `true` or `false`|");
  EXPECT_EQ(format(format_args<"{:.8}|">(ParseBoolError{})), "provided|");
}

} // namespace
