// Debug of String (the quoted, escaped text, as for a Str) and of the
// conversion errors: FromUtf8Error { bytes: [..], error: Utf8Error { .. } }
// and FromUtf16Error { kind: LoneSurrogate } (or OddNumberOfBytes).
#pragma once

#include "alloc/src/string/string.h"
#include "alloc/src/vec/vec_debug.h"
#include "core/src/fmt/builders.h"
#include "core/src/fmt/num.h"

namespace vesk::core::fmt {

template <> struct Debug<alloc::string::String> {
  static Result fmt(const alloc::string::String& s, Formatter& f) { return Debug<str::Str>::fmt(s.as_str(), f); }
};

template <> struct Debug<alloc::string::FromUtf8Error> {
  static Result fmt(const alloc::string::FromUtf8Error& e, Formatter& f) {
    return f.debug_struct_field2_finish("FromUtf8Error", "bytes", DebugRef(e.as_bytes()), "error",
                                        DebugRef(e.utf8_error()));
  }
};

template <> struct Debug<alloc::string::FromUtf16ErrorKind> {
  static Result fmt(const alloc::string::FromUtf16ErrorKind& kind, Formatter& f) {
    return f.write_str(kind == alloc::string::FromUtf16ErrorKind::LoneSurrogate ? Str("LoneSurrogate")
                                                                                : Str("OddNumberOfBytes"));
  }
};
template <> struct Debug<alloc::string::FromUtf16Error> {
  static Result fmt(const alloc::string::FromUtf16Error& e, Formatter& f) {
    return f.debug_struct_field1_finish("FromUtf16Error", "kind", DebugRef(e.kind()));
  }
};

} // namespace vesk::core::fmt
