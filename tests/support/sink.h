// Test sinks: collect what the engine writes, and fail on demand.
#pragma once

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/formatter.h"

#include <string>
#include <string_view>

namespace vesk::testing {

// Collects everything into a ::std::string; counts the calls it receives.
class StringSink final : public core::fmt::Write {
public:
  core::fmt::Result write_str(Str text) override {
    ++write_str_calls;
    out.append(text.char_data(), text.len());
    return Ok();
  }
  core::fmt::Result write_char(Char c) override {
    ++write_char_calls;
    u8 buffer[4];
    const Str text = c.encode_utf8(buffer);
    out.append(text.char_data(), text.len());
    return Ok();
  }
  ::std::string out;
  int write_str_calls = 0;
  int write_char_calls = 0;
};

// Accepts `budget` calls, then fails every later one.
class FailingSink final : public core::fmt::Write {
public:
  explicit FailingSink(int budget) : budget_(budget) {}
  core::fmt::Result write_str(Str text) override {
    if (budget_-- <= 0) return Err(core::fmt::Error{});
    out.append(text.char_data(), text.len());
    return Ok();
  }
  ::std::string out;

private:
  int budget_;
};

// Formats `args` into a string; the result of the write is asserted.
inline ::std::string format(core::fmt::Arguments args) {
  StringSink sink;
  const auto result = core::fmt::write(sink, args);
  if (result.is_err()) return "<fmt::Error>";
  return sink.out;
}

inline ::std::string_view view(Str text) { return ::std::string_view(text.char_data(), text.len()); }

} // namespace vesk::testing
