// Every predicate, table lookup and case mapping, over every code point,
// against the Unicode data files.

#include "core/src/char/methods.h"
#include "core/src/unicode/unicode_data.h"
#include "core/unicode/ucd.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace vesk;
namespace ucd = vesk::testing::ucd;
namespace unicode = core::unicode;
namespace conv = core::unicode::conversions;
using ucd::Data;
using ucd::Mapping;

// Supplies the parsed Unicode tables to the two tests that sweep all code points. A failed load is
// recorded without ending the test, and the caller gets an empty Data, so a caller must assert
// that `properties` is not empty before it indexes by code point: neither `has` nor
// `category[code]` checks bounds.
const Data& data() {
  ::std::string error;
  const Data* loaded = ucd::load(&error);
  if (loaded == nullptr) {
    ADD_FAILURE() << "the Unicode data files are required: " << error;
    // Static, because the reference returned must outlive this call.
    static const Data empty;
    return empty;
  }
  return *loaded;
}

// Surrogates are code points but not Unicode scalar values. Both sweeps skip them before they make
// a Char through the unchecked conversion.
bool is_surrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Trims a fixed array of three to the form that `Data::full` returns, so the two compare directly.
// Zero marks an unused slot only after the first: U+0000 gives {0}, while 'i', 0x307, 0 gives
// {0x69, 0x307}.
Mapping as_vector(const conv::CaseMapping& m) {
  Mapping v{m.chars[0].to_u32()};
  for (int k = 1; k < 3 && m.chars[k].to_u32() != 0; ++k) v.push_back(m.chars[k].to_u32());
  return v;
}

::std::string hex(uint32_t c) {
  // Sixteen bytes hold the longest result, "U+" with eight hex digits and the terminator. Short
  // values are padded to four digits, so 0x41 prints as U+0041.
  char buffer[16];
  ::std::snprintf(buffer, sizeof buffer, "U+%04X", c);
  return buffer;
}

TEST(UnicodeTables, EveryPredicateAndLookupMatchesTheData) {
  const Data& d = data();
  ASSERT_FALSE(d.properties.empty());
  // Collect mismatches per property so one fault reports once, not a
  // million times.
  struct Check {
    const char* name;
    long failures = 0;
    uint32_t first = 0;
  };
  // The position of a row is the index passed to `expect` below, 0 to 21. A row added or moved
  // here means renumbering those calls, or failures appear under the wrong name.
  Check checks[] = {{"is_alphabetic"},
                    {"is_lowercase"},
                    {"is_uppercase"},
                    {"is_whitespace"},
                    {"is_numeric"},
                    {"is_alphanumeric"},
                    {"is_control"},
                    {"is_cased"},
                    {"is_case_ignorable"},
                    {"is_grapheme_extended"},
                    {"is_assigned"},
                    {"alphabetic::lookup"},
                    {"lowercase::lookup"},
                    {"uppercase::lookup"},
                    {"case_ignorable::lookup"},
                    {"grapheme_extend::lookup"},
                    {"n::lookup"},
                    {"default_ignorable_code_point::lookup"},
                    {"cf::lookup"},
                    {"lt::lookup"},
                    {"white_space::lookup"},
                    {"unassigned::lookup"}};
  auto expect = [&](int index, bool got, bool want, uint32_t c) {
    if (got == want) return;
    // The count is tested before it is incremented, so `first` is set once. As the sweep ascends,
    // it holds the lowest code point that differs.
    if (checks[index].failures++ == 0) checks[index].first = c;
  };
  // The bound is one past U+10FFFF, the last code point.
  for (uint32_t code = 0; code < 0x110000; ++code) {
    if (is_surrogate(code)) continue;
    const Char c = Char::from_u32_unchecked(code);
    const ::std::string& gc = d.category[code];
    const bool numeric = gc == "Nd" || gc == "Nl" || gc == "No";
    const bool lower = d.has(code, ucd::LOWERCASE), upper = d.has(code, ucd::UPPERCASE);
    const bool alphabetic = d.has(code, ucd::ALPHABETIC);
    // Separates the predicates from the tables behind them: for 'A', is_alphabetic must say true
    // while alphabetic::lookup must say false.
    const bool ascii = code < 0x80;
    expect(0, core::character::is_alphabetic(c), alphabetic, code);
    expect(1, core::character::is_lowercase(c), lower, code);
    expect(2, core::character::is_uppercase(c), upper, code);
    expect(3, core::character::is_whitespace(c), d.has(code, ucd::WHITE_SPACE), code);
    expect(4, core::character::is_numeric(c), numeric, code);
    expect(5, core::character::is_alphanumeric(c), alphabetic || numeric, code);
    expect(6, core::character::is_control(c), gc == "Cc", code);
    // Titlecase letters such as U+01C5 are neither lowercase nor uppercase, so category Lt has to
    // be added.
    expect(7, core::character::is_cased(c), lower || upper || gc == "Lt", code);
    expect(8, core::character::is_case_ignorable(c), d.has(code, ucd::CASE_IGNORABLE), code);
    expect(9, core::character::is_grapheme_extended(c), d.has(code, ucd::GRAPHEME_EXTEND), code);
    expect(10, core::character::is_assigned(c), gc != "Cn", code);
    // The table lookups leave ASCII to the predicates.
    expect(11, unicode::alphabetic::lookup(c), !ascii && alphabetic, code);
    expect(12, unicode::lowercase::lookup(c), !ascii && lower, code);
    expect(13, unicode::uppercase::lookup(c), !ascii && upper, code);
    expect(14, unicode::case_ignorable::lookup(c), !ascii && d.has(code, ucd::CASE_IGNORABLE), code);
    // No ASCII exclusion here, nor in rows 17 to 20: these lookups must answer for the whole
    // range. White_space::lookup, for example, has to accept U+0020 itself.
    expect(15, unicode::grapheme_extend::lookup(c), d.has(code, ucd::GRAPHEME_EXTEND), code);
    expect(16, unicode::n::lookup(c), !ascii && numeric, code);
    expect(17, unicode::default_ignorable_code_point::lookup(c), d.has(code, ucd::DEFAULT_IGNORABLE), code);
    expect(18, unicode::cf::lookup(c), gc == "Cf", code);
    expect(19, unicode::lt::lookup(c), gc == "Lt", code);
    expect(20, unicode::white_space::lookup(c), d.has(code, ucd::WHITE_SPACE), code);
    // This table answers only below U+40000. Above that it must return false even for an
    // unassigned code point such as U+50000, which is_assigned in row 10 must still report
    // correctly.
    expect(21, unicode::unassigned::lookup(c), code < 0x40000 && gc == "Cn", code);
  }
  for (const Check& check : checks)
    EXPECT_EQ(check.failures, 0) << check.name << " is wrong at " << check.failures << " code points, first "
                                 << hex(check.first);
}

// Pairs each conversion function with its table from the data files and runs all four in one
// sweep, with the same counting of failures as above.
TEST(UnicodeTables, EveryCaseMappingMatchesTheData) {
  const Data& d = data();
  ASSERT_FALSE(d.properties.empty());
  struct Conversion {
    const char* name;
    conv::CaseMapping (*convert)(Char);
    const ::std::unordered_map<uint32_t, Mapping>* expected;
    long failures = 0;
    uint32_t first = 0;
  } conversions[] = {
      {"to_lower", conv::to_lower, &d.lower},
      {"to_upper", conv::to_upper, &d.upper},
      {"to_title", conv::to_title, &d.title},
      {"to_casefold", conv::to_casefold, &d.fold},
  };
  for (uint32_t code = 0; code < 0x110000; ++code) {
    if (is_surrogate(code)) continue;
    const Char c = Char::from_u32_unchecked(code);
    // By reference, since the loop body updates the counters in the array.
    for (Conversion& conversion : conversions) {
      // A code point absent from the table is expected to map to itself. The vectors must agree in
      // length too, so a surplus or missing character counts as a mismatch.
      if (as_vector(conversion.convert(c)) == Data::full(*conversion.expected, code)) continue;
      if (conversion.failures++ == 0) conversion.first = code;
    }
  }
  for (const Conversion& conversion : conversions)
    EXPECT_EQ(conversion.failures, 0) << conversion.name << " is wrong at " << conversion.failures
                                      << " code points, first " << hex(conversion.first);
}

TEST(UnicodeTables, NamedCharacters) {
  using namespace core::character;
  // Each row: a fault in one fast path or table boundary shows here by name.
  EXPECT_TRUE(is_grapheme_extended(U'\u0301'));
  EXPECT_TRUE(is_grapheme_extended(U'\uFE0F'));
  // The first code point after the combining marks U+0300 to U+036F, so a range that runs one too
  // far fails here.
  EXPECT_FALSE(is_grapheme_extended(U'\u0370'));
  EXPECT_FALSE(is_grapheme_extended(U'\u200D'));
  EXPECT_TRUE(is_assigned(U'\U00010940'));
  EXPECT_TRUE(is_assigned(U'\U000323B0'));
  EXPECT_TRUE(is_assigned(U'\U0001E6C0'));
  EXPECT_FALSE(is_assigned(U'\u0378'));
  EXPECT_FALSE(is_assigned(U'\U0002FFFD'));
  EXPECT_TRUE(is_whitespace(U'\u1680'));
  EXPECT_TRUE(is_whitespace(U'\u3000'));
  // Zero width space is a format character despite its name, so it must be absent here and present
  // in the cf lookup below.
  EXPECT_FALSE(is_whitespace(U'\u200B'));
  EXPECT_TRUE(unicode::cf::lookup(U'\u200B'));
  EXPECT_TRUE(unicode::cf::lookup(U'\uFEFF'));
}

TEST(UnicodeTables, TableLookupHoldsOnlyItsOwnEntries) {
  auto mapping = [](Char c, conv::Table table) {
    auto found = conv::lookup(c, table);
    // A missing entry becomes an empty vector. It can't be confused with a real mapping, because
    // `as_vector` returns at least one element.
    return found.is_some() ? as_vector(found.unwrap()) : Mapping{};
  };
  EXPECT_EQ(mapping(U'A', conv::Table::Lowercase), (Mapping{'a'}));
  EXPECT_EQ(mapping(U'\u0130', conv::Table::Lowercase), (Mapping{'i', 0x307}));
  // No entry at all, rather than an identity mapping: 'a' is already lowercase.
  EXPECT_EQ(mapping(U'a', conv::Table::Lowercase), Mapping{});
  // Georgian letters titlecase to themselves but uppercase to Mtavruli: the
  // titlecase table must hold the identity.
  EXPECT_EQ(mapping(U'\u10D0', conv::Table::Titlecase), (Mapping{0x10D0}));
  EXPECT_EQ(mapping(U'\u10D0', conv::Table::Uppercase), (Mapping{0x1C90}));
  // Dotless i folds to itself although lowercasing its uppercase gives i.
  EXPECT_EQ(mapping(U'\u0131', conv::Table::Casefold), (Mapping{0x131}));
  // Adlam, in plane 1, maps through the plane-1 arrays.
  EXPECT_EQ(mapping(U'\U0001E900', conv::Table::Lowercase), (Mapping{0x1E922}));
  // Samples from planes 2, 14 and 16, where none of the four tables has an entry. They check that
  // a lookup beyond plane 1 reports nothing instead of reusing an entry from a lower plane.
  for (conv::Table table :
       {conv::Table::Lowercase, conv::Table::Uppercase, conv::Table::Titlecase, conv::Table::Casefold})
    for (uint32_t code : {0x20000u, 0x2A6DFu, 0xE0041u, 0x10FFFFu})
      EXPECT_EQ(mapping(Char::from_u32_unchecked(code), table), Mapping{}) << hex(code);
}

// The mapping is U+03A5, U+0308, U+0301. Taking one from the back and one from the front leaves
// U+0308 in the middle, and once that is gone both ends must report none.
TEST(CaseMappingIter, WalksFromBothEnds) {
  // ΰ uppercases to three characters.
  auto upper = core::character::to_uppercase(U'\u03B0');
  EXPECT_EQ(upper.len(), 3u);
  EXPECT_EQ(upper.next_back().unwrap(), Char(U'\u0301'));
  EXPECT_EQ(upper.next().unwrap(), Char(U'\u03A5'));
  // Counting must not consume: the next line still gets the remaining character.
  EXPECT_EQ(upper.count(), 1u);
  EXPECT_EQ(upper.next().unwrap(), Char(U'\u0308'));
  EXPECT_TRUE(upper.next().is_none());
  EXPECT_TRUE(upper.next_back().is_none());

  auto ss = core::character::to_uppercase(U'ß');
  EXPECT_EQ(ss.len(), 2u);
  EXPECT_EQ(ss.last().unwrap(), Char(U'S'));
  // Unlike count, last uses the iterator up.
  EXPECT_EQ(ss.len(), 0u);

  auto skip = core::character::to_uppercase(U'\u03B0');
  // Skips two characters and returns the third, which leaves nothing for nth(0).
  EXPECT_EQ(skip.nth(2).unwrap(), Char(U'\u0301'));
  EXPECT_TRUE(skip.nth(0).is_none());
  auto past = core::character::to_uppercase(U'\u03B0');
  EXPECT_TRUE(past.nth(3).is_none());
  // Skipping past the end also empties the iterator instead of leaving it where it was.
  EXPECT_EQ(past.len(), 0u);

  // NUL is one character, not an empty mapping.
  auto nul = core::character::to_lowercase(U'\0');
  // Trimming all trailing zeros from the mapping would give length 0 here.
  EXPECT_EQ(nul.len(), 1u);
  EXPECT_EQ(nul.next().unwrap(), Char(U'\0'));
}

} // namespace
