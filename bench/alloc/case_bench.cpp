// String case conversion (str::to_uppercase, str::to_lowercase) of 1 MiB of
// text into a new String, against ICU's ucasemap_utf8ToUpper/ToLower (root
// locale, into a caller's buffer) and against memcpy of the same bytes,
// which bounds what any conversion can reach.
//
// Two texts from a fixed seed: ASCII prose in mixed case, and mixed text:
// ASCII words, Latin words with accented letters, Greek and Cyrillic words.
// Throughput is reported through bytes_per_second.
#include "alloc/src/str/case.h"
#include "support/check.h"
#include "support/random.h"

#include <benchmark/benchmark.h>
#include <unicode/ucasemap.h>

#include <cstring>
#include <string>
#include <vector>

namespace vesk::bench {
namespace {

constexpr usize TEXT_BYTES = usize{1} << 20;

class TextBuilder {
public:
  // Appends one character as UTF-8, or returns false and adds nothing if it would pass TEXT_BYTES.
  // A character is therefore never cut in two, and the text stays valid for the unchecked view in
  // vesk_convert.
  bool push(u32 code) {
    u8 encoded[4];
    const usize length = Char::encode_utf8_raw(code, encoded);
    if (bytes_.size() + length > TEXT_BYTES) return false;
    bytes_.insert(bytes_.end(), encoded, encoded + length);
    return true;
  }
  std::string finish() {
    // Fills the rest with spaces, so each text is exactly 1,048,576 bytes long. If one byte is
    // left and a two-byte letter is refused, a single space takes its place.
    bytes_.resize(TEXT_BYTES, ' ');
    return std::string(bytes_.begin(), bytes_.end());
  }

private:
  std::vector<u8> bytes_;
};

// Words of 1 to 10 letters, a capital now and then, with punctuation.
std::string make_ascii() {
  Random random{0xCA5E1};
  TextBuilder text;
  for (;;) {
    const u32 letters = random.between(1, 10);
    for (u32 k = 0; k < letters; ++k) {
      // One letter in five is a capital on average, so both directions find letters to change as
      // well as letters to keep.
      const u32 base = random.below(5) == 0 ? 'A' : 'a';
      if (!text.push(base + random.below(26))) return text.finish();
    }
    // Of 16 equally likely rolls, one gives a line break, one a comma, one a full stop and 13 a
    // space. The comma and the full stop are followed by a space of their own below.
    const u32 roll = random.below(16);
    const u32 separator = roll == 0 ? '\n' : roll == 1 ? ',' : roll == 2 ? '.' : ' ';
    if (!text.push(separator)) return text.finish();
    if (separator != ' ' && separator != '\n' && !text.push(' ')) return text.finish();
  }
}

// A quarter each: ASCII words, Latin words with Latin-1 letters, Greek words
// (no final-sigma contexts: the capital sigma is left out), Cyrillic words.
std::string make_mixed() {
  Random random{0x313ED};
  TextBuilder text;
  for (;;) {
    const u32 script = random.below(4);
    const u32 letters = random.between(2, 9);
    for (u32 k = 0; k < letters; ++k) {
      const bool capital = random.below(5) == 0;
      u32 code;
      if (script == 0) {
        code = (capital ? 'A' : 'a') + random.below(26);
      } else if (script == 1) {
        // One letter in three is accented: 0xC0 to 0xD6 as a capital, 0xE0 to 0xF6 as a small
        // letter, 0x20 apart. Both ranges leave out the sharp s at 0xDF, whose upper case is two
        // letters.
        code = random.below(3) == 0 ? (capital ? 0xC0 : 0xE0) + random.below(23)
                                    : (capital ? 'A' : 'a') + random.below(26);
      } else if (script == 2) {
        // Gives 0x391 to 0x3A1 or 0x3B1 to 0x3C1, alpha to rho. Both ranges end before the sigmas,
        // whose lower case depends on the position in the word.
        code = (capital ? 0x391 : 0x3B1) + random.below(17);
      } else {
        // The 32 capitals 0x410 to 0x42F and the small letters 0x430 to 0x44F, again 0x20 apart.
        code = (capital ? 0x410 : 0x430) + random.below(32);
      }
      if (code == 0xD7 || code == 0xF7 || code == 0x3A2 || code == 0x3C2) continue;
      if (!text.push(code)) return text.finish();
    }
    if (!text.push(random.below(12) == 0 ? '\n' : ' ')) return text.finish();
  }
}

struct Input {
  const char* name;
  std::string (*make)();
};
constexpr Input INPUTS[] = {{"ascii", make_ascii}, {"mixed", make_mixed}};

// Makes a text on first use and keeps it, so all variants and the check read the same bytes. An
// empty string marks a text not made yet, which works because finished texts always have
// TEXT_BYTES bytes.
const std::string& text_of(usize input) {
  static std::string texts[std::size(INPUTS)];
  if (texts[input].empty()) texts[input] = INPUTS[input].make();
  return texts[input];
}

enum class Direction { Upper, Lower };

alloc::string::String vesk_convert(const std::string& text, Direction direction) {
  const Str view = Str::from_utf8_unchecked(text.data(), text.size());
  return direction == Direction::Upper ? alloc::str::to_uppercase(view) : alloc::str::to_lowercase(view);
}

// Opened once and kept for the life of the program, so opening it is not repeated for each
// conversion.
UCaseMap* icu_map() {
  static UCaseMap* map = [] {
    UErrorCode error = U_ZERO_ERROR;
    return ucasemap_open("", 0, &error);
  }();
  return map;
}

// Returns the number of bytes written, or -1 on failure. Too small a buffer is a failure as well:
// ICU then reports the length it would need, which must not be taken for bytes written.
int32_t icu_convert(const std::string& text, std::vector<char>& out, Direction direction) {
  // Has to start as U_ZERO_ERROR, since ICU functions do nothing when they are handed an error
  // code that already signals failure.
  UErrorCode error = U_ZERO_ERROR;
  const auto capacity = static_cast<int32_t>(out.size());
  const auto length = static_cast<int32_t>(text.size());
  const int32_t written = direction == Direction::Upper
                              ? ucasemap_utf8ToUpper(icu_map(), out.data(), capacity, text.data(), length, &error)
                              : ucasemap_utf8ToLower(icu_map(), out.data(), capacity, text.data(), length, &error);
  return U_FAILURE(error) ? -1 : written;
}

void run_vesk(benchmark::State& state, usize input, Direction direction) {
  const std::string& text = text_of(input);
  for (auto _ : state) {
    // The result is created and destroyed inside the loop, so its allocation counts as part of the
    // conversion.
    alloc::string::String result = vesk_convert(text, direction);
    benchmark::DoNotOptimize(result.as_bytes().data());
  }
  state.SetBytesProcessed(static_cast<i64>(state.iterations() * text.size()));
}

void run_icu(benchmark::State& state, usize input, Direction direction) {
  const std::string& text = text_of(input);
  // Twice the input leaves ample room: the letters in these texts keep their encoded length in
  // either case. The buffer is allocated once, outside the timed loop.
  std::vector<char> out(text.size() * 2);
  for (auto _ : state) {
    const int32_t written = icu_convert(text, out, direction);
    benchmark::DoNotOptimize(written);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<i64>(state.iterations() * text.size()));
}

// The direction is ignored, as copying costs the same either way. The parameter is there so that
// add_all can register all three functions with the same arguments.
void run_memcpy(benchmark::State& state, usize input, Direction) {
  const std::string& text = text_of(input);
  std::vector<char> out(text.size());
  for (auto _ : state) {
    std::memcpy(out.data(), text.data(), text.size());
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler treat the copied bytes as read, so it cannot drop the copy as a store
    // nobody uses.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<i64>(state.iterations() * text.size()));
}

// Registers three variants for each direction and text, under names such as
// to_uppercase_ascii/vesk. The input index and the direction are passed on to the function at each
// run.
bool add_all() {
  const struct {
    const char* name;
    Direction direction;
  } directions[] = {{"to_uppercase", Direction::Upper}, {"to_lowercase", Direction::Lower}};
  for (const auto& direction : directions)
    for (usize input = 0; input < std::size(INPUTS); ++input) {
      const std::string operation = std::string(direction.name) + "_" + INPUTS[input].name + "/";
      benchmark::RegisterBenchmark((operation + "vesk").c_str(), run_vesk, input, direction.direction);
      benchmark::RegisterBenchmark((operation + "icu_ucasemap").c_str(), run_icu, input, direction.direction);
      benchmark::RegisterBenchmark((operation + "memcpy").c_str(), run_memcpy, input, direction.direction);
    }
  return true;
}

// Ours and ICU's produce the same bytes for both texts, both directions.
std::string check_case() {
  for (usize input = 0; input < std::size(INPUTS); ++input)
    for (Direction direction : {Direction::Upper, Direction::Lower}) {
      const std::string& text = text_of(input);
      const alloc::string::String ours = vesk_convert(text, direction);
      std::vector<char> out(text.size() * 2);
      const int32_t written = icu_convert(text, out, direction);
      // A failed conversion gives an empty view instead of a huge length from -1. The test below
      // looks at written first, so the failure is still reported.
      const std::string_view theirs(out.data(), written < 0 ? 0 : static_cast<usize>(written));
      const std::string_view mine(ours.as_str().char_data(), ours.len());
      if (written < 0 || mine != theirs)
        return std::string("case conversion of ") + INPUTS[input].name + " differs from ICU's (" +
               (direction == Direction::Upper ? "upper" : "lower") + ")";
    }
  return "";
}

// add_all returns true, so the right-hand side is evaluated too and the check is registered after
// the benchmarks.
const bool registered = add_all() && register_check("case", check_case);

} // namespace
} // namespace vesk::bench
