// EscapeAscii: a byte slice shown through the default byte escape
// (ascii/escape.h), byte by byte. Borrows the bytes; Display writes the
// bytes that stay as runs, one call per run, without padding.
#pragma once

#include "core/src/ascii/escape.h"
#include "core/src/fmt/formatter.h"
#include "core/src/slice/slice.h"

namespace vesk::core::slice {

class EscapeAscii {
public:
  explicit constexpr EscapeAscii(Slice<u8> bytes) : bytes_(bytes) {}
  constexpr Slice<u8> bytes() const { return bytes_; }

private:
  Slice<u8> bytes_;
};

constexpr EscapeAscii escape_ascii(Slice<u8> bytes) { return EscapeAscii(bytes); }

} // namespace vesk::core::slice

namespace vesk::core::fmt {
template <> struct Display<slice::EscapeAscii> {
  [[gnu::visibility("default")]] static Result fmt(const slice::EscapeAscii& view, Formatter& f);
};
} // namespace vesk::core::fmt
