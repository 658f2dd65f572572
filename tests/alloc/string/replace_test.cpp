// Replacement into a new String, by text and by character.

#include "alloc/src/str/replace.h"

#include <gtest/gtest.h>

#include <string>

namespace vesk {
namespace {

::std::string text(const String& s) { return ::std::string(s.as_str().char_data(), s.len()); }

TEST(Replace, TextAndCharacter) {
  struct Case {
    Str input;
    Str from;
    Str to;
    const char* expected;
  };
  // An empty search text matches at each character boundary, both ends included, so "abc" gets
  // four insertions. The euro literal is split because b is a hex digit and would otherwise be
  // read into the escape before it.
  const Case cases[] = {
      {"a-b-c", "-", "+", "a+b+c"},
      {"this is old", "old", "new", "this is new"},
      {"aaa", "aa", "b", "ba"}, // leftmost, no overlap
      {"abc", "", "-", "-a-b-c-"},
      {"\xC3\xA9t\xC3\xA9", "", ".", ".\xC3\xA9.t.\xC3\xA9."}, // boundaries, not bytes
      {"", "", "x", "x"},
      {"", "a", "x", ""},
      {"nothing here", "zzz", "y", "nothing here"},
      {"abab", "abab", "", ""},
      {"a\xE2\x82\xAC"
       "b\xE2\x82\xAC",
       "\xE2\x82\xAC", "EUR", "aEURbEUR"},
      {"grow: xx", "x", "longer", "grow: longerlonger"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(alloc::str::replace(c.input, c.from, c.to)), c.expected) << c.expected;

  EXPECT_EQ(text(alloc::str::replace("a\xC3\xA9"
                                     "b\xC3\xA9",
                                     Char(U'\u00E9'), "e")),
            "aebe");
  // The last byte of é (A9) inside © is no match.
  EXPECT_EQ(text(alloc::str::replace("\xC2\xA9", Char(U'\u00E9'), "e")), "\xC2\xA9");
  // The limit counts matches from the left: with 2, the commas after a and b change and the one
  // after c stays.
  EXPECT_EQ(text(alloc::str::replacen("a,b,c,d", ",", ";", 2)), "a;b;c,d");
  // A limit of 0 replaces nothing and still yields a full copy of the text.
  EXPECT_EQ(text(alloc::str::replacen("a,b", ",", ";", 0)), "a,b");
  EXPECT_EQ(text(alloc::str::replacen("x.y.z", Char(U'.'), "", 1)), "xy.z");
}

} // namespace
} // namespace vesk
