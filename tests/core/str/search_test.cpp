// The searchers against naive searches: the byte searches at every length
// and alignment, the Two-Way searcher and the probe on random texts over
// small alphabets (multi-byte characters included), forwards and
// backwards, and the character searcher; then the operations built on them.

#include "core/src/slice/memchr.h"
#include "core/src/str/find.h"
#include "core/src/str/pattern/char_finder.h"
#include "core/src/str/pattern/contains.h"
#include "core/src/str/pattern/str_searcher.h"
#include "core/src/str/split.h"
#include "core/src/str/substr_range.h"
#include "core/src/str/trim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {
namespace {

using core::str::pattern::CharFinder;
using core::str::pattern::SearchMatch;
using core::str::pattern::SearchStep;
using core::str::pattern::StepKind;
using core::str::pattern::StrSearcher;
using core::str::pattern::TwoWayState;

Str as_str(const ::std::string& s) { return Str::from_utf8_unchecked(s.data(), s.size()); }
Str as_str(const char* s) { return Str::from_utf8_unchecked(s, ::std::char_traits<char>::length(s)); }
::std::string text(Str s) { return ::std::string(s.char_data(), s.len()); }

// Every vector width this processor can run, the narrowest first.
using core::arch::VectorWidth;
::std::vector<VectorWidth> available_widths() {
  ::std::vector<VectorWidth> widths = {VectorWidth::Bytes16};
  if (core::arch::widest_vector() != VectorWidth::Bytes16) widths.push_back(VectorWidth::Bytes32);
  if (core::arch::widest_vector() == VectorWidth::Bytes64) widths.push_back(VectorWidth::Bytes64);
  return widths;
}

// --- Byte searches ---------------------------------------------------------

TEST(Memchr, EveryLengthAndAlignmentAgainstANaiveScan) {
  // Every length up to 400, then lengths that take the wide walks (from 512
  // bytes) at every offset of a 64-byte line, with each vector width.
  ::std::vector<usize> lengths;
  for (usize length = 0; length <= 400; ++length) lengths.push_back(length);
  for (usize length = 500; length <= 1400; length += 37) lengths.push_back(length);
  alignas(64) static u8 storage[64 + 1400];
  std::mt19937 random(11);
  for (const usize length : lengths)
    for (usize offset = 0; offset < (length > 400 ? 64 : 16); ++offset) {
      u8* const bytes = storage + offset;
      // Few needles, so some lengths have none and others several.
      for (usize i = 0; i < length; ++i) bytes[i] = static_cast<u8>(random() % 64 == 0 ? 7 : random() % 7);
      const Slice<u8> haystack(bytes, length);
      usize first = length, last = length;
      for (usize i = 0; i < length; ++i)
        if (bytes[i] == 7) {
          if (first == length) first = i;
          last = i;
        }
      const Option<usize> found = core::slice::memchr_aligned(7, haystack);
      const Option<usize> found_back = core::slice::memrchr_aligned(7, haystack);
      ASSERT_EQ(found.is_some() ? *found : length, first) << length << " bytes at offset " << offset;
      ASSERT_EQ(found_back.is_some() ? *found_back : length, last) << length << " bytes at offset " << offset;
      for (const VectorWidth width : available_widths())
        ASSERT_EQ(core::slice::detail::memchr_aligned_index_with(width, 7, bytes, length), first)
            << length << " bytes at offset " << offset << ", width " << static_cast<int>(width);
    }
}

// One needle at each position in turn: every block and tail of both walks
// must report it.
TEST(Memchr, ASingleNeedleAtEveryPosition) {
  alignas(64) static u8 storage[64 + 1100];
  for (const usize length : {usize{33}, usize{150}, usize{600}, usize{1100}})
    for (usize offset = 0; offset < 64; offset += 5) {
      u8* const bytes = storage + offset;
      for (usize at = 0; at < length; ++at) {
        __builtin_memset(bytes, 'x', length);
        bytes[at] = 0;
        const Slice<u8> haystack(bytes, length);
        ASSERT_EQ(*core::slice::memchr_aligned(0, haystack), at) << length << "/" << offset;
        for (const VectorWidth width : available_widths())
          ASSERT_EQ(core::slice::detail::memchr_aligned_index_with(width, 0, bytes, length), at)
              << length << "/" << offset << ", width " << static_cast<int>(width);
        ASSERT_EQ(*core::slice::memrchr_aligned(0, haystack), at) << length << "/" << offset;
      }
    }
}

// --- Naive references ------------------------------------------------------

bool matches_at(const ::std::string& h, const ::std::string& n, usize i) { return h.compare(i, n.size(), n) == 0; }

bool is_boundary(const ::std::string& h, usize i) {
  return i == 0 || i == h.size() || (i < h.size() && (static_cast<u8>(h[i]) & 0xC0) != 0x80);
}

std::vector<usize> boundaries_of(const ::std::string& h) {
  std::vector<usize> out;
  for (usize i = 0; i <= h.size(); ++i)
    if (is_boundary(h, i)) out.push_back(i);
  return out;
}

// Leftmost non-overlapping matches; the empty needle at every boundary.
std::vector<usize> naive_forward(const ::std::string& h, const ::std::string& n) {
  if (n.empty()) return boundaries_of(h);
  std::vector<usize> out;
  for (usize i = 0; i + n.size() <= h.size();) {
    if (matches_at(h, n, i)) {
      out.push_back(i);
      i += n.size();
    } else {
      ++i;
    }
  }
  return out;
}

// Rightmost non-overlapping matches, last first.
std::vector<usize> naive_backward(const ::std::string& h, const ::std::string& n) {
  std::vector<usize> out;
  if (n.empty()) {
    out = boundaries_of(h);
    std::reverse(out.begin(), out.end());
    return out;
  }
  for (usize end = h.size(); end >= n.size();) {
    if (matches_at(h, n, end - n.size())) {
      out.push_back(end - n.size());
      end -= n.size();
    } else {
      --end;
    }
  }
  return out;
}

// Runs the steps of one direction to Done. Checks that they tile the
// haystack without gaps, that every position is a boundary, and returns
// the match starts.
template <class Searcher>
std::vector<usize> walk_steps(Searcher& searcher, const ::std::string& h, bool forward, const ::std::string& what) {
  std::vector<usize> out;
  usize cursor = forward ? 0 : h.size();
  for (usize guard = 0; guard < 4 * h.size() + 8; ++guard) {
    const SearchStep step = forward ? searcher.next() : searcher.next_back();
    if (step.kind == StepKind::Done) {
      EXPECT_EQ(cursor, forward ? h.size() : usize{0}) << what << ": Done before the end";
      return out;
    }
    EXPECT_TRUE(is_boundary(h, step.start) && is_boundary(h, step.end)) << what << ": step at " << step.start;
    EXPECT_LE(step.start, step.end) << what;
    EXPECT_EQ(forward ? step.start : step.end, cursor) << what << ": a gap between steps";
    cursor = forward ? step.end : step.start;
    if (step.kind == StepKind::Match) out.push_back(step.start);
  }
  ADD_FAILURE() << what << ": the steps never reach Done";
  return out;
}

template <class Searcher> std::vector<usize> all_matches(Searcher searcher, bool forward) {
  std::vector<usize> out;
  for (;;) {
    const Option<SearchMatch> found = forward ? searcher.next_match() : searcher.next_match_back();
    if (found.is_none()) return out;
    out.push_back((*found).start);
  }
}

// Texts of `count` characters drawn from `alphabet`.
::std::string random_text(std::mt19937& random, const std::vector<::std::string>& alphabet, usize count) {
  ::std::string out;
  for (usize i = 0; i < count; ++i) out += alphabet[random() % alphabet.size()];
  return out;
}

void check_str_search(const ::std::string& h, const ::std::string& n) {
  const ::std::string what = "needle \"" + n + "\" in \"" + h + "\"";
  const std::vector<usize> forward = naive_forward(h, n);
  const std::vector<usize> backward = naive_backward(h, n);
  ASSERT_EQ(all_matches(StrSearcher(as_str(h), as_str(n)), true), forward) << what;
  ASSERT_EQ(all_matches(StrSearcher(as_str(h), as_str(n)), false), backward) << what;
  StrSearcher stepper(as_str(h), as_str(n));
  ASSERT_EQ(walk_steps(stepper, h, true, what), forward) << what;
  StrSearcher back_stepper(as_str(h), as_str(n));
  ASSERT_EQ(walk_steps(back_stepper, h, false, what), backward) << what;

  const Option<usize> found = core::str::find(as_str(h), as_str(n));
  const Option<usize> found_back = core::str::rfind(as_str(h), as_str(n));
  const usize first = h.find(n);
  const usize last = h.rfind(n);
  ASSERT_EQ(found.is_some() ? *found : ::std::string::npos, first) << what;
  ASSERT_EQ(found_back.is_some() ? *found_back : ::std::string::npos, last) << what;
  ASSERT_EQ(core::str::contains(as_str(h), as_str(n)), first != ::std::string::npos) << what;
}

// --- The text searcher -----------------------------------------------------

const std::vector<std::vector<::std::string>> ALPHABETS = {
    {"a", "b"},
    {"a", "b", "c"},
    {"a", "\xC3\xA9"},                                     // a, é
    {"a", "\xC2\xA9", "\xC3\xA9", "\xE2\x82\xAC"},         // a, ©, é, € (© and é share their last byte)
    {"\xC3\xA9", "\xF0\x9F\x98\x80", "\xE2\x82\xAC", "b"}, // é, 😀, €, b
};

TEST(StrSearcher, RandomTextsAgainstANaiveSearchBothWays) {
  std::mt19937 random(2024);
  for (int round = 0; round < 30000; ++round) {
    const auto& alphabet = ALPHABETS[random() % ALPHABETS.size()];
    const ::std::string h = random_text(random, alphabet, random() % 90);
    ::std::string n;
    if (random() % 3 == 0 && !h.empty()) {
      // A piece of the haystack: found at least once.
      usize a = random() % h.size(), b = random() % h.size();
      if (a > b) ::std::swap(a, b);
      while (!is_boundary(h, a)) --a;
      while (!is_boundary(h, b)) ++b;
      n = h.substr(a, b - a);
    } else {
      n = random_text(random, alphabet, 1 + random() % 7);
    }
    check_str_search(h, n);
    if (HasFatalFailure()) return;
  }
}

// Long haystacks over two letters put many candidates into every block of
// the probe and drive both Two-Way cases far.
TEST(StrSearcher, LongTextsOverTwoLetters) {
  std::mt19937 random(77);
  for (int round = 0; round < 3000; ++round) {
    const ::std::string h = random_text(random, {"a", "b"}, 100 + random() % 400);
    check_str_search(h, random_text(random, {"a", "b"}, 2 + random() % 40));
    if (HasFatalFailure()) return;
  }
}

TEST(StrSearcher, KnownCases) {
  struct Case {
    const char* haystack;
    const char* needle;
  };
  const Case cases[] = {
      // A long-period needle whose left part the forward search must
      // compare all the way down: "baa" is not in "bba".
      {"bba", "baa"},
      {"bbaa", "baa"},
      {"ab", ""},
      {"", ""},
      {"", "a"},
      {"abc", "abcd"},      // longer than the haystack
      {"abc", "abc"},       // equal to it
      {"aaa", "aa"},        // forwards at 0, backwards at 1
      {"abababab", "abab"}, // periodic: 0 and 4
      {"aaabaaaa", "aaaa"}, // four equal bytes: no probe byte
      {"aaabaaa", "aaaa"},
      {"a\xC2\xA9"
       "b",
       "\xC3\xA9"}, // é's last byte inside ©
      {"\xC3\xA9\xC3\xA9x", "\xC3\xA9x"},
      {"xyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyz.", "zxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyzxyz."},
  };
  for (const Case& c : cases) check_str_search(c.haystack, c.needle);

  const auto forward = [](const char* h, const char* n) {
    return all_matches(StrSearcher(as_str(h), as_str(n)), true);
  };
  const auto backward = [](const char* h, const char* n) {
    return all_matches(StrSearcher(as_str(h), as_str(n)), false);
  };
  EXPECT_EQ(forward("bba", "baa"), std::vector<usize>{});
  EXPECT_EQ(forward("ab", ""), (std::vector<usize>{0, 1, 2}));
  EXPECT_EQ(backward("ab", ""), (std::vector<usize>{2, 1, 0}));
  EXPECT_EQ(forward("aaa", "aa"), std::vector<usize>{0});
  EXPECT_EQ(backward("aaa", "aa"), std::vector<usize>{1});
  EXPECT_EQ(forward("abababab", "abab"), (std::vector<usize>{0, 4}));
}

// The factorisations the searches rely on, for needles whose shape is
// known.
TEST(StrSearcher, CriticalFactorisation) {
  const auto state = [](const char* needle) {
    return TwoWayState::make(reinterpret_cast<const u8*>(needle), __builtin_strlen(needle), 100);
  };
  // "abab": the maximal suffixes start at 1 ("bab", a < b) and 0 ("abab",
  // b < a); the larger start is the cut, with period 2, and the prefix "a"
  // recurs two bytes on: periodic. On the reversed needle the scans stop
  // at starts 0 and 1, so the backward cut is 4 - 1 = 3 (the smaller start
  // would put it at the end of the needle, with no right part at all).
  const TwoWayState periodic = state("abab");
  EXPECT_FALSE(periodic.is_long_period());
  EXPECT_EQ(periodic.crit_pos, 1u);
  EXPECT_EQ(periodic.period, 2u);
  EXPECT_EQ(periodic.crit_pos_back, 3u);
  EXPECT_EQ(periodic.memory, 0u);
  EXPECT_EQ(periodic.memory_back, 4u);
  // "baa" has no short period: the cut is after "b" and every shift may
  // exceed the longer part.
  const TwoWayState long_period = state("baa");
  EXPECT_TRUE(long_period.is_long_period());
  EXPECT_EQ(long_period.crit_pos, 1u);
  EXPECT_EQ(long_period.period, 3u);
  EXPECT_EQ(long_period.crit_pos_back, 1u);
  EXPECT_EQ(long_period.memory_back, TwoWayState::LONG_PERIOD);
  // The byteset: bit (b & 63) for each needle byte.
  EXPECT_EQ(long_period.byteset, (u64{1} << ('b' & 63)) | (u64{1} << ('a' & 63)));
}

// A Reject that would end inside a character ends at the next boundary.
TEST(StrSearcher, RejectsEndOnBoundaries) {
  // "€" is E2 82 AC; the needle's last byte AC occurs inside it, and a
  // byteset skip would land mid-character.
  const ::std::string h = "\xE2\x82\xAC\xE2\x82\xAC"
                          "ab\xE2\x82\xAC"
                          "cd";
  for (const char* n : {"ab",
                        "\xE2\x82\xAC"
                        "c",
                        "cd", "b\xE2\x82\xAC",
                        "a\xE2\x82\xAC"
                        "c"}) {
    StrSearcher forward(as_str(h), as_str(n));
    walk_steps(forward, h, true, n);
    StrSearcher backward(as_str(h), as_str(n));
    walk_steps(backward, h, false, n);
  }
}

TEST(StrSearcher, EmptyNeedleStepsAndMixedDirections) {
  StrSearcher searcher("a\xC3\xA9", "");
  const SearchStep expected[] = {SearchStep::match(0, 0),  SearchStep::reject(0, 1), SearchStep::match(1, 1),
                                 SearchStep::reject(1, 3), SearchStep::match(3, 3),  SearchStep::done()};
  for (const SearchStep& step : expected) EXPECT_EQ(searcher.next(), step);

  // Taking matches from both ends reports each boundary once.
  for (const ::std::string h : {"", "a", "ab", "abc", "a\xC3\xA9z"}) {
    for (int pattern = 0; pattern < 8; ++pattern) {
      StrSearcher both(as_str(h), "");
      std::vector<usize> seen;
      for (int k = 0;; ++k) {
        const Option<SearchMatch> m = (pattern >> (k % 3)) & 1 ? both.next_match_back() : both.next_match();
        if (m.is_none()) break;
        seen.push_back((*m).start);
      }
      std::sort(seen.begin(), seen.end());
      EXPECT_EQ(seen, boundaries_of(h)) << "\"" << h << "\" pattern " << pattern;
    }
  }
}

// --- The probe -------------------------------------------------------------

TEST(Probe, SecondByteOffset) {
  struct Case {
    const char* needle;
    usize offset;
  };
  const Case cases[] = {{"aa", 1},   {"ab", 1},     {"abc", 2},    {"aab", 2},    {"aba", 1},
                        {"aaaa", 0}, {"abaaaa", 0}, {"abcaaa", 2}, {"aaaaab", 5}, {"baaaa", 4}};
  for (const Case& c : cases)
    EXPECT_EQ(
        core::str::pattern::detail::probe_offset(reinterpret_cast<const u8*>(c.needle), __builtin_strlen(c.needle)),
        c.offset)
        << c.needle;
}

// Every needle length the probe takes, with the match at every position of
// a haystack long enough for its 64-position blocks, its single blocks and
// the flush block.
TEST(Probe, MatchAtEveryPosition) {
  for (usize n = 2; n <= core::str::pattern::detail::PROBE_MAX_NEEDLE; ++n) {
    ::std::string needle(n, 'a');
    needle[n - 1] = 'b';
    for (const usize h : {n, n + 15, n + 16, usize{100}, usize{200}}) {
      for (usize at = 0; at + n <= h; ++at) {
        ::std::string haystack(h, 'a');
        haystack.replace(at, n, needle);
        const Option<usize> found = core::str::find(as_str(haystack), as_str(needle));
        ASSERT_TRUE(found.is_some()) << n << " " << h << " " << at;
        ASSERT_EQ(*found, at) << n << " " << h;
      }
      ::std::string haystack(h, 'a');
      ASSERT_FALSE(core::str::contains(as_str(haystack), as_str(needle))) << n << " " << h;
    }
  }
}

// A long needle whose probe bytes agree at every other position of the
// haystack: the probe runs out of budget and Two-Way finishes the search
// from where it stopped, finding the same first match.
TEST(Probe, LongNeedleHandsOverToTwoWay) {
  // 50 bytes: "abab...ab" "cc" "abab...ab". Its first byte 'a' and its
  // probe byte, the last 'b', agree at every even position of "abab...".
  ::std::string needle;
  for (int i = 0; i < 12; ++i) needle += "ab";
  needle += "cc";
  for (int i = 0; i < 12; ++i) needle += "ab";
  ASSERT_GT(needle.size(), core::str::pattern::detail::PROBE_MAX_NEEDLE);
  for (const usize planted : {usize{0}, usize{1000}, usize{3998}, ::std::string::npos}) {
    ::std::string haystack;
    while (haystack.size() < 4000 + needle.size()) haystack += "ab";
    if (planted != ::std::string::npos) haystack.replace(planted, needle.size(), needle);
    const auto* h = reinterpret_cast<const u8*>(haystack.data());
    const auto* n = reinterpret_cast<const u8*>(needle.data());
    const usize second = core::str::pattern::detail::probe_offset(n, needle.size());
    ASSERT_NE(second, 0u);
    usize resume = 0;
    const usize probed =
        core::str::pattern::detail::probe_find(h, haystack.size(), n, needle.size(), second, true, &resume);
    if (planted > 1000) {
      // Gave up before reaching the match.
      EXPECT_EQ(probed, haystack.size()) << planted;
      EXPECT_LT(resume, haystack.size() - needle.size() + 1) << planted;
    }
    const Option<usize> found = core::str::find(as_str(haystack), as_str(needle));
    EXPECT_EQ(found.is_some() ? *found : ::std::string::npos, haystack.find(needle)) << planted;
    EXPECT_EQ(core::str::contains(as_str(haystack), as_str(needle)), planted != ::std::string::npos) << planted;
  }
}

// The long steps of every vector width the processor has, against
// std::string_view::find: texts long enough for them at every alignment
// of a 64-byte line, over alphabets that make candidates rare and common,
// with needles that the probe takes unbounded and bounded. A bounded probe
// may give up; it must then have ruled out every window before `resume`.
TEST(Probe, WideStepsAtEveryAlignmentAgainstAReference) {
  const ::std::vector<VectorWidth> widths = available_widths();
  alignas(64) static char storage[64 + 1600];
  std::mt19937 random(5);
  for (const VectorWidth width : widths)
    for (const usize n : {usize{2}, usize{3}, usize{4}, usize{7}, usize{16}, usize{32}, usize{33}, usize{46}})
      for (const u32 alphabet : {2u, 4u, 26u})
        for (usize offset = 0; offset < 64; offset += (alphabet == 26 ? 1 : 7)) {
          const usize length = core::str::pattern::detail::WIDE_PROBE_MIN + n + random() % 1000;
          char* const text = storage + offset;
          for (usize i = 0; i < length; ++i) text[i] = static_cast<char>('a' + random() % alphabet);
          // The needle from the text's own letters, planted somewhere (or,
          // one time in four, only where chance puts it).
          ::std::string needle;
          for (usize i = 0; i < n; ++i) needle += static_cast<char>('a' + random() % alphabet);
          if (random() % 4 != 0) __builtin_memcpy(text + random() % (length - n + 1), needle.data(), n);
          const auto* h = reinterpret_cast<const u8*>(text);
          const auto* nb = reinterpret_cast<const u8*>(needle.data());
          const usize second = core::str::pattern::detail::probe_offset(nb, n);
          if (second == 0) continue;
          const usize expected = ::std::string_view(text, length).find(needle);
          const bool bounded = n > core::str::pattern::detail::PROBE_MAX_NEEDLE;
          usize resume = 0;
          const usize found =
              core::str::pattern::detail::probe_find_with(width, h, length, nb, n, second, bounded, &resume);
          const ::std::string where = ::std::to_string(static_cast<int>(width)) + ": needle " + needle + " in " +
                                      ::std::to_string(length) + " bytes at offset " + ::std::to_string(offset);
          if (found != length) {
            ASSERT_EQ(found, expected) << where;
          } else if (resume > length - n) {
            ASSERT_EQ(expected, ::std::string_view::npos) << where;
          } else {
            ASSERT_TRUE(bounded) << where << ": gave up unbounded";
            ASSERT_TRUE(expected == ::std::string_view::npos || expected >= resume) << where;
          }
        }
}

// --- The character searcher ------------------------------------------------

TEST(CharFinder, RandomTextsAgainstANaiveSearch) {
  const char32_t characters[] = {U'a', U'\u00E9', U'\u00A9', U'\u20AC', U'\U0001F600'};
  std::mt19937 random(99);
  for (int round = 0; round < 5000; ++round) {
    const ::std::string h = random_text(random, ALPHABETS[3 + random() % 2], random() % 120);
    const Char c = Char::from_u32_unchecked(characters[random() % 5]);
    u8 buffer[4];
    const ::std::string n = text(c.encode_utf8(buffer));
    const ::std::string what = "'" + n + "' in \"" + h + "\"";
    ASSERT_EQ(all_matches(CharFinder(as_str(h), c), true), naive_forward(h, n)) << what;
    ASSERT_EQ(all_matches(CharFinder(as_str(h), c), false), naive_backward(h, n)) << what;
    CharFinder stepper(as_str(h), c);
    ASSERT_EQ(walk_steps(stepper, h, true, what), naive_forward(h, n)) << what;
    CharFinder back_stepper(as_str(h), c);
    ASSERT_EQ(walk_steps(back_stepper, h, false, what), naive_backward(h, n)) << what;
    const Option<usize> found = core::str::find(as_str(h), c);
    ASSERT_EQ(found.is_some() ? *found : ::std::string::npos, h.find(n)) << what;
    const Option<usize> found_back = core::str::rfind(as_str(h), c);
    ASSERT_EQ(found_back.is_some() ? *found_back : ::std::string::npos, h.rfind(n)) << what;

    // From both ends at random: every match once.
    CharFinder both(as_str(h), c);
    std::vector<usize> seen;
    for (;;) {
      const Option<SearchMatch> m = random() % 2 ? both.next_match() : both.next_match_back();
      if (m.is_none()) break;
      seen.push_back((*m).start);
    }
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(seen, naive_forward(h, n)) << what;
  }
}

// --- Operations ------------------------------------------------------------

template <class Split> std::vector<::std::string> pieces(Split split) {
  std::vector<::std::string> out;
  for (const Str piece : split) out.push_back(text(piece));
  return out;
}

TEST(Split, ByCharacterAndByText) {
  using V = std::vector<::std::string>;
  EXPECT_EQ(pieces(core::str::split("a,b,,c", Char(U','))), (V{"a", "b", "", "c"}));
  EXPECT_EQ(pieces(core::str::rsplit("a,b,,c", Char(U','))), (V{"c", "", "b", "a"}));
  EXPECT_EQ(pieces(core::str::split("", Char(U','))), (V{""}));
  EXPECT_EQ(pieces(core::str::split(",", Char(U','))), (V{"", ""}));
  EXPECT_EQ(pieces(core::str::split("abc", Char(U','))), (V{"abc"}));
  EXPECT_EQ(pieces(core::str::split("x\xE2\x82\xACy\xE2\x82\xAC", Char(U'\u20AC'))), (V{"x", "y", ""}));
  EXPECT_EQ(pieces(core::str::split("a::b:c", "::")), (V{"a", "b:c"}));
  EXPECT_EQ(pieces(core::str::rsplit("a::b::", "::")), (V{"", "b", "a"}));
  EXPECT_EQ(pieces(core::str::split("ab", "")), (V{"", "a", "b", ""}));
  EXPECT_EQ(pieces(core::str::split("aaa", "aa")), (V{"", "a"}));
  EXPECT_EQ(pieces(core::str::rsplit("aaa", "aa")), (V{"", "a"}));

  // A character split taken from both ends meets in the middle.
  auto both = core::str::split("1 2 3 4", Char(U' '));
  EXPECT_EQ(text(*both.next()), "1");
  EXPECT_EQ(text(*both.next_back()), "4");
  EXPECT_EQ(text(*both.next()), "2");
  EXPECT_EQ(text(*both.next_back()), "3");
  EXPECT_TRUE(both.next().is_none());
  EXPECT_TRUE(both.next_back().is_none());
}

TEST(Trim, WhiteSpaceAndMatches) {
  struct Case {
    Str input;
    const char* expected;
  };
  const Case trims[] = {
      {"  hello \t\n", "hello"},
      {"", ""},
      {" \r\n\x0B\x0C ", ""},
      // U+3000 ideographic space, U+00A0 no-break space, U+2029 paragraph
      // separator are White_Space; U+200B zero width space is not.
      {"\xE3\x80\x80\xC2\xA0x y\xE2\x80\xA9", "x y"},
      {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},
  };
  for (const Case& c : trims) EXPECT_EQ(text(core::str::trim(c.input)), c.expected) << c.expected;
  EXPECT_EQ(text(core::str::trim_start("  a  ")), "a  ");
  EXPECT_EQ(text(core::str::trim_end("  a  ")), "  a");

  EXPECT_EQ(text(core::str::trim_start_matches("xxxab", "xx")), "xab");
  EXPECT_EQ(text(core::str::trim_start_matches("xxxx", "xx")), "");
  EXPECT_EQ(text(core::str::trim_start_matches("abc", "")), "abc");
  EXPECT_EQ(text(core::str::trim_end_matches("ab\xC3\xA9\xC3\xA9", "\xC3\xA9")), "ab");
  EXPECT_EQ(text(core::str::trim_matches("--a-b--", Char(U'-'))), "a-b");
  EXPECT_EQ(text(core::str::trim_matches("123abc456", [](Char c) { return c.to_u32() - '0' < 10; })), "abc");
  EXPECT_EQ(text(core::str::trim_start_matches("\xC3\xA9\xC3\xA9z", Char(U'\u00E9'))), "z");
}

TEST(Affixes, StripPrefixAndSuffix) {
  EXPECT_EQ(text(*core::str::strip_prefix("foobar", "foo")), "bar");
  EXPECT_EQ(text(*core::str::strip_prefix("foo", "foo")), "");
  EXPECT_EQ(text(*core::str::strip_prefix("foo", "")), "foo");
  EXPECT_TRUE(core::str::strip_prefix("fo", "foo").is_none());
  EXPECT_TRUE(core::str::strip_prefix("barfoo", "foo").is_none());
  EXPECT_EQ(text(*core::str::strip_suffix("foobar", "bar")), "foo");
  EXPECT_TRUE(core::str::strip_suffix("foobar", "foo").is_none());
}

// The members on Str reach the same searches, with the text as haystack.
TEST(StrMembers, SearchAffixesAndTrim) {
  const Str text_ = "  one, two, one  ";
  EXPECT_TRUE(text_.contains("two"));
  EXPECT_FALSE(text_.contains("three"));
  EXPECT_TRUE(text_.contains(Char(U',')));
  EXPECT_FALSE(Str("two").contains(text_));
  EXPECT_EQ(*text_.find("one"), 2u);
  EXPECT_EQ(*text_.rfind("one"), 12u);
  EXPECT_EQ(*text_.find(Char(U',')), 5u);
  EXPECT_EQ(*text_.rfind(Char(U',')), 10u);
  EXPECT_TRUE(text_.find("zz").is_none());
  EXPECT_EQ(*Str("a\xC3\xA9"
                 "b\xC3\xA9")
                 .rfind(Char(U'\u00E9')),
            4u);
  EXPECT_EQ(text(text_.trim()), "one, two, one");
  EXPECT_EQ(text(text_.trim_start()), "one, two, one  ");
  EXPECT_EQ(text(text_.trim_end()), "  one, two, one");
  EXPECT_TRUE(text_.starts_with("  o"));
  EXPECT_FALSE(text_.starts_with("one"));
  EXPECT_TRUE(text_.ends_with("e  "));
  EXPECT_EQ(text(*Str("v1.2").strip_prefix("v")), "1.2");
  EXPECT_EQ(text(*Str("file.txt").strip_suffix(".txt")), "file");
  EXPECT_TRUE(Str("file.txt").strip_suffix(".md").is_none());
  EXPECT_EQ(text(Str("ababc").trim_start_matches("ab")), "c");
  EXPECT_EQ(text(Str("cabab").trim_end_matches("ab")), "c");
}

TEST(SubstrRange, InsideAndOutside) {
  const Str text_ = "hello world";
  const Str world = Str::from_utf8_unchecked(text_.data() + 6, 5);
  EXPECT_EQ(*core::str::substr_range(text_, world), (core::str::ByteRange{6, 11}));
  EXPECT_EQ(*core::str::substr_range(text_, text_), (core::str::ByteRange{0, 11}));
  const Str empty_at_end = Str::from_utf8_unchecked(text_.data() + 11, 0);
  EXPECT_EQ(*core::str::substr_range(text_, empty_at_end), (core::str::ByteRange{11, 11}));
  // Pieces of a split come back as their ranges.
  auto words = core::str::split(text_, Char(U' '));
  EXPECT_EQ(text(*words.next()), "hello");
  EXPECT_EQ(*core::str::substr_range(text_, *words.next()), (core::str::ByteRange{6, 11}));

  const Str hello = Str::from_utf8_unchecked(text_.data(), 5);
  EXPECT_TRUE(core::str::substr_range(hello, world).is_none()); // after the end
  EXPECT_TRUE(core::str::substr_range(world, hello).is_none()); // before the start
  EXPECT_TRUE(core::str::substr_range(hello, Str::from_utf8_unchecked(text_.data() + 3, 5)).is_none()); // straddles
  const ::std::string copy = "hello";
  EXPECT_TRUE(core::str::substr_range(text_, as_str(copy)).is_none()); // equal text elsewhere
}

} // namespace
} // namespace vesk
