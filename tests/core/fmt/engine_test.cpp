// The interpreter, the Formatter's padding operations, pointer formatting,
// and the default operations of the sink interface.

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/formatter.h"
#include "core/src/fmt/num.h"
#include "support/panic.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vesk;
using core::fmt::Alignment;
using core::fmt::Formatter;
using core::fmt::FormattingOptions;
using vesk::testing::format;
using vesk::testing::StringSink;

// Passing None for a parameter leaves that setting absent, so options(None) asks for no padding,
// no cutting and no particular alignment.
FormattingOptions options(Option<u16> width, Option<u16> precision = None, Option<Alignment> align = None) {
  FormattingOptions o;
  o.set_width(width).set_precision(precision).align(align);
  return o;
}

::std::string pad(Str text, FormattingOptions o) {
  StringSink sink;
  Formatter f(sink, o);
  // EXPECT_TRUE is needed here because the fatal ASSERT macros expand to a plain return, which
  // cannot compile in a function that returns a string.
  EXPECT_TRUE(f.pad(text).is_ok());
  return sink.out;
}

TEST(Engine, EmptyTemplateWritesNothing) {
  static const u8 empty[] = {0x00};
  StringSink sink;
  EXPECT_TRUE(core::fmt::write(sink, core::fmt::Arguments::from_template(empty, nullptr)).is_ok());
  // An empty string written to the sink would also leave the output empty, so the call count is
  // what proves that write never reached write_str.
  EXPECT_EQ(sink.out, "");
  EXPECT_EQ(sink.write_str_calls, 0);
}

// Width and precision are measured in characters, not UTF-8 bytes. "éé" is four bytes but two
// characters, so width 4 still adds two spaces. When centering leaves an odd amount, the extra
// fill goes after the text: width 5 around "ab" leaves 3, split as 1 before and 2 after. Precision
// cuts first and width pads what remains, so precision 0 with width 3 gives three spaces.
TEST(Engine, PadAlignsCutsAndFills) {
  const struct {
    const char* name;
    FormattingOptions o;
    Str text;
    const char* expected;
  } cases[] = {
      {"no width", options(None), "ab", "ab"},
      {"no alignment is left", options(u16{5}), "ab", "ab   "},
      {"left", options(u16{5}, None, Alignment::Left), "ab", "ab   "},
      {"right", options(u16{5}, None, Alignment::Right), "ab", "   ab"},
      {"center rounds down before", options(u16{5}, None, Alignment::Center), "ab", " ab  "},
      {"wider text is not cut", options(u16{1}), "abc", "abc"},
      {"precision counts characters", options(None, u16{2}), "héllo", "hé"},
      {"precision beyond the text", options(None, u16{10}), "ab", "ab"},
      {"precision 0 then padded", options(u16{3}, u16{0}, Alignment::Right), "ab", "   "},
      {"width counts characters", options(u16{4}, None, Alignment::Right), "éé", "  éé"},
  };
  for (const auto& c : cases) EXPECT_EQ(pad(c.text, c.o), c.expected) << c.name;

  FormattingOptions starred = options(u16{6}, None, Alignment::Center);
  starred.fill(Char(U'★'));
  // The fill may itself be a multi-byte character: 6 - 2 leaves four stars, two on each side.
  EXPECT_EQ(pad("ab", starred), "★★ab★★");
}

TEST(Engine, PadWritesTextOnceAndEachFillCharacterAlone) {
  StringSink sink;
  Formatter f(sink, options(u16{5}, None, Alignment::Center));
  ASSERT_TRUE(f.pad("ab").is_ok());
  EXPECT_EQ(sink.write_str_calls, 1);
  // The three calls are the fill characters, 5 - 2 = 3, each sent through write_char.
  EXPECT_EQ(sink.write_char_calls, 3);
}

::std::string integral(bool nonnegative, Str prefix, Str digits, FormattingOptions o) {
  StringSink sink;
  Formatter f(sink, o);
  EXPECT_TRUE(f.pad_integral(nonnegative, prefix, digits).is_ok());
  // Zero padding and similar modes need temporary settings, so a caller that goes on using the
  // same formatter depends on getting its own options back.
  EXPECT_EQ(f.options(), o) << "options must be restored";
  return sink.out;
}

// With sign-aware zero padding, the sign and prefix come first and zeros fill the gap before the
// digits: width 6 less "-" and "42" leaves three zeros, giving "-00042". This mode overrides both
// the chosen fill and the alignment. Without it, sign, prefix and digits are padded as one unit,
// and an unset alignment means right, unlike text, which goes left.
TEST(Engine, PadIntegralSignPrefixAndZeroPadding) {
  using namespace core::fmt::flags;
  FormattingOptions zero6 = options(u16{6});
  zero6.set_flag(SIGN_AWARE_ZERO_PAD, true);
  FormattingOptions alt_zero6 = zero6;
  alt_zero6.set_flag(ALTERNATE, true);
  FormattingOptions star_center_plus = options(u16{6}, None, Alignment::Center);
  star_center_plus.fill(Char(U'*')).set_flag(SIGN_PLUS, true);
  FormattingOptions zero_ignores_fill = zero6;
  zero_ignores_fill.fill(Char(U'*')).align(Alignment::Left);
  FormattingOptions no_alt = options(u16{4});

  EXPECT_EQ(integral(false, "", "42", zero6), "-00042");
  EXPECT_EQ(integral(true, "0x", "ff", alt_zero6), "0x00ff");
  EXPECT_EQ(integral(true, "", "42", star_center_plus), "*+42**");
  EXPECT_EQ(integral(true, "", "7", zero_ignores_fill), "000007");
  EXPECT_EQ(integral(true, "0x", "ff", no_alt), "  ff") << "the prefix needs the alternate flag";
  // The result takes six characters against a width of 3; width is only a minimum, so no digit is
  // lost.
  EXPECT_EQ(integral(false, "", "12345", options(u16{3})), "-12345");
}

TEST(Engine, ExplicitIndexThenImplicitContinuesFromIt) {
  // Placeholder for entry 1, then a default placeholder: entries 1 and 2.
  static const u8 bytes[] = {0xC8, 0x01, 0x00, 0x01, ',', 0xC0, 0x00};
  const Str a = "a", b = "b", c = "c";
  // Entry 0 is never selected. If the implicit position did not follow the explicit index, the
  // second placeholder would print "a" instead of "c".
  const core::fmt::ArgumentEntry entries[] = {
      core::fmt::ArgumentEntry::from_value(&a, &core::fmt::erased_fmt<core::fmt::Display, Str>),
      core::fmt::ArgumentEntry::from_value(&b, &core::fmt::erased_fmt<core::fmt::Display, Str>),
      core::fmt::ArgumentEntry::from_value(&c, &core::fmt::erased_fmt<core::fmt::Display, Str>),
  };
  // The entries are built from the addresses of a, b and c, so those locals must still be alive
  // during this call.
  EXPECT_EQ(format(core::fmt::Arguments::from_template(bytes, entries)), "b,c");
}

TEST(Engine, PointerFormatting) {
  // The address is only printed as a number and never dereferenced, so it need not point at an
  // object.
  const auto* address = reinterpret_cast<const int*>(0x1000);
  EXPECT_EQ(format(format_args<"{:p}">(address)), "0x1000");
  // The alternate form without a width zero-fills to 18 characters, "0x" plus 16 hex digits, which
  // matches a 64-bit address. An explicit width replaces that default, so 20 gives 18 digits.
  EXPECT_EQ(format(format_args<"{:#p}">(address)), "0x0000000000001000");
  EXPECT_EQ(format(format_args<"{:#20p}">(address)), "0x000000000000001000");
  EXPECT_EQ(format(format_args<"{:>8p}">(address)), "  0x1000");
  EXPECT_EQ(format(format_args<"{:?}">(address)), "0x1000");

  StringSink sink;
  FormattingOptions alternate;
  alternate.set_flag(core::fmt::flags::ALTERNATE, true);
  Formatter f(sink, alternate);
  ASSERT_TRUE(f.pointer_fmt_inner(0xabc).is_ok());
  // The alternate form zero-pads by altering flags and width, and those changes must not outlast
  // the call.
  EXPECT_EQ(f.options(), alternate);
}

TEST(Engine, NestedArgumentsIgnoreTheOuterOptions) {
  const Str inner = "in";
  // If the outer width applied, "<in>" would be padded to ten characters; instead the nested
  // template is written with its own placeholders' options.
  EXPECT_EQ(format(format_args<"[{:>10}]">(core::fmt::Arguments(format_args<"<{}>">(inner)))), "[<in>]");
  EXPECT_EQ(format(format_args<"[{:?}]">(core::fmt::Arguments(format_args<"plain">()))), "[plain]");
}

TEST(Engine, StopsAtTheFirstFailureAndKeepsWhatWasWritten) {
  const Str x = "x";
  // Two writes succeed, "one " and "x"; the third, " two ", fails, and nothing after it is
  // attempted.
  vesk::testing::FailingSink sink(2);
  const auto result = core::fmt::write(sink, format_args<"one {} two {} three">(x, x));
  EXPECT_TRUE(result.is_err());
  EXPECT_EQ(sink.out, "one x");
}

struct Failing {};

} // namespace

// A specialization must be declared in a namespace enclosing its template, so the unnamed
// namespace is closed before this point and reopened after it.
template <> struct vesk::core::fmt::Display<Failing> {
  static Result fmt(const Failing&, Formatter&) { return Err(Error{}); }
};

namespace {

TEST(Engine, FormattingFunctionFailureStopsTheWalk) {
  StringSink sink;
  EXPECT_TRUE(core::fmt::write(sink, format_args<"a{}b">(Failing{})).is_err());
  // The literal before the failing argument has already gone out and is not rolled back, while "b"
  // is never reached.
  EXPECT_EQ(sink.out, "a");
}

TEST(Engine, ErrorDisplayAndDebug) {
  EXPECT_EQ(format(format_args<"{}">(core::fmt::Error{})), "an error occurred when formatting an argument");
  // Display honours precision, cutting the message to its first eight characters, "an error".
  EXPECT_EQ(format(format_args<"{:.8}|{:?}">(core::fmt::Error{}, core::fmt::Error{})), "an error|Error");
}

TEST(Engine, CharDisplayPadsOnlyWithWidthOrPrecision) {
  StringSink sink;
  ASSERT_TRUE(core::fmt::write(sink, format_args<"{}">(Char(U'€'))).is_ok());
  // Without width or precision the character goes straight to write_char, skipping the padding
  // path.
  EXPECT_EQ(sink.write_char_calls, 1);
  EXPECT_EQ(sink.write_str_calls, 0);
  EXPECT_EQ(format(format_args<"{:^5}">(Char(U'€'))), "  €  ");
}

// A sink that only implements write_str: the defaults of the interface.
class TextOnly final : public core::fmt::Write {
public:
  core::fmt::Result write_str(Str text) override {
    // The explicit length means the text need not end in a null byte.
    out.append(text.char_data(), text.len());
    return Ok();
  }
  ::std::string out;
};

TEST(Engine, WriteInterfaceDefaults) {
  TextOnly sink;
  // Only write_str is overridden, so the inherited write_char has to encode the character as UTF-8
  // and pass it on as text.
  ASSERT_TRUE(sink.write_char(Char(U'😀')).is_ok());
  ASSERT_TRUE(sink.write_char(Char(U'ß')).is_ok());
  const Str word = "word";
  ASSERT_TRUE(sink.write_fmt(format_args<" {:>5}">(word)).is_ok());
  // One of the two spaces is the literal in the template, the other is padding from width 5 around
  // "word".
  EXPECT_EQ(sink.out, "😀ß  word");
}

TEST(Engine, FormatterReportsEveryOption) {
  StringSink sink;
  FormattingOptions o;
  // This pins the raw default word, so changing the flag layout or the defaults fails here even if
  // the getters still agree.
  EXPECT_EQ(o.flags, 0x60000020u);
  Formatter plain(sink, o);
  EXPECT_EQ(plain.fill(), Char(U' '));
  EXPECT_TRUE(plain.align().is_none());
  EXPECT_TRUE(plain.width().is_none());
  EXPECT_TRUE(plain.precision().is_none());
  EXPECT_FALSE(plain.sign_plus() || plain.sign_minus() || plain.alternate() || plain.sign_aware_zero_pad() ||
               plain.debug_lower_hex() || plain.debug_upper_hex());

  using namespace core::fmt::flags;
  o.fill(Char(U'x')).align(Alignment::Center).set_width(u16{7}).set_precision(u16{3});
  o.set_flag(SIGN_PLUS, true).set_flag(SIGN_MINUS, true).set_flag(ALTERNATE, true);
  // Both hex flags are on together; setting one must not clear the other.
  o.set_flag(SIGN_AWARE_ZERO_PAD, true).set_flag(DEBUG_LOWER_HEX, true).set_flag(DEBUG_UPPER_HEX, true);
  Formatter f(sink, o);
  EXPECT_EQ(f.fill(), Char(U'x'));
  EXPECT_EQ(*f.align(), Alignment::Center);
  EXPECT_EQ(*f.width(), 7);
  EXPECT_EQ(*f.precision(), 3);
  EXPECT_TRUE(f.sign_plus() && f.sign_minus() && f.alternate() && f.sign_aware_zero_pad() && f.debug_lower_hex() &&
              f.debug_upper_hex());
}

TEST(EnginePanicTest, CountAbove65535Panics) {
  const Str x = "x";
  const usize huge = 70000;
  // The width comes from argument 1 at run time, so its range can only be checked then: 70000 does
  // not fit the 16-bit width and must panic rather than wrap to 4464.
  VESK_EXPECT_PANIC((void)format(format_args<"{:1$}">(x, huge)), "Formatting argument out of range");
}

TEST(EnginePanicTest, UnwrapReportsTheCallersLine) {
  Option<int> empty;
  // The expected line is computed from __LINE__, so the unwrap call must stay exactly two lines
  // below this one; inserting or removing a line between them breaks the match. The text is a
  // regular expression, hence the escaped parentheses and the open column number.
  const ::std::string expected = "panicked at tests/core/fmt/engine_test.cpp:" + ::std::to_string(__LINE__ + 2) +
                                 ":[0-9]+:\ncalled `Option::unwrap\\(\\)` on a `None` value";
  VESK_EXPECT_PANIC((void)empty.unwrap(), expected);
}

} // namespace
