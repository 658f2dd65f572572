// CowStr: text that is either borrowed or an owned String, the result of
// conversions that copy only when they must (`String::from_utf8_lossy`).
//
// A borrowed CowStr points into the caller's bytes and is valid only as long
// as they are; an owned one frees its String when destroyed. Move-only
// (copy with `clone()`).
//
// Appending copies only when it must: appending to an empty text (borrowed
// or owned) makes it the appended slice, borrowed; appending an empty slice
// changes nothing; appending to a non-empty borrowed text first copies it
// into an owned String whose capacity is the combined length. So a CowStr
// that was appended to may borrow what was appended.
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

  // A borrowed text stays borrowed (the same view); an owned one is copied.
  CowStr clone() const {
    if (is_owned_) return CowStr(owned_.clone());
    return CowStr(borrowed_);
  }

  // The owned String, made from a copy of the borrowed text first
  // (capacity its length).
  string::String& to_mut() {
    if (!is_owned_) become_owned(0);
    return owned_;
  }

  // Appends `text` by the rules above.
  void push_str(Str text) {
    if (as_str().is_empty()) {
      become_borrowed(text);
      return;
    }
    if (text.is_empty()) return;
    if (!is_owned_) become_owned(text.len());
    owned_.push_str(text);
  }
  CowStr& operator+=(Str text) {
    push_str(text);
    return *this;
  }
  // Appends another CowStr: an empty text takes it over whole (owned or
  // borrowed); otherwise its text is appended as a slice.
  CowStr& operator+=(CowStr&& other) {
    if (as_str().is_empty()) {
      *this = ::std::move(other);
    } else if (!other.as_str().is_empty()) {
      const Str text = other.as_str();
      if (!is_owned_) become_owned(text.len());
      owned_.push_str(text);
    }
    return *this;
  }

private:
  void become_owned(usize additional) {
    string::String text = string::String::with_capacity(borrowed_.len() + additional);
    text.push_str(borrowed_);
    owned_ = ::std::move(text);
    is_owned_ = true;
  }
  void become_borrowed(Str text) {
    owned_ = string::String();
    borrowed_ = text;
    is_owned_ = false;
  }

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

// The Debug forms, which need the Debug builders.
#include "alloc/src/borrow/cow_str_debug.h"
