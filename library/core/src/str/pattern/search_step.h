// What a searcher reports as it walks its haystack.
//
// A searcher moves through the haystack from either end and reports, step
// by step, a Match (the needle occupies [start, end)), a Reject ([start,
// end) holds no match that starts there) or Done. Matches never overlap,
// and both ends of every Match and Reject are character boundaries of the
// haystack, so slicing the haystack at a reported position never splits a
// character. The steps of one direction cover the haystack without gaps.
#pragma once

#include "core/src/primitive/int.h"

namespace vesk::core::str::pattern {

enum class StepKind : u8 { Match, Reject, Done };

struct SearchStep {
  StepKind kind;
  usize start;
  usize end;

  static constexpr SearchStep match(usize start, usize end) { return {StepKind::Match, start, end}; }
  static constexpr SearchStep reject(usize start, usize end) { return {StepKind::Reject, start, end}; }
  static constexpr SearchStep done() { return {StepKind::Done, 0, 0}; }
  constexpr bool is_match() const { return kind == StepKind::Match; }
  constexpr bool is_done() const { return kind == StepKind::Done; }
  friend constexpr bool operator==(const SearchStep&, const SearchStep&) = default;
};

// The byte range of one match.
struct SearchMatch {
  usize start;
  usize end;
  friend constexpr bool operator==(const SearchMatch&, const SearchMatch&) = default;
};

} // namespace vesk::core::str::pattern
