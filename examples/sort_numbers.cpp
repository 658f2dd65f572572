// sort_numbers [--float]: the numbers on standard input, one per line,
// sorted.
//
// Integers by default (any i64, with a sign), floats with --float (every
// form the parser takes: "2.5e-3", "inf", "nan" sorts last). Blank lines
// are skipped. A line that is not a number is reported with its line number
// and the parser's message, and the exit status is then 1; the numbers
// that did parse are still printed. The stable sort keeps equal floats
// (0.0 and -0.0) in input order.

#include "console.h"
#include "vesk/parse.h"
#include "vesk/sort.h"
#include "vesk/str.h"

#include <string.h>

using namespace vesk::prelude;
using console::error;
using console::print;

namespace {

struct Input {
  String text;
  bool ok = true;
};

// Standard input, whole: it must be UTF-8 to be read as lines.
Input read_input() {
  Input input;
  vesk::io::PipeReader in = vesk::io::PipeReader::from_raw_fd(::fcntl(0, F_DUPFD_CLOEXEC, 3));
  const auto read = in.read_to_string(input.text);
  if (read.is_err()) {
    error(format_args<"sort_numbers: standard input: {}\n">(read.error()));
    input.ok = false;
  }
  return input;
}

template <class T, class Parse, class Less> int sort_lines(Str text, Parse parse, Less less) {
  Vec<T> numbers;
  int status = 0;
  usize line_number = 0;
  for (const Str line : text.lines()) {
    ++line_number;
    const Str trimmed = line.trim();
    if (trimmed.is_empty()) continue;
    auto parsed = parse(trimmed);
    if (parsed.is_err()) {
      error(format_args<"sort_numbers: line {}: {:?}: {}\n">(line_number, trimmed, parsed.error()));
      status = 1;
      continue;
    }
    numbers.push(*parsed);
  }
  vesk::slice::sort_by(numbers.as_mut_slice(), less);
  for (const T number : numbers.as_slice()) print(format_args<"{}\n">(number));
  return status;
}

// FIXME: floats print as their binary64 bits until float formatting lands.
struct FloatText {
  f64 value;
};

} // namespace

template <> struct vesk::fmt::Display<FloatText> {
  static Result fmt(const FloatText& x, Formatter& f) {
    return f.write_fmt(format_args<"{:#018x}">(__builtin_bit_cast(u64, x.value)));
  }
};

int main(int argc, char** argv) {
  const bool floats = argc == 2 && ::strcmp(argv[1], "--float") == 0;
  if (argc > 2 || (argc == 2 && !floats)) {
    error(format_args<"usage: sort_numbers [--float] < FILE\n">());
    return 2;
  }
  const Input input = read_input();
  if (!input.ok) return 1;
  if (floats) {
    // NaN compares false with everything: it goes last, in input order.
    const auto less = [](FloatText a, FloatText b) {
      return a.value < b.value || (b.value != b.value && a.value == a.value);
    };
    const auto parse = [](Str s) { return vesk::num::parse_f64(s).map([](f64 v) { return FloatText{v}; }); };
    return sort_lines<FloatText>(input.text.as_str(), parse, less);
  }
  return sort_lines<i64>(
      input.text.as_str(), [](Str s) { return vesk::num::from_str<i64>(s); }, [](i64 a, i64 b) { return a < b; });
}
