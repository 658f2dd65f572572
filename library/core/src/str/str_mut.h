// StrMut: a borrowed, writable view of text that is valid UTF-8.
//
// The mutable counterpart of Str: a pointer and a byte length over memory it
// does not own. It hands out the text as a Str; writing goes through
// `as_mut_ptr`, and whoever writes must leave the bytes valid UTF-8, since
// every Str taken from the view relies on it. Made by `from_utf8_mut`
// (str/converts.h) or, for bytes already known to be valid, by
// `from_utf8_unchecked_mut`.
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/str/str.h"

namespace vesk::core::str {

class StrMut {
public:
  constexpr StrMut() : ptr_(nullptr), len_(0) {}

  // The caller promises that the bytes are valid UTF-8 and outlive the view.
  static constexpr StrMut from_utf8_unchecked_mut(u8* data, usize length) { return StrMut(data, length); }

  Str as_str() const { return ptr_ == nullptr ? Str() : Str::from_utf8_unchecked(ptr_, len_); }
  operator Str() const { return as_str(); }

  // Writes through this pointer must keep the text valid UTF-8.
  constexpr u8* as_mut_ptr() const { return ptr_; }
  constexpr usize len() const { return len_; }
  constexpr bool is_empty() const { return len_ == 0; }

private:
  constexpr StrMut(u8* data, usize length) : ptr_(data), len_(length) {}
  u8* ptr_;
  usize len_;
};

} // namespace vesk::core::str

namespace vesk {
using core::str::StrMut;
} // namespace vesk
