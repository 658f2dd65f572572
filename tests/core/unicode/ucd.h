// The Unicode character data, read by the tests themselves from the data
// files (never through the library), into arrays indexed by code point.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vesk::testing::ucd {

enum Property : uint16_t {
  ALPHABETIC = 1 << 0,
  LOWERCASE = 1 << 1,
  UPPERCASE = 1 << 2,
  CASE_IGNORABLE = 1 << 3,
  DEFAULT_IGNORABLE = 1 << 4,
  GRAPHEME_EXTEND = 1 << 5,
  WHITE_SPACE = 1 << 6,
};

using Mapping = ::std::vector<uint32_t>;

struct Data {
  ::std::vector<uint16_t> properties;    // Property bits, per code point
  ::std::vector<::std::string> category; // two-letter general category, per code point
  // Full mappings; code points not listed map to themselves.
  ::std::unordered_map<uint32_t, Mapping> lower, upper, title, fold;

  bool has(uint32_t c, Property p) const { return (properties[c] & p) != 0; }
  static Mapping full(const ::std::unordered_map<uint32_t, Mapping>& table, uint32_t c) {
    auto found = table.find(c);
    return found == table.end() ? Mapping{c} : found->second;
  }
};

// The data, loaded once; null (with `error` set) when a file is missing or
// malformed.
const Data* load(::std::string* error);

} // namespace vesk::testing::ucd
