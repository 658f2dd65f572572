// Case conversion of one character: the Latin-1 rules, then the tables.
// Lowercase and uppercase try the direct tables first (one indexed load for
// every one-character mapping); what they escape goes to the searches.

#include "core/src/unicode/unicode_data.h"

namespace vesk::core::unicode::conversions {

namespace {

using unicode::detail::CASE_RANGE_ALTERNATING;
using unicode::detail::CaseMulti;
using unicode::detail::CaseRange;
using unicode::detail::CaseTable;

// The two slots left alone keep their U+0000 default, which callers read as the end of the
// mapping.
CaseMapping single(u32 code) {
  CaseMapping mapping;
  mapping.chars[0] = Char::from_u32_unchecked(code);
  return mapping;
}

CaseMapping pair(u32 first, u32 second) {
  CaseMapping mapping;
  mapping.chars[0] = Char::from_u32_unchecked(first);
  mapping.chars[1] = Char::from_u32_unchecked(second);
  return mapping;
}

// Writes out only on a hit, so a caller can pass the same mapping to a second search after a miss.
// The limit also keeps code >> 16 within the two planes.
bool search(u32 code, const CaseTable& table, CaseMapping& out) {
  if (code >= 0x20000) return false;
  const auto& plane = table.planes[code >> 16];
  const u32 high = code & ~u32{0xFFFF};
  const u16 low = static_cast<u16>(code);

  // The last range starting at or before the code point, by a branch-free
  // binary search: the ranges of a script are hit in no predictable order.
  if (plane.range_count > 0) {
    const CaseRange* base = plane.ranges;
    usize length = plane.range_count;
    while (length > 1) {
      const usize half = length / 2;
      // If every range starts above low, base stays on the first one and the start test below
      // rejects it.
      base = base[half].start <= low ? base + half : base;
      length -= half;
    }
    const CaseRange& range = *base;
    // The length is an inclusive offset: start 0x100 with length 0x2F covers 0x100 to 0x12F. The
    // sum is taken in u32 so that it cannot wrap past 0xFFFF. With the alternating flag, 0x102
    // matches this start and 0x101 does not. A miss here still goes on to the other two lists.
    if (range.start <= low && low <= u32{range.start} + range.length &&
        ((range.flags & CASE_RANGE_ALTERNATING) == 0 || ((low ^ range.start) & 1) == 0)) {
      // Downward mappings rely on the 16-bit wrap: 0x178 + 0xFF87 = 0x100FF, cut to 0xFF. The
      // plane bits are put back afterwards.
      out = single(high | static_cast<u16>(low + range.delta));
      return true;
    }
  }

  usize lo = 0, hi = plane.multi_count;
  while (lo < hi) {
    const usize mid = lo + (hi - lo) / 2;
    const CaseMulti& entry = plane.multi[mid];
    if (entry.key == low) {
      out = CaseMapping();
      for (usize i = 0; i < 3 && entry.results[i] != 0; ++i)
        out.chars[i] = Char::from_u32_unchecked(high | entry.results[i]);
      return true;
    }
    if (entry.key < low)
      lo = mid + 1;
    else
      hi = mid;
  }

  // These keys and results are full code points, so the comparison uses code rather than low, and
  // high is not added.
  for (usize i = 0; i < plane.wide_count; ++i) {
    if (plane.wide[i].key != code) continue;
    out = CaseMapping();
    for (usize k = 0; k < 3 && plane.wide[i].results[k] != 0; ++k)
      out.chars[k] = Char::from_u32_unchecked(plane.wide[i].results[k]);
    return true;
  }
  return false;
}

const CaseTable& table_of(Table table) {
  switch (table) {
  case Table::Lowercase: return detail::LOWERCASE_LUT;
  case Table::Uppercase: return detail::UPPERCASE_LUT;
  case Table::Titlecase: return detail::TITLECASE_LUT;
  case Table::Casefold: break;
  }
  return detail::CASEFOLD_LUT;
}

// U+00B5 and U+00FF have uppercase forms outside Latin-1 and U+00DF becomes two characters, so
// none of them fits the subtraction of 32. U+00F7 is the division sign and stays as it is.
CaseMapping upper_latin1(u32 code) {
  if (code >= 'a' && code <= 'z') return single(code - 32);
  if (code == 0xB5) return single(0x39C);
  if (code == 0xDF) return pair('S', 'S');
  if (code == 0xFF) return single(0x178);
  if (code >= 0xE0 && code <= 0xFE && code != 0xF7) return single(code - 32);
  return single(code);
}

} // namespace

// Unlike the to_ functions, a miss gives None instead of the character itself, and the Latin-1
// rules are not applied.
option::Option<CaseMapping> lookup(Char c, Table table) {
  CaseMapping mapping;
  if (!search(c.to_u32(), table_of(table), mapping)) return option::None;
  return mapping;
}

CaseMapping to_lower(Char c) {
  const u32 code = c.to_u32();
  if (code < 0x100) {
    if ((code >= 'A' && code <= 'Z') || (code >= 0xC0 && code <= 0xDE && code != 0xD7)) return single(code + 32);
    return single(code);
  }
  if (code < detail::DIRECT_LIMIT) {
    const u16 delta = detail::direct_delta(detail::LOWERCASE_DIRECT_INDEX, detail::LOWERCASE_DIRECT_BLOCKS, code);
    // A delta of 0 returns code unchanged, so characters without a mapping also finish here
    // without a search.
    if (delta != detail::DIRECT_ESCAPE) return single(detail::apply_direct_delta(code, delta));
  }
  CaseMapping mapping;
  if (search(code, detail::LOWERCASE_LUT, mapping)) return mapping;
  return single(code);
}

CaseMapping to_upper(Char c) {
  const u32 code = c.to_u32();
  if (code < 0x100) return upper_latin1(code);
  if (code < detail::DIRECT_LIMIT) {
    const u16 delta = detail::direct_delta(detail::UPPERCASE_DIRECT_INDEX, detail::UPPERCASE_DIRECT_BLOCKS, code);
    if (delta != detail::DIRECT_ESCAPE) return single(detail::apply_direct_delta(code, delta));
  }
  // Reached on an escape or from U+20000 on; in the latter case search fails at once and the
  // character maps to itself.
  CaseMapping mapping;
  if (search(code, detail::UPPERCASE_LUT, mapping)) return mapping;
  return single(code);
}

CaseMapping to_title(Char c) {
  const u32 code = c.to_u32();
  // Stops before U+00B5 because the uppercase rules do not hold for titlecase further up: U+00DF
  // becomes Ss, not SS.
  if (code <= 0xB4) return upper_latin1(code);
  // The titlecase search has to run first, or an uppercase entry would hide the differing
  // titlecase one.
  CaseMapping mapping;
  // The titlecase table holds only what differs from the uppercase one.
  if (search(code, detail::TITLECASE_LUT, mapping) || search(code, detail::UPPERCASE_LUT, mapping)) return mapping;
  return single(code);
}

CaseMapping to_casefold(Char c) {
  const u32 code = c.to_u32();
  if (code <= 0xB4) return single(code >= 'A' && code <= 'Z' ? code + 32 : code);
  CaseMapping mapping;
  // A hit ends the folding even when it maps the character to itself; that is how an identity
  // entry blocks the derivation below.
  if (search(code, detail::CASEFOLD_LUT, mapping)) return mapping;
  // Folding is lowercasing the uppercase mapping, except where the table
  // says otherwise (identity entries included).
  CaseMapping upper;
  if (!search(code, detail::UPPERCASE_LUT, upper)) upper = single(code);
  CaseMapping folded;
  usize count = 0;
  // Each uppercase character is lowercased and appended, so S, S becomes s, s. A zero after the
  // first slot ends either list, and count keeps the writes within the three slots.
  for (usize i = 0; i < 3 && (i == 0 || upper.chars[i].to_u32() != 0); ++i) {
    const CaseMapping lower = to_lower(upper.chars[i]);
    for (usize k = 0; k < 3 && count < 3 && (k == 0 || lower.chars[k].to_u32() != 0); ++k)
      folded.chars[count++] = lower.chars[k];
  }
  return folded;
}

} // namespace vesk::core::unicode::conversions
