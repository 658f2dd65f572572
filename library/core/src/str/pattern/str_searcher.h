// StrSearcher: every non-overlapping occurrence of a text in a text, from
// either end.
//
// Three ways to search, chosen by the needle's length:
// - An empty needle matches, empty, at every character boundary of the
//   haystack (for "ab": 0, 1 and 2), with a Reject over each character
//   between two matches.
// - A one-byte needle (an ASCII character) is compared byte by byte; each
//   step is a Match or a Reject of one character. `next_match` uses the
//   byte search instead.
// - Longer needles use the Two-Way search (pattern/two_way.h). A Reject
//   whose end would fall inside a character is extended to the next
//   boundary (backwards: its start to the previous one), so every reported
//   position is a boundary.
//
// Forward matches are the leftmost non-overlapping ones ("aa" in "aaa" at
// 0); backward matches are the rightmost (at 1). The forward and backward
// walks are independent: use one direction per searcher. The searcher
// borrows both texts; nothing allocates or panics.
#pragma once

#include "core/src/option/option.h"
#include "core/src/str/pattern/search_step.h"
#include "core/src/str/pattern/two_way.h"
#include "core/src/str/str.h"

namespace vesk::core::str::pattern {

class [[gnu::visibility("default")]] StrSearcher {
public:
  StrSearcher(Str haystack, Str needle);

  Str haystack() const { return haystack_; }
  Str needle() const { return needle_; }

  // One step forwards: a Match, a Reject, or Done at the end.
  SearchStep next();
  // One step backwards from the end.
  SearchStep next_back();
  // The next match forwards (backwards), or none.
  option::Option<SearchMatch> next_match();
  option::Option<SearchMatch> next_match_back();

private:
  struct EmptyNeedle {
    usize position;
    usize end;
    // A match is due at `position` (forwards) or at `end` (backwards).
    bool is_match_fw;
    bool is_match_bw;
    bool is_finished;
  };
  struct SingleByte {
    usize finger;
    usize finger_back;
    u8 byte;
  };
  enum class Kind : u8 { Empty, Byte, TwoWay };

  SearchStep empty_next();
  SearchStep empty_next_back();
  usize char_width_at(usize index) const;
  usize char_width_before(usize index) const;

  Str haystack_;
  Str needle_;
  Kind kind_;
  union {
    EmptyNeedle empty_;
    SingleByte byte_;
    TwoWayState two_way_;
  };
};

} // namespace vesk::core::str::pattern

namespace vesk {
using core::str::pattern::StrSearcher;
} // namespace vesk
