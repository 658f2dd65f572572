// Debug of a Str (quoted, escaped, one write per plain run) against a plain
// write_str of the same text into the same sink: what escaping costs over
// copying. Two texts of 1 MiB: "ascii" is printable ASCII prose in which an
// escape (a tab, a double quote or a newline) comes every 4 KiB or so on
// average; "lines" is prose in lines of about 70 bytes, so every line ends
// in an escaped newline, with a double quote now and then.
#include "core/src/fmt/builders.h"
#include "core/src/fmt/formatter.h"
#include "support/check.h"
#include "support/random.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace vesk::bench {
namespace {

constexpr usize TEXT_BYTES = usize{1} << 20;

// Words of 1 to 10 letters separated by spaces and commas; after a word,
// an escaped character with probability 1 in `escape_odds`, and a newline
// once a line passes `line_bytes` (0: never).
std::string make_prose(u64 seed, u32 escape_odds, usize line_bytes) {
  Random random{seed};
  std::string text;
  usize line = 0;
  while (text.size() < TEXT_BYTES) {
    const u32 letters = random.between(1, 10);
    for (u32 k = 0; k < letters; ++k) text += static_cast<char>('a' + random.below(26));
    line += letters + 1;
    if (line_bytes != 0 && line > line_bytes) {
      text += '\n';
      line = 0;
    } else if (random.below(escape_odds) == 0) {
      const char escaped[] = {'"', '\t', '\n'};
      text += escaped[random.below(3)];
    } else {
      text += random.below(8) == 0 ? ',' : ' ';
    }
  }
  text.resize(TEXT_BYTES);
  return text;
}

struct Input {
  const char* name;
  u64 seed;
  u32 escape_odds;
  usize line_bytes;
};
constexpr Input INPUTS[] = {{"ascii", 0xDEB06, 640, 0}, {"lines", 0x11E5, 64, 70}};

const std::string& text_of(usize input) {
  static std::string texts[std::size(INPUTS)];
  if (texts[input].empty())
    texts[input] = make_prose(INPUTS[input].seed, INPUTS[input].escape_odds, INPUTS[input].line_bytes);
  return texts[input];
}

// A sink over one buffer that holds the largest output, reset before each
// use: the copies are what it costs.
class BufferSink final : public core::fmt::Write {
public:
  explicit BufferSink(usize capacity) : bytes_(capacity) {}
  core::fmt::Result write_str(Str text) override {
    if (text.len() > bytes_.size() - len_) [[unlikely]]
      return Err(core::fmt::Error{});
    std::memcpy(bytes_.data() + len_, text.data(), text.len());
    len_ += text.len();
    return Ok();
  }
  void reset() { len_ = 0; }
  std::string view() const { return std::string(bytes_.data(), len_); }

private:
  std::vector<char> bytes_;
  usize len_ = 0;
};

Str as_str(const std::string& text) { return Str::from_utf8_unchecked(text.data(), text.size()); }

bool debug_into(BufferSink& sink, Str text) {
  core::fmt::Formatter f(sink, core::fmt::FormattingOptions{});
  return core::fmt::Debug<Str>::fmt(text, f).is_ok();
}

bool write_into(BufferSink& sink, Str text) {
  core::fmt::Formatter f(sink, core::fmt::FormattingOptions{});
  return f.write_str(text).is_ok();
}

template <bool (*Operation)(BufferSink&, Str)> void run(benchmark::State& state, usize input) {
  const Str text = as_str(text_of(input));
  BufferSink sink(2 * TEXT_BYTES + 2);
  for (auto _ : state) {
    sink.reset();
    const bool ok = Operation(sink, text);
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<i64>(state.iterations() * text.len()));
}

bool add_all() {
  for (usize input = 0; input < std::size(INPUTS); ++input) {
    const std::string operation = std::string("debug_str_") + INPUTS[input].name;
    benchmark::RegisterBenchmark((operation + "/vesk").c_str(), run<debug_into>, input);
    benchmark::RegisterBenchmark((operation + "/write_str").c_str(), run<write_into>, input);
  }
  return true;
}

// Both variants see the whole text: the Debug form, unescaped, is the text
// the plain write copies.
std::string check_debug() {
  for (usize input = 0; input < std::size(INPUTS); ++input) {
    const std::string subject = INPUTS[input].name;
    const std::string& text = text_of(input);
    BufferSink ours(2 * TEXT_BYTES + 2), plain(TEXT_BYTES);
    if (!debug_into(ours, as_str(text)) || !write_into(plain, as_str(text))) return subject + ": a sink failed";
    const std::string escaped = ours.view();
    if (escaped.size() < 2 || escaped.front() != '"' || escaped.back() != '"')
      return subject + ": the Debug form is not quoted";
    std::string unescaped;
    for (usize k = 1; k + 1 < escaped.size(); ++k) {
      if (escaped[k] != '\\') {
        unescaped += escaped[k];
        continue;
      }
      const char next = escaped[++k];
      unescaped += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    }
    if (unescaped != plain.view()) return subject + ": the unescaped Debug form differs from the text";
  }
  return {};
}
[[maybe_unused]] const bool added = add_all();
[[maybe_unused]] const bool registered = register_check("debug_str", check_debug);

} // namespace
} // namespace vesk::bench
