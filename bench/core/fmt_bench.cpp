// fmt::write of a template that mixes literal text, a right-aligned Str, a
// Char and a plain Str, into a fixed buffer, against the calls a program
// would otherwise make: {fmt} with a format string parsed at run time, {fmt}
// with a compiled format string, and snprintf.
//
// Each iteration formats one line into a buffer that starts empty. The
// arguments pass through DoNotOptimize first so that no variant can fold
// them into its format string.
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/formatter.h"
#include "support/check.h"
#include "support/sink.h"

#include <benchmark/benchmark.h>
#include <fmt/compile.h>
#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace vesk::bench {
namespace {

// "libvesk" is five characters short of the width, so the padding runs.
constexpr std::string_view NAME = "libvesk";
constexpr char MARK = '#';
constexpr std::string_view TAIL = "ready";

struct Line {
  char bytes[FixedSink::CAPACITY];
  usize len = 0;
  std::string_view view() const { return std::string_view(bytes, len); }
};

std::string_view vesk_line(FixedSink& sink) {
  Str name = Str::from_utf8_unchecked(NAME.data(), NAME.size());
  Char mark = Char::from_u32_unchecked(static_cast<u32>(MARK));
  Str tail = Str::from_utf8_unchecked(TAIL.data(), TAIL.size());
  benchmark::DoNotOptimize(name);
  benchmark::DoNotOptimize(mark);
  benchmark::DoNotOptimize(tail);
  sink.reset();
  const core::fmt::Result result = core::fmt::write(sink, format_args<"name: {:>12} | {} | {}\n">(name, mark, tail));
  if (result.is_err()) return {};
  return sink.view();
}

std::string_view fmt_runtime_line(Line& line) {
  std::string_view name = NAME;
  char mark = MARK;
  std::string_view tail = TAIL;
  benchmark::DoNotOptimize(name);
  benchmark::DoNotOptimize(mark);
  benchmark::DoNotOptimize(tail);
  const auto written =
      ::fmt::format_to_n(line.bytes, sizeof line.bytes, ::fmt::runtime("name: {:>12} | {} | {}\n"), name, mark, tail);
  line.len = written.size;
  return line.view();
}

std::string_view fmt_compile_line(Line& line) {
  std::string_view name = NAME;
  char mark = MARK;
  std::string_view tail = TAIL;
  benchmark::DoNotOptimize(name);
  benchmark::DoNotOptimize(mark);
  benchmark::DoNotOptimize(tail);
  const auto written =
      ::fmt::format_to_n(line.bytes, sizeof line.bytes, FMT_COMPILE("name: {:>12} | {} | {}\n"), name, mark, tail);
  line.len = written.size;
  return line.view();
}

std::string_view snprintf_line(Line& line) {
  std::string_view name = NAME;
  char mark = MARK;
  std::string_view tail = TAIL;
  benchmark::DoNotOptimize(name);
  benchmark::DoNotOptimize(mark);
  benchmark::DoNotOptimize(tail);
  const int written =
      std::snprintf(line.bytes, sizeof line.bytes, "name: %12.*s | %c | %.*s\n", static_cast<int>(name.size()),
                    name.data(), mark, static_cast<int>(tail.size()), tail.data());
  line.len = written < 0 ? 0 : static_cast<usize>(written);
  return line.view();
}

void fmt_write_vesk(benchmark::State& state) {
  FixedSink sink;
  for (auto _ : state) {
    const std::string_view out = vesk_line(sink);
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(out.size());
  }
  state.SetItemsProcessed(state.iterations());
}

template <std::string_view (*Format)(Line&)> void fmt_write_peer(benchmark::State& state) {
  Line line;
  for (auto _ : state) {
    const std::string_view out = Format(line);
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(out.size());
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(fmt_write_vesk)->Name("fmt_write/vesk");
BENCHMARK(fmt_write_peer<fmt_runtime_line>)->Name("fmt_write/fmt_runtime");
BENCHMARK(fmt_write_peer<fmt_compile_line>)->Name("fmt_write/fmt_compile");
BENCHMARK(fmt_write_peer<snprintf_line>)->Name("fmt_write/snprintf");

std::string check_fmt_write() {
  FixedSink sink;
  const std::string ours(vesk_line(sink));
  const std::string expected = "name:      libvesk | # | ready\n";
  if (ours != expected) return "vesk wrote " + quoted(ours) + ", expected " + quoted(expected);
  struct Peer {
    const char* name;
    std::string_view (*format)(Line&);
  };
  const Peer peers[] = {
      {"fmt_runtime", fmt_runtime_line}, {"fmt_compile", fmt_compile_line}, {"snprintf", snprintf_line}};
  for (const Peer& peer : peers) {
    Line line;
    const std::string_view theirs = peer.format(line);
    if (theirs != ours) return std::string(peer.name) + " wrote " + quoted(theirs) + ", vesk " + quoted(ours);
  }
  return {};
}

[[maybe_unused]] const bool registered = register_check("fmt_write", check_fmt_write);

} // namespace
} // namespace vesk::bench
