/*
 * Walks a haystack for a needle from either end, one step or one match at a time. The constructor
 * fixes the search method, and each public call switches on `kind_` and then advances the state in
 * the matching union member. The empty and one-byte walks shrink a single range from both sides,
 * so the two directions stop where they meet. The Two-Way walks keep `position` and `end` apart
 * and check neither against the other, so mixing directions there can report the same match twice.
 */
#include "core/src/str/pattern/str_searcher.h"

#include "core/src/slice/memchr.h"
#include "core/src/slice/slice.h"
#include "core/src/str/validations.h"

namespace vesk::core::str::pattern {

// `kind_` records which union member is live, so the two must be set together. The length tests
// also keep `TwoWayState::make` to needles of at least two bytes.
StrSearcher::StrSearcher(Str haystack, Str needle) : haystack_(haystack), needle_(needle) {
  if (needle.is_empty()) {
    kind_ = Kind::Empty;
    empty_ = EmptyNeedle{0, haystack.len(), true, true, false};
  } else if (needle.len() == 1) {
    kind_ = Kind::Byte;
    byte_ = SingleByte{0, haystack.len(), needle.data()[0]};
  } else {
    kind_ = Kind::TwoWay;
    two_way_ = TwoWayState::make(needle.data(), needle.len(), haystack.len());
  }
}

usize StrSearcher::char_width_at(usize index) const { return utf8_char_width(haystack_.data()[index]); }

// `index` must be above 0, or the subtraction wraps. The loop ends at offset 0 at the latest, as
// that is a boundary.
usize StrSearcher::char_width_before(usize index) const {
  usize start = index - 1;
  while (!haystack_.is_char_boundary(start)) --start;
  return index - start;
}

// The empty needle matches at both ends of every character. Each direction
// alternates a match and a Reject of one character; where the two walks
// meet, the match there is reported once, by whichever comes first.
SearchStep StrSearcher::empty_next() {
  EmptyNeedle& e = empty_;
  if (e.is_finished) return SearchStep::done();
  if (e.is_match_fw) {
    // The backward walk has already reported the match at this position.
    if (e.position == e.end && !e.is_match_bw) {
      e.is_finished = true;
      return SearchStep::done();
    }
    e.is_match_fw = false;
    // A match where the walks meet finishes both. For "ab", after forward steps to 1 and backward
    // steps down to 1, `next` reports 1 and `next_back` is then Done.
    if (e.position == e.end) e.is_finished = true;
    return SearchStep::match(e.position, e.position);
  }
  // Here the match at `position` has already been reported and the other walk has arrived. Going
  // on would step over a character beyond `end`.
  if (e.position == e.end) {
    e.is_finished = true;
    return SearchStep::done();
  }
  const usize start = e.position;
  e.position += char_width_at(start);
  e.is_match_fw = true;
  return SearchStep::reject(start, e.position);
}

SearchStep StrSearcher::empty_next_back() {
  EmptyNeedle& e = empty_;
  if (e.is_finished) return SearchStep::done();
  if (e.is_match_bw) {
    if (e.end == e.position && !e.is_match_fw) {
      e.is_finished = true;
      return SearchStep::done();
    }
    e.is_match_bw = false;
    if (e.end == e.position) e.is_finished = true;
    return SearchStep::match(e.end, e.end);
  }
  if (e.end == e.position) {
    e.is_finished = true;
    return SearchStep::done();
  }
  const usize end = e.end;
  e.end -= char_width_before(end);
  e.is_match_bw = true;
  return SearchStep::reject(e.end, end);
}

SearchStep StrSearcher::next() {
  switch (kind_) {
  case Kind::Empty: return empty_next();
  case Kind::Byte: {
    SingleByte& b = byte_;
    if (b.finger >= b.finger_back) return SearchStep::done();
    const usize start = b.finger;
    if (haystack_.data()[start] == b.byte) {
      b.finger = start + 1;
      return SearchStep::match(start, start + 1);
    }
    // An ASCII byte never occurs inside a longer UTF-8 character, so skipping the whole character
    // loses no match and leaves `finger` on a lead byte for the next width lookup.
    b.finger = start + char_width_at(start);
    return SearchStep::reject(start, b.finger);
  }
  case Kind::TwoWay: break;
  }
  SearchStep step = two_way_.next(haystack_.data(), haystack_.len(), needle_.data(), needle_.len(), true);
  if (step.kind == StepKind::Reject && !haystack_.is_char_boundary(step.end)) {
    // No match starts inside a character, so the window may move on to the
    // next boundary; what the periodic needle remembered no longer holds.
    while (!haystack_.is_char_boundary(step.end)) ++step.end;
    // The next Reject starts at `position`, so it must equal the extended end. For "ab" in "€ab"
    // the search skips to 2, inside the three-byte sign; the step becomes Reject 0 to 3, and the
    // match at 3 follows.
    two_way_.position = step.end;
    // With a long period, `memory` holds the marker that `is_long_period` tests, so it must not be
    // cleared.
    if (!two_way_.is_long_period()) two_way_.memory = 0;
  }
  return step;
}

SearchStep StrSearcher::next_back() {
  switch (kind_) {
  case Kind::Empty: return empty_next_back();
  case Kind::Byte: {
    SingleByte& b = byte_;
    if (b.finger >= b.finger_back) return SearchStep::done();
    const usize end = b.finger_back;
    if (haystack_.data()[end - 1] == b.byte) {
      b.finger_back = end - 1;
      return SearchStep::match(end - 1, end);
    }
    b.finger_back = end - char_width_before(end);
    return SearchStep::reject(b.finger_back, end);
  }
  case Kind::TwoWay: break;
  }
  SearchStep step = two_way_.next_back(haystack_.data(), needle_.data(), needle_.len(), true);
  if (step.kind == StepKind::Reject && !haystack_.is_char_boundary(step.start)) {
    while (!haystack_.is_char_boundary(step.start)) --step.start;
    two_way_.end = step.start;
    // The needle length is the backward value for "nothing known", where the forward walk uses 0.
    if (!two_way_.is_long_period()) two_way_.memory_back = needle_.len();
  }
  return step;
}

option::Option<SearchMatch> StrSearcher::next_match() {
  switch (kind_) {
  case Kind::Empty:
    for (;;) {
      const SearchStep step = empty_next();
      if (step.kind == StepKind::Match) return SearchMatch{step.start, step.end};
      if (step.kind == StepKind::Done) return option::None;
    }
  case Kind::Byte: {
    SingleByte& b = byte_;
    if (b.finger >= b.finger_back) return option::None;
    const slice::Slice<u8> rest(haystack_.data() + b.finger, b.finger_back - b.finger);
    const usize found = slice::memchr_index(b.byte, rest);
    // The length of `rest` means not found; closing the range makes later calls in both directions
    // return none at once.
    if (found == rest.len()) {
      b.finger = b.finger_back;
      return option::None;
    }
    const usize start = b.finger + found;
    b.finger = start + 1;
    return SearchMatch{start, start + 1};
  }
  case Kind::TwoWay: break;
  }
  // Without stops at rejects the window may rest inside a character. Matches still start on
  // boundaries, because the needle's first byte is a lead byte.
  const SearchStep step = two_way_.next(haystack_.data(), haystack_.len(), needle_.data(), needle_.len(), false);
  if (step.kind != StepKind::Match) return option::None;
  return SearchMatch{step.start, step.end};
}

option::Option<SearchMatch> StrSearcher::next_match_back() {
  switch (kind_) {
  case Kind::Empty:
    for (;;) {
      const SearchStep step = empty_next_back();
      if (step.kind == StepKind::Match) return SearchMatch{step.start, step.end};
      if (step.kind == StepKind::Done) return option::None;
    }
  case Kind::Byte: {
    SingleByte& b = byte_;
    if (b.finger >= b.finger_back) return option::None;
    const slice::Slice<u8> rest(haystack_.data() + b.finger, b.finger_back - b.finger);
    const usize found = slice::detail::memrchr_aligned_index(b.byte, rest.data(), rest.len());
    if (found == rest.len()) {
      b.finger_back = b.finger;
      return option::None;
    }
    const usize start = b.finger + found;
    // The found byte itself leaves the range. For "a" in "banana" the calls give 5, 3 and 1.
    b.finger_back = start;
    return SearchMatch{start, start + 1};
  }
  case Kind::TwoWay: break;
  }
  const SearchStep step = two_way_.next_back(haystack_.data(), needle_.data(), needle_.len(), false);
  if (step.kind != StepKind::Match) return option::None;
  return SearchMatch{step.start, step.end};
}

} // namespace vesk::core::str::pattern
