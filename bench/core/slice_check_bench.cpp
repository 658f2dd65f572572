// The cost of the slicing checks on the path that passes: Str::substr at
// random character boundaries of a mixed-width text (both ends checked for
// range and boundary) against std::string_view::substr (a range check
// only), and Slice::subslice of inclusive ranges against std::span's
// unchecked subspan. Each iteration takes 1024 slices.
#include "core/src/panic/location.h"
#include "core/src/slice/slice.h"
#include "core/src/str/str.h"
#include "support/check.h"
#include "support/random.h"

#include <benchmark/benchmark.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::bench {
namespace {

// Times 1024 slices per iteration for a string type and an array type, each paired with a
// standard-library view. Two lazily built input sets supply the text or words and the slice
// bounds, and both sides of a pair read the same bounds. The loops add up the slice lengths, so
// every slice contributes to a result the benchmark keeps. A registered check compares the two
// sums of each pair, using the same loops and inputs as the timed runs.
constexpr usize SLICES = 1024;

// Each builder fills either text or words and leaves the other empty; begins and ends are parallel
// arrays of SLICES entries, which the loops index without a size check.
struct Inputs {
  ::std::string text;
  ::std::vector<u32> words;
  // For the text: character boundaries, begin <= end; for the words: the
  // inclusive ranges' starts and ends.
  ::std::vector<usize> begins, ends;
};

const Inputs& inputs() {
  static const Inputs made = [] {
    Inputs in;
    const char* pieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "z"};
    Random random{7};
    ::std::vector<usize> boundaries{0};
    for (int i = 0; i < 4096; ++i) {
      in.text += pieces[random.below(5)];
      boundaries.push_back(in.text.size());
    }
    for (usize i = 0; i < SLICES; ++i) {
      usize a = boundaries[random.below(static_cast<u32>(boundaries.size()))];
      usize b = boundaries[random.below(static_cast<u32>(boundaries.size()))];
      // The two picks come in either order. Picks of 7 and 3 become 3 and 7; left unswapped, the
      // length 3 - 7 would wrap around in the string_view loop. Equal picks stay and give an empty
      // slice.
      if (a > b) ::std::swap(a, b);
      in.begins.push_back(a);
      in.ends.push_back(b);
    }
    return in;
  }();
  return made;
}

[[gnu::noinline]] usize substr_vesk(Str text, const usize* begins, const usize* ends) {
  usize total = 0;
  for (usize i = 0; i < SLICES; ++i) total += text.substr(begins[i], ends[i]).len();
  return total;
}
[[gnu::noinline]] usize substr_string_view(::std::string_view text, const usize* begins, const usize* ends) {
  usize total = 0;
  // string_view takes a length where Str takes an end offset, hence the subtraction.
  for (usize i = 0; i < SLICES; ++i) total += text.substr(begins[i], ends[i] - begins[i]).size();
  return total;
}

// Inclusive ranges start..=end over the words.
[[gnu::noinline]] usize inclusive_vesk(Slice<u32> words, const usize* starts, const usize* ends) {
  usize total = 0;
  for (usize i = 0; i < SLICES; ++i) total += words.subslice(core::ops::RangeInclusive{starts[i], ends[i]}).len();
  return total;
}
[[gnu::noinline]] usize inclusive_span(::std::span<const u32> words, const usize* starts, const usize* ends) {
  usize total = 0;
  // The end is part of the range, so 10 to 12 is 12 - 10 + 1 = 3 words, and equal bounds still
  // give one. subspan does not check its arguments, so the bounds must already lie inside the
  // words.
  for (usize i = 0; i < SLICES; ++i) total += words.subspan(starts[i], ends[i] - starts[i] + 1).size();
  return total;
}

// Random inclusive ranges inside 4096 words.
const Inputs& word_inputs() {
  static const Inputs made = [] {
    Inputs in;
    // The words stay zero: only slice lengths are used, never the contents.
    in.words.resize(4096);
    Random random{11};
    for (usize i = 0; i < SLICES; ++i) {
      const u32 start = random.below(4096);
      in.begins.push_back(start);
      // Drawing the end from start upwards keeps the range ordered, and 4095 is the last valid
      // index.
      in.ends.push_back(random.between(start, 4095));
    }
    return in;
  }();
  return made;
}

// The result points into in.text, which must outlive it. Skipping validation relies on the text
// being built from whole UTF-8 characters.
Str text_of(const Inputs& in) { return Str::from_utf8_unchecked(in.text.data(), in.text.size()); }

void str_substr_vesk(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state) benchmark::DoNotOptimize(substr_vesk(text_of(in), in.begins.data(), in.ends.data()));
  // Counting slices, not iterations, makes the reported rate per slice.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * SLICES));
}
void str_substr_string_view(benchmark::State& state) {
  const Inputs& in = inputs();
  for (auto _ : state) benchmark::DoNotOptimize(substr_string_view(in.text, in.begins.data(), in.ends.data()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * SLICES));
}
void slice_inclusive_vesk(benchmark::State& state) {
  const Inputs& in = word_inputs();
  const Slice<u32> words(in.words.data(), in.words.size());
  for (auto _ : state) benchmark::DoNotOptimize(inclusive_vesk(words, in.begins.data(), in.ends.data()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * SLICES));
}
void slice_inclusive_span(benchmark::State& state) {
  const Inputs& in = word_inputs();
  const ::std::span<const u32> words(in.words);
  for (auto _ : state) benchmark::DoNotOptimize(inclusive_span(words, in.begins.data(), in.ends.data()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * SLICES));
}

::std::string check_slices() {
  const Inputs& in = inputs();
  const usize ours = substr_vesk(text_of(in), in.begins.data(), in.ends.data());
  const usize theirs = substr_string_view(in.text, in.begins.data(), in.ends.data());
  if (ours != theirs) return "substr lengths: " + ::std::to_string(ours) + " vs " + ::std::to_string(theirs);
  const Inputs& w = word_inputs();
  const usize ours_words = inclusive_vesk(Slice<u32>(w.words.data(), w.words.size()), w.begins.data(), w.ends.data());
  const usize span_words = inclusive_span(::std::span<const u32>(w.words), w.begins.data(), w.ends.data());
  if (ours_words != span_words)
    return "inclusive lengths: " + ::std::to_string(ours_words) + " vs " + ::std::to_string(span_words);
  return "";
}

// The initialiser is run for its side effect, registering the check during static initialisation.
[[maybe_unused]] const bool registered = register_check("slicing checks", check_slices);

BENCHMARK(str_substr_vesk)->Name("str_substr/vesk");
BENCHMARK(str_substr_string_view)->Name("str_substr/string_view");
BENCHMARK(slice_inclusive_vesk)->Name("slice_inclusive/vesk");
BENCHMARK(slice_inclusive_span)->Name("slice_inclusive/span");

} // namespace
} // namespace vesk::bench
