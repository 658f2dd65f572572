// Integers to text: the digit conversion alone (format_into) and the whole
// formatted call (fmt::write with "{}" and "{:x}"), against the peers a
// program would otherwise call.
//
// Every variant converts the same 1024 values per iteration, so time per
// value is comparable. Digit counts are spread evenly over 1 to the type's
// maximum (and signs at random for i64): a workload made of small numbers
// would hide the cost of long ones, and a sorted one would let the branch
// predictor learn the lengths. Time per value is reported through
// items_per_second.
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/formatter.h"
#include "core/src/fmt/num.h"
#include "support/check.h"
#include "support/random.h"
#include "support/sink.h"

#include <absl/strings/numbers.h>
#include <benchmark/benchmark.h>
#include <fmt/compile.h>
#include <fmt/format.h>

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vesk::bench {
namespace {

// Registers a benchmark for each operation, integer type and converter, and a check that the
// converters write the same text. A converter is a callable object that turns one value into a
// string_view of text held in its own storage, so a view must be used before the next call on that
// object. convert_all runs one converter over the shared values<T>() under the timer, while
// compare runs ours and a peer over the same values and returns a message for the first
// difference. The two constants at the end start both registrations, each with its own list of
// types.
constexpr usize VALUE_COUNT = 1024;

template <class T> using Unsigned = std::make_unsigned_t<T>;

// Counts the decimal digits of the type's largest value by dividing by ten until one digit is
// left: 4294967295 gives 10 for u32, and i64 gives 19. The sign is not counted, so buffers for i64
// need one character more.
template <class T> constexpr u32 max_digits() {
  u32 digits = 1;
  for (Unsigned<T> n = static_cast<Unsigned<T>>(std::numeric_limits<T>::max()); n >= 10; n /= 10) ++digits;
  return digits;
}

template <class T> std::vector<T> make_values() {
  // Size and signedness both enter the seed, so u64 and i64, which have the same size, still draw
  // from different seeds. The seed is fixed per type, which keeps the workload the same from run
  // to run.
  Random random{0x5EED0000u + sizeof(T) * 2 + std::is_signed_v<T>};
  const u128 max = static_cast<u128>(std::numeric_limits<T>::max());
  std::vector<T> values;
  values.reserve(VALUE_COUNT);
  for (usize i = 0; i < VALUE_COUNT; ++i) {
    // The digit count is drawn first and the value second. Drawing values uniformly over the
    // type's range would make nearly all of them as long as the maximum.
    const u32 digits = 1 + static_cast<u32>(random.below(max_digits<T>()));
    // low becomes the smallest number with that many digits: for 3 digits it is 100, high is 999,
    // and the draw below spans 900 values.
    u128 low = 1;
    for (u32 k = 1; k < digits; ++k) low *= 10;
    // 10^39 does not fit u128; the top digit count is capped by the maximum.
    const u128 high = digits == max_digits<T>() ? max : low * 10 - 1;
    // Lets zero appear among the one-digit values. This must follow the computation of high, which
    // needs low to be 1 to arrive at 9; with low already 0, low * 10 - 1 would wrap around to the
    // largest u128.
    if (digits == 1) low = 0;
    T value = static_cast<T>(low + random.below_u128(high - low + 1));
    if constexpr (std::is_signed_v<T>) {
      // The value is at most the type's maximum, so its negation always fits. The type's minimum
      // is therefore not part of the workload.
      if (random.next() & 1) value = static_cast<T>(-value);
    }
    values.push_back(value);
  }
  return values;
}

template <class T> const std::vector<T>& values() {
  // Built on the first call for each type and then shared, so the benchmarks and the check see
  // identical values. convert_all makes that call before its timed loop, which keeps the
  // construction out of the measurement.
  static const std::vector<T> shared = make_values<T>();
  return shared;
}

// Hexadecimal formats the bit pattern: a negative i64 shows as its two's
// complement. The peers that would print a '-' get the unsigned pattern.
template <class T> Unsigned<T> bits(T value) { return static_cast<Unsigned<T>>(value); }

// Covers the three types that snprintf is used with; u128 has no printf conversion, and callers
// must keep it out. The hexadecimal formats expect an unsigned argument, so a signed value has to
// go through bits() first.
template <class T> const char* printf_format(bool hex) {
  if constexpr (std::is_same_v<T, u32>) return hex ? "%" PRIx32 : "%" PRIu32;
  if constexpr (std::is_same_v<T, u64>) return hex ? "%" PRIx64 : "%" PRIu64;
  if constexpr (std::is_same_v<T, i64>) return hex ? "%" PRIx64 : "%" PRId64;
}

// The digit conversion alone. Each converter keeps its buffer and returns
// the text it wrote.

template <class T> struct VeskDigits {
  u8 buffer[core::fmt::num::DECIMAL_BUFFER_LEN<T>];
  std::string_view operator()(T value) {
    const Str text = core::fmt::num::format_into(value, buffer);
    return std::string_view(text.char_data(), text.len());
  }
};

template <class T> struct ToCharsDigits {
  // The longest text is a u128 of 39 digits, so to_chars cannot run out of room and its error code
  // needs no test.
  char buffer[48];
  std::string_view operator()(T value) {
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string_view(buffer, static_cast<usize>(result.ptr - buffer));
  }
};

// FormatIntDigits constructs a new format_int over the previous one on every call without
// destroying it, which is only acceptable while the destructor does nothing.
static_assert(std::is_trivially_destructible_v<::fmt::format_int>);

template <class T> struct FormatIntDigits {
  std::string_view operator()(T value) {
    // format_int holds its own fixed buffer; it lives as long as this object.
    new (&storage)::fmt::format_int(value);
    // The object was created inside a byte array, so launder is needed to get a valid pointer to
    // it. A local format_int would not do, because the returned view points into the object's
    // buffer.
    const auto& formatted = *std::launder(reinterpret_cast<::fmt::format_int*>(&storage));
    return std::string_view(formatted.data(), formatted.size());
  }
  // Raw storage because format_int has no default constructor, while convert_all and compare
  // create the converter before they have a value.
  alignas(::fmt::format_int) unsigned char storage[sizeof(::fmt::format_int)];
};

template <class T> struct AbslDigits {
  // The longest text here is 20 characters, a full u64 or a negative i64 of 19 digits, which
  // leaves room for the terminating NUL.
  char buffer[32];
  std::string_view operator()(T value) {
    const char* end = absl::numbers_internal::FastIntToBuffer(value, buffer);
    return std::string_view(buffer, static_cast<usize>(end - buffer));
  }
};

template <class T> struct SnprintfDigits {
  char buffer[32];
  std::string_view operator()(T value) {
    const int written = std::snprintf(buffer, sizeof buffer, printf_format<T>(false), value);
    return std::string_view(buffer, written < 0 ? 0 : static_cast<usize>(written));
  }
};

// The whole formatted call into a fixed buffer.

enum class Radix { Decimal, LowerHex };

template <class T, Radix R> struct VeskWrite {
  FixedSink sink;
  std::string_view operator()(T value) {
    // The sink outlives the call, so it is reset to make the view cover this value alone. A failed
    // write yields an empty view, which compare reports as a mismatch against a peer's digits.
    sink.reset();
    bool failed;
    if constexpr (R == Radix::Decimal)
      failed = core::fmt::write(sink, format_args<"{}">(value)).is_err();
    else
      failed = core::fmt::write(sink, format_args<"{:x}">(value)).is_err();
    if (failed) return {};
    return sink.view();
  }
};

// format_to_n returns the length the full text would have, even if it was cut off. It can serve as
// the view's length here because 64 bytes exceed the longest output, 39 decimal digits. runtime()
// makes {fmt} parse the format string on each call.
template <class T, Radix R> struct FmtRuntimeWrite {
  char buffer[64];
  std::string_view operator()(T value) {
    usize size;
    if constexpr (R == Radix::Decimal)
      size = ::fmt::format_to_n(buffer, sizeof buffer, ::fmt::runtime("{}"), value).size;
    else
      size = ::fmt::format_to_n(buffer, sizeof buffer, ::fmt::runtime("{:x}"), bits(value)).size;
    return std::string_view(buffer, size);
  }
};

// Differs from FmtRuntimeWrite only in that the format string is processed at compile time, so the
// gap between the two rows shows the cost of parsing it.
template <class T, Radix R> struct FmtCompileWrite {
  char buffer[64];
  std::string_view operator()(T value) {
    usize size;
    if constexpr (R == Radix::Decimal)
      size = ::fmt::format_to_n(buffer, sizeof buffer, FMT_COMPILE("{}"), value).size;
    else
      size = ::fmt::format_to_n(buffer, sizeof buffer, FMT_COMPILE("{:x}"), bits(value)).size;
    return std::string_view(buffer, size);
  }
};

template <class T, Radix R> struct SnprintfWrite {
  char buffer[64];
  std::string_view operator()(T value) {
    int written;
    if constexpr (R == Radix::Decimal)
      written = std::snprintf(buffer, sizeof buffer, printf_format<T>(false), value);
    else
      written = std::snprintf(buffer, sizeof buffer, printf_format<T>(true), bits(value));
    return std::string_view(buffer, written < 0 ? 0 : static_cast<usize>(written));
  }
};

// These aliases fix the radix and leave one type parameter, the shape that Variant, add and
// compare require of a converter.
template <class T> using DisplayVesk = VeskWrite<T, Radix::Decimal>;
template <class T> using DisplayFmtRuntime = FmtRuntimeWrite<T, Radix::Decimal>;
template <class T> using DisplayFmtCompile = FmtCompileWrite<T, Radix::Decimal>;
template <class T> using DisplaySnprintf = SnprintfWrite<T, Radix::Decimal>;
template <class T> using HexVesk = VeskWrite<T, Radix::LowerHex>;
template <class T> using HexFmtRuntime = FmtRuntimeWrite<T, Radix::LowerHex>;
template <class T> using HexFmtCompile = FmtCompileWrite<T, Radix::LowerHex>;
template <class T> using HexSnprintf = SnprintfWrite<T, Radix::LowerHex>;

template <class T> constexpr const char* type_name() {
  if constexpr (std::is_same_v<T, u32>) return "u32";
  if constexpr (std::is_same_v<T, u64>) return "u64";
  if constexpr (std::is_same_v<T, i64>) return "i64";
  if constexpr (std::is_same_v<T, u128>) return "u128";
}

template <class Converter, class T> void convert_all(benchmark::State& state) {
  const std::vector<T>& inputs = values<T>();
  // One converter serves the whole run, so setting up its buffer is not timed.
  Converter convert{};
  for (auto _ : state) {
    for (const T value : inputs) {
      const std::string_view out = convert(value);
      // Handing over both pointer and length makes the result count as used, so the compiler
      // cannot drop the conversion.
      benchmark::DoNotOptimize(out.data());
      benchmark::DoNotOptimize(out.size());
    }
  }
  state.SetItemsProcessed(static_cast<i64>(state.iterations() * inputs.size()));
}

// One variant: its benchmark name and its converter.
template <template <class> class Converter> struct Variant { const char* name; };

template <class T, template <class> class Converter> void add(const char* operation, Variant<Converter> variant) {
  // Yields names such as "int_digits_u64/absl", so that variants of one operation and type share
  // the part before the slash.
  const std::string name = std::string(operation) + "_" + type_name<T>() + "/" + variant.name;
  benchmark::RegisterBenchmark(name.c_str(), convert_all<Converter<T>, T>);
}

// Every peer against ours on every value; the first disagreement is reported.
template <class T, template <class> class Ours, template <class> class Converter>
std::string compare(const char* operation, Variant<Converter> variant) {
  // Two separate objects, so the peer's call cannot overwrite our text.
  Ours<T> ours{};
  Converter<T> theirs{};
  for (const T value : values<T>()) {
    const std::string expected(ours(value));
    const std::string_view got = theirs(value);
    if (got != expected)
      return std::string(operation) + "_" + type_name<T>() + "/" + variant.name + " wrote " + quoted(got) + ", vesk " +
             quoted(expected);
  }
  // An empty string means full agreement; the check functions rely on this to decide whether to go
  // on.
  return {};
}

constexpr Variant<VeskDigits> VESK_DIGITS{"vesk"};
constexpr Variant<ToCharsDigits> TO_CHARS{"to_chars"};
constexpr Variant<FormatIntDigits> FORMAT_INT{"fmt_format_int"};
constexpr Variant<AbslDigits> ABSL{"absl"};
constexpr Variant<SnprintfDigits> SNPRINTF_DIGITS{"snprintf"};

// Peers without 128-bit support (format_int, abseil, snprintf) are left out
// of the u128 rows.
template <class T> void add_digits() {
  add<T>("int_digits", VESK_DIGITS);
  add<T>("int_digits", TO_CHARS);
  // Must be if constexpr: a plain if would still instantiate these converters for u128.
  if constexpr (!std::is_same_v<T, u128>) {
    add<T>("int_digits", FORMAT_INT);
    add<T>("int_digits", ABSL);
    add<T>("int_digits", SNPRINTF_DIGITS);
  }
}
template <class T> std::string check_digits() {
  std::string mismatch = compare<T, VeskDigits>("int_digits", TO_CHARS);
  if constexpr (!std::is_same_v<T, u128>) {
    if (mismatch.empty()) mismatch = compare<T, VeskDigits>("int_digits", FORMAT_INT);
    if (mismatch.empty()) mismatch = compare<T, VeskDigits>("int_digits", ABSL);
    if (mismatch.empty()) mismatch = compare<T, VeskDigits>("int_digits", SNPRINTF_DIGITS);
  }
  return mismatch;
}

// Bundles our converter and its three peers under one operation name, so that add_all and check
// cover the same set. {fmt} formats u128, so only snprintf is left out for that type.
template <template <class> class Ours, template <class> class Runtime, template <class> class Compile,
          template <class> class Printf>
struct CallGroup {
  const char* operation;

  template <class T> void add_all() const {
    add<T>(operation, Variant<Ours>{"vesk"});
    add<T>(operation, Variant<Runtime>{"fmt_runtime"});
    add<T>(operation, Variant<Compile>{"fmt_compile"});
    if constexpr (!std::is_same_v<T, u128>) add<T>(operation, Variant<Printf>{"snprintf"});
  }
  template <class T> std::string check() const {
    std::string mismatch = compare<T, Ours>(operation, Variant<Runtime>{"fmt_runtime"});
    if (mismatch.empty()) mismatch = compare<T, Ours>(operation, Variant<Compile>{"fmt_compile"});
    if constexpr (!std::is_same_v<T, u128>) {
      if (mismatch.empty()) mismatch = compare<T, Ours>(operation, Variant<Printf>{"snprintf"});
    }
    return mismatch;
  }
};

constexpr CallGroup<DisplayVesk, DisplayFmtRuntime, DisplayFmtCompile, DisplaySnprintf> DISPLAY{"int_display"};
// Uses the same values as the decimal rows, whose lengths are spread by decimal digits. Negative
// i64 values, about half of them, all take the full 16 hexadecimal digits.
constexpr CallGroup<HexVesk, HexFmtRuntime, HexFmtCompile, HexSnprintf> LOWER_HEX{"int_lower_hex"};

template <class... Ts> bool add_types() {
  (add_digits<Ts>(), ...);
  (DISPLAY.add_all<Ts>(), ...);
  (LOWER_HEX.add_all<Ts>(), ...);
  return true;
}

// The folds run left to right, and once a message is set the remaining comparisons are skipped, so
// the first mismatch is the one returned.
template <class... Ts> std::string check_types() {
  std::string mismatch;
  ((mismatch.empty() ? void(mismatch = check_digits<Ts>()) : void()), ...);
  ((mismatch.empty() ? void(mismatch = DISPLAY.check<Ts>()) : void()), ...);
  ((mismatch.empty() ? void(mismatch = LOWER_HEX.check<Ts>()) : void()), ...);
  return mismatch;
}

// add_types returns a bool only so that it can initialise this constant and thereby run during
// static initialisation. A type added here belongs in the check's list below too, and needs a
// branch in type_name.
[[maybe_unused]] const bool added = add_types<u32, u64, i64, u128>();
[[maybe_unused]] const bool registered = register_check("integers", check_types<u32, u64, i64, u128>);

} // namespace
} // namespace vesk::bench
