// FixedSink: a text sink over a fixed array, the sink a program would write
// to format into a stack buffer.
//
// It copies each piece with memcpy and fails (fmt::Error) once the array is
// full, as a bounded peer such as snprintf or a format-to-n call would stop.
// Reset it before each use.
#pragma once

#include "core/src/fmt/write.h"

#include <cstring>
#include <string_view>

namespace vesk::bench {

class FixedSink final : public core::fmt::Write {
public:
  static constexpr usize CAPACITY = 256;

  core::fmt::Result write_str(Str text) override {
    if (text.len() > CAPACITY - len) [[unlikely]]
      return Err(core::fmt::Error{});
    ::std::memcpy(bytes + len, text.data(), text.len());
    len += text.len();
    return Ok();
  }

  // Fill characters arrive one at a time: ASCII skips the encoder.
  core::fmt::Result write_char(Char c) override {
    if (c.is_ascii()) {
      if (len == CAPACITY) [[unlikely]]
        return Err(core::fmt::Error{});
      bytes[len++] = static_cast<char>(c.to_u32());
      return Ok();
    }
    if (c.len_utf8() > CAPACITY - len) [[unlikely]]
      return Err(core::fmt::Error{});
    len += Char::encode_utf8_raw(c.to_u32(), reinterpret_cast<u8*>(bytes + len));
    return Ok();
  }

  void reset() { len = 0; }
  ::std::string_view view() const { return ::std::string_view(bytes, len); }

  char bytes[CAPACITY];
  usize len = 0;
};

} // namespace vesk::bench
