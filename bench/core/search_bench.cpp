// Substring search (str::find) against glibc's memmem, strstr and
// std::string_view::find, and the byte searches against glibc's memchr and
// memrchr.
//
// The haystack is 64 KiB of words drawn from a fixed vocabulary (a fixed
// seed), so the needles' first bytes occur often and every search sees
// many partial matches. Each needle (1, 2, 4 and 46 bytes) is scrubbed
// from the text; the "hit" form then plants it once, seven eighths of the
// way in, the "miss" form leaves it out, so both scan most of the text.
// glibc's search functions are declared pure: the pointers pass through an
// opaque barrier on every iteration, or the compiler would search once.
//
// The byte searches scan 64 KiB (cache-resident) and 64 MiB (memory-bound)
// for a byte that is not there. Throughput is reported through
// bytes_per_second.
#include "core/src/slice/memchr.h"
#include "core/src/str/find.h"
#include "support/check.h"
#include "support/random.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::bench {
namespace {

constexpr usize HAYSTACK_BYTES = usize{64} << 10;

constexpr const char* NEEDLES[] = {
    "x",
    "ed",
    "ring",
    "the quick brown fox jumps over the lazy dog ab",
};
static_assert(__builtin_strlen(NEEDLES[3]) == 46);

const char* const WORDS[] = {
    "the",    "of",    "and",    "a",     "to",     "in",     "is",     "you",    "that",  "it",    "he",    "was",
    "for",    "on",    "are",    "as",    "with",   "his",    "they",   "at",     "be",    "this",  "have",  "from",
    "or",     "one",   "had",    "by",    "word",   "but",    "not",    "what",   "all",   "were",  "we",    "when",
    "your",   "can",   "said",   "there", "use",    "an",     "each",   "which",  "she",   "do",    "how",   "their",
    "if",     "will",  "up",     "other", "about",  "out",    "many",   "then",   "them",  "these", "so",    "some",
    "her",    "would", "make",   "like",  "him",    "into",   "time",   "has",    "look",  "two",   "more",  "write",
    "go",     "see",   "number", "no",    "way",    "could",  "people", "my",     "than",  "first", "water", "been",
    "called", "who",   "oil",    "its",   "now",    "find",   "long",   "down",   "day",   "did",   "get",   "come",
    "made",   "may",   "part",   "bring", "string", "ended",  "quick",  "brown",  "jumps", "over",  "lazy",  "dog",
    "fox",    "box",   "next",   "red",   "need",   "during", "rings",  "spring",
};

// The text with every occurrence of `needle` broken: its last byte becomes
// an upper-case letter, which no needle contains.
void scrub(std::string& text, std::string_view needle) {
  for (usize at = text.find(needle); at != std::string::npos; at = text.find(needle, at))
    text[at + needle.size() - 1] = 'Q';
}

struct Haystack {
  std::string text; // followed by a NUL for strstr
  usize expected;   // where the needle is, or npos
};

const Haystack& haystack_of(usize needle, bool hit) {
  static Haystack cache[std::size(NEEDLES)][2];
  Haystack& h = cache[needle][hit];
  if (!h.text.empty()) return h;
  Random random{0x5EA2C4 + needle};
  std::string text;
  while (text.size() < HAYSTACK_BYTES) {
    text += WORDS[random.below(static_cast<u32>(std::size(WORDS)))];
    text += random.below(12) == 0 ? ". " : " ";
  }
  text.resize(HAYSTACK_BYTES);
  scrub(text, NEEDLES[needle]);
  h.expected = std::string::npos;
  if (hit) {
    const std::string_view n = NEEDLES[needle];
    h.expected = HAYSTACK_BYTES / 8 * 7;
    text.replace(h.expected, n.size(), n);
  }
  h.text = std::move(text);
  return h;
}

// Each search returns the needle's position or npos.
usize vesk_find(const char* h, usize h_len, const char* n, usize n_len) {
  const Option<usize> found = core::str::find(Str::from_utf8_unchecked(h, h_len), Str::from_utf8_unchecked(n, n_len));
  return found.is_some() ? *found : std::string::npos;
}
usize memmem_find(const char* h, usize h_len, const char* n, usize n_len) {
  const void* found = memmem(h, h_len, n, n_len);
  return found == nullptr ? std::string::npos : static_cast<usize>(static_cast<const char*>(found) - h);
}
usize strstr_find(const char* h, usize, const char* n, usize) {
  const char* found = std::strstr(h, n);
  return found == nullptr ? std::string::npos : static_cast<usize>(found - h);
}
usize string_view_find(const char* h, usize h_len, const char* n, usize n_len) {
  return std::string_view(h, h_len).find(std::string_view(n, n_len));
}

using Finder = usize (*)(const char*, usize, const char*, usize);

// The pointer, unknown to the compiler from here on. A one-register
// constraint: g++ 12 miscompiles the two-alternative one of
// benchmark::DoNotOptimize on a pointer that lives across calls (the loop
// then searched through a stack slot holding text).
template <class T> T* opaque(T* pointer) {
  asm volatile("" : "+r"(pointer));
  return pointer;
}

template <Finder Find> void run_find(benchmark::State& state, usize needle, bool hit) {
  const Haystack& h = haystack_of(needle, hit);
  const char* const n = NEEDLES[needle];
  const usize n_len = std::strlen(n);
  for (auto _ : state) {
    const char* const h_ptr = opaque(h.text.c_str());
    const char* const n_ptr = opaque(n);
    const usize found = Find(h_ptr, h.text.size(), n_ptr, n_len);
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<i64>(state.iterations() * h.text.size()));
}

// The byte searches over a buffer of `size` spaces.
const std::vector<u8>& bytes_of(usize size) {
  static std::vector<u8> small, large;
  std::vector<u8>& v = size == HAYSTACK_BYTES ? small : large;
  if (v.empty()) v.assign(size, ' ');
  return v;
}
constexpr u8 ABSENT = '#';

usize vesk_memchr(const u8* data, usize len) { return core::slice::detail::memchr_aligned_index(ABSENT, data, len); }
usize glibc_memchr(const u8* data, usize len) {
  const void* found = std::memchr(data, ABSENT, len);
  return found == nullptr ? len : static_cast<usize>(static_cast<const u8*>(found) - data);
}
usize vesk_memrchr(const u8* data, usize len) { return core::slice::detail::memrchr_aligned_index(ABSENT, data, len); }
usize glibc_memrchr(const u8* data, usize len) {
  const void* found = memrchr(data, ABSENT, len);
  return found == nullptr ? len : static_cast<usize>(static_cast<const u8*>(found) - data);
}

using ByteSearch = usize (*)(const u8*, usize);

template <ByteSearch Search> void run_bytes(benchmark::State& state, usize size) {
  const std::vector<u8>& v = bytes_of(size);
  for (auto _ : state) {
    const u8* const data = opaque(v.data());
    const usize found = Search(data, v.size());
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<i64>(state.iterations() * v.size()));
}

bool add_all() {
  const struct {
    const char* variant;
    void (*run)(benchmark::State&, usize, bool);
  } finders[] = {{"vesk", run_find<vesk_find>},
                 {"memmem", run_find<memmem_find>},
                 {"string_view", run_find<string_view_find>},
                 {"strstr", run_find<strstr_find>}};
  for (usize needle = 0; needle < std::size(NEEDLES); ++needle)
    for (const bool hit : {true, false})
      for (const auto& finder : finders) {
        const std::string name =
            "search_find_" + std::to_string(std::strlen(NEEDLES[needle])) + (hit ? "_hit/" : "_miss/") + finder.variant;
        benchmark::RegisterBenchmark(name.c_str(), finder.run, needle, hit);
      }
  for (const usize size : {HAYSTACK_BYTES, usize{64} << 20}) {
    const std::string suffix = size == HAYSTACK_BYTES ? "_64k/" : "_64m/";
    benchmark::RegisterBenchmark(("memchr_aligned" + suffix + "vesk").c_str(), run_bytes<vesk_memchr>, size);
    benchmark::RegisterBenchmark(("memchr_aligned" + suffix + "memchr").c_str(), run_bytes<glibc_memchr>, size);
    benchmark::RegisterBenchmark(("memrchr_aligned" + suffix + "vesk").c_str(), run_bytes<vesk_memrchr>, size);
    benchmark::RegisterBenchmark(("memrchr_aligned" + suffix + "memrchr").c_str(), run_bytes<glibc_memrchr>, size);
  }
  return true;
}

// Every finder reports the planted position, or none; the byte searches
// find nothing in the spaces and the same byte as glibc once two are
// planted.
std::string check_search() {
  const Finder finders[] = {vesk_find, memmem_find, string_view_find, strstr_find};
  const char* const names[] = {"vesk", "memmem", "string_view", "strstr"};
  for (usize needle = 0; needle < std::size(NEEDLES); ++needle)
    for (const bool hit : {true, false}) {
      const Haystack& h = haystack_of(needle, hit);
      for (usize f = 0; f < std::size(finders); ++f) {
        const usize found = finders[f](h.text.c_str(), h.text.size(), NEEDLES[needle], std::strlen(NEEDLES[needle]));
        if (found != h.expected)
          return std::string(names[f]) + " finds " + quoted(NEEDLES[needle]) + " at " + std::to_string(found) +
                 ", not " + std::to_string(h.expected);
      }
    }
  std::vector<u8> v(HAYSTACK_BYTES, ' ');
  if (vesk_memchr(v.data(), v.size()) != v.size() || vesk_memrchr(v.data(), v.size()) != v.size())
    return "the byte searches find an absent byte";
  v[12345] = ABSENT;
  v[54321] = ABSENT;
  if (vesk_memchr(v.data(), v.size()) != glibc_memchr(v.data(), v.size()) ||
      vesk_memrchr(v.data(), v.size()) != glibc_memrchr(v.data(), v.size()))
    return "the byte searches disagree with glibc's";
  return {};
}

[[maybe_unused]] const bool added = add_all();
[[maybe_unused]] const bool registered = register_check("search", check_search);

} // namespace
} // namespace vesk::bench
