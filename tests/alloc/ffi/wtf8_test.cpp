// Wtf8Buf and Wtf8: decoding UTF-16 with unpaired surrogates, the
// surrogate-pair joining rule, the conversions to String, Display and Debug.

#include "alloc/src/wtf8/wtf8.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

using testing::view;

::std::string bytes(const Wtf8Buf& w) {
  return ::std::string(reinterpret_cast<const char*>(w.as_bytes().data()), w.as_bytes().len());
}
Wtf8Buf wide(::std::vector<u16> units) { return Wtf8Buf::from_wide(Slice<u16>(units.data(), units.size())); }
template <class T>::std::string display(const T& value) { return testing::format(format_args<"{}">(value)); }
template <class T>::std::string debug(const T& value) { return testing::format(format_args<"{:?}">(value)); }

TEST(Wtf8Buf, FromWide) {
  struct Case {
    ::std::vector<u16> units;
    ::std::string bytes;
    bool known_utf8;
  };
  const Case cases[] = {
      {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80", true},          // a pair: one 4-byte sequence
      {{0xD800}, "\xED\xA0\x80", false},                     // lone lead
      {{0xDFFF}, "\xED\xBF\xBF", false},                     // lone trail
      {{0xDC00, 0xD800}, "\xED\xB0\x80\xED\xA0\x80", false}, // trail then lead: not a pair
      {{0xD800, 'a', 0xDC00},
       "\xED\xA0\x80"
       "a\xED\xB0\x80",
       false},
      {{'h', 0xE9, 0x20AC, 0xD7FF, 0xE000}, "h\xC3\xA9\xE2\x82\xAC\xED\x9F\xBF\xEE\x80\x80", true},
      {{}, "", true},
  };
  for (const Case& c : cases) {
    const Wtf8Buf w = wide(c.units);
    EXPECT_EQ(bytes(w), c.bytes);
    EXPECT_EQ(w.is_known_utf8(), c.known_utf8) << c.bytes;
  }
}

TEST(Wtf8Buf, PushJoinsALeadWithAFollowingTrail) {
  Wtf8Buf w;
  w.push(0xD83D);
  EXPECT_EQ(bytes(w), "\xED\xA0\xBD");
  w.push(0xDE00);
  EXPECT_EQ(bytes(w), "\xF0\x9F\x98\x80");
  EXPECT_TRUE(w.into_string().is_ok());

  // Not joined: the unchecked push, a trail after a non-surrogate, and a
  // lead after a lead.
  Wtf8Buf raw;
  raw.push_code_point_unchecked(0xD83D);
  raw.push_code_point_unchecked(0xDE00);
  EXPECT_EQ(bytes(raw), "\xED\xA0\xBD\xED\xB8\x80");
  Wtf8Buf other;
  other.push('x');
  other.push(0xDC00);
  other.push(0xD800);
  other.push(0xD800);
  EXPECT_EQ(bytes(other), "x\xED\xB0\x80\xED\xA0\x80\xED\xA0\x80");

  // Across two strings.
  Wtf8Buf left = wide({'a', 0xD83D});
  left.push_wtf8(wide({0xDE00, 'b'}));
  EXPECT_EQ(bytes(left), "a\xF0\x9F\x98\x80"
                         "b");
}

TEST(Wtf8Buf, IntoStringAndLossy) {
  auto lone = wide({0xD800}).into_string();
  ASSERT_TRUE(lone.is_err());
  Wtf8Buf back = lone.release_error();
  EXPECT_EQ(bytes(back), "\xED\xA0\x80");
  EXPECT_EQ(view(back.into_string_lossy().as_str()), "\xEF\xBF\xBD");

  const String mixed = wide({'a', 0xDC01, 'b', 0xD801}).into_string_lossy();
  EXPECT_EQ(view(mixed.as_str()), "a\xEF\xBF\xBD"
                                  "b\xEF\xBF\xBD");

  // No surrogate but the flag cleared: the scan finds none. U+D7FF starts
  // with ED too, followed by a byte below A0.
  Wtf8Buf flagless = wide({0xD7FF});
  flagless.push_wtf8(Wtf8::from_str("z"));
  EXPECT_FALSE(flagless.is_known_utf8());
  const auto text = flagless.into_string();
  ASSERT_TRUE(text.is_ok());
  EXPECT_EQ(view(text.value().as_str()), "\xED\x9F\xBFz");
}

TEST(Wtf8, BorrowedConversions) {
  const Wtf8Buf plain = Wtf8Buf::from_str("plain");
  CowStr lossless = plain.as_slice().to_string_lossy();
  EXPECT_TRUE(lossless.is_borrowed());
  EXPECT_EQ(lossless.as_str().data(), plain.as_bytes().data());

  const Wtf8Buf surrogates = wide({0xDBFF, 'x'});
  const CowStr lossy = surrogates.as_slice().to_string_lossy();
  EXPECT_TRUE(lossy.is_owned());
  EXPECT_EQ(view(lossy.as_str()), "\xEF\xBF\xBDx");
  EXPECT_TRUE(surrogates.as_slice().as_str().is_none());

  const Wtf8Buf copy = surrogates.as_slice().to_owned();
  EXPECT_TRUE(copy == surrogates);
  Wtf8Buf target = Wtf8Buf::with_capacity(32);
  const u8* storage = target.as_bytes().data();
  surrogates.as_slice().clone_into(target);
  EXPECT_TRUE(target == surrogates);
  EXPECT_EQ(target.as_bytes().data(), storage); // the buffer was reused
}

TEST(Wtf8, DisplayAndDebug) {
  const Wtf8Buf w = wide({'a', 0xD800, '"', '\n', 0xDFFF, 0xE9});
  EXPECT_EQ(display(w), "a\xEF\xBF\xBD\"\n\xEF\xBF\xBD\xC3\xA9");
  EXPECT_EQ(debug(w), "\"a\\u{d800}\\\"\\n\\u{dfff}\xC3\xA9\"");
  const Wtf8Buf valid = Wtf8Buf::from_str("ok");
  EXPECT_EQ(testing::format(format_args<"[{:>4}]">(valid)), "[  ok]");
  EXPECT_EQ(debug(valid), "\"ok\"");
}

} // namespace
} // namespace vesk
