// String: an owned, growable text that is always valid UTF-8.
//
// A String is a Vec<u8> (vec/vec.h) whose bytes are UTF-8; it grows the way
// the vector does, and its `try_` forms fail the same way. It is move-only
// (copy with `clone()`); moving leaves the source empty; destroying it
// frees the bytes. Operations that take a byte index (`truncate`, `insert`,
// `insert_str`, `remove`, `split_off`) panic with the caller's location
// when the index is not on a character boundary.
//
// A String is a text sink (`fmt::Write`): `write_str` reserves with the
// amortised growth and copies, `write_char` encodes and appends; neither
// ever fails (an allocation failure aborts through the allocation-failure
// handler instead).
//
// Building and taking apart:
// - `join` (and `concat`) sums the pieces' lengths first and allocates once,
//   exactly that many bytes; a total beyond the largest object panics
//   "capacity overflow".
// - `clone_from` copies into the existing buffer, growing it only when it
//   is too small.
// - `drain(start, end)` returns a Drain over the characters of that range;
//   the range leaves the String when the Drain is destroyed, whether or not
//   it was iterated to the end. The String must not be used while its Drain
//   lives.
// - `retain` keeps the characters its predicate accepts, in one pass.
//
// Boxed text: `into_boxed_str` gives the bytes to a Box<Str> in a block of
// exactly their length (the spare capacity is given back first, so an exact
// String hands over its block without reallocating), and
// `Box<Str>::into_string` takes such a block back without copying. The
// shared forms Rc<Str> and Arc<Str> copy the text (`Rc<Str>::from`).
//
// Conversions from bytes and UTF-16 (string.cpp):
// - `from_utf8` keeps the vector's storage, or returns it inside
//   FromUtf8Error with the Utf8Error.
// - `from_utf8_lossy` borrows valid input unchanged (no allocation) and
//   otherwise builds a new String in which every invalid run becomes U+FFFD;
//   the result is a CowStr (borrow/cow_str.h, included at the end).
// - `from_utf16` and the byte forms `from_utf16le`/`from_utf16be` fail with
//   FromUtf16Error on an unpaired surrogate (or an odd byte count); the
//   `_lossy` forms replace each such unit, and a trailing odd byte, with
//   U+FFFD.
#pragma once

#include "alloc/src/boxed/box.h"
#include "alloc/src/vec/vec.h"
#include "core/src/char/char.h"
#include "core/src/fmt/formatter.h"
#include "core/src/fmt/write.h"
#include "core/src/mem/lifetime.h"
#include "core/src/option/option.h"
#include "core/src/panic/location.h"
#include "core/src/result/result.h"
#include "core/src/slice/slice.h"
#include "core/src/str/str.h"
#include "core/src/str/utf8_error.h"
#include "core/src/str/validations.h"

namespace vesk::alloc::borrow {
class CowStr;
} // namespace vesk::alloc::borrow

namespace vesk::alloc::string {

class FromUtf8Error;
class FromUtf16Error;
class Drain;

namespace detail {
// "assertion failed: self.is_char_boundary(<what>)"
[[noreturn, gnu::cold, gnu::visibility("default")]] void not_char_boundary(Str what, const Location& location);
// "cannot remove a char from the end of a string"
[[noreturn, gnu::cold, gnu::visibility("default")]] void remove_at_end(const Location& location);
} // namespace detail

class VESK_OWNER(char) [[gnu::visibility("default")]] String final : public core::fmt::Write {
public:
  // Empty; allocates nothing.
  String() = default;
  // Room for `capacity` bytes, exactly.
  static String with_capacity(usize capacity) { return String(Vec<u8>::with_capacity(capacity)); }
  static Result<String, collections::TryReserveError> try_with_capacity(usize capacity) {
    auto bytes = Vec<u8>::try_with_capacity(capacity);
    if (bytes.is_err()) return Err(bytes.error());
    return Ok(String(bytes.release_value()));
  }
  // A copy of `text`, with capacity exactly its length.
  static String from(Str text) {
    String s = with_capacity(text.len());
    s.push_str(text);
    return s;
  }

  // The bytes as a String when they are UTF-8 (same storage), else the
  // bytes back with the error.
  static Result<String, FromUtf8Error> from_utf8(Vec<u8> bytes);
  // The caller promises that `bytes` are UTF-8.
  static String from_utf8_unchecked(Vec<u8> bytes) { return String(::std::move(bytes)); }
  // Valid input borrowed unchanged; otherwise a new String (capacity the
  // input's length) with U+FFFD for every invalid run.
  static borrow::CowStr from_utf8_lossy(Slice<u8> bytes);
  // The vector's own storage when it is valid; otherwise a new String and
  // the vector is freed.
  static String from_utf8_lossy_owned(Vec<u8> bytes);

  // UTF-16 units to text; an unpaired surrogate fails.
  static Result<String, FromUtf16Error> from_utf16(Slice<u16> units);
  // Every unpaired surrogate becomes U+FFFD.
  static String from_utf16_lossy(Slice<u16> units);
  // The same from bytes, two per unit, little- or big-endian; an odd count
  // of bytes fails (the lossy forms append one U+FFFD instead).
  static Result<String, FromUtf16Error> from_utf16le(Slice<u8> bytes);
  static Result<String, FromUtf16Error> from_utf16be(Slice<u8> bytes);
  static String from_utf16le_lossy(Slice<u8> bytes);
  static String from_utf16be_lossy(Slice<u8> bytes);

  String(String && other) noexcept : core::fmt::Write(), vec_(::std::move(other.vec_)) {}
  String& operator=(String&& other) noexcept {
    vec_ = ::std::move(other.vec_);
    return *this;
  }
  String(const String&) = delete;
  String& operator=(const String&) = delete;
  ~String() = default;

  // A copy with capacity equal to the length.
  String clone() const { return String(vec_.clone()); }
  // Makes this String a copy of `source`, keeping this buffer when it has
  // room.
  void clone_from(const String& source) {
    if (this == &source) return;
    vec_.clear();
    push_str(source.as_str());
  }

  // The pieces with `separator` between each two, in one allocation of
  // exactly the total length. Panics "capacity overflow" when the total
  // does not fit in a word.
  static String join(Slice<Str> pieces, Str separator);
  static String join(Slice<String> pieces, Str separator);
  // The pieces one after another; one exact allocation.
  static String concat(Slice<Str> pieces) { return join(pieces, Str()); }

  usize len() const { return vec_.len(); }
  usize capacity() const { return vec_.capacity(); }
  bool is_empty() const { return vec_.is_empty(); }
  // The text, borrowed: it lives as long as this String is not changed.
  // An implicit Str from a temporary String would dangle, so that
  // conversion does not compile; clang also warns for `as_str()` of a
  // temporary kept beyond its full expression.
  Str as_str() const VESK_LIFETIMEBOUND { return Str::from_utf8_unchecked(vec_.as_ptr(), vec_.len()); }
  operator Str() const& VESK_LIFETIMEBOUND { return as_str(); }
  operator Str() const&& = delete;
  Slice<u8> as_bytes() const { return vec_.as_slice(); }
  // The bytes for writing; whoever changes them keeps them UTF-8.
  Vec<u8>& as_mut_vec() { return vec_; }
  // The bytes, moved out; this String is left empty.
  Vec<u8> into_bytes() { return ::std::move(vec_); }
  // The text in a block of exactly its length; this String is left empty.
  boxed::Box<Str> into_boxed_str() {
    const boxed::RawParts<u8> parts = vec_.into_boxed_slice().into_raw_parts();
    return boxed::Box<Str>::from_raw_parts(parts.ptr, parts.len);
  }

  // Appends the UTF-8 encoding of `c`.
  void push(Char c) {
    if (c.is_ascii()) [[likely]] {
      vec_.push(static_cast<u8>(c.to_u32()));
      return;
    }
    u8 buffer[4];
    push_str(c.encode_utf8(buffer));
  }
  // Appends `text`, growing amortised; `text` may be a view of this
  // String's own text.
  void push_str(Str text) {
    // The length is read once: the copied bytes could alias it.
    const usize length = vec_.len();
    const usize count = text.len();
    const u8* from = text.data();
    if (vec_.capacity() - length < count) [[unlikely]] {
      // Growing frees the block that a view of our own text points into.
      const Option<usize> own = vec_.index_of(from);
      vec_.reserve(count);
      if (own.is_some()) from = vec_.as_ptr() + *own;
    }
    if (count != 0) __builtin_memcpy(vec_.as_mut_ptr() + length, from, count);
    vec_.set_len(length + count);
  }

  void reserve(usize additional) { vec_.reserve(additional); }
  void reserve_exact(usize additional) { vec_.reserve_exact(additional); }
  Result<void, collections::TryReserveError> try_reserve(usize additional) { return vec_.try_reserve(additional); }
  Result<void, collections::TryReserveError> try_reserve_exact(usize additional) {
    return vec_.try_reserve_exact(additional);
  }
  void shrink_to_fit() { vec_.shrink_to_fit(); }
  void clear() { vec_.clear(); }

  // Keeps the first `new_len` bytes; nothing when not shorter. Panics
  // "assertion failed: self.is_char_boundary(new_len)" inside a character.
  void truncate(usize new_len, Location at = Location::caller()) {
    if (new_len >= len()) return;
    if (!as_str().is_char_boundary(new_len)) [[unlikely]]
      detail::not_char_boundary("new_len", at);
    vec_.truncate(new_len);
  }
  // The last character, removed; none when empty.
  Option<Char> pop();
  // Removes the character that starts at byte `index`. Panics "cannot
  // remove a char from the end of a string" at the end, and on a
  // non-boundary "assertion failed: self.is_char_boundary(idx)".
  Char remove(usize index, Location at = Location::caller());
  // Inserts at byte `index`; panics "assertion failed:
  // self.is_char_boundary(idx)" when it is not a boundary (or past the end).
  void insert(usize index, Char c, Location at = Location::caller()) {
    u8 buffer[4];
    insert_str(index, c.encode_utf8(buffer), at);
  }
  // `text` may be a view of this String's own text.
  void insert_str(usize index, Str text, Location at = Location::caller());
  // The bytes [at, len) as a new String; this one keeps [0, at). Panics
  // "assertion failed: self.is_char_boundary(at)".
  String split_off(usize at, Location location = Location::caller());

  // The characters of the bytes [start, end), removed from this String when
  // the Drain is destroyed. Panics like slice indexing when end < start or
  // end > len, and "assertion failed: self.is_char_boundary(start)" (or
  // end) when a bound is inside a character.
  Drain drain(usize start, usize end, Location at = Location::caller());

  // Keeps the characters for which `keep(c)` is true, in order; one pass,
  // each kept byte moved at most once. `keep` must not touch this String.
  // Should `keep` panic, the String keeps what it had accepted so far.
  template <class Keep> void retain(Keep && keep);

  // The text sink: never fails. The arguments of `write_fmt` may view this
  // String's own text: the block they point into stays until the call
  // returns, even when the String grows meanwhile. (`fmt::write` called on a
  // String directly has no such guard.)
  core::fmt::Result write_str(Str text) override;
  core::fmt::Result write_char(Char c) override;
  core::fmt::Result write_fmt(core::fmt::Arguments args) override;

  friend bool operator==(const String& a, const String& b) { return a.as_str() == b.as_str(); }
  friend bool operator==(const String& a, Str b) { return a.as_str() == b; }

private:
  friend class Drain;
  explicit String(Vec<u8> && bytes) : vec_(::std::move(bytes)) {}

  Vec<u8> vec_;
};

// The characters of a range of a String, and its removal. Iterating takes
// characters from either end; `as_str` is what remains. Destroying the
// Drain removes the whole range (iterated or not) from the String, moving
// the text after it down. Move-only; a moved-from Drain may only be
// destroyed.
class [[gnu::visibility("default")]] Drain {
public:
  Drain(Drain && other) noexcept
      : string_(other.string_), start_(other.start_), end_(other.end_), front_(other.front_), back_(other.back_) {
    other.string_ = nullptr;
  }
  Drain& operator=(Drain&&) = delete;
  Drain(const Drain&) = delete;
  ~Drain();

  // The next character from the front, or from the back; none when the
  // range is used up.
  Option<Char> next();
  Option<Char> next_back();
  // The text not yet taken.
  Str as_str() const { return Str::from_utf8_unchecked(string_->vec_.as_ptr() + front_, back_ - front_); }

  // Range-for support: yields the remaining characters from the front.
  struct Sentinel {};
  class Iterator {
  public:
    explicit Iterator(Drain& drain) : drain_(&drain), current_(drain.next()) {}
    Char operator*() const { return *current_; }
    Iterator& operator++() {
      current_ = drain_->next();
      return *this;
    }
    friend bool operator==(const Iterator& it, Sentinel) { return it.current_.is_none(); }

  private:
    Drain* drain_;
    Option<Char> current_;
  };
  Iterator begin() { return Iterator(*this); }
  Sentinel end() const { return {}; }

private:
  friend class String;
  Drain(String & string, usize start, usize end)
      : string_(&string), start_(start), end_(end), front_(start), back_(end) {}

  String* string_; // null once moved from
  usize start_;
  usize end_;
  usize front_;
  usize back_;
};

template <class Keep> void String::retain(Keep&& keep) {
  // Shrinks the String to what was accepted, also when `keep` panics: the
  // bytes in [idx - deleted, idx) are stale and the rest is not yet seen.
  struct Guard {
    Vec<u8>& bytes;
    usize idx;
    usize deleted;
    ~Guard() { bytes.set_len(idx - deleted); }
  } guard{vec_, 0, 0};
  const usize length = vec_.len();
  u8* bytes = vec_.as_mut_ptr();
  while (guard.idx < length) {
    const u8* at = bytes + guard.idx;
    const u8* next = at;
    const Char c = Char::from_u32_unchecked(core::str::next_code_point(next));
    const usize width = static_cast<usize>(next - at);
    if (!keep(c)) {
      guard.deleted += width;
    } else if (guard.deleted > 0) {
      __builtin_memmove(bytes + guard.idx - guard.deleted, at, width);
    }
    guard.idx += width;
  }
}

// Bytes that were not UTF-8: the vector (given back whole) and where it
// fails.
class [[gnu::visibility("default")]] FromUtf8Error {
public:
  FromUtf8Error(Vec<u8> bytes, Utf8Error error) : bytes_(::std::move(bytes)), error_(error) {}

  Slice<u8> as_bytes() const { return bytes_.as_slice(); }
  Utf8Error utf8_error() const { return error_; }
  // The vector, moved out.
  Vec<u8> into_bytes() { return ::std::move(bytes_); }
  // The text with U+FFFD for every invalid run; reuses the valid prefix the
  // error already knows instead of checking it again.
  String into_utf8_lossy();

private:
  Vec<u8> bytes_;
  Utf8Error error_;
};

enum class FromUtf16ErrorKind : u8 { LoneSurrogate, OddNumberOfBytes };

class FromUtf16Error {
public:
  explicit constexpr FromUtf16Error(FromUtf16ErrorKind kind) : kind_(kind) {}
  constexpr FromUtf16ErrorKind kind() const { return kind_; }
  friend constexpr bool operator==(FromUtf16Error, FromUtf16Error) = default;

private:
  FromUtf16ErrorKind kind_;
};

} // namespace vesk::alloc::string

namespace vesk::alloc::boxed {
inline string::String ViewTraits<Str>::into_owned(vec::Vec<u8>&& exact) {
  return string::String::from_utf8_unchecked(::std::move(exact));
}
} // namespace vesk::alloc::boxed

namespace vesk::core::mem {
// A String holds no pointer into itself; its table pointer is the same at
// every address.
template <> struct IsTriviallyRelocatable<alloc::string::String> : ::std::true_type {};
} // namespace vesk::core::mem

namespace vesk::core::fmt {

// Drain("the remaining text").
template <> struct Debug<alloc::string::Drain> {
  [[gnu::visibility("default")]] static Result fmt(const alloc::string::Drain& drain, Formatter& f);
};
// The text, padded.
template <> struct Display<alloc::string::String> {
  static Result fmt(const alloc::string::String& s, Formatter& f) { return f.pad(s.as_str()); }
};
// The Display of the Utf8Error.
template <> struct Display<alloc::string::FromUtf8Error> {
  static Result fmt(const alloc::string::FromUtf8Error& e, Formatter& f) {
    return Display<str::Utf8Error>::fmt(e.utf8_error(), f);
  }
};
// "invalid utf-16: lone surrogate found" or "invalid utf-16: odd number of
// bytes", padded.
template <> struct Display<alloc::string::FromUtf16Error> {
  [[gnu::visibility("default")]] static Result fmt(const alloc::string::FromUtf16Error& e, Formatter& f);
};

} // namespace vesk::core::fmt

namespace vesk {
using alloc::string::Drain;
using alloc::string::FromUtf16Error;
using alloc::string::FromUtf16ErrorKind;
using alloc::string::FromUtf8Error;
using alloc::string::String;
} // namespace vesk

#include "alloc/src/borrow/cow_str.h"

// The Debug forms, which need the Debug builders.
#include "alloc/src/string/string_debug.h"
