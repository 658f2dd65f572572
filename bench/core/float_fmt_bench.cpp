// Floats to text: the shortest round-trip digits and a fixed precision of
// six, through the whole formatted call into a fixed buffer, against the
// peers a program would otherwise call.
//
// - float_shortest_bits: random finite bit patterns (almost all of them far
//   from 1, so the peers write exponential notation); ours is "{:e}", the
//   shortest digits in exponential form, since "{}" would write hundreds of
//   zeros for them, and to_chars is asked for its scientific form.
// - float_display_digits: values read from decimals of 1 to 17 significant
//   digits between 1e-5 and 1e15, written by "{}" (fixed notation); the
//   peers write their own shortest forms of the same digits.
// - float_fixed6: the same values with "{:.6}" against to_chars and printf
//   with precision 6, which write the same bytes.
//
// The notations of the shortest forms differ from peer to peer ("1e-07",
// "1E-7", "1e-7"), so their check reads each output back and compares the
// value and the count of significant digits; the fixed-precision check
// compares bytes. Each iteration converts the same 1024 values; time per
// value is reported through items_per_second.
#include "core/src/fmt/float.h"
#include "core/src/fmt/format_args.h"
#include "support/check.h"
#include "support/random.h"
#include "support/sink.h"

#include <benchmark/benchmark.h>
#include <double-conversion/double-conversion.h>
#include <dragonbox/dragonbox_to_chars.h>
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::bench {
namespace {

constexpr usize VALUE_COUNT = 1024;

std::vector<f64> make_bit_patterns() {
  Random random{0xF10A7B175u};
  std::vector<f64> values;
  while (values.size() < VALUE_COUNT) {
    const f64 value = __builtin_bit_cast(f64, random.next());
    if (std::isfinite(value)) values.push_back(value);
  }
  return values;
}

std::vector<f64> make_short_decimals() {
  Random random{0xF10A7D1Cu};
  std::vector<f64> values;
  while (values.size() < VALUE_COUNT) {
    const u32 digits = random.between(1, 17);
    std::string text;
    for (u32 k = 0; k < digits; ++k)
      text += static_cast<char>('0' + (k == 0 ? random.between(1, 9) : random.below(10)));
    // Between 1e-5 and 1e15 whatever the digit count.
    const int exponent = static_cast<int>(random.below(21)) - 5 - static_cast<int>(digits) + 1;
    text += 'e';
    text += std::to_string(exponent);
    const f64 value = std::strtod(text.c_str(), nullptr);
    if (random.next() & 1)
      values.push_back(-value);
    else
      values.push_back(value);
  }
  return values;
}

const std::vector<f64>& bit_patterns() {
  static const std::vector<f64> shared = make_bit_patterns();
  return shared;
}
const std::vector<f64>& short_decimals() {
  static const std::vector<f64> shared = make_short_decimals();
  return shared;
}

// Converters: each keeps its buffer and returns the text it wrote.

struct VeskExp {
  FixedSink sink;
  std::string_view operator()(f64 value) {
    sink.reset();
    if (core::fmt::write(sink, format_args<"{:e}">(value)).is_err()) return {};
    return sink.view();
  }
};
struct VeskDisplay {
  FixedSink sink;
  std::string_view operator()(f64 value) {
    sink.reset();
    if (core::fmt::write(sink, format_args<"{}">(value)).is_err()) return {};
    return sink.view();
  }
};
struct VeskFixed6 {
  FixedSink sink;
  std::string_view operator()(f64 value) {
    sink.reset();
    if (core::fmt::write(sink, format_args<"{:.6}">(value)).is_err()) return {};
    return sink.view();
  }
};

struct ToCharsShortest {
  char buffer[64];
  std::string_view operator()(f64 value) {
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string_view(buffer, static_cast<usize>(result.ptr - buffer));
  }
};
struct ToCharsScientific {
  char buffer[64];
  std::string_view operator()(f64 value) {
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return std::string_view(buffer, static_cast<usize>(result.ptr - buffer));
  }
};
struct ToCharsFixed6 {
  char buffer[400];
  std::string_view operator()(f64 value) {
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string_view(buffer, static_cast<usize>(result.ptr - buffer));
  }
};
struct Dragonbox {
  char buffer[jkj::dragonbox::max_output_string_length<jkj::dragonbox::ieee754_binary64> + 1];
  std::string_view operator()(f64 value) {
    char* const end = jkj::dragonbox::to_chars_n(value, buffer);
    return std::string_view(buffer, static_cast<usize>(end - buffer));
  }
};
struct FmtShortest {
  char buffer[64];
  std::string_view operator()(f64 value) {
    return std::string_view(buffer, ::fmt::format_to_n(buffer, sizeof buffer, ::fmt::runtime("{}"), value).size);
  }
};
struct DoubleConversion {
  char buffer[64];
  std::string_view operator()(f64 value) {
    double_conversion::StringBuilder builder(buffer, sizeof buffer);
    double_conversion::DoubleToStringConverter::EcmaScriptConverter().ToShortest(value, &builder);
    const int length = builder.position();
    builder.Finalize();
    return std::string_view(buffer, static_cast<usize>(length));
  }
};
struct SnprintfFixed6 {
  char buffer[400];
  std::string_view operator()(f64 value) {
    const int written = std::snprintf(buffer, sizeof buffer, "%.6f", value);
    return std::string_view(buffer, written < 0 ? 0 : static_cast<usize>(written));
  }
};

template <class Converter> void convert_all(benchmark::State& state, const std::vector<f64>* inputs) {
  Converter convert{};
  for (auto _ : state) {
    for (const f64 value : *inputs) {
      const std::string_view out = convert(value);
      benchmark::DoNotOptimize(out.data());
      benchmark::DoNotOptimize(out.size());
    }
  }
  state.SetItemsProcessed(static_cast<i64>(state.iterations() * inputs->size()));
}

// The significant digits of a text in any notation: digits before the
// exponent, without leading and trailing zeros.
std::string significant_digits(std::string_view text) {
  std::string digits;
  for (const char c : text) {
    if (c == 'e' || c == 'E') break;
    if (c >= '0' && c <= '9') digits += c;
  }
  const usize first = digits.find_first_not_of('0');
  if (first == std::string::npos) return "0";
  digits.erase(0, first);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return digits;
}

// Every shortest form reads back as the value with as many significant
// digits as ours. (The digits themselves may differ on an exact tie,
// which we round up and some peers round to even.)
template <class Converter> std::string check_shortest(const char* name, const std::vector<f64>& inputs, bool exp) {
  Converter theirs{};
  VeskExp ours_exp{};
  VeskDisplay ours_display{};
  for (const f64 value : inputs) {
    const std::string ours(exp ? ours_exp(value) : ours_display(value));
    const std::string got(theirs(value));
    if (std::strtod(got.c_str(), nullptr) != value || std::strtod(ours.c_str(), nullptr) != value ||
        significant_digits(got).size() != significant_digits(ours).size())
      return std::string(name) + " wrote " + quoted(got) + ", vesk " + quoted(ours);
  }
  return {};
}

template <class Converter> std::string check_bytes(const char* name, const std::vector<f64>& inputs) {
  Converter theirs{};
  VeskFixed6 ours{};
  for (const f64 value : inputs) {
    const std::string expected(ours(value));
    const std::string_view got = theirs(value);
    if (got != expected) return std::string(name) + " wrote " + quoted(got) + ", vesk " + quoted(expected);
  }
  return {};
}

template <class Converter> void add(const char* name, const std::vector<f64>& inputs) {
  benchmark::RegisterBenchmark(name, convert_all<Converter>, &inputs);
}

bool add_all() {
  add<VeskExp>("float_shortest_bits/vesk", bit_patterns());
  add<ToCharsScientific>("float_shortest_bits/to_chars", bit_patterns());
  add<Dragonbox>("float_shortest_bits/dragonbox", bit_patterns());
  add<FmtShortest>("float_shortest_bits/fmt_runtime", bit_patterns());
  add<DoubleConversion>("float_shortest_bits/double_conversion", bit_patterns());
  add<VeskDisplay>("float_display_digits/vesk", short_decimals());
  add<ToCharsShortest>("float_display_digits/to_chars", short_decimals());
  add<Dragonbox>("float_display_digits/dragonbox", short_decimals());
  add<FmtShortest>("float_display_digits/fmt_runtime", short_decimals());
  add<DoubleConversion>("float_display_digits/double_conversion", short_decimals());
  add<VeskFixed6>("float_fixed6/vesk", short_decimals());
  add<ToCharsFixed6>("float_fixed6/to_chars", short_decimals());
  add<SnprintfFixed6>("float_fixed6/snprintf", short_decimals());
  return true;
}

std::string check_all() {
  std::string mismatch;
  auto take = [&](std::string result) {
    if (mismatch.empty()) mismatch = std::move(result);
  };
  for (const bool exp : {true, false}) {
    const std::vector<f64>& inputs = exp ? bit_patterns() : short_decimals();
    if (exp)
      take(check_shortest<ToCharsScientific>("to_chars", inputs, exp));
    else
      take(check_shortest<ToCharsShortest>("to_chars", inputs, exp));
    take(check_shortest<Dragonbox>("dragonbox", inputs, exp));
    take(check_shortest<FmtShortest>("fmt_runtime", inputs, exp));
    take(check_shortest<DoubleConversion>("double_conversion", inputs, exp));
  }
  take(check_bytes<ToCharsFixed6>("float_fixed6/to_chars", short_decimals()));
  take(check_bytes<SnprintfFixed6>("float_fixed6/snprintf", short_decimals()));
  return mismatch;
}

[[maybe_unused]] const bool added = add_all();
[[maybe_unused]] const bool registered = register_check("floats", check_all);

} // namespace
} // namespace vesk::bench
