// CowStr: text that is either borrowed or an owned String, the result of
// conversions that copy only when they must (`String::from_utf8_lossy`).
//
// A borrowed CowStr points into the caller's bytes and is valid only as long
// as they are; an owned one frees its String when destroyed. Move-only.
//
// FIXME: the copy-on-write operations (appending, which turns a borrowed
// text into an owned one) come with the copy-on-write strings step; this is
// the read-only part.
#pragma once

#include "alloc/src/string/string.h"

namespace vesk::alloc::borrow {

class CowStr {
public:
  static CowStr borrowed(Str text) { return CowStr(text); }
  static CowStr owned(string::String text) { return CowStr(::std::move(text)); }

  bool is_borrowed() const { return !is_owned_; }
  bool is_owned() const { return is_owned_; }
  Str as_str() const { return is_owned_ ? owned_.as_str() : borrowed_; }
  operator Str() const { return as_str(); }
  // The text as a String: the owned one moved out, or a copy of the
  // borrowed one.
  string::String into_owned() {
    if (is_owned_) return ::std::move(owned_);
    return string::String::from(borrowed_);
  }

private:
  explicit CowStr(Str text) : borrowed_(text), is_owned_(false) {}
  explicit CowStr(string::String&& text) : owned_(::std::move(text)), is_owned_(true) {}

  Str borrowed_;
  string::String owned_;
  bool is_owned_;
};

} // namespace vesk::alloc::borrow

namespace vesk::core::fmt {
template <> struct Display<alloc::borrow::CowStr> {
  static Result fmt(const alloc::borrow::CowStr& s, Formatter& f) { return f.pad(s.as_str()); }
};
} // namespace vesk::core::fmt

namespace vesk {
using alloc::borrow::CowStr;
} // namespace vesk
