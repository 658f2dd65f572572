// The library as a C++ user includes it: only public headers, the prelude
// in scope beside the C++ standard library.

#include "vesk/vesk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// At file scope, as a user writes it: `std::` must still name the C++
// standard library (with `using namespace vesk;` it would be ambiguous).
using namespace vesk::prelude;

namespace {

std::string to_std(const String& text) { return std::string(text.as_str().char_data(), text.len()); }

TEST(Prelude, SitsBesideTheStandardLibrary) {
  std::vector<std::string> lines;
  Vec<u32> numbers;
  for (u32 k = 1; k <= 3; ++k) numbers.push(k * 10);
  for (const u32 n : numbers.as_slice()) lines.push_back(to_std(format<"{:>4}|{:#x}">(n, n)));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "  10|0xa");
  EXPECT_EQ(lines[2], "  30|0x1e");
}

Result<i64, vesk::num::ParseIntError> doubled(Str text) {
  const i64 value = VESK_TRY(vesk::num::from_str<i64>(text));
  return Ok(value * 2);
}

TEST(Prelude, VocabularyAndConceptNamespaces) {
  const Option<Str> some = Some(Str("x"));
  const Option<Str> none = None;
  EXPECT_TRUE(some.is_some());
  EXPECT_TRUE(none.is_none());

  EXPECT_EQ(doubled("21").unwrap(), 42);
  const auto bad = doubled("4x");
  ASSERT_TRUE(bad.is_err());
  EXPECT_EQ(to_std(format<"{}">(bad.error())), "invalid digit found in string");

  vesk::collections::BTreeMap<u32, Str> map;
  (void)map.insert(2, "two");
  (void)map.insert(1, "one");
  EXPECT_EQ(to_std(format<"{:?}">(map)), "{1: \"one\", 2: \"two\"}");
}

} // namespace
