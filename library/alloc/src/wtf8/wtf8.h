// Wtf8Buf and Wtf8: strings that may hold unpaired surrogates.
//
// WTF-8 is UTF-8 extended to the surrogate code points U+D800 to U+DFFF,
// each stored as its generalized 3-byte sequence (ED A0 80 to ED BF BF). A
// lead surrogate followed by a trail surrogate is never stored as two
// sequences: `push` and `push_wtf8` join the pair into the 4-byte sequence
// of the supplementary code point, so every string has one encoding. Such
// strings come from UTF-16 that was not well formed (`from_wide`).
//
// Wtf8Buf owns a byte vector and a flag saying that the bytes are known to
// be UTF-8 (set by the text constructors, cleared by any surrogate; a
// cleared flag means only "not known"). Move-only; copy with `clone()`.
// Wtf8 is the borrowed view; it never frees.
//
// Display writes the text with U+FFFD for each surrogate (padded only when
// there is none); Debug quotes and escapes it as the Debug of a Str does,
// with each surrogate as \u{d800} (lower-case digits).
//
// Slicing by byte range (`substr`) panics with the caller's location unless
// both ends are code point boundaries inside the string; `slice_error_fail`
// chooses the message as the slicing of a Str does, except that an end
// inside a code point reports "byte index {} is not a code point boundary".
//
// Boxed and shared forms: `Wtf8::into_box`, `into_rc` and `into_arc` copy
// the bytes into a Box<Wtf8>, Rc<Wtf8> or Arc<Wtf8>; `Wtf8Buf::into_box`
// hands its bytes over in a block of exactly their length (reallocating
// only to give back spare capacity), and `Wtf8Buf::from_box` takes such a
// block back without copying (the bytes are then not known to be UTF-8).
#pragma once

#include "alloc/src/borrow/cow_str.h"
#include "alloc/src/boxed/box.h"
#include "alloc/src/boxed/unsized_view.h"
#include "alloc/src/rc/rc.h"
#include "alloc/src/string/string.h"
#include "alloc/src/sync/arc.h"
#include "alloc/src/vec/vec.h"
#include "core/src/char/char.h"
#include "core/src/fmt/formatter.h"
#include "core/src/option/option.h"
#include "core/src/result/result.h"
#include "core/src/slice/slice.h"
#include "core/src/str/str.h"

namespace vesk::alloc::wtf8 {

class Wtf8;
class Wtf8Buf;

} // namespace vesk::alloc::wtf8

// Box<Wtf8>, Rc<Wtf8> and Arc<Wtf8> own the bytes (boxed/unsized_view.h).
namespace vesk::alloc::boxed {
template <> struct ViewTraits<wtf8::Wtf8> {
  using Element = u8;
  using Owned = wtf8::Wtf8Buf;
  static const u8* data(wtf8::Wtf8 text);
  static usize len(wtf8::Wtf8 text);
  static wtf8::Wtf8 from_raw_parts(const u8* data, usize len);
  static wtf8::Wtf8Buf into_owned(vec::Vec<u8>&& exact);
};
} // namespace vesk::alloc::boxed

namespace vesk::alloc::wtf8 {

// The reporter of a failed `Wtf8::substr`, in this order: begin beyond the
// length, end beyond the length, begin > end (the messages of a Str's
// slicing), then "byte index {} is not a code point boundary" for begin,
// then for end. Cold, out of line, never returns; reports the caller's
// Location and allocates nothing.
[[noreturn, gnu::cold, gnu::visibility("default")]] void slice_error_fail(Slice<u8> bytes, usize begin, usize end,
                                                                          const Location& location);

class [[gnu::visibility("default")]] Wtf8 {
public:
  constexpr Wtf8() = default;
  static Wtf8 from_str(Str text) { return Wtf8(text.as_bytes()); }
  // The caller promises that `bytes` is well-formed WTF-8.
  static constexpr Wtf8 from_bytes_unchecked(Slice<u8> bytes) { return Wtf8(bytes); }

  constexpr Slice<u8> as_bytes() const { return bytes_; }
  constexpr usize len() const { return bytes_.len(); }
  constexpr bool is_empty() const { return bytes_.is_empty(); }

  // True at 0, at the end, and before every byte that is not a
  // continuation byte (a surrogate pair is always one 4-byte sequence).
  constexpr bool is_code_point_boundary(usize index) const {
    if (index == 0 || index == len()) return true;
    return index < len() && static_cast<i8>(bytes_.data()[index]) >= -0x40;
  }
  // The code points of bytes [begin, end); panics (`slice_error_fail`)
  // unless begin <= end <= len() and both are code point boundaries.
  Wtf8 substr(usize begin, usize end, Location at = Location::caller()) const {
    if (begin > end || !is_code_point_boundary(begin) || !is_code_point_boundary(end)) [[unlikely]]
      slice_error_fail(bytes_, begin, end, at);
    return Wtf8(Slice<u8>(bytes_.data() + begin, end - begin));
  }

  // The byte index of the first surrogate sequence at or after `from`.
  Option<usize> next_surrogate(usize from) const;
  // The text when there is no surrogate.
  Option<Str> as_str() const;
  // The text itself when there is no surrogate (borrowed, no allocation),
  // else a new String with U+FFFD for each surrogate.
  borrow::CowStr to_string_lossy() const;
  // An owned copy (capacity its length).
  Wtf8Buf to_owned() const;
  // Replaces the contents of `target` by these bytes, reusing its buffer.
  void clone_into(Wtf8Buf & target) const;
  // A copy of the bytes in a block of exactly their length.
  boxed::Box<Wtf8> into_box() const;
  // A copy of the bytes in a new shared block.
  rc::Rc<Wtf8> into_rc() const;
  sync::Arc<Wtf8> into_arc() const;

  friend bool operator==(Wtf8 a, Wtf8 b) {
    return a.len() == b.len() && (a.len() == 0 || __builtin_memcmp(a.bytes_.data(), b.bytes_.data(), a.len()) == 0);
  }

private:
  explicit constexpr Wtf8(Slice<u8> bytes) : bytes_(bytes) {}
  Slice<u8> bytes_;
};

class [[gnu::visibility("default")]] Wtf8Buf {
public:
  // Empty; allocates nothing.
  Wtf8Buf() : is_known_utf8_(true) {}
  static Wtf8Buf with_capacity(usize capacity) { return Wtf8Buf(vec::Vec<u8>::with_capacity(capacity), true); }
  // A copy of the text.
  static Wtf8Buf from_str(Str text) { return Wtf8Buf(vec::Vec<u8>::from_slice(text.as_bytes()), true); }
  // The String's own storage.
  static Wtf8Buf from_string(string::String text) { return Wtf8Buf(text.into_bytes(), true); }
  // UTF-16 units: valid pairs and other units as UTF-8, each unpaired
  // surrogate as its 3-byte sequence.
  static Wtf8Buf from_wide(Slice<u16> units);

  Wtf8Buf(Wtf8Buf &&) noexcept = default;
  Wtf8Buf& operator=(Wtf8Buf&&) noexcept = default;
  Wtf8Buf(const Wtf8Buf&) = delete;
  Wtf8Buf& operator=(const Wtf8Buf&) = delete;
  ~Wtf8Buf() = default;
  Wtf8Buf clone() const { return Wtf8Buf(bytes_.clone(), is_known_utf8_); }

  Wtf8 as_slice() const { return Wtf8::from_bytes_unchecked(bytes_.as_slice()); }
  operator Wtf8() const { return as_slice(); }
  Slice<u8> as_bytes() const { return bytes_.as_slice(); }
  usize len() const { return bytes_.len(); }
  usize capacity() const { return bytes_.capacity(); }
  bool is_empty() const { return bytes_.is_empty(); }
  bool is_known_utf8() const { return is_known_utf8_; }
  void reserve(usize additional) { bytes_.reserve(additional); }
  void clear() {
    bytes_.clear();
    is_known_utf8_ = true;
  }

  // Appends the generalized UTF-8 of `code_point` (at most 0x10FFFF) as it
  // is: a trail surrogate after a lead one is not joined.
  void push_code_point_unchecked(u32 code_point);
  // Appends `code_point`; a trail surrogate right after a lead surrogate
  // replaces it by the pair's supplementary code point.
  void push(u32 code_point);
  void push_char(Char c) {
    u8 buffer[4];
    push_str_bytes(c.encode_utf8(buffer));
  }
  void push_str(Str text) { push_str_bytes(text); }
  // Appends `other`, joining a lead surrogate at the end of this string
  // with a trail surrogate at the start of `other`.
  void push_wtf8(Wtf8 other);
  // Whether `byte` is one of this buffer's bytes (a view of its own text).
  bool owns(const u8* byte) const { return bytes_.index_of(byte).is_some(); }

  // The bytes as a String when they hold no surrogate (known, or found by
  // a scan); otherwise this buffer back, unchanged.
  Result<string::String, Wtf8Buf> into_string();
  // Each surrogate replaced in place by U+FFFD (the same length), then the
  // bytes as a String.
  string::String into_string_lossy();
  // The bytes, moved out.
  vec::Vec<u8> into_bytes() { return ::std::move(bytes_); }
  // The bytes in a block of exactly their length; this buffer is left
  // empty.
  boxed::Box<Wtf8> into_box() {
    const boxed::RawParts<u8> parts = bytes_.into_boxed_slice().into_raw_parts();
    is_known_utf8_ = true;
    return boxed::Box<Wtf8>::from_raw_parts(parts.ptr, parts.len);
  }
  // The box's block, adopted; the bytes are not known to be UTF-8.
  static Wtf8Buf from_box(boxed::Box<Wtf8> boxed) { return boxed.into_owned(); }

  friend bool operator==(const Wtf8Buf& a, const Wtf8Buf& b) { return a.as_slice() == b.as_slice(); }

private:
  friend struct boxed::ViewTraits<Wtf8>;
  Wtf8Buf(vec::Vec<u8> && bytes, bool is_known_utf8) : bytes_(::std::move(bytes)), is_known_utf8_(is_known_utf8) {}
  void push_str_bytes(Str text) { bytes_.extend_from_slice(text.as_bytes()); }
  // The lead surrogate that ends the bytes, if any.
  Option<u32> final_lead_surrogate() const;

  vec::Vec<u8> bytes_;
  bool is_known_utf8_;
};

inline boxed::Box<Wtf8> Wtf8::into_box() const { return boxed::Box<Wtf8>::from(*this); }
inline rc::Rc<Wtf8> Wtf8::into_rc() const { return rc::Rc<Wtf8>::from(*this); }
inline sync::Arc<Wtf8> Wtf8::into_arc() const { return sync::Arc<Wtf8>::from(*this); }

} // namespace vesk::alloc::wtf8

namespace vesk::alloc::boxed {
inline const u8* ViewTraits<wtf8::Wtf8>::data(wtf8::Wtf8 text) { return text.as_bytes().data(); }
inline usize ViewTraits<wtf8::Wtf8>::len(wtf8::Wtf8 text) { return text.len(); }
inline wtf8::Wtf8 ViewTraits<wtf8::Wtf8>::from_raw_parts(const u8* data, usize len) {
  return wtf8::Wtf8::from_bytes_unchecked(Slice<u8>(data, len));
}
inline wtf8::Wtf8Buf ViewTraits<wtf8::Wtf8>::into_owned(vec::Vec<u8>&& exact) {
  return wtf8::Wtf8Buf(::std::move(exact), false);
}
} // namespace vesk::alloc::boxed

namespace vesk::core::fmt {

template <> struct Display<alloc::wtf8::Wtf8> {
  [[gnu::visibility("default")]] static Result fmt(const alloc::wtf8::Wtf8& text, Formatter& f);
};
template <> struct Debug<alloc::wtf8::Wtf8> {
  [[gnu::visibility("default")]] static Result fmt(const alloc::wtf8::Wtf8& text, Formatter& f);
};
template <> struct Display<alloc::wtf8::Wtf8Buf> {
  static Result fmt(const alloc::wtf8::Wtf8Buf& text, Formatter& f) {
    return Display<alloc::wtf8::Wtf8>::fmt(text.as_slice(), f);
  }
};
template <> struct Debug<alloc::wtf8::Wtf8Buf> {
  static Result fmt(const alloc::wtf8::Wtf8Buf& text, Formatter& f) {
    return Debug<alloc::wtf8::Wtf8>::fmt(text.as_slice(), f);
  }
};

} // namespace vesk::core::fmt

namespace vesk {
using alloc::wtf8::Wtf8;
using alloc::wtf8::Wtf8Buf;
} // namespace vesk
