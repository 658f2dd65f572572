// UTF-8 validation (str::from_utf8) and character counting (count_chars)
// over 1 MiB of text, against simdjson's validator, a loop of ICU's U8_NEXT
// macro, and memchr for a byte that never occurs, which reads the same bytes
// at memory speed and so bounds what any of them can reach.
//
// Three texts, generated from a fixed seed: ASCII prose, Latin words with
// accented letters mixed with runs of CJK ideographs, and emoji separated by
// spaces. Each is exactly 1 MiB. Throughput is reported through
// bytes_per_second.
#include "core/src/slice/slice.h"
#include "core/src/str/converts.h"
#include "core/src/str/count.h"
#include "support/check.h"
#include "support/random.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <unicode/utf8.h>

#include <cstring>
#include <string>
#include <vector>

namespace vesk::bench {
namespace {

constexpr usize TEXT_BYTES = usize{1} << 20;
// 0xFF is never part of UTF-8, so memchr scans all of every text.
constexpr int ABSENT_BYTE = 0xFF;

// Appends characters until the next would not fit, then pads with spaces to
// exactly TEXT_BYTES.
class TextBuilder {
public:
  bool push(u32 code) {
    u8 encoded[4];
    const usize length = Char::encode_utf8_raw(code, encoded);
    if (bytes_.size() + length > TEXT_BYTES) return false;
    bytes_.insert(bytes_.end(), encoded, encoded + length);
    return true;
  }
  std::vector<u8> finish() {
    bytes_.resize(TEXT_BYTES, ' ');
    return std::move(bytes_);
  }

private:
  std::vector<u8> bytes_;
};

std::vector<u8> make_ascii() {
  Random random{0xA5C11};
  TextBuilder text;
  for (;;) {
    const u32 letters = random.between(1, 10);
    for (u32 k = 0; k < letters; ++k)
      if (!text.push('a' + random.below(26))) return text.finish();
    const u32 roll = random.below(16);
    const u32 separator = roll == 0 ? '\n' : roll == 1 ? ',' : roll == 2 ? '.' : ' ';
    if (!text.push(separator)) return text.finish();
    if (separator != ' ' && separator != '\n' && !text.push(' ')) return text.finish();
  }
}

// Half the words are Latin (a quarter of their letters two-byte: Latin-1
// and Latin Extended-A), half are runs of ideographs (three-byte) with an
// ideographic comma or full stop now and then.
std::vector<u8> make_latin_cjk() {
  Random random{0x1A71C};
  TextBuilder text;
  for (;;) {
    if (random.below(2) == 0) {
      const u32 letters = random.between(2, 9);
      for (u32 k = 0; k < letters; ++k) {
        const u32 code = random.below(4) == 0 ? random.between(0xC0, 0x17F) : 'a' + random.below(26);
        if (code == 0xD7 || code == 0xF7) continue; // the multiplication and division signs
        if (!text.push(code)) return text.finish();
      }
      if (!text.push(' ')) return text.finish();
    } else {
      const u32 ideographs = random.between(1, 8);
      for (u32 k = 0; k < ideographs; ++k)
        if (!text.push(random.between(0x4E00, 0x9FFF))) return text.finish();
      const u32 roll = random.below(4);
      if (roll < 2 && !text.push(roll == 0 ? 0x3001 : 0x3002)) return text.finish();
    }
  }
}

// Four-byte characters from the emoji blocks, a space after every few.
std::vector<u8> make_emoji() {
  Random random{0xE3071};
  TextBuilder text;
  constexpr u32 BLOCKS[][2] = {{0x1F300, 0x1F5FF}, {0x1F600, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF}};
  for (;;) {
    const u32 run = random.between(1, 6);
    for (u32 k = 0; k < run; ++k) {
      const auto& block = BLOCKS[random.below(4)];
      if (!text.push(random.between(block[0], block[1]))) return text.finish();
    }
    if (!text.push(' ')) return text.finish();
  }
}

struct Input {
  const char* name;
  std::vector<u8> (*make)();
};
constexpr Input INPUTS[] = {{"ascii", make_ascii}, {"latin_cjk", make_latin_cjk}, {"emoji", make_emoji}};

const std::vector<u8>& text_of(usize input) {
  static std::vector<u8> texts[std::size(INPUTS)];
  if (texts[input].empty()) texts[input] = INPUTS[input].make();
  return texts[input];
}

// The operations. Each validator answers whether the whole text is UTF-8.

bool vesk_validate(const u8* data, usize length) {
  const auto result = core::str::from_utf8(Slice<u8>(data, length));
  return result.is_ok() && result.value().len() == length;
}

bool simdjson_validate(const u8* data, usize length) {
  return simdjson::validate_utf8(reinterpret_cast<const char*>(data), length);
}

bool icu_validate(const u8* data, usize length) {
  const auto end = static_cast<int32_t>(length);
  for (int32_t i = 0; i < end;) {
    UChar32 c;
    U8_NEXT(data, i, end, c);
    if (c < 0) return false;
  }
  return true;
}

bool memchr_scan(const u8* data, usize length) { return std::memchr(data, ABSENT_BYTE, length) == nullptr; }

// Counting takes text that is already known to be valid.

usize vesk_count(const u8* data, usize length) {
  return core::str::count_chars(Str::from_utf8_unchecked(data, length));
}

usize icu_next_count(const u8* data, usize length) {
  const auto end = static_cast<int32_t>(length);
  usize count = 0;
  for (int32_t i = 0; i < end; ++count) {
    // The decoded value is unused: the compiler may drop what only it needs.
    [[maybe_unused]] UChar32 c;
    U8_NEXT(data, i, end, c);
  }
  return count;
}

// U8_FWD_1 steps over a character without decoding it: the cheaper ICU loop
// for counting, shown for reference.
usize icu_forward_count(const u8* data, usize length) {
  const auto end = static_cast<int32_t>(length);
  usize count = 0;
  for (int32_t i = 0; i < end; ++count) U8_FWD_1(data, i, end);
  return count;
}

template <class R, R (*Operation)(const u8*, usize)> void run(benchmark::State& state, usize input) {
  const std::vector<u8>& text = text_of(input);
  for (auto _ : state) {
    const R result = Operation(text.data(), text.size());
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<i64>(state.iterations() * text.size()));
}

template <class R, R (*Operation)(const u8*, usize)> void add(const char* operation, usize input, const char* variant) {
  const std::string name = std::string(operation) + "_" + INPUTS[input].name + "/" + variant;
  benchmark::RegisterBenchmark(name.c_str(), run<R, Operation>, input);
}

bool add_all() {
  for (usize input = 0; input < std::size(INPUTS); ++input) {
    add<bool, vesk_validate>("from_utf8", input, "vesk");
    add<bool, simdjson_validate>("from_utf8", input, "simdjson");
    add<bool, icu_validate>("from_utf8", input, "icu_u8_next");
    add<bool, memchr_scan>("from_utf8", input, "memchr");
    add<usize, vesk_count>("count_chars", input, "vesk");
    add<usize, icu_next_count>("count_chars", input, "icu_u8_next");
    add<usize, icu_forward_count>("count_chars", input, "icu_u8_fwd_1");
    add<bool, memchr_scan>("count_chars", input, "memchr");
  }
  return true;
}

// Every validator accepts each text and rejects it once a byte near the end
// is broken (so none stops early); the three counts agree.
std::string check_utf8() {
  using Validator = bool (*)(const u8*, usize);
  const struct {
    const char* name;
    Validator validate;
  } validators[] = {{"vesk", vesk_validate}, {"simdjson", simdjson_validate}, {"icu_u8_next", icu_validate}};
  for (usize input = 0; input < std::size(INPUTS); ++input) {
    const std::string subject = INPUTS[input].name;
    std::vector<u8> text = text_of(input);
    if (text.size() != TEXT_BYTES) return subject + ": the text is not 1 MiB";
    if (!memchr_scan(text.data(), text.size())) return subject + ": memchr found the absent byte";
    for (const auto& validator : validators)
      if (!validator.validate(text.data(), text.size())) return subject + ": " + validator.name + " rejects the text";

    const usize ours = vesk_count(text.data(), text.size());
    if (icu_next_count(text.data(), text.size()) != ours || icu_forward_count(text.data(), text.size()) != ours)
      return subject + ": the character counts differ";

    text[text.size() - 3] = 0xFF;
    for (const auto& validator : validators)
      if (validator.validate(text.data(), text.size()))
        return subject + ": " + validator.name + " accepts a broken text";
  }
  return {};
}

[[maybe_unused]] const bool added = add_all();
[[maybe_unused]] const bool registered = register_check("utf8", check_utf8);

} // namespace
} // namespace vesk::bench
