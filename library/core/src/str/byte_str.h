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
#include "core/src/str/cxx_text.h"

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

// A character array (a string literal passed as a format argument, or a
// buffer holding a C string) formats as the text up to its first NUL, or all
// N bytes when there is none, by the rules of ByteStr: Display shows each
// invalid UTF-8 sequence as U+FFFD, Debug escapes its bytes. An argument's
// contents are not known while compiling, so this is checked as it is shown.
template <usize N> struct Display<char[N]> {
  static Result fmt(const char (&text)[N], Formatter& f) { return Display<str::ByteStr>::fmt(bytes_of(text), f); }
  static str::ByteStr bytes_of(const char (&text)[N]) {
    usize length = 0;
    while (length < N && text[length] != '\0') ++length;
    return str::ByteStr(slice::Slice<u8>(reinterpret_cast<const u8*>(text), length));
  }
};
// A C string (`const char*` or `char*`): the text up to its NUL by the same
// rules, "(null)" for a null pointer. Only Display: `{:p}` and Debug show
// the pointer itself.
template <> struct Display<const char*> {
  [[gnu::visibility("default")]] static Result fmt(const char* text, Formatter& f);
};
template <> struct Display<char*> {
  static Result fmt(char* text, Formatter& f) { return Display<const char*>::fmt(text, f); }
};

// C++ strings and string views: the same rules, over all their bytes (an
// embedded NUL included).
template <str::CxxText T> struct Display<T> {
  static Result fmt(const T& text, Formatter& f) { return Display<str::ByteStr>::fmt(bytes_of(text), f); }
  static str::ByteStr bytes_of(const T& text) {
    return str::ByteStr(slice::Slice<u8>(reinterpret_cast<const u8*>(text.data()), text.size()));
  }
};
template <str::CxxText T> struct Debug<T> {
  static Result fmt(const T& text, Formatter& f) { return Debug<str::ByteStr>::fmt(Display<T>::bytes_of(text), f); }
};
template <usize N> struct Debug<char[N]> {
  static Result fmt(const char (&text)[N], Formatter& f) {
    return Debug<str::ByteStr>::fmt(Display<char[N]>::bytes_of(text), f);
  }
};
} // namespace vesk::core::fmt

namespace vesk {
using core::str::ByteStr;
} // namespace vesk
