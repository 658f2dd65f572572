// Decimal text to f64 against the parsers a program would otherwise call:
// std::from_chars (libstdc++), fast_float::from_chars and strtod.
//
// Three workloads of 1024 texts each, built once in setup:
// - shortest: the shortest round-trip text (std::to_chars) of doubles drawn
//   uniformly over all finite bit patterns, so exponents cover the range;
// - unit: shortest texts of random values in [0, 1), the common case of
//   data files (17 significant digits, small negative exponents);
// - long: 25 significant digits, more than a 64-bit mantissa holds.
// Time per text is reported through items_per_second.
#include "core/src/num/dec2flt/dec2flt.h"
#include "support/check.h"
#include "support/random.h"

#include <benchmark/benchmark.h>
#include <fast_float/fast_float.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vesk::bench {
namespace {

constexpr usize TEXT_COUNT = 1024;

enum class Workload { Shortest, Unit, Long };

std::vector<std::string> make_texts(Workload workload) {
  Random random{0xF10A7000u + static_cast<u64>(workload)};
  std::vector<std::string> texts;
  texts.reserve(TEXT_COUNT);
  while (texts.size() < TEXT_COUNT) {
    f64 value;
    if (workload == Workload::Unit) {
      value = static_cast<f64>(random.next() >> 11) * 0x1p-53;
    } else {
      value = __builtin_bit_cast(f64, random.next());
      if (!std::isfinite(value)) continue;
    }
    char buffer[64];
    const auto result = workload == Workload::Long
                            ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 24)
                            : std::to_chars(buffer, buffer + sizeof buffer, value);
    texts.emplace_back(buffer, result.ptr);
  }
  return texts;
}

const std::vector<std::string>& texts(Workload workload) {
  static const std::vector<std::string> shared[] = {make_texts(Workload::Shortest), make_texts(Workload::Unit),
                                                    make_texts(Workload::Long)};
  return shared[static_cast<int>(workload)];
}

// Each parser returns the value, or NaN for a text it did not take whole.
struct Vesk {
  f64 operator()(const std::string& text) const {
    const auto result = core::num::parse_f64_bytes(Slice<u8>(reinterpret_cast<const u8*>(text.data()), text.size()));
    return result.is_ok() ? result.value() : NAN;
  }
};
struct FromChars {
  f64 operator()(const std::string& text) const {
    f64 value = NAN;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ptr == text.data() + text.size() ? value : NAN;
  }
};
struct FastFloat {
  f64 operator()(const std::string& text) const {
    f64 value = NAN;
    const auto result = fast_float::from_chars(text.data(), text.data() + text.size(), value);
    return result.ptr == text.data() + text.size() ? value : NAN;
  }
};
struct Strtod {
  f64 operator()(const std::string& text) const {
    char* end;
    const f64 value = std::strtod(text.c_str(), &end);
    return end == text.data() + text.size() ? value : NAN;
  }
};

template <class Parser> void parse_all(benchmark::State& state, Workload workload) {
  const std::vector<std::string>& inputs = texts(workload);
  const Parser parse{};
  for (auto _ : state) {
    for (const std::string& text : inputs) {
      benchmark::DoNotOptimize(text.data());
      f64 value = parse(text);
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(static_cast<i64>(state.iterations() * inputs.size()));
}

constexpr struct {
  const char* name;
  Workload workload;
} WORKLOADS[] = {{"float_parse_shortest", Workload::Shortest},
                 {"float_parse_unit", Workload::Unit},
                 {"float_parse_long", Workload::Long}};

template <class Parser> void add(const char* operation, Workload workload, const char* variant) {
  const std::string name = std::string(operation) + "/" + variant;
  benchmark::RegisterBenchmark(name.c_str(),
                               [workload](benchmark::State& state) { parse_all<Parser>(state, workload); });
}

bool add_all() {
  for (const auto& w : WORKLOADS) {
    add<Vesk>(w.name, w.workload, "vesk");
    add<FromChars>(w.name, w.workload, "from_chars");
    add<FastFloat>(w.name, w.workload, "fast_float");
    add<Strtod>(w.name, w.workload, "strtod");
  }
  return true;
}

template <class Parser> std::string compare(const char* operation, Workload workload, const char* variant) {
  for (const std::string& text : texts(workload)) {
    const f64 ours = Vesk{}(text);
    const f64 theirs = Parser{}(text);
    if (__builtin_bit_cast(u64, ours) != __builtin_bit_cast(u64, theirs))
      return std::string(operation) + "/" + variant + " disagrees on " + quoted(text);
  }
  return {};
}

std::string check_all() {
  for (const auto& w : WORKLOADS) {
    for (const std::string& text : texts(w.workload))
      if (std::isnan(Vesk{}(text))) return std::string(w.name) + "/vesk rejects " + quoted(text);
    std::string mismatch = compare<FromChars>(w.name, w.workload, "from_chars");
    if (mismatch.empty()) mismatch = compare<FastFloat>(w.name, w.workload, "fast_float");
    if (mismatch.empty()) mismatch = compare<Strtod>(w.name, w.workload, "strtod");
    if (!mismatch.empty()) return mismatch;
  }
  return {};
}

[[maybe_unused]] const bool added = add_all();
[[maybe_unused]] const bool registered = register_check("float parsing", check_all);

} // namespace
} // namespace vesk::bench
