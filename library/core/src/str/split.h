// Splitting a text at every occurrence of a separator.
//
// `split(text, separator)` yields the pieces between the separators from
// the front: "a,b,,c" split at ',' gives "a", "b", "", "c"; a text without
// the separator gives itself; the empty text gives one empty piece. An
// empty text separator matches at every boundary, so "ab" split at "" gives
// "", "a", "b", "". `rsplit` yields the pieces from the back. For a text
// separator it cuts at the rightmost matches, which differ from the
// forward ones only where matches could overlap: "aaa" split at "aa" is
// "" then "a" (the match at 0); rsplit is "" then "a" too, but from the
// back (the match at 1), so read from the front the pieces are "a", "".
//
// A character separator may be walked from both ends of one Split (`next`
// and `next_back` mixed); a text separator one way per Split. The pieces
// borrow the text; nothing allocates or panics.
#pragma once

#include "core/src/char/char.h"
#include "core/src/option/option.h"
#include "core/src/str/pattern/char_finder.h"
#include "core/src/str/pattern/str_searcher.h"
#include "core/src/str/str.h"

namespace vesk::core::str {

template <class Searcher> class Split {
public:
  explicit Split(Searcher searcher) : searcher_(searcher), start_(0), end_(searcher.haystack().len()) {}

  // The next piece from the front, or none after the last.
  option::Option<Str> next() {
    if (finished_) return option::None;
    const option::Option<pattern::SearchMatch> found = searcher_.next_match();
    if (found.is_none()) return rest();
    const Str piece = piece_of(start_, (*found).start);
    start_ = (*found).end;
    return piece;
  }
  // The next piece from the back, or none after the first.
  option::Option<Str> next_back() {
    if (finished_) return option::None;
    const option::Option<pattern::SearchMatch> found = searcher_.next_match_back();
    if (found.is_none()) return rest();
    const Str piece = piece_of((*found).end, end_);
    end_ = (*found).start;
    return piece;
  }

  // Range-for support: the pieces from the front.
  struct Sentinel {};
  class Iterator {
  public:
    explicit Iterator(Split& split) : split_(&split), current_(split.next()) {}
    Str operator*() const { return *current_; }
    Iterator& operator++() {
      current_ = split_->next();
      return *this;
    }
    friend bool operator==(const Iterator& it, Sentinel) { return it.current_.is_none(); }

  private:
    Split* split_;
    option::Option<Str> current_;
  };
  Iterator begin() { return Iterator(*this); }
  Sentinel end() const { return {}; }

private:
  Str piece_of(usize start, usize end) const {
    return Str::from_utf8_unchecked(searcher_.haystack().data() + start, end - start);
  }
  // What lies between the last separators seen from either end.
  option::Option<Str> rest() {
    finished_ = true;
    return piece_of(start_, end_);
  }

  Searcher searcher_;
  usize start_;
  usize end_;
  bool finished_ = false;
};

// The pieces from the back: `next` is the Split's `next_back`.
template <class Searcher> class RSplit {
public:
  explicit RSplit(Searcher searcher) : split_(searcher) {}
  option::Option<Str> next() { return split_.next_back(); }
  option::Option<Str> next_back() { return split_.next(); }

  struct Sentinel {};
  class Iterator {
  public:
    explicit Iterator(RSplit& split) : split_(&split), current_(split.next()) {}
    Str operator*() const { return *current_; }
    Iterator& operator++() {
      current_ = split_->next();
      return *this;
    }
    friend bool operator==(const Iterator& it, Sentinel) { return it.current_.is_none(); }

  private:
    RSplit* split_;
    option::Option<Str> current_;
  };
  Iterator begin() { return Iterator(*this); }
  Sentinel end() const { return {}; }

private:
  Split<Searcher> split_;
};

inline Split<pattern::CharFinder> split(Str text, character::Char separator) {
  return Split<pattern::CharFinder>(pattern::CharFinder(text, separator));
}
inline Split<pattern::StrSearcher> split(Str text, Str separator) {
  return Split<pattern::StrSearcher>(pattern::StrSearcher(text, separator));
}
inline RSplit<pattern::CharFinder> rsplit(Str text, character::Char separator) {
  return RSplit<pattern::CharFinder>(pattern::CharFinder(text, separator));
}
inline RSplit<pattern::StrSearcher> rsplit(Str text, Str separator) {
  return RSplit<pattern::StrSearcher>(pattern::StrSearcher(text, separator));
}

} // namespace vesk::core::str
