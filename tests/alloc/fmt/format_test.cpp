// format: the capacity estimate walked from the template, the result, and
// the panic when a formatting function fails.

#include "alloc/src/fmt/format.h"
#include "core/src/fmt/num.h"
#include "support/panic.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vesk {
namespace {

::std::string text(const String& s) { return ::std::string(testing::view(s.as_str())); }

TEST(Format, CapacityEstimateFromTheTemplateAlone) {
  const int x = 1;
  struct Case {
    const char* what;
    core::fmt::Arguments args;
    usize expected;
  };
  // The estimate reads only the static template bytes, never the argument
  // entries, which die with this initializer.
  const Case cases[] = {
      {"plain text", format_args<"hello">(), 5},
      {"two placeholders, no text", format_args<"{}{}">(x, x), 0},
      {"text of 20 bytes, then a placeholder", format_args<"twenty bytes of text{}">(x), 40},
      {"placeholder first, 15 bytes", format_args<"{}fifteen bytes!!">(x), 0},
      {"placeholder first, 16 bytes", format_args<"{}sixteen bytes!!!">(x), 32},
      {"text first, one byte", format_args<"x{}">(x), 2},
      {"placeholder between texts", format_args<"a{}b">(x), 4},
      // Every optional field of a placeholder is skipped, not read as text.
      {"fields skipped", format_args<"{0:>1$.2$}{0:#x}{:+08}">(x, x, x), 0},
      {"fields then 16 bytes", format_args<"{0:*^1$.2$}0123456789abcdef">(x, x, x), 32},
      {"a long literal",
       format_args<"{}"
                   "0123456789012345678901234567890123456789012345678901234567890123456789"
                   "0123456789012345678901234567890123456789012345678901234567890123456789">(x),
       280},
  };
  for (const Case& c : cases) EXPECT_EQ(alloc::fmt::estimated_capacity(c.args), c.expected) << c.what;
}

TEST(Format, StartsFromTheEstimate) {
  // 20 bytes of text and one short argument fit the 40 bytes estimated.
  const String fits = format(format_args<"twenty bytes of text{}">(7));
  EXPECT_EQ(text(fits), "twenty bytes of text7");
  EXPECT_EQ(fits.capacity(), 40u);
  // No estimate: the String grows from empty (8, then the 16 required).
  const String grown = format(format_args<"{}fifteen bytes!">(Str("a")));
  EXPECT_EQ(text(grown), "afifteen bytes!");
  EXPECT_EQ(grown.capacity(), 16u);
  // The plain form is copied at its exact length.
  const String plain = format(format_args<"no placeholders">());
  EXPECT_EQ(text(plain), "no placeholders");
  EXPECT_EQ(plain.capacity(), 15u);
}

TEST(Format, EmptyTemplateAllocatesNothing) {
  static const u8 empty_template[] = {0x00};
  const String s = format(core::fmt::Arguments::from_template(empty_template, nullptr));
  EXPECT_TRUE(s.is_empty());
  EXPECT_EQ(s.capacity(), 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(s.as_bytes().data()), 1u); // the dangling pointer of an empty buffer
}

TEST(Format, FormatsEveryArgument) {
  EXPECT_EQ(text(format(format_args<"{} + {} = {:>4}|{:#x}">(1, 2, 3, 255u))), "1 + 2 =    3|0xff");
  EXPECT_EQ(text(format<"{1}{0}{1}">(Str("é"), Str("ab"))), "abéab");
  const String inner = format<"{:05}">(-42);
  EXPECT_EQ(text(format<"[{:^9}]">(inner)), "[  -0042  ]");
}

struct FailsToFormat {};

} // namespace
} // namespace vesk

template <> struct vesk::core::fmt::Display<vesk::FailsToFormat> {
  static Result fmt(const vesk::FailsToFormat&, Formatter&) { return Err(Error{}); }
};

namespace vesk {
namespace {

TEST(FormatDeathTest, AFailingFormattingFunctionPanics) {
  VESK_EXPECT_PANIC((void)format(format_args<"x{}">(FailsToFormat{})),
                    "a formatting trait implementation returned an error when the underlying stream did not: Error");
}

} // namespace
} // namespace vesk
