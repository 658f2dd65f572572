// The Debug builders in both layouts, the indenting sink, the map protocol,
// sticky failures, the escapes of characters, text and bytes, and the Debug
// forms of the library's own types.

#include "alloc/src/borrow/cow_str_debug.h"
#include "alloc/src/collections/try_reserve_error_debug.h"
#include "alloc/src/string/string_debug.h"
#include "alloc/src/vec/vec_debug.h"
#include "core/src/arch/cpu_features.h"
#include "core/src/ascii/escape.h"
#include "core/src/char/decode_utf16.h"
#include "core/src/char/errors.h"
#include "core/src/char/escape.h"
#include "core/src/fmt/builders.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/panic/location_display.h"
#include "core/src/slice/escape_ascii.h"
#include "core/src/str/byte_str.h"
#include "core/src/str/converts.h"
#include "core/src/str/escape.h"
#include "core/src/str/lossy.h"
#include "core/src/str/parse_bool.h"
#include "support/panic.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vesk;
using core::fmt::Formatter;
using core::fmt::FormattingOptions;
using vesk::testing::FailingSink;
using vesk::testing::format;
using vesk::testing::StringSink;

// A value whose Debug is whatever the test says: the builders are driven
// through it.
struct Shape {
  ::std::function<core::fmt::Result(Formatter&)> body;
};

// Counts how often its Debug runs; prints "c".
struct Counted {
  // A pointer, because fmt receives the value as const and the count has to be read by the test
  // afterwards. The int must outlive the value.
  int* calls;
};

} // namespace

// The specialisations stand between two unnamed namespaces because a specialisation has to be
// declared in a namespace that encloses the template.
template <> struct vesk::core::fmt::Debug<Shape> {
  static Result fmt(const Shape& s, Formatter& f) { return s.body(f); }
};
template <> struct vesk::core::fmt::Debug<Counted> {
  static Result fmt(const Counted& c, Formatter& f) {
    // The call is counted before the write, so a value whose own write fails is still counted.
    ++*c.calls;
    return f.write_str("c");
  }
};

namespace {

::std::string plain(const Shape& s) { return format(format_args<"{:?}">(s)); }
::std::string pretty(const Shape& s) { return format(format_args<"{:#?}">(s)); }

// The coordinates are captured by value, since the returned Shape outlives the parameters.
Shape point(int x, int y) {
  return {[x, y](Formatter& f) { return f.debug_struct("P").field("x", x).field("y", y).finish(); }};
}

struct LayoutCase {
  const char* name;
  Shape shape;
  const char* plain;
  const char* pretty;
};

TEST(DebugBuilders, BothLayoutsByteForByte) {
  const Str a = "a";
  // The expected texts differ in small rules. A comma follows a lone field when the tuple has no
  // name, "(1,)", but not when it has one, "T(1)". In the pretty layout each entry ends with a
  // comma, while the ".." of a non-exhaustive form does not, and an empty value stays on one line.
  const LayoutCase cases[] = {
      {"struct", point(1, 2), "P { x: 1, y: 2 }", "P {\n    x: 1,\n    y: 2,\n}"},
      {"unit struct", {[](Formatter& f) { return f.debug_struct("Unit").finish(); }}, "Unit", "Unit"},
      {"struct non-exhaustive, no fields",
       {[](Formatter& f) { return f.debug_struct("S").finish_non_exhaustive(); }},
       "S { .. }",
       "S { .. }"},
      {"struct non-exhaustive",
       {[](Formatter& f) { return f.debug_struct("S").field("x", 1).finish_non_exhaustive(); }},
       "S { x: 1, .. }",
       "S {\n    x: 1,\n    ..\n}"},
      {"anonymous one-tuple",
       {[](Formatter& f) { return f.debug_tuple("").field(1).finish(); }},
       "(1,)",
       "(\n    1,\n)"},
      {"anonymous pair",
       {[](Formatter& f) { return f.debug_tuple("").field(1).field(2).finish(); }},
       "(1, 2)",
       "(\n    1,\n    2,\n)"},
      {"named one-tuple", {[](Formatter& f) { return f.debug_tuple("T").field(1).finish(); }}, "T(1)", "T(\n    1,\n)"},
      {"empty tuple", {[](Formatter& f) { return f.debug_tuple("T").finish(); }}, "T", "T"},
      {"tuple non-exhaustive",
       {[](Formatter& f) { return f.debug_tuple("T").field(1).finish_non_exhaustive(); }},
       "T(1, ..)",
       "T(\n    1,\n    ..\n)"},
      {"tuple non-exhaustive, no fields",
       {[](Formatter& f) { return f.debug_tuple("T").finish_non_exhaustive(); }},
       "T(..)",
       "T(..)"},
      {"list",
       {[](Formatter& f) { return f.debug_list().entry(1).entry(2).finish(); }},
       "[1, 2]",
       "[\n    1,\n    2,\n]"},
      {"empty list", {[](Formatter& f) { return f.debug_list().finish(); }}, "[]", "[]"},
      {"list non-exhaustive",
       {[](Formatter& f) { return f.debug_list().entry(1).finish_non_exhaustive(); }},
       "[1, ..]",
       "[\n    1,\n    ..\n]"},
      {"empty list non-exhaustive",
       {[](Formatter& f) { return f.debug_list().finish_non_exhaustive(); }},
       "[..]",
       "[..]"},
      {"set",
       {[](Formatter& f) { return f.debug_set().entry(1).entry(2).finish(); }},
       "{1, 2}",
       "{\n    1,\n    2,\n}"},
      {"empty set", {[](Formatter& f) { return f.debug_set().finish(); }}, "{}", "{}"},
      {"set non-exhaustive",
       {[](Formatter& f) { return f.debug_set().entry(1).finish_non_exhaustive(); }},
       "{1, ..}",
       "{\n    1,\n    ..\n}"},
      {"map", {[a](Formatter& f) { return f.debug_map().entry(a, 1).finish(); }}, "{\"a\": 1}", "{\n    \"a\": 1,\n}"},
      {"map, key and value apart",
       {[a](Formatter& f) { return f.debug_map().key(a).value(1).key(2).value(3).finish(); }},
       "{\"a\": 1, 2: 3}",
       "{\n    \"a\": 1,\n    2: 3,\n}"},
      {"empty map", {[](Formatter& f) { return f.debug_map().finish(); }}, "{}", "{}"},
      {"map non-exhaustive",
       {[a](Formatter& f) { return f.debug_map().entry(a, 1).finish_non_exhaustive(); }},
       "{\"a\": 1, ..}",
       "{\n    \"a\": 1,\n    ..\n}"},
      {"empty map non-exhaustive",
       {[](Formatter& f) { return f.debug_map().finish_non_exhaustive(); }},
       "{..}",
       "{..}"},
  };
  // The same body runs twice, once per layout, so it must not depend on state left over from the
  // first run.
  for (const LayoutCase& c : cases) {
    EXPECT_EQ(plain(c.shape), c.plain) << c.name;
    EXPECT_EQ(pretty(c.shape), c.pretty) << c.name;
  }
}

// Each level writes through the indentation of the one around it. The field x is three levels
// deep, in Outer, in the list and in P, and so starts after twelve spaces.
TEST(DebugBuilders, NestedPrettyIndentsPerLevel) {
  const Shape inner = point(1, 2);
  // The lambda captures inner by reference, so inner has to live as long as outer is formatted.
  const Shape outer{[&](Formatter& f) {
    // The array is local to the call, and the chain up to finish runs before it goes away, so the
    // slice passed as a field stays valid.
    const int numbers[] = {3, 4};
    return f.debug_struct("Outer")
        .field("points", Shape{[&](Formatter& g) { return g.debug_list().entry(inner).entry(inner).finish(); }})
        .field("numbers", Slice<int>(numbers))
        .field("empty", Shape{[](Formatter& g) { return g.debug_list().finish(); }})
        .finish();
  }};
  EXPECT_EQ(plain(outer), "Outer { points: [P { x: 1, y: 2 }, P { x: 1, y: 2 "
                          "}], numbers: [3, 4], empty: [] }");
  EXPECT_EQ(pretty(outer), "Outer {\n"
                           "    points: [\n"
                           "        P {\n"
                           "            x: 1,\n"
                           "            y: 2,\n"
                           "        },\n"
                           "        P {\n"
                           "            x: 1,\n"
                           "            y: 2,\n"
                           "        },\n"
                           "    ],\n"
                           "    numbers: [\n"
                           "        3,\n"
                           "        4,\n"
                           "    ],\n"
                           "    empty: [],\n"
                           "}");
}

TEST(DebugBuilders, PrettyMapKeyAndValueShareTheLine) {
  // A multi-line key: its last line carries ": " and the value, whose own
  // lines are indented at the entry's level.
  const Shape map{[](Formatter& f) {
    const int one[] = {1};
    // The key and the value both span several lines, which is the hard case: the adapter must not
    // treat the place after the ": " as the start of a line.
    return f.debug_map().entry(point(1, 2), Slice<int>(one)).finish();
  }};
  EXPECT_EQ(plain(map), "{P { x: 1, y: 2 }: [1]}");
  EXPECT_EQ(pretty(map), "{\n"
                         "    P {\n"
                         "        x: 1,\n"
                         "        y: 2,\n"
                         "    }: [\n"
                         "        1,\n"
                         "    ],\n"
                         "}");
}

TEST(DebugBuilders, OptionsPassToTheFields) {
  // The placeholder's options reach every value, in both layouts.
  EXPECT_EQ(format(format_args<"{:3?}">(point(1, 2))), "P { x:   1, y:   2 }");
  // The width or the hexadecimal form applies to the values and not to the field names: 255
  // becomes 0xff and 16 becomes 0x10, with the prefix that the alternate flag asks for.
  EXPECT_EQ(format(format_args<"{:#x?}">(point(255, 16))), "P {\n    x: 0xff,\n    y: 0x10,\n}");
}

// One list feeds both entries calls of list and set; for a map, each pair gives its first member
// as the key and its second as the value.
TEST(DebugBuilders, EntriesFromRanges) {
  const ::std::vector<int> list{1, 2, 3};
  const ::std::vector<::std::pair<int, int>> pairs{{1, 2}, {3, 4}};
  EXPECT_EQ(plain({[&](Formatter& f) { return f.debug_list().entries(list).finish(); }}), "[1, 2, 3]");
  EXPECT_EQ(plain({[&](Formatter& f) { return f.debug_set().entries(list).finish(); }}), "{1, 2, 3}");
  EXPECT_EQ(plain({[&](Formatter& f) { return f.debug_map().entries(pairs).finish(); }}), "{1: 2, 3: 4}");
}

// The one-call forms must print the same text as a chain of field calls, including the trailing
// comma of an unnamed tuple with one field.
TEST(DebugBuilders, ShortcutsEqualTheBuilders) {
  const Str n = "n";
  struct Case {
    const char* name;
    Shape shape;
    const char* plain;
  };
  const Case cases[] = {
      {"struct 1", {[](Formatter& f) { return f.debug_struct_field1_finish("S", "a", 1); }}, "S { a: 1 }"},
      {"struct 5",
       {[](Formatter& f) { return f.debug_struct_field5_finish("S", "a", 1, "b", 2, "c", 3, "d", 4, "e", 5); }},
       "S { a: 1, b: 2, c: 3, d: 4, e: 5 }"},
      {"struct fields",
       {[n](Formatter& f) {
         const Str names[] = {"a", "b"};
         const int one = 1;
         // One array holds an int and a text, so names and values of different types can travel as
         // two plain slices. The locals live until the call has returned.
         const DebugRef values[] = {one, n};
         return f.debug_struct_fields_finish("S", Slice<Str>(names), Slice<DebugRef>(values));
       }},
       "S { a: 1, b: \"n\" }"},
      {"struct no fields",
       {[](Formatter& f) { return f.debug_struct_fields_finish("S", Slice<Str>(), Slice<DebugRef>()); }},
       "S"},
      {"tuple 1", {[](Formatter& f) { return f.debug_tuple_field1_finish("T", 1); }}, "T(1)"},
      {"tuple 1 unnamed", {[](Formatter& f) { return f.debug_tuple_field1_finish("", 1); }}, "(1,)"},
      {"tuple 5", {[](Formatter& f) { return f.debug_tuple_field5_finish("T", 1, 2, 3, 4, 5); }}, "T(1, 2, 3, 4, 5)"},
      {"tuple fields",
       {[](Formatter& f) {
         const int one = 1, two = 2;
         const DebugRef values[] = {one, two};
         return f.debug_tuple_fields_finish("T", Slice<DebugRef>(values));
       }},
       "T(1, 2)"},
  };
  for (const Case& c : cases) EXPECT_EQ(plain(c.shape), c.plain) << c.name;
}

// Names and values are matched by position, so unequal lengths have no sensible output. Two names
// against one value must stop with the counts 2 and 1 in the message.
TEST(DebugBuilders, StructFieldsLengthMismatchIsTheEqualityAssertion) {
  StringSink sink;
  Formatter f(sink, FormattingOptions{});
  const Str names[] = {"a", "b"};
  const int one = 1;
  const DebugRef values[] = {one};
  VESK_EXPECT_PANIC(f.debug_struct_fields_finish("S", Slice<Str>(names), Slice<DebugRef>(values)),
                    "assertion `left == right` failed\n  left: 2\n right: 1");
}

// Each call starts a new map on the same formatter, and the text left by the earlier ones is not
// looked at. The sink accepts the writes, which matters because the protocol is checked only as
// long as nothing has failed.
TEST(DebugBuilders, MapProtocolPanics) {
  StringSink sink;
  Formatter f(sink, FormattingOptions{});
  VESK_EXPECT_PANIC(f.debug_map().value(1), "attempted to format a map value before its key");
  VESK_EXPECT_PANIC(f.debug_map().key(1).key(2),
                    "attempted to begin a new map entry without completing the previous one");
  VESK_EXPECT_PANIC(f.debug_map().key(1).finish(), "attempted to finish a map with a partial entry");
  // A completed entry before the open key does not help: the check concerns the entry in progress,
  // for this way of finishing as well.
  VESK_EXPECT_PANIC(f.debug_map().entry(1, 2).key(3).finish_non_exhaustive(),
                    "attempted to finish a map with a partial entry");
}

TEST(DebugBuilders, MapProtocolIsNotCheckedAfterAFailure) {
  // The opening "{" fails; the misuse that follows must not panic.
  FailingSink sink(0);
  Formatter f(sink, FormattingOptions{});
  // The chain breaks the protocol three times: a value without a key, a second key before a value,
  // and a finish with an entry open. Each step has to see the earlier failure first and pass it
  // on, so the result is an error and no panic.
  const vesk::testing::Caught caught =
      vesk::testing::catch_panic([&] { EXPECT_TRUE(f.debug_map().value(1).key(1).key(2).finish().is_err()); });
  // The caught report is printed on failure, to show which of the three checks fired.
  EXPECT_FALSE(caught.panicked) << caught.report;
}

// Each shape runs once on a sink that accepts everything, which gives the full text and the number
// of writes. It then runs again with every smaller budget, so that the failure falls on each write
// in turn.
TEST(DebugBuilders, FailureIsStickyAndStopsFormatting) {
  // Every budget short of the whole output fails, keeps a prefix of it and
  // runs no value's Debug after the failing write.
  int calls = 0;
  // All the shapes share one counter through c, which is why it is set to zero before each run.
  const Counted c{&calls};
  const Shape shapes[] = {
      {[&](Formatter& f) { return f.debug_struct("S").field("a", c).field("b", c).finish(); }},
      {[&](Formatter& f) { return f.debug_tuple("").field(c).finish(); }},
      {[&](Formatter& f) { return f.debug_list().entry(c).entry(c).finish_non_exhaustive(); }},
      {[&](Formatter& f) { return f.debug_set().entry(c).entry(c).finish(); }},
      {[&](Formatter& f) { return f.debug_map().entry(c, c).entry(c, c).finish(); }},
  };
  for (const bool alternate : {false, true}) {
    for (const Shape& shape : shapes) {
      FormattingOptions options;
      // Flag and layout go together: with ALTERNATE set, writes also pass through the indenting
      // sink, so a failure must travel back through it as well.
      options.set_flag(core::fmt::flags::ALTERNATE, alternate);
      StringSink full_sink;
      Formatter full(full_sink, options);
      calls = 0;
      ASSERT_TRUE(shape.body(full).is_ok());
      // The count of a complete run is the upper limit for the runs cut short.
      const int all_calls = calls;
      // The budgets stop one short of the number of text writes, since a sink that takes them all
      // has no reason to fail.
      for (int budget = 0; budget < full_sink.write_str_calls; ++budget) {
        FailingSink sink(budget);
        Formatter f(sink, options);
        calls = 0;
        EXPECT_TRUE(shape.body(f).is_err()) << full_sink.out << " budget " << budget;
        // Comparing just as many characters as arrived tests for a prefix: what was written before
        // the failure is right, and nothing is written after it.
        EXPECT_EQ(full_sink.out.compare(0, sink.out.size(), sink.out), 0) << sink.out;
        EXPECT_LE(calls, all_calls);
        // The opening text comes before any value, so if the first write fails no value's Debug
        // may run.
        if (budget == 0) {
          EXPECT_EQ(calls, 0) << full_sink.out;
        }
      }
    }
  }
}

// The indenting sink against a direct statement of its rule: four spaces
// before every character that starts a line.
::std::string indent_reference(const ::std::string& text, bool& on_newline) {
  ::std::string out;
  for (const char ch : text) {
    // An empty line is indented too, since its newline is itself a character that starts a line.
    // Starting with the flag set, "a\n\nb" becomes four spaces and a, a line of four spaces, then
    // four spaces and b.
    if (on_newline) out += "    ";
    out += ch;
    // The flag goes back to the caller, because a line may be continued by the next piece of text:
    // a trailing newline indents nothing until more text arrives.
    on_newline = ch == '\n';
  }
  return out;
}

// The real sink is compared with indent_reference for both the text and the flag it leaves behind.
// A newline missed or found twice at some alignment would change one of them.
TEST(PadAdapter, WordScanFindsEveryNewline) {
  // Newlines at every position of texts long enough for the word scan, at
  // every alignment of the start, one and two at a time.
  alignas(8) char storage[96];
  // The storage is aligned to 8, so the offset alone decides the alignment of the text. The
  // furthest byte used is at 7 + 80, within the 96 of the buffer.
  for (usize offset = 0; offset < 8; ++offset) {
    for (usize length : {usize{1}, usize{15}, usize{16}, usize{17}, usize{40}, usize{80}}) {
      // The last value, first == length, puts no newline at that place, so texts without one are
      // covered too.
      for (usize first = 0; first <= length; ++first) {
        // The second newline is absent, directly after the first, or 9 or 17 bytes later, which
        // puts it in a later word. Positions past the end are skipped by the test below.
        for (usize second : {length, first + 1, first + 9, first + 17}) {
          ::std::string text(length, 'x');
          if (first < length) text[first] = '\n';
          if (second < length) text[second] = '\n';
          __builtin_memcpy(storage + offset, text.data(), length);
          for (const bool start_on_newline : {false, true}) {
            StringSink sink;
            // The adapter gets its own copy of the starting flag, because both it and the
            // reference change theirs.
            bool on_newline = start_on_newline;
            core::fmt::PadAdapter pad(sink, on_newline);
            ASSERT_TRUE(pad.write_str(Str::from_utf8_unchecked(storage + offset, length)).is_ok());
            bool expected_newline = start_on_newline;
            ASSERT_EQ(sink.out, indent_reference(text, expected_newline))
                << "offset " << offset << " length " << length << " at " << first << "," << second;
            // The flag is part of the result: the next write would be indented wrongly if it were
            // off, even with the text correct.
            ASSERT_EQ(on_newline, expected_newline);
          }
        }
      }
    }
  }
}

TEST(PadAdapter, WriteCharAndEmptyText) {
  StringSink sink;
  bool on_newline = true;
  core::fmt::PadAdapter pad(sink, on_newline);
  // Empty text starts no line, so it must neither write the spaces nor clear the flag.
  ASSERT_TRUE(pad.write_str("").is_ok());
  EXPECT_EQ(sink.out, "");
  EXPECT_TRUE(on_newline);
  ASSERT_TRUE(pad.write_char(U'a').is_ok());
  ASSERT_TRUE(pad.write_char(U'\n').is_ok());
  ASSERT_TRUE(pad.write_char(U'\n').is_ok());
  ASSERT_TRUE(pad.write_char(U'b').is_ok());
  // Three lines from single characters: the second is empty and still gets its four spaces, as in
  // the text form.
  EXPECT_EQ(sink.out, "    a\n    \n    b");
}

// ---- escaping ----

::std::string escape_ext(u32 code, bool single, bool dbl) {
  // The character escape is run straight through its Display, without quotes around it, so that
  // other tests can use the result as the expected text for a whole string.
  StringSink sink;
  Formatter f(sink, FormattingOptions{});
  const auto e = core::character::escape_debug_ext(Char::from_u32_unchecked(code),
                                                   {.escape_single_quote = single, .escape_double_quote = dbl});
  EXPECT_TRUE(core::fmt::Display<core::character::EscapeDebug>::fmt(e, f).is_ok());
  return sink.out;
}

TEST(Escape, DebugEscapeEveryStep) {
  struct Case {
    u32 code;
    const char* expected; // with both quote escapes off
    const char* why;
  };
  // The cases are grouped by the rule that decides them, and the last column names it. Order
  // matters between the rules: the two halfwidth marks extend a grapheme but print as they are,
  // while U+0301, which also extends one, is escaped.
  const Case cases[] = {
      {0x00, "\\0", "two-character escape"},
      {'\t', "\\t", "two-character escape"},
      {'\n', "\\n", "two-character escape"},
      {'\r', "\\r", "two-character escape"},
      {'\\', "\\\\", "two-character escape"},
      {'"', "\"", "quote, not asked"},
      {'\'', "'", "apostrophe, not asked"},
      {'a', "a", "printable ASCII"},
      {0xFF9E, "\uFF9E", "grapheme extender that prints"},
      {0xFF9F, "\uFF9F", "grapheme extender that prints"},
      {0x01, "\\u{1}", "control"},
      {0x1B, "\\u{1b}", "control"},
      {0x7F, "\\u{7f}", "delete"},
      {0x85, "\\u{85}", "C1 control"},
      {0x9F, "\\u{9f}", "C1 control"},
      {0xE000, "\\u{e000}", "private use"},
      {0xF8FF, "\\u{f8ff}", "private use"},
      {0xF0000, "\\u{f0000}", "private use plane"},
      {0x10FFFD, "\\u{10fffd}", "private use plane"},
      {0xA0, "\\u{a0}", "white space"},
      {0x3000, "\\u{3000}", "white space"},
      {0x2028, "\\u{2028}", "white space"},
      {0xA1, "\u00A1", "below U+00AD"},
      {0x301, "\\u{301}", "grapheme extend"},
      {0xE0100, "\\u{e0100}", "grapheme extend, plane 14"},
      {0xE9, "\u00E9", "assigned"},
      {0xAD, "\\u{ad}", "format"},
      {0x200B, "\\u{200b}", "format"},
      {0xFEFF, "\\u{feff}", "format"},
      {0x115F, "\\u{115f}", "default ignorable, not format"},
      {0x378, "\\u{378}", "unassigned"},
      {0x3FFFD, "\\u{3fffd}", "unassigned, plane 3"},
      {0x40000, "\\u{40000}", "above plane 3"},
      {0xE0000, "\\u{e0000}", "unassigned, plane 14"},
      {0x10FFFF, "\\u{10ffff}", "noncharacter"},
      {0x4E00, "\u4E00", "assigned CJK"},
      {0x1F600, "\U0001F600", "assigned, plane 1"},
      {0x20000, "\U00020000", "assigned, plane 2"},
  };
  // The code is printed in decimal beside the reason, since several rows share a reason.
  for (const Case& c : cases) EXPECT_EQ(escape_ext(c.code, false, false), c.expected) << c.why << " " << c.code;
  EXPECT_EQ(escape_ext('"', false, true), "\\\"");
  EXPECT_EQ(escape_ext('\'', true, false), "\\'");
  // The two quote settings are independent: asking for the apostrophe leaves the double quote
  // alone.
  EXPECT_EQ(escape_ext('"', true, false), "\"");
}

TEST(Escape, DefaultAndUnicodeOfCharacters) {
  // The text is copied into a string while e is still alive, so nothing refers to the local after
  // the lambda returns.
  const auto dflt = [](u32 code) {
    const auto e = core::character::escape_default(Char::from_u32_unchecked(code));
    return ::std::string(e.as_str().char_data(), e.len());
  };
  const auto uni = [](u32 code) {
    const auto e = core::character::escape_unicode(Char::from_u32_unchecked(code));
    return ::std::string(e.as_str().char_data(), e.len());
  };
  EXPECT_EQ(dflt('\t'), "\\t");
  EXPECT_EQ(dflt('\r'), "\\r");
  EXPECT_EQ(dflt('\n'), "\\n");
  EXPECT_EQ(dflt('\\'), "\\\\");
  EXPECT_EQ(dflt('\''), "\\'");
  EXPECT_EQ(dflt('"'), "\\\"");
  EXPECT_EQ(dflt(' '), " ");
  // Space and tilde are the ends of the range that stays as it is; the next code, 0x7F, is
  // escaped.
  EXPECT_EQ(dflt('~'), "~");
  EXPECT_EQ(dflt(0), "\\u{0}");
  EXPECT_EQ(dflt(0x7F), "\\u{7f}");
  // Unlike the Debug escape, which prints U+00E9 as it is, this one escapes everything outside
  // printable ASCII.
  EXPECT_EQ(dflt(0xE9), "\\u{e9}");
  EXPECT_EQ(uni(0), "\\u{0}");
  // This form has no exceptions for printable characters: even a plain letter becomes its number,
  // in hexadecimal without leading zeros.
  EXPECT_EQ(uni('a'), "\\u{61}");
  EXPECT_EQ(uni(0x10FFFF), "\\u{10ffff}");
  // The iterator yields the same characters.
  auto e = core::character::escape_unicode(Char(U'\u00e9'));
  ::std::string yielded;
  // The narrowing to char loses nothing, because the escape consists of ASCII characters.
  for (auto c = e.next(); c.is_some(); c = e.next()) yielded += static_cast<char>((*c).to_u32());
  EXPECT_EQ(yielded, "\\u{e9}");
}

// The quote that delimits the form is the one that gets escaped: text escapes the double quote and
// leaves the apostrophe, and a character does the reverse.
TEST(Escape, DebugOfTextAndCharacters) {
  EXPECT_EQ(format(format_args<"{:?}">(Str("a\"b'\n\t"))), "\"a\\\"b'\\n\\t\"");
  EXPECT_EQ(format(format_args<"{:?}">(Char(U'\''))), "'\\''");
  EXPECT_EQ(format(format_args<"{:?}">(Char(U'"'))), "'\"'");
  EXPECT_EQ(format(format_args<"{:?}">(Char(U'\u0301'))), "'\\u{301}'");
  EXPECT_EQ(format(format_args<"{:?}">(Str("\u0301"))), "\"\\u{301}\"");
  // Printing and escaped characters alternate here, so the scan has to end and restart its run in
  // the middle of multi-byte text.
  EXPECT_EQ(format(format_args<"{:?}">(Str("\u00e9\u200b\ufeff\ue000\uff9e"))),
            "\"\u00e9\\u{200b}\\u{feff}\\u{e000}\uff9e\"");
  EXPECT_EQ(format(format_args<"{:?}">(Str(""))), "\"\"");
  // Debug is never padded.
  EXPECT_EQ(format(format_args<"{:>8?}">(Str("a"))), "\"a\"");
}

// One string holds all the scalar values, which makes this a test of how runs are joined as well
// as of the escapes themselves.
TEST(Escape, DebugOfTextAgreesWithTheCharacterEscapeEverywhere) {
  // Every scalar value, inside plain text: the run algorithm must produce
  // exactly the per-character escapes.
  ::std::string text, expected;
  for (u32 code = 0; code <= 0x10FFFF; ++code) {
    // Surrogates are not scalar values and have no UTF-8 encoding, so they must not reach the
    // unchecked conversion.
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    // Four bytes are enough for the longest UTF-8 sequence.
    u8 bytes[4];
    const Str encoded = Char::from_u32_unchecked(code).encode_utf8(bytes);
    // The plain pair before each character gives the run scan something to carry up to it, and
    // separates it from the one before.
    text.append("ab");
    text.append(encoded.char_data(), encoded.len());
    expected.append("ab");
    // The settings are those of text: the double quote is escaped and the apostrophe is not.
    expected += escape_ext(code, false, true);
  }
  const Str all = Str::from_utf8_unchecked(text.data(), text.size());
  EXPECT_EQ(format(format_args<"{:?}">(all)), "\"" + expected + "\"");
}

TEST(Escape, DebugOfTextFindsSpecialBytesAtEveryOffset) {
  // The run scan works 128, 64, 32 and 16 bytes at a time (texts of 128
  // bytes or more take the 32-byte form where the processor has it): a
  // byte to escape (or a non-ASCII character, or the edges of the plain
  // range) at every offset of texts longer than one step.
  const u32 specials[] = {0x00, 0x1F, 0x20, 0x7E, 0x7F, '"', '\\', '\'', 0xE9, 0x301, 0x1F600};
  // The list holds plain bytes as well, such as 0x20, 0x7E and the apostrophe; for them the text
  // must come out unchanged, so a scan that stops too early must still give the right result.
  for (const u32 code : specials) {
    u8 bytes[4];
    const Str encoded = Char::from_u32_unchecked(code).encode_utf8(bytes);
    const ::std::string escaped = escape_ext(code, false, true);
    // The lengths lie around the step sizes, one below, equal or one above, and reach past two of
    // the largest steps, so that the special byte also falls into the remainders.
    for (usize length : {usize{15}, usize{16}, usize{63}, usize{64}, usize{65}, usize{127}, usize{150}, usize{300}}) {
      for (usize at = 0; at < length; ++at) {
        ::std::string text(length, 'x'), expected(length, 'x');
        // One filler byte is replaced by the whole encoded character, so the text may grow: with a
        // four-byte character a length of 300 becomes 303. The view below therefore takes its size
        // from the string.
        text.replace(at, 1, encoded.char_data(), encoded.len());
        expected.replace(at, 1, escaped);
        const Str view = Str::from_utf8_unchecked(text.data(), text.size());
        ASSERT_EQ(format(format_args<"{:?}">(view)), "\"" + expected + "\"") << code << " at " << at;
      }
    }
  }
}

// The plain-run scan has a 16-byte form and a 32-byte one (AVX2, for long
// texts); both must stop at exactly the first byte outside 0x20..0x7E or
// equal to the quote or the backslash, in every position of each of their
// steps (128 or 64 bytes, one vector, the bytewise tail). The buffers are
// heap blocks of exactly the scanned length, so a load past the end shows
// under the address sanitizer.
TEST(Escape, PlainRunScanFormsStopAtTheFirstSpecialByte) {
  using core::str::detail::skip_plain_ascii;
  using core::str::detail::skip_plain_ascii_16;
  using core::str::detail::skip_plain_ascii_32;
  ::std::vector<::std::pair<const char*, const u8* (*)(const u8*, const u8*)>> forms = {{"16", skip_plain_ascii_16},
                                                                                        {"dispatch", skip_plain_ascii}};
  // The 32-byte form uses AVX2 instructions and may be called directly only where the processor
  // has them; elsewhere the other two forms are still tested.
  if (core::arch::has_avx2()) forms.push_back({"32", skip_plain_ascii_32});
  // The rule is stated byte by byte, as a reference that has nothing in common with the vector
  // forms.
  const auto is_plain = [](u8 b) { return b >= 0x20 && b <= 0x7E && b != '"' && b != '\\'; };
  // Every byte value at positions that start, end or straddle a step.
  const usize positions[] = {0, 1, 15, 16, 31, 32, 33, 63, 64, 95, 127, 128, 129, 160, 191, 255, 256, 299};
  // The counter is wider than a byte so that it can pass 255 and end the loop.
  for (usize value = 0; value < 256; ++value) {
    for (const usize at : positions) {
      ::std::vector<u8> text(300, 'x');
      text[at] = static_cast<u8>(value);
      // A plain byte does not stop the scan, which then reaches the end at 300; any other value
      // stops it at its own position.
      const usize expected = is_plain(static_cast<u8>(value)) ? text.size() : at;
      for (const auto& [name, scan] : forms)
        ASSERT_EQ(static_cast<usize>(scan(text.data(), text.data() + text.size()) - text.data()), expected)
            << name << " byte " << value << " at " << at;
    }
  }
  // The bytes at the edges of the tests, at every position of every length.
  const u8 edges[] = {0x00, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x5B, 0x5C, 0x5D, 0x7E, 0x7F, 0x80, 0xA0, 0xA1, 0xFF};
  // Length 0 is included: begin and end are then equal, and the scan has to return at once without
  // reading.
  for (usize len = 0; len <= 300; ++len) {
    for (const u8 edge : edges) {
      for (usize at = 0; at <= len; ++at) { // at == len: none inside
        ::std::vector<u8> text(len, '~');
        // The filler is '~', the last plain byte, so a comparison that is off by one at the top of
        // the range would stop at the filler itself.
        if (at < len) text[at] = edge;
        // With a length of 20 and the edge at 5, the byte 0x22 gives 5, while 0x21 is plain and
        // gives 20.
        const usize expected = at < len && !is_plain(edge) ? at : len;
        for (const auto& [name, scan] : forms)
          ASSERT_EQ(static_cast<usize>(scan(text.data(), text.data() + len) - text.data()), expected)
              << name << " byte " << int(edge) << " at " << at << " of " << len;
      }
    }
  }
}

TEST(Escape, DebugOfTextWritesEachRunOnce) {
  // A long printable run, an escape, another run: three texts and the two
  // quotes, whatever the run lengths.
  const ::std::string run1(1000, 'x');
  // The accented and the CJK character print as they are, so they must not split the run even
  // though they are not ASCII.
  const ::std::string run2 = "y\u00e9\u4e00z";
  const ::std::string text = run1 + "\n" + run2;
  StringSink sink;
  Formatter f(sink, FormattingOptions{});
  // Debug is called directly on the counting sink, so the writes seen are its own and not those of
  // the format engine.
  ASSERT_TRUE(core::fmt::Debug<Str>::fmt(Str::from_utf8_unchecked(text.data(), text.size()), f).is_ok());
  EXPECT_EQ(sink.out, "\"" + run1 + "\\n" + run2 + "\"");
  // The three are the first run, the escape and the second run; the two quotes arrive as single
  // characters and are counted separately.
  EXPECT_EQ(sink.write_str_calls, 3);
  EXPECT_EQ(sink.write_char_calls, 2);
}

TEST(Escape, StringViews) {
  // Used as a view, the Debug escape treats both kinds of quote, unlike the Debug form of text,
  // and adds no quotes around the result. The leading apostrophe shows the difference.
  EXPECT_EQ(format(format_args<"{}">(core::str::escape_debug("'\"\n\u0301"))), "\\'\\\"\\n\\u{301}");
  // The default escape leaves printable ASCII and turns U+00E9 into its number; the Unicode escape
  // in the next line does that to every character.
  EXPECT_EQ(format(format_args<"{}">(core::str::escape_default("a\tb'\u00e9"))), "a\\tb\\'\\u{e9}");
  EXPECT_EQ(format(format_args<"{}">(core::str::escape_unicode("ab"))), "\\u{61}\\u{62}");
  EXPECT_EQ(format(format_args<"{}">(core::str::escape_unicode(""))), "");
}

// The expected text is built from the plain rule for each of the 256 values, so no byte is left to
// a sample.
TEST(Escape, AsciiEscapeEveryByte) {
  for (unsigned b = 0; b < 256; ++b) {
    ::std::string expected;
    if (b == '\t')
      expected = "\\t";
    else if (b == '\n')
      expected = "\\n";
    else if (b == '\r')
      expected = "\\r";
    else if (b == '"' || b == '\'' || b == '\\')
      expected = ::std::string("\\") + static_cast<char>(b);
    else if (b >= 0x20 && b <= 0x7E)
      expected = ::std::string(1, static_cast<char>(b));
    else {
      static const char hex[] = "0123456789abcdef";
      // The two halves of the byte give exactly two lowercase digits: 0 becomes \x00 and 0xFF
      // becomes \xff. Zero has no short form here, unlike in the escape of characters.
      expected = ::std::string("\\x") + hex[b >> 4] + hex[b & 15];
    }
    const auto e = core::ascii::escape_default(static_cast<u8>(b));
    EXPECT_EQ(::std::string(e.as_str().char_data(), e.len()), expected) << b;
  }
  const u8 bytes[] = {'a', 0, '"', 0xFF, '\n', 'b', 'c'};
  // The slice form joins the escapes of its bytes with nothing between or around them.
  EXPECT_EQ(format(format_args<"{}">(core::slice::escape_ascii(Slice<u8>(bytes)))), "a\\x00\\\"\\xff\\nbc");
}

TEST(Escape, LossyAndByteStrings) {
  const u8 bytes[] = {0x66, 0x6F, 0x80, 0xFF};
  // The two views differ in the case of their hexadecimal digits: Utf8Lossy writes \xFF and
  // ByteStr writes \xff.
  EXPECT_EQ(format(format_args<"{:?}">(Utf8Lossy(Slice<u8>(bytes)))), "\"fo\\x80\\xFF\"");
  EXPECT_EQ(format(format_args<"{:?}">(ByteStr(Slice<u8>(bytes)))), "\"fo\\x80\\xff\"");
  // A truncated sequence is one invalid part of several bytes; quotes and
  // escapes follow each view's own rule.
  const u8 mixed[] = {'\'', '"', 0, 0xC3, 0xA9, 0xCC, 0x81, 0xE2, 0x82, '\t'};
  // The bytes 0xE2 0x82 begin a three-byte character that the tab cuts off, so both are written in
  // hexadecimal and the tab is read afresh. Utf8Lossy leaves the apostrophe, while ByteStr in the
  // next line escapes it.
  EXPECT_EQ(format(format_args<"{:?}">(Utf8Lossy(Slice<u8>(mixed)))), "\"'\\\"\\0\u00e9\\u{301}\\xE2\\x82\\t\"");
  EXPECT_EQ(format(format_args<"{:?}">(ByteStr(Slice<u8>(mixed)))), "\"\\'\\\"\\0\u00e9\\u{301}\\xe2\\x82\\t\"");
  EXPECT_EQ(format(format_args<"{:?}">(Utf8Lossy(Slice<u8>()))), "\"\"");
}

TEST(Escape, ByteStrDisplayPadsAsOneText) {
  const u8 bytes[] = {0x66, 0x6F, 0x80, 0xFF};
  const ByteStr b{Slice<u8>(bytes)};
  // Each of the two invalid bytes becomes one replacement character, where the Debug form shows
  // its number.
  EXPECT_EQ(format(format_args<"{}">(b)), "fo\uFFFD\uFFFD");
  // Width counts characters after replacement: the text has four, so a width of 6 adds two spaces,
  // though its UTF-8 form is eight bytes long.
  EXPECT_EQ(format(format_args<"[{:6}]">(b)), "[fo\uFFFD\uFFFD  ]");
  EXPECT_EQ(format(format_args<"[{:>6}]">(b)), "[  fo\uFFFD\uFFFD]");
  EXPECT_EQ(format(format_args<"[{:.3}]">(b)), "[fo\uFFFD]");
  // Precision applies before width: the text is cut to "f", and the four missing places are shared
  // equally on both sides.
  EXPECT_EQ(format(format_args<"[{:*^5.1}]">(b)), "[**f**]");
}

// ---- Debug of the library's types ----

TEST(DebugForms, VocabularyAndErrors) {
  const int numbers[] = {1, 2};
  // 0xFF cannot occur in UTF-8, so decoding stops after one valid byte and the error covers one
  // byte. These are the 1 and the Some(1) in the expected text.
  const u8 bad[] = {'a', 0xFF};
  // A high surrogate with nothing after it cannot be decoded. The error keeps the unit, and 0xD800
  // is printed in decimal as 55296.
  const u16 units[] = {0xD800};
  const Location here{"src/x.vk", 3, 7};
  auto utf8_error = core::str::from_utf8(Slice<u8>(bad));
  // Both checks are fatal because the table below reads error() from these results.
  ASSERT_TRUE(utf8_error.is_err());
  auto decoded = core::character::decode_utf16(Slice<u16>(units)).next();
  ASSERT_TRUE(decoded.is_some() && (*decoded).is_err());
  const Result<int, Str> ok = Ok(1);
  const Result<int, Str> err = Err(Str("e"));
  // A result without a value still has something to print: the success case shows as an empty pair
  // of parentheses.
  const Result<void, int> unit = Ok();
  const Option<int> none = None;
  struct Case {
    ::std::string actual;
    const char* expected;
  };
  const Case cases[] = {
      {format(format_args<"{:?}">(none)), "None"},
      {format(format_args<"{:?}">(Option<int>(5))), "Some(5)"},
      {format(format_args<"{:#?}">(Option<int>(5))), "Some(\n    5,\n)"},
      {format(format_args<"{:?}">(ok)), "Ok(1)"},
      {format(format_args<"{:?}">(err)), "Err(\"e\")"},
      {format(format_args<"{:?}">(unit)), "Ok(())"},
      {format(format_args<"{:?}">(Slice<int>(numbers))), "[1, 2]"},
      {format(format_args<"{:?}">(Slice<u8>(bad))), "[97, 255]"},
      {format(format_args<"{:?}">(here)), "Location { file: \"src/x.vk\", line: 3, column: 7 }"},
      {format(format_args<"{:?}">(utf8_error.error())), "Utf8Error { valid_up_to: 1, error_len: Some(1) }"},
      {format(format_args<"{:?}">(Utf8Chunks(Slice<u8>(bad)))), "Utf8Chunks { source: \"a\\xFF\" }"},
      {format(format_args<"{:?}">(ParseBoolError{})), "ParseBoolError"},
      {format(format_args<"{:?}">(CharTryFromError{})), "CharTryFromError"},
      {format(format_args<"{:?}">(TryFromCharError{})), "TryFromCharError"},
      {format(format_args<"{:?}">(ParseCharError(core::character::CharErrorKind::TooManyChars))),
       "ParseCharError { kind: TooManyChars }"},
      {format(format_args<"{:?}">((*decoded).error())), "DecodeUtf16Error { code: 55296 }"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(DebugForms, WidePointer) {
  const Shape pointer{[](Formatter& f) { return core::fmt::wide_pointer_fmt_inner(0x1f, usize{3}, f); }};
  EXPECT_EQ(plain(pointer), "Pointer { addr: 0x1f, metadata: 3 }");
  // In the pretty layout the address is filled with zeros to all sixteen digits after 0x, while
  // the metadata stays a plain number. The compact layout prints it without padding.
  EXPECT_EQ(pretty(pointer), "Pointer {\n    addr: 0x000000000000001f,\n    metadata: 3,\n}");
}

TEST(DebugForms, HeapTypes) {
  String text = String::from("a\"\n");
  Vec<int> numbers;
  numbers.push(1);
  numbers.push(2);
  Vec<u8> bytes;
  bytes.push('a');
  bytes.push(0xFF);
  // The bytes are moved into the conversion, and the failed result hands them back: its Debug form
  // shows 97 and 255 beside the UTF-8 error.
  auto from_utf8 = String::from_utf8(::std::move(bytes));
  ASSERT_TRUE(from_utf8.is_err());
  const CowStr cow = CowStr::borrowed("c'\t");
  struct Case {
    ::std::string actual;
    const char* expected;
  };
  // The heap types must print like what they hold, text with quotes and escapes and a vector as a
  // list, without naming themselves. The errors do name themselves and nest their cause, down to
  // the size and alignment of a failed allocation.
  const Case cases[] = {
      {format(format_args<"{:?}">(text)), "\"a\\\"\\n\""},
      {format(format_args<"{:?}">(numbers)), "[1, 2]"},
      {format(format_args<"{:?}">(from_utf8.error())),
       "FromUtf8Error { bytes: [97, 255], error: Utf8Error { valid_up_to: 1, "
       "error_len: Some(1) } }"},
      {format(format_args<"{:?}">(FromUtf16Error(FromUtf16ErrorKind::LoneSurrogate))),
       "FromUtf16Error { kind: LoneSurrogate }"},
      {format(format_args<"{:?}">(TryReserveError::capacity_overflow())), "TryReserveError { kind: CapacityOverflow }"},
      {format(format_args<"{:?}">(TryReserveError::alloc_error(alloc::alloc::Layout{16, 8}))),
       "TryReserveError { kind: AllocError { layout: Layout { size: 16, align: "
       "8 } } }"},
      {format(format_args<"{:?}">(cow)), "\"c'\\t\""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

} // namespace
