// The Debug forms of text as a lossless encoding: arbitrary bytes through
// the lossy view and through ByteStr, and valid text through the Debug of a
// Str, are parsed back by a small unescaper and must give the input again.
// Along the way: the output is quoted, is valid UTF-8, and holds no bare
// control character, quote or backslash between its quotes.

#include "core/src/fmt/builders.h"
#include "core/src/fmt/format_args.h"
#include "core/src/str/byte_str.h"
#include "core/src/str/converts.h"
#include "core/src/str/escape.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace vesk;

class StringSink final : public core::fmt::Write {
public:
  core::fmt::Result write_str(Str text) override {
    out.append(text.char_data(), text.len());
    return Ok();
  }
  std::string out;
};

[[noreturn]] void fail(const char* what, const char* form, const std::string& output, const uint8_t* data,
                       size_t size) {
  std::fprintf(stderr, "debug_fuzz: %s (%s form)\noutput: %s\ninput (%zu bytes):", what, form, output.c_str(), size);
  for (size_t k = 0; k < size; ++k) std::fprintf(stderr, " %02X", data[k]);
  std::fprintf(stderr, "\n");
  std::abort();
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Which escapes a form may use.
struct Form {
  const char* name;
  bool byte_escapes; // \xNN
  bool upper_hex;    // the digits of \xNN are upper-case
};

// Parses `quoted` back into bytes; returns false on anything the form does
// not produce.
bool unescape(const std::string& quoted, const Form& form, std::string& out) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return false;
  const usize end = quoted.size() - 1;
  for (usize k = 1; k < end; ++k) {
    const char c = quoted[k];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || byte < 0x20 || byte == 0x7F) return false; // must have been escaped
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++k >= end) return false;
    switch (quoted[k]) {
    case '0': out += '\0'; break;
    case 't': out += '\t'; break;
    case 'n': out += '\n'; break;
    case 'r': out += '\r'; break;
    case '\\':
    case '"':
    case '\'': out += quoted[k]; break;
    case 'x': {
      if (!form.byte_escapes || k + 2 >= end) return false;
      const char high = quoted[k + 1], low = quoted[k + 2];
      const int h = hex_value(high), l = hex_value(low);
      if (h < 0 || l < 0) return false;
      const bool lower = (high >= 'a' && high <= 'f') || (low >= 'a' && low <= 'f');
      const bool upper = (high >= 'A' && high <= 'F') || (low >= 'A' && low <= 'F');
      if ((form.upper_hex && lower) || (!form.upper_hex && upper)) return false;
      out += static_cast<char>(h * 16 + l);
      k += 2;
      break;
    }
    case 'u': {
      if (k + 1 >= end || quoted[k + 1] != '{') return false;
      k += 2;
      u32 code = 0;
      usize digits = 0;
      for (; k < end && quoted[k] != '}'; ++k, ++digits) {
        const int d = hex_value(quoted[k]);
        if (d < 0 || (quoted[k] >= 'A' && quoted[k] <= 'F') || digits == 6) return false;
        code = code * 16 + static_cast<u32>(d);
      }
      if (k >= end || digits == 0) return false;
      if (digits > 1 && quoted[k - digits] == '0') return false; // no leading zeros
      if (!core::character::is_scalar_value(code)) return false;
      u8 encoded[4];
      const usize length = Char::encode_utf8_raw(code, encoded);
      out.append(reinterpret_cast<const char*>(encoded), length);
      break;
    }
    default: return false;
    }
  }
  return true;
}

template <class T> std::string debug_of(const T& value) {
  StringSink sink;
  core::fmt::Formatter f(sink, core::fmt::FormattingOptions{});
  if (core::fmt::Debug<T>::fmt(value, f).is_err()) std::abort();
  return sink.out;
}

void round_trip(const std::string& output, const Form& form, const uint8_t* data, size_t size) {
  if (core::str::from_utf8(Slice<u8>(reinterpret_cast<const u8*>(output.data()), output.size())).is_err())
    fail("the output is not UTF-8", form.name, output, data, size);
  std::string back;
  if (!unescape(output, form, back)) fail("the output does not parse", form.name, output, data, size);
  if (back != std::string(reinterpret_cast<const char*>(data), size))
    fail("the output parses to other bytes", form.name, output, data, size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Slice<u8> bytes(data, size);
  round_trip(debug_of(Utf8Lossy(bytes)), {"lossy", true, true}, data, size);
  round_trip(debug_of(ByteStr(bytes)), {"ByteStr", true, false}, data, size);
  const auto text = core::str::from_utf8(bytes);
  if (text.is_ok()) round_trip(debug_of(text.value()), {"Str", false, false}, data, size);
  return 0;
}
