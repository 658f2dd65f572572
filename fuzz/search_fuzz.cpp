// The searchers against naive searches on arbitrary text. The first byte
// chooses how the rest becomes text (over a six-character alphabet with
// one- to four-byte characters, or the bytes themselves with each invalid
// run as '?') and how long the needle is; the needle comes first, the
// haystack after it. Checked: the forward and backward matches of
// StrSearcher (leftmost and rightmost non-overlapping), that its steps
// tile the haystack on character boundaries, find/rfind/contains against
// std::string_view, CharFinder for the needle's first character, and that
// the pieces of a split joined with the separator give the text back.

#include "core/src/str/find.h"
#include "core/src/str/lossy.h"
#include "core/src/str/pattern/char_finder.h"
#include "core/src/str/pattern/str_searcher.h"
#include "core/src/str/split.h"
#include "core/src/str/validations.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vesk;
using core::str::pattern::SearchMatch;
using core::str::pattern::SearchStep;
using core::str::pattern::StepKind;

// Set at the start of each run so that fail can print the raw input from helpers that only receive
// derived strings. They point at the fuzzer's buffer rather than a copy, so they mean something
// only during that call.
const uint8_t* g_data;
size_t g_size;

[[noreturn]] void fail(const char* what, int line) {
  std::fprintf(stderr, "search_fuzz:%d: check failed: %s\ninput (%zu bytes):", line, what, g_size);
  for (size_t k = 0; k < g_size; ++k) std::fprintf(stderr, " %02X", g_data[k]);
  std::fprintf(stderr, "\n");
  std::abort();
}
#define CHECK(condition)                                                                                               \
  do {                                                                                                                 \
    if (!(condition)) fail(#condition, __LINE__);                                                                      \
  } while (0)

// Skips validation, so the argument must already be UTF-8. The strings from make_text are, and so
// is a piece of one cut at a character's end.
Str as_str(const std::string& s) { return Str::from_utf8_unchecked(s.data(), s.size()); }

// Both ends count, and so does each inner index whose byte is not a continuation byte (10xxxxxx).
// The i < h.size() test comes before the read, so an index past the end gives false.
bool is_boundary(const std::string& h, usize i) {
  return i == 0 || i == h.size() || (i < h.size() && (static_cast<u8>(h[i]) & 0xC0) != 0x80);
}

// The model: match starts in the order a searcher should meet them, ascending forwards and
// descending backwards. An empty needle matches at every boundary, both ends included: "aé" gives
// 0, 1, 3 forwards and 3, 1, 0 backwards.
std::vector<usize> naive(const std::string& h, const std::string& n, bool forward) {
  std::vector<usize> out;
  if (n.empty()) {
    for (usize i = 0; i <= h.size(); ++i)
      if (is_boundary(h, forward ? i : h.size() - i)) out.push_back(forward ? i : h.size() - i);
    return out;
  }
  if (forward) {
    // Comparing bytes is enough: a UTF-8 needle begins with a non-continuation byte, so it can
    // only match at a boundary.
    for (usize i = 0; i + n.size() <= h.size();) {
      if (h.compare(i, n.size(), n) == 0) {
        out.push_back(i);
        i += n.size();
      } else {
        ++i;
      }
    }
  } else {
    // Here end is the window's exclusive end, and the condition keeps end - n.size() from
    // wrapping. The two directions may differ: "aa" in "aaa" is found at 0 forwards, but at 1
    // backwards, after which end is 1 and the loop stops.
    for (usize end = h.size(); end >= n.size();) {
      if (h.compare(end - n.size(), n.size(), n) == 0) {
        out.push_back(end - n.size());
        end -= n.size();
      } else {
        --end;
      }
    }
  }
  return out;
}

template <class Searcher> std::vector<usize> matches(Searcher searcher, bool forward) {
  std::vector<usize> out;
  for (;;) {
    const Option<SearchMatch> m = forward ? searcher.next_match() : searcher.next_match_back();
    if (m.is_none()) return out;
    out.push_back((*m).start);
  }
}

// Collects the same starts as matches, but through single steps, rejected stretches included. Each
// step must begin where the previous one stopped, seen from the direction of travel; an empty
// match leaves the cursor in place.
template <class Searcher> std::vector<usize> steps(Searcher searcher, const std::string& h, bool forward) {
  std::vector<usize> out;
  usize cursor = forward ? 0 : h.size();
  for (;;) {
    const SearchStep step = forward ? searcher.next() : searcher.next_back();
    if (step.kind == StepKind::Done) break;
    CHECK(is_boundary(h, step.start) && is_boundary(h, step.end));
    CHECK((forward ? step.start : step.end) == cursor);
    CHECK(step.start <= step.end);
    cursor = forward ? step.end : step.start;
    if (step.kind == StepKind::Match) out.push_back(step.start);
  }
  // Without this, a searcher that reported Done early could leave the tail unvisited unnoticed.
  CHECK(cursor == (forward ? h.size() : 0));
  return out;
}

std::string make_text(const uint8_t* data, size_t size, bool small_alphabet) {
  std::string out;
  if (small_alphabet) {
    // "a" is listed twice, so it comes up more often and repeats and near matches are frequent.
    static const char* const ALPHABET[] = {"a", "b", "a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    for (size_t i = 0; i < size; ++i) out += ALPHABET[data[i] % 6];
    return out;
  }
  for (const core::str::Utf8Chunk& chunk : core::str::Utf8Chunks(Slice<u8>(data, size))) {
    out.append(chunk.valid().char_data(), chunk.valid().len());
    // A chunk's invalid part may be empty, as after trailing valid text; a '?' there would add a
    // character the input never had.
    if (!chunk.invalid().is_empty()) out += '?';
  }
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte must exist, and the cap bounds the naive searches, whose cost can grow with the
  // product of both lengths.
  if (size == 0 || size > 4096) return 0;
  g_data = data;
  g_size = size;
  const bool small_alphabet = (data[0] & 0x80) != 0;
  const size_t needle_bytes = data[0] & 0x3F;
  // Counts input bytes, not text bytes. With size 10 and a first byte of 0x83, the needle comes
  // from bytes 1 to 3 and the haystack from 4 to 9. When too few bytes remain, the needle takes
  // them all and the haystack is empty.
  const size_t split_at = needle_bytes < size - 1 ? 1 + needle_bytes : size;
  const std::string n = make_text(data + 1, split_at - 1, small_alphabet);
  const std::string h = make_text(data + split_at, size - split_at, small_alphabet);

  using core::str::pattern::StrSearcher;
  CHECK(matches(StrSearcher(as_str(h), as_str(n)), true) == naive(h, n, true));
  CHECK(matches(StrSearcher(as_str(h), as_str(n)), false) == naive(h, n, false));
  CHECK(steps(StrSearcher(as_str(h), as_str(n)), h, true) == naive(h, n, true));
  CHECK(steps(StrSearcher(as_str(h), as_str(n)), h, false) == naive(h, n, false));

  const Option<usize> found = core::str::find(as_str(h), as_str(n));
  const Option<usize> found_back = core::str::rfind(as_str(h), as_str(n));
  // None is mapped to npos so both sides compare as plain numbers. For an empty needle the
  // standard gives 0 here and h.size() for rfind below.
  CHECK((found.is_some() ? *found : std::string::npos) == std::string_view(h).find(n));
  CHECK((found_back.is_some() ? *found_back : std::string::npos) == std::string_view(h).rfind(n));
  CHECK(core::str::contains(as_str(h), as_str(n)) == (std::string_view(h).find(n) != std::string_view::npos));

  if (!n.empty()) {
    const u8* first = reinterpret_cast<const u8*>(n.data());
    const u8* after = first;
    // Decoding moves after past the character, so the next line can take its encoded length from
    // the difference; the order of the two matters.
    const Char c = Char::from_u32_unchecked(core::str::next_code_point(after));
    const std::string cs(n.data(), static_cast<usize>(after - first));
    using core::str::pattern::CharFinder;
    CHECK(matches(CharFinder(as_str(h), c), true) == naive(h, cs, true));
    CHECK(matches(CharFinder(as_str(h), c), false) == naive(h, cs, false));
    CHECK(steps(CharFinder(as_str(h), c), h, true) == naive(h, cs, true));
    CHECK(steps(CharFinder(as_str(h), c), h, false) == naive(h, cs, false));

    std::string joined;
    // A flag rather than a test for joined being empty, since the first piece may itself be empty:
    // ",a," split on "," gives "", "a", "", and the leading separator must still be put back.
    bool first_piece = true;
    for (const Str piece : core::str::split(as_str(h), as_str(n))) {
      if (!first_piece) joined += n;
      first_piece = false;
      joined.append(piece.char_data(), piece.len());
    }
    CHECK(joined == h);
  }
  return 0;
}
