// The three table encodings behind the Unicode properties and case mapping,
// and how each is searched. The data itself is generated into
// unicode_data.cpp by tools/unicode/generate.py; everything here is constant
// data and pure functions: no lookup allocates or takes a lock.
//
// Skip search: a property is a sorted list of alternating range lengths
// (not in the set, in the set, not in the set, ...) stored as u8 `offsets`,
// cut into runs wherever a length does not fit a byte. Each u32 run header
// holds, in its low 21 bits, the code point at which its run ends (the
// prefix sum of every length up to and including the run's last one; the
// last header's lies above U+10FFFF) and, in its high 11 bits, the index of
// the run's first offset. The last offset of a run is never read: the run's
// header already says where it ends, which is how a length above 255 is
// represented.
//
// Bitset search: one bit per code point in u64 words; words are shared
// through a chunk map (a u8 per 1024 code points), index rows (a u8 per 64
// code points of a chunk) and a list of canonical words, plus derived words
// given as (canonical index, transformation byte): bit 6 inverts the word,
// bit 7 shifts it right (else rotates it left), the low 6 bits are the
// amount.
//
// Case tables: per plane (0 and 1) sorted one-to-one range entries, sorted
// multi-character entries within the plane, and a short list of entries
// with full 32-bit results, searched linearly.
#pragma once

#include "core/src/primitive/int.h"

#include <bit>

namespace vesk::core::unicode::detail {

// Membership of `c` (at most U+10FFFF) in a skip-search table.
template <usize Runs, usize Offsets>
constexpr bool skip_search(u32 c, const u32 (&short_offset_runs)[Runs], const u8 (&offsets)[Offsets]) {
  static_assert(Runs > 0 && Runs < (usize{1} << 11) && Offsets < (usize{1} << 11));
  // Headers compare by their prefix sum alone: shifting left by 11 drops the
  // offset index. The index sought is the first run ending above c, i.e.
  // the count of headers whose prefix sum is at most c (a run that ends
  // exactly at c does not contain it). The last header ends above U+10FFFF,
  // so the index is always in range.
  const u32 key = c << 11;
  const u32* base = short_offset_runs;
  usize length = Runs;
  while (length > 1) {
    const usize half = length / 2;
    base = (base[half - 1] << 11) <= key ? base + half : base;
    length -= half;
  }
  const usize index = static_cast<usize>(base - short_offset_runs) + ((*base << 11) <= key ? 1 : 0);

  // In range, as said above; the analyzer cannot see the tables' last header.
  u32 offset_index = short_offset_runs[index] >> 21; // NOLINT(clang-analyzer-core.UndefinedBinaryOperatorResult)
  const u32 run_end = index + 1 < Runs ? short_offset_runs[index + 1] >> 21 : static_cast<u32>(Offsets);
  const u32 previous = index > 0 ? short_offset_runs[index - 1] & 0x1FFFFF : 0;
  const u32 total = c - previous;
  u32 prefix_sum = 0;
  for (u32 remaining = run_end - offset_index; remaining > 1; --remaining) {
    prefix_sum += offsets[offset_index];
    if (prefix_sum > total) break;
    ++offset_index;
  }
  // Even indices are gaps, odd ones members.
  return (offset_index & 1) != 0;
}

struct BitsetMapping {
  u8 canonical;
  u8 transform;
};

// Membership of `c` in a bitset table.
template <usize Chunks, usize Rows, usize Canonical, usize Mappings>
constexpr bool bitset_search(u32 c, const u8 (&chunks_map)[Chunks], const u8 (&index_chunks)[Rows][16],
                             const u64 (&canonical)[Canonical], const BitsetMapping (&mapping)[Mappings]) {
  const u32 chunk_map_index = c / 1024;
  if (chunk_map_index >= Chunks) return false;
  const u8 chunk = chunks_map[chunk_map_index];
  const u8 word_index = index_chunks[chunk][(c / 64) % 16];
  u64 word;
  if (word_index < Canonical) {
    word = canonical[word_index];
  } else {
    const BitsetMapping derived = mapping[word_index - Canonical];
    word = canonical[derived.canonical];
    if ((derived.transform & (1u << 6)) != 0) word = ~word;
    const int amount = derived.transform & 0x3F;
    if ((derived.transform & (1u << 7)) != 0)
      word >>= amount;
    else
      word = ::std::rotl(word, amount);
  }
  return ((word >> (c % 64)) & 1) != 0;
}

// A one-to-one mapping of [start, start + length] by adding `delta`
// (modulo 2^16); with the alternating flag only the code points whose low
// bit equals the start's.
struct CaseRange {
  u16 start;
  u8 length;
  u8 flags;
  u16 delta;
};
inline constexpr u8 CASE_RANGE_ALTERNATING = 1;

// Up to three results in the key's plane; absent ones are 0.
struct CaseMulti {
  u16 key;
  u16 results[3];
};

// Full code points, for results outside the key's plane.
struct CaseWide {
  u32 key;
  u32 results[3];
};
static_assert(sizeof(CaseRange) == 6 && sizeof(CaseMulti) == 8 && sizeof(CaseWide) == 16);

struct CasePlane {
  const CaseRange* ranges;
  usize range_count;
  const CaseMulti* multi;
  usize multi_count;
  const CaseWide* wide;
  usize wide_count;
};

struct CaseTable {
  CasePlane planes[2];
};

} // namespace vesk::core::unicode::detail
