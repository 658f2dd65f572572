// Output checks that run once before any benchmark.
//
// Every benchmark group pairs our operation with its peers; a ratio means
// something only when each variant does the same work and produces the same
// bytes. Each group registers a check that formats or validates its inputs
// with every variant and compares the results; the benchmark program runs
// all of them first and refuses to measure when one fails.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::bench {

struct Check {
  const char* name;
  // Returns an empty string when every variant agrees, else what differed.
  ::std::string (*run)();
};

inline ::std::vector<Check>& checks() {
  static ::std::vector<Check> registered;
  return registered;
}

// Use at namespace scope: `const bool registered = register_check(...);`.
inline bool register_check(const char* name, ::std::string (*run)()) {
  checks().push_back({name, run});
  return true;
}

// A readable form of `text` for a mismatch report: quotes, and escapes for
// control bytes.
inline ::std::string quoted(::std::string_view text) {
  ::std::string out = "\"";
  for (const char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      ::std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

} // namespace vesk::bench
