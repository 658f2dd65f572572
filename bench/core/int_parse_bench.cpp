// Text to integers: the decimal parse of each width and the hexadecimal
// parse of u64, against the parsers a program would otherwise call:
// std::from_chars, abseil's SimpleAtoi (SimpleHexAtoi) and strtoull
// (strtoul, strtoll).
//
// Every variant parses the same 16384 texts per iteration. Digit counts are
// spread evenly over 1 to the type's maximum, with a random sign for i64,
// so the loop exits at a different place every time: a workload of short
// numbers, or a sorted one, would let the branch predictor learn the
// lengths. So would a short one: with 1024 texts the predictor learns much
// of the sequence, and the ratios then depend on where each loop happens to
// sit in the code (one run measured our u64 parse at 1.3x std::from_chars,
// the same code in another program at 0.6x). Each text ends in a NUL, which strtoull needs and the others
// ignore. Time per text is reported through items_per_second.
#include "core/src/num/parse_int.h"
#include "support/check.h"
#include "support/random.h"

#include <absl/strings/numbers.h>
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vesk::bench {
namespace {

constexpr usize TEXT_COUNT = 16384;

enum class Radix { Decimal = 10, Hex = 16 };

template <class T> constexpr u32 max_digits(Radix radix) {
  u32 digits = 1;
  const u128 base = static_cast<u128>(radix);
  for (u128 n = static_cast<u128>(std::numeric_limits<T>::max()); n >= base; n /= base) ++digits;
  return digits;
}

std::string digits_of(u128 value, Radix radix) {
  const u32 base = static_cast<u32>(radix);
  std::string text;
  do {
    const auto digit = static_cast<u32>(value % base);
    text.insert(text.begin(), static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10));
    value /= base;
  } while (value != 0);
  return text;
}

// All texts back to back, each followed by a NUL.
struct Texts {
  std::string storage;
  std::vector<std::string_view> views;
};

template <class T, Radix R> Texts make_texts() {
  Random random{0x9A45E000u + sizeof(T) * 2 + std::is_signed_v<T> + static_cast<u32>(R)};
  const u128 max = static_cast<u128>(std::numeric_limits<T>::max());
  const u128 base = static_cast<u128>(R);
  std::vector<std::string> texts;
  for (usize i = 0; i < TEXT_COUNT; ++i) {
    const u32 digits = 1 + random.below(max_digits<T>(R));
    u128 low = 1;
    for (u32 k = 1; k < digits; ++k) low *= base;
    const u128 high = digits == max_digits<T>(R) ? max : low * base - 1;
    if (digits == 1) low = 0;
    std::string text = digits_of(low + random.below_u128(high - low + 1), R);
    if (std::is_signed_v<T> && (random.next() & 1)) text.insert(text.begin(), '-');
    texts.push_back(text);
  }
  Texts result;
  for (const std::string& text : texts) result.storage += text + '\0';
  const char* at = result.storage.data();
  for (const std::string& text : texts) {
    result.views.emplace_back(at, text.size());
    at += text.size() + 1;
  }
  return result;
}

template <class T, Radix R> const Texts& texts() {
  static const Texts shared = make_texts<T, R>();
  return shared;
}

// Each parser returns the value and whether it took the whole text.
template <class T> struct Parsed {
  T value;
  bool ok;
  bool operator==(const Parsed&) const = default;
};

template <class T, Radix R> struct VeskParse {
  Parsed<T> operator()(std::string_view text) const {
    const Str view = Str::from_utf8_unchecked(text.data(), text.size());
    const auto result =
        R == Radix::Decimal ? core::num::from_str<T>(view) : core::num::from_str_radix<T>(view, static_cast<u32>(R));
    return result.is_ok() ? Parsed<T>{result.value(), true} : Parsed<T>{T(0), false};
  }
};

template <class T, Radix R> struct FromCharsParse {
  Parsed<T> operator()(std::string_view text) const {
    T value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, static_cast<int>(R));
    return {value, result.ec == std::errc() && result.ptr == text.data() + text.size()};
  }
};

template <class T, Radix R> struct AbslParse {
  Parsed<T> operator()(std::string_view text) const {
    T value{};
    const absl::string_view view(text.data(), text.size());
    const bool ok = R == Radix::Decimal ? absl::SimpleAtoi(view, &value) : absl::SimpleHexAtoi(view, &value);
    return {value, ok};
  }
};

// strtoull and its siblings for the type; errno is left alone, as a caller
// that checks the end pointer does.
template <class T, Radix R> struct StrtoullParse {
  Parsed<T> operator()(std::string_view text) const {
    char* end;
    T value;
    if constexpr (std::is_same_v<T, i64>)
      value = static_cast<T>(std::strtoll(text.data(), &end, static_cast<int>(R)));
    else
      value = static_cast<T>(std::strtoull(text.data(), &end, static_cast<int>(R)));
    return {value, end == text.data() + text.size()};
  }
};

template <class T> constexpr const char* type_name() {
  if constexpr (std::is_same_v<T, u32>) return "u32";
  if constexpr (std::is_same_v<T, u64>) return "u64";
  if constexpr (std::is_same_v<T, i64>) return "i64";
  if constexpr (std::is_same_v<T, u128>) return "u128";
}

template <class T, Radix R> std::string operation_name() {
  return std::string(R == Radix::Decimal ? "int_parse_" : "int_parse_hex_") + type_name<T>();
}

template <class Parser, class T, Radix R> void parse_all(benchmark::State& state) {
  const Texts& inputs = texts<T, R>();
  const Parser parse{};
  for (auto _ : state) {
    for (const std::string_view text : inputs.views) {
      // The text's address through a barrier: the parse cannot be hoisted
      // or merged across iterations.
      const char* data = text.data();
      benchmark::DoNotOptimize(data);
      Parsed<T> parsed = parse(std::string_view(data, text.size()));
      benchmark::DoNotOptimize(parsed);
    }
  }
  state.SetItemsProcessed(static_cast<i64>(state.iterations() * inputs.views.size()));
}

template <template <class, Radix> class Parser> struct Variant { const char* name; };

template <class T, Radix R, template <class, Radix> class Parser> void add(Variant<Parser> variant) {
  const std::string name = operation_name<T, R>() + "/" + variant.name;
  benchmark::RegisterBenchmark(name.c_str(), parse_all<Parser<T, R>, T, R>);
}

// Every text must parse, and every peer must agree with ours on its value.
template <class T, Radix R, template <class, Radix> class Parser> std::string compare(Variant<Parser> variant) {
  const Parser<T, R> theirs{};
  for (const std::string_view text : texts<T, R>().views) {
    const auto ours =
        core::num::from_str_radix<T>(Str::from_utf8_unchecked(text.data(), text.size()), static_cast<u32>(R));
    if (ours.is_err()) return operation_name<T, R>() + "/vesk rejected " + quoted(text);
    if (theirs(text) != Parsed<T>{ours.value(), true})
      return operation_name<T, R>() + "/" + variant.name + " disagrees with vesk on " + quoted(text);
  }
  return {};
}

constexpr Variant<VeskParse> VESK{"vesk"};
constexpr Variant<FromCharsParse> FROM_CHARS{"from_chars"};
constexpr Variant<AbslParse> ABSL{"absl"};
constexpr Variant<StrtoullParse> STRTOULL{"strtoull"};

// abseil and strtoull have no 128-bit decimal parse: the u128 row has
// from_chars only.
template <class T, Radix R> void add_type() {
  add<T, R>(VESK);
  add<T, R>(FROM_CHARS);
  if constexpr (!std::is_same_v<T, u128>) {
    add<T, R>(ABSL);
    add<T, R>(STRTOULL);
  }
}

template <class T, Radix R> std::string check_type() {
  std::string mismatch = compare<T, R>(FROM_CHARS);
  if constexpr (!std::is_same_v<T, u128>) {
    if (mismatch.empty()) mismatch = compare<T, R>(ABSL);
    if (mismatch.empty()) mismatch = compare<T, R>(STRTOULL);
  }
  return mismatch;
}

bool add_all() {
  add_type<u32, Radix::Decimal>();
  add_type<u64, Radix::Decimal>();
  add_type<i64, Radix::Decimal>();
  add_type<u128, Radix::Decimal>();
  add_type<u64, Radix::Hex>();
  return true;
}

std::string check_all() {
  std::string mismatch = check_type<u32, Radix::Decimal>();
  if (mismatch.empty()) mismatch = check_type<u64, Radix::Decimal>();
  if (mismatch.empty()) mismatch = check_type<i64, Radix::Decimal>();
  if (mismatch.empty()) mismatch = check_type<u128, Radix::Decimal>();
  if (mismatch.empty()) mismatch = check_type<u64, Radix::Hex>();
  return mismatch;
}

[[maybe_unused]] const bool added = add_all();
[[maybe_unused]] const bool registered = register_check("integer parsing", check_all);

} // namespace
} // namespace vesk::bench
