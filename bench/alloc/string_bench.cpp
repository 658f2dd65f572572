// Owned text and vectors against the standard library and {fmt}:
// - format of a three-argument template into a new String against
//   fmt::format into a std::string;
// - pushing single bytes onto a String against std::string::push_back;
// - appending short slices to a String against std::string::append;
// - pushing u64 values onto a Vec against std::vector::push_back.
// Every iteration starts from an empty container and ends by destroying it,
// so growth and the final free are part of the measured work.
#include "alloc/src/fmt/format.h"
#include "alloc/src/string/string.h"
#include "alloc/src/vec/vec.h"
#include "core/src/fmt/num.h"
#include "support/check.h"
#include "support/random.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::bench {
namespace {

// The result borrows the bytes behind s, so the String that owns them must outlive every use of
// the view.
std::string_view view(Str s) { return std::string_view(s.char_data(), s.len()); }

// format: a log line with two texts and a number.
constexpr std::string_view USER = "margaret";
constexpr std::string_view HOST = "10.20.30.40";
constexpr u32 MILLIS = 1375;

String vesk_format_line() {
  Str user = Str::from_utf8_unchecked(USER.data(), USER.size());
  Str host = Str::from_utf8_unchecked(HOST.data(), HOST.size());
  u32 millis = MILLIS;
  benchmark::DoNotOptimize(user);
  benchmark::DoNotOptimize(host);
  benchmark::DoNotOptimize(millis);
  return format(format_args<"user {} logged in from {} after {} ms">(user, host, millis));
}

// Keep the template and the barriers in step with vesk_format_line, because check_strings compares
// the two results byte for byte. The leading :: starts lookup at global scope, so a fmt namespace
// inside vesk cannot be picked instead of the library.
std::string fmt_format_line() {
  std::string_view user = USER;
  std::string_view host = HOST;
  u32 millis = MILLIS;
  benchmark::DoNotOptimize(user);
  benchmark::DoNotOptimize(host);
  benchmark::DoNotOptimize(millis);
  return ::fmt::format("user {} logged in from {} after {} ms", user, host, millis);
}

void format_three_vesk(benchmark::State& state) {
  for (auto _ : state) {
    String line = vesk_format_line();
    // Letting the data pointer escape keeps the compiler from dropping the buffer and the writes
    // into it as unused.
    benchmark::DoNotOptimize(line.as_bytes().data());
  }
  state.SetItemsProcessed(state.iterations());
}
void format_three_fmt(benchmark::State& state) {
  for (auto _ : state) {
    std::string line = fmt_format_line();
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(format_three_vesk)->Name("format_three/vesk");
BENCHMARK(format_three_fmt)->Name("format_three/fmt_format");

// Byte pushes and slice appends draw from the same fixed inputs.
constexpr usize PUSHES = 1000;
// The bytes are generated once, on the first call, from a fixed seed, so both push variants and
// the check use the same sequence. Callers fetch the reference before their timed loop, which
// keeps generation out of the measurement. The bytes are lower-case ASCII letters, each a single
// byte in UTF-8, so one Char push and one push_back add the same amount of text.
const std::array<char, PUSHES>& push_bytes() {
  static const std::array<char, PUSHES> bytes = [] {
    std::array<char, PUSHES> out{};
    Random random{42};
    for (char& c : out) c = static_cast<char>('a' + random.below(26));
    return out;
  }();
  return bytes;
}

void string_push_vesk(benchmark::State& state) {
  const auto& bytes = push_bytes();
  for (auto _ : state) {
    String s;
    // The cast to u8 comes before the widening to a code point: where char is signed, a byte of
    // 0x80 or more would otherwise sign-extend to a huge value.
    for (const char c : bytes) s.push(Char::from_u32_unchecked(static_cast<u8>(c)));
    benchmark::DoNotOptimize(s.as_bytes().data());
  }
  // An item is one push, so the reported rate spreads the cost of growth and the free over 1000
  // pushes.
  state.SetItemsProcessed(state.iterations() * PUSHES);
}
void string_push_std(benchmark::State& state) {
  const auto& bytes = push_bytes();
  for (auto _ : state) {
    std::string s;
    for (const char c : bytes) s.push_back(c);
    benchmark::DoNotOptimize(s.data());
  }
  state.SetItemsProcessed(state.iterations() * PUSHES);
}
BENCHMARK(string_push_vesk)->Name("string_push_byte/vesk");
BENCHMARK(string_push_std)->Name("string_push_byte/std_string");

constexpr usize APPENDS = 200;
constexpr std::string_view WORDS =
    "the quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs";
// Each piece is a view into WORDS, whose literal has static storage, so the pieces never dangle.
// WORDS has 84 bytes: a piece of length 24 draws its start below 60, so it ends inside the text
// and substr does not shorten it.
const std::array<std::string_view, APPENDS>& append_pieces() {
  static const std::array<std::string_view, APPENDS> pieces = [] {
    std::array<std::string_view, APPENDS> out{};
    Random random{7};
    for (std::string_view& piece : out) {
      const u32 length = random.between(1, 24);
      const u32 start = random.below(static_cast<u32>(WORDS.size() - length));
      piece = WORDS.substr(start, length);
    }
    return out;
  }();
  return pieces;
}

void string_append_vesk(benchmark::State& state) {
  const auto& pieces = append_pieces();
  for (auto _ : state) {
    String s;
    // from_utf8_unchecked needs valid UTF-8. WORDS is pure ASCII, so a cut at any byte offset
    // still meets that.
    for (const std::string_view piece : pieces) s.push_str(Str::from_utf8_unchecked(piece.data(), piece.size()));
    benchmark::DoNotOptimize(s.as_bytes().data());
  }
  state.SetItemsProcessed(state.iterations() * APPENDS);
}
void string_append_std(benchmark::State& state) {
  const auto& pieces = append_pieces();
  for (auto _ : state) {
    std::string s;
    for (const std::string_view piece : pieces) s.append(piece);
    benchmark::DoNotOptimize(s.data());
  }
  state.SetItemsProcessed(state.iterations() * APPENDS);
}
BENCHMARK(string_append_vesk)->Name("string_append/vesk");
BENCHMARK(string_append_std)->Name("string_append/std_string");

void vec_push_vesk(benchmark::State& state) {
  for (auto _ : state) {
    Vec<u64> v;
    // The values are computed from the index, not read from an input array, so the loop adds
    // little beyond the push itself.
    for (u64 i = 0; i < PUSHES; ++i) v.push(i * 3);
    benchmark::DoNotOptimize(v.as_ptr());
  }
  state.SetItemsProcessed(state.iterations() * PUSHES);
}
void vec_push_std(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<u64> v;
    for (u64 i = 0; i < PUSHES; ++i) v.push_back(i * 3);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * PUSHES);
}
BENCHMARK(vec_push_vesk)->Name("vec_push_u64/vesk");
BENCHMARK(vec_push_std)->Name("vec_push_u64/std_vector");

// Runs the same operations as the benchmarks once for each side and returns a message for the
// first difference, or an empty string when everything agrees.
std::string check_strings() {
  const String ours = vesk_format_line();
  if (view(ours.as_str()) != fmt_format_line())
    return "format: vesk " + quoted(view(ours.as_str())) + ", fmt " + quoted(fmt_format_line());

  String pushed;
  std::string pushed_std;
  for (const char c : push_bytes()) {
    pushed.push(Char::from_u32_unchecked(static_cast<u8>(c)));
    pushed_std.push_back(c);
  }
  if (view(pushed.as_str()) != pushed_std) return "byte pushes differ";

  String appended;
  std::string appended_std;
  for (const std::string_view piece : append_pieces()) {
    appended.push_str(Str::from_utf8_unchecked(piece.data(), piece.size()));
    appended_std.append(piece);
  }
  if (view(appended.as_str()) != appended_std) return "appends differ";

  Vec<u64> v;
  std::vector<u64> w;
  for (u64 i = 0; i < PUSHES; ++i) {
    v.push(i * 3);
    w.push_back(i * 3);
  }
  // The lengths must match before the loop below, which indexes w up to v.len(), and std::vector's
  // operator[] does no bounds check.
  if (v.len() != w.size()) return "vector lengths differ";
  for (usize i = 0; i < v.len(); ++i)
    if (v[i] != w[i]) return "vector element " + std::to_string(i) + " differs";
  return {};
}

// The variable exists only so that its initialiser calls register_check during static
// initialisation.
[[maybe_unused]] const bool registered = register_check("strings", check_strings);

} // namespace
} // namespace vesk::bench
