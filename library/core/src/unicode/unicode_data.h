// Unicode 17.0.0 properties and case-mapping tables.
//
// GENERATED FILE: do not edit. Regenerate with `make unicode-tables`
// (python3 tools/unicode/generate.py [data directory]), which reads the
// Unicode 17.0.0 character data files.
//
// Every `lookup` is constant data and a pure search: nothing allocates or
// locks. The property lookups answer for non-ASCII code points; ASCII is
// answered by the character predicates (core/src/char/methods.h) before a
// table is consulted, so each lookup is false below its first non-ASCII
// member. `white_space::lookup` answers for every code point.
#pragma once

#include "core/src/char/char.h"
#include "core/src/option/option.h"
#include "core/src/unicode/tables.h"

namespace vesk::core::unicode {

// Unicode version of the tables: major, minor, update.
inline constexpr u8 UNICODE_VERSION[3] = {17, 0, 0};

namespace alphabetic {
// Alphabetic (false for ASCII).
[[gnu::visibility("default")]] bool lookup(Char c);
} // namespace alphabetic

namespace case_ignorable {
// Case_Ignorable (false for ASCII).
[[gnu::visibility("default")]] bool lookup(Char c);
} // namespace case_ignorable

namespace grapheme_extend {
// Grapheme_Extend.
[[gnu::visibility("default")]] bool lookup(Char c);
} // namespace grapheme_extend

namespace n {
// General category Nd, Nl or No (false for ASCII).
[[gnu::visibility("default")]] bool lookup(Char c);
} // namespace n

namespace default_ignorable_code_point {
// Default_Ignorable_Code_Point.
[[gnu::visibility("default")]] bool lookup(Char c);
} // namespace default_ignorable_code_point

namespace cf {
// General category Cf (format).
[[gnu::visibility("default")]] bool lookup(Char c);
} // namespace cf

namespace lt {
// General category Lt (titlecase letter).
[[gnu::visibility("default")]] bool lookup(Char c);
} // namespace lt

namespace lowercase {
// Lowercase (false for ASCII).
[[gnu::visibility("default")]] bool lookup(Char c);
} // namespace lowercase

namespace uppercase {
// Uppercase (false for ASCII).
[[gnu::visibility("default")]] bool lookup(Char c);
} // namespace uppercase

namespace white_space {
// White_Space, for every code point.
[[gnu::visibility("default")]] bool lookup(Char c);
} // namespace white_space

namespace unassigned {
// True for a code point below U+40000 of general category Cn (unassigned);
// false from U+40000 on, where the caller decides by a fixed rule.
[[gnu::visibility("default")]] bool lookup(Char c);
} // namespace unassigned

namespace conversions {

// A case mapping: one to three characters; absent ones are U+0000.
struct CaseMapping {
  // Not the literal constructor: clang 14 leaves a consteval call in a
  // default member initializer to run time.
  Char chars[3] = {Char::from_u32_unchecked(0), Char::from_u32_unchecked(0), Char::from_u32_unchecked(0)};
};

enum class Table : u8 { Lowercase, Uppercase, Titlecase, Casefold };

// The full (multi-character) lowercase, uppercase and titlecase mappings,
// and the full case folding. A character without a mapping maps to itself.
[[gnu::visibility("default")]] CaseMapping to_lower(Char c);
[[gnu::visibility("default")]] CaseMapping to_upper(Char c);
[[gnu::visibility("default")]] CaseMapping to_title(Char c);
[[gnu::visibility("default")]] CaseMapping to_casefold(Char c);

// The table's own entry for `c`, or none. Code points from U+20000 on have
// no entries. The titlecase table holds only what differs from the
// uppercase table, and the case-fold table only what differs from
// lowercasing the uppercase mapping.
[[gnu::visibility("default")]] option::Option<CaseMapping> lookup(Char c, Table table);

namespace detail {
extern const unicode::detail::CaseTable LOWERCASE_LUT;
extern const unicode::detail::CaseTable UPPERCASE_LUT;
extern const unicode::detail::CaseTable TITLECASE_LUT;
extern const unicode::detail::CaseTable CASEFOLD_LUT;

// The one-character lowercase and uppercase mappings below U+20000 by
// direct indexing: `*_DIRECT_INDEX[code >> 7]` picks a block of
// 128 deltas, added modulo 2^16 to the code point within its plane (0:
// no change). DIRECT_ESCAPE marks the code points that have to go through
// the searched tables: several characters, or a result in another plane.
// Every code point from U+20000 on maps to itself.
inline constexpr u32 DIRECT_LIMIT = 0x20000;
inline constexpr u32 DIRECT_SHIFT = 7;
inline constexpr u16 DIRECT_ESCAPE = 0x8000;
extern const u8 LOWERCASE_DIRECT_INDEX[DIRECT_LIMIT >> DIRECT_SHIFT];
extern const u16 LOWERCASE_DIRECT_BLOCKS[][1u << DIRECT_SHIFT];
extern const u8 UPPERCASE_DIRECT_INDEX[DIRECT_LIMIT >> DIRECT_SHIFT];
extern const u16 UPPERCASE_DIRECT_BLOCKS[][1u << DIRECT_SHIFT];

// The delta of `code` (below DIRECT_LIMIT) in one of the direct tables.
inline u16 direct_delta(const u8* index, const u16 (*blocks)[1u << DIRECT_SHIFT], u32 code) {
  return blocks[index[code >> DIRECT_SHIFT]][code & ((1u << DIRECT_SHIFT) - 1)];
}

// `code` plus a delta from the direct tables, within the plane of `code`.
inline u32 apply_direct_delta(u32 code, u16 delta) { return (code & ~u32{0xFFFF}) | static_cast<u16>(code + delta); }
} // namespace detail

} // namespace conversions

} // namespace vesk::core::unicode
