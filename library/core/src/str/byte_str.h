// ByteStr: a byte string that is conventionally, not necessarily, UTF-8.
//
// A borrowed view of bytes with text-like formatting:
// - Debug: between double quotes, the valid text with NUL as \0, other
//   ASCII through the default byte escape (ascii/escape.h), other
//   characters through the debug escape with both quotes; each byte of an
//   invalid sequence as \x and two lower-case digits. So 66 6F 80 FF prints
//   "fo\x80\xff".
// - Display: the valid text, and U+FFFD for each invalid sequence (the
//   maximal-subpart rule of Utf8Chunks), padded as one text: width counts
//   characters, precision cuts after that many, left alignment by default.
// Nothing allocates.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/slice/slice.h"

namespace vesk::core::str {

class ByteStr {
public:
  explicit constexpr ByteStr(slice::Slice<u8> bytes) : bytes_(bytes) {}
  constexpr slice::Slice<u8> as_bytes() const { return bytes_; }

private:
  slice::Slice<u8> bytes_;
};

} // namespace vesk::core::str

namespace vesk::core::fmt {
template <> struct Debug<str::ByteStr> {
  [[gnu::visibility("default")]] static Result fmt(const str::ByteStr& bytes, Formatter& f);
};
template <> struct Display<str::ByteStr> {
  [[gnu::visibility("default")]] static Result fmt(const str::ByteStr& bytes, Formatter& f);
};
} // namespace vesk::core::fmt

namespace vesk {
using core::str::ByteStr;
} // namespace vesk
