// The compile-time builder: exact template bytes, argument entries, and the
// placeholder grammar end to end through the engine.

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace vesk;
using vesk::testing::format;

// The parser's result and the template are compile-time values for a format string S with N
// arguments. Only the first byte_len bytes are copied, so whatever the array holds beyond them
// does not enter the comparison.
template <core::fmt::detail::FormatString S, usize N>::std::vector<u8> template_of() {
  const auto& bytes = core::fmt::detail::template_bytes<S, N>.bytes;
  return ::std::vector<u8>(bytes, bytes + core::fmt::detail::parsed<S, N>.byte_len);
}

// These are exact bytes, so a change in the encoding shows here even if the writer and the reader
// of templates change together and the formatted text stays the same.
TEST(Builder, ProducesTheLibrarysExampleTemplates) {
  EXPECT_EQ((template_of<"{}:{}", 2>()), (::std::vector<u8>{0xC0, 0x01, 0x3A, 0xC0, 0x00}));
  EXPECT_EQ((template_of<"0x{:02x}", 1>()),
            (::std::vector<u8>{0x02, 0x30, 0x78, 0xC3, 0x20, 0x00, 0x00, 0x69, 0x02, 0x00, 0x00}));
  // The fraction of a duration: fill '0', left, width from argument 1.
  EXPECT_EQ((template_of<".{:0<1$}", 2>()),
            (::std::vector<u8>{0x01, 0x2E, 0xD3, 0x30, 0x00, 0x00, 0x08, 0x01, 0x00, 0x00}));
}

TEST(Builder, LongLiteralsUseTheSixteenBitForm) {
  // 130 bytes of text, then a placeholder.
  constexpr auto& p = core::fmt::detail::parsed<
      "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
      "012345678901234567890123456789{}",
      1>;
  ASSERT_EQ(p.error, core::fmt::detail::ErrorKind::None);
  // The length takes two bytes after the marker, low byte first: 130, then 0. The text therefore
  // starts at index 3 and ends just before 3 + 130, where the placeholder follows.
  EXPECT_EQ(p.bytes[0], 0x80);
  EXPECT_EQ(p.bytes[1], 130);
  EXPECT_EQ(p.bytes[2], 0);
  EXPECT_EQ(p.bytes[3], '0');
  EXPECT_EQ(p.bytes[3 + 130], 0xC0);
  EXPECT_EQ(p.bytes[4 + 130], 0x00);
}

TEST(Builder, FormatWithoutPlaceholdersIsThePlainForm) {
  // Doubled braces stand for single ones and are resolved at compile time, so the text is ready as
  // one string and needs no arguments.
  const core::fmt::Arguments args = format_args<"a {{literal}} only">();
  ASSERT_TRUE(args.is_plain());
  EXPECT_EQ(vesk::testing::view(*args.as_str()), "a {literal} only");
  EXPECT_EQ(format(format_args<"">()), "");
}

// Four placeholders and one width give four entries: argument 0 as Display, argument 0 as Debug,
// argument 1, and the width from argument 2. The last {0} asks for a pair that already exists and
// adds nothing.
TEST(Builder, EntriesAreDistinctArgumentInterfacePairsThenCounts) {
  constexpr auto& p = core::fmt::detail::parsed<"{0} {0:?} {1:>2$} {0}", 3>;
  ASSERT_EQ(p.error, core::fmt::detail::ErrorKind::None);
  ASSERT_EQ(p.entry_count, 4u);
  EXPECT_EQ(p.entries[0].argument, 0);
  EXPECT_EQ(p.entries[0].interface, core::fmt::detail::Interface::Display);
  EXPECT_EQ(p.entries[1].argument, 0);
  EXPECT_EQ(p.entries[1].interface, core::fmt::detail::Interface::Debug);
  EXPECT_EQ(p.entries[2].argument, 1);
  // A width read from an argument is marked as a count, not as a value to be printed.
  EXPECT_TRUE(p.entries[3].is_count);
  EXPECT_EQ(p.entries[3].argument, 2);
}

TEST(Builder, IndexFieldOnlyWhereTheRuntimeCounterDiffers) {
  // Entries follow first use, so "{1}{}" needs no index at all; the third
  // placeholder of "{0}{1}{0}" goes back to entry 0 and must name it.
  EXPECT_EQ((template_of<"{1}{}", 2>()), (::std::vector<u8>{0xC0, 0xC0, 0x00}));
  EXPECT_EQ((template_of<"{0}{1}{0}", 2>()), (::std::vector<u8>{0xC0, 0xC0, 0xC8, 0x00, 0x00, 0x00}));
  // Explicit indices do not move the implicit sequence of the format string.
  EXPECT_EQ(format(format_args<"{1} {} {0} {}">(1, 2)), "2 1 1 2");
}

// The name is printed when a case fails, since several cases share the same expected text.
struct GrammarCase {
  const char* name;
  ::std::string got;
  const char* expected;
};

TEST(Builder, PlaceholderGrammar) {
  const Str ab = "ab";
  // Some cases worth tracing: centring "ab" in 5 leaves three spaces, one before and two after.
  // The star takes two arguments, 1 as the precision and then the text, so the next {} prints 7.
  // Zero padding goes after the sign, which counts towards the width, so -42 in 5 gives -0042.
  const GrammarCase cases[] = {
      {"default", format(format_args<"[{}]">(ab)), "[ab]"},
      {"left", format(format_args<"[{:<5}]">(ab)), "[ab   ]"},
      {"right", format(format_args<"[{:>5}]">(ab)), "[   ab]"},
      {"center", format(format_args<"[{:^5}]">(ab)), "[ ab  ]"},
      {"fill", format(format_args<"[{:*^6}]">(ab)), "[**ab**]"},
      {"multibyte fill", format(format_args<"[{:é>4}]">(ab)), "[ééab]"},
      {"fill that looks like a flag", format(format_args<"[{:0>4}]">(ab)), "[00ab]"},
      {"precision", format(format_args<"[{:.1}]">(ab)), "[a]"},
      {"width and precision", format(format_args<"[{:>4.1}]">(ab)), "[   a]"},
      {"width from argument", format(format_args<"[{:1$}]">(ab, 4)), "[ab  ]"},
      {"precision from argument", format(format_args<"[{:.1$}]">(ab, 1u)), "[a]"},
      {"precision star", format(format_args<"[{:.*}|{}]">(1, ab, 7)), "[a|7]"},
      {"width from argument 0", format(format_args<"[{1:0$}]">(3, ab)), "[ab ]"},
      {"zero flag", format(format_args<"[{:05}]">(-42)), "[-0042]"},
      {"plus", format(format_args<"[{:+}]">(42)), "[+42]"},
      {"escapes", format(format_args<"{{{}}}">(ab)), "{ab}"},
      {"character", format(format_args<"{}{:>3}">(Char(U'é'), Char(U'x'))), "é  x"},
      {"bool", format(format_args<"{} {:?}">(true, false)), "true false"},
  };
  for (const GrammarCase& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

// The suffixes x? and X? choose Debug and set a hexadecimal flag, so they show up as flags and not
// as an interface of their own. The expected sets also contain DEFAULT, which has to be present
// without being asked for.
TEST(Builder, FlagsAndInterfaceSelectors) {
  constexpr auto& p = core::fmt::detail::parsed<"{:-#x?}{:+X?}", 2>;
  ASSERT_EQ(p.error, core::fmt::detail::ErrorKind::None);
  using namespace core::fmt::flags;
  EXPECT_EQ(p.placeholders[0].flags, DEFAULT | SIGN_MINUS | ALTERNATE | DEBUG_LOWER_HEX);
  EXPECT_EQ(p.placeholders[1].flags, DEFAULT | SIGN_PLUS | DEBUG_UPPER_HEX);
  EXPECT_EQ(p.placeholders[0].interface, core::fmt::detail::Interface::Debug);
}

} // namespace
