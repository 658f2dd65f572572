// numfmt::Part and numfmt::Formatted: a number's text as a sign and a short
// list of pieces, so that long runs of zeros need no buffer.
//
// A Part is a run of ASCII zeros, the decimal digits of a u16 (an exponent),
// or a borrowed byte string copied as is. A Formatted is a sign ("", "+" or
// "-") and a borrowed slice of parts. Both are plain views: they borrow the
// copied bytes and the part array and never allocate. `Formatter::
// pad_formatted_parts` pads a Formatted as a number (sign-aware zero padding
// included) and `Formatter::write_formatted_parts` writes it unpadded.
//
// Caveat: the bytes of a Copy part reach the sink as text unchecked; they
// must be valid UTF-8 (the library only ever passes ASCII).
#pragma once

#include "core/src/option/option.h"
#include "core/src/primitive/int.h"
#include "core/src/slice/slice.h"
#include "core/src/str/str.h"

namespace vesk::core::fmt::numfmt {

class [[gnu::visibility("default")]] Part {
public:
  enum class Kind : u8 { Zero, Num, Copy };

  // `count` ASCII zeros.
  static constexpr Part zero(usize count) { return Part(Kind::Zero, count, nullptr); }
  // The decimal digits of `value`: 1 to 5 digits, no leading zeros ("0"
  // for 0).
  static constexpr Part num(u16 value) { return Part(Kind::Num, value, nullptr); }
  // `bytes`, borrowed; they must outlive the part.
  static constexpr Part copy(Slice<u8> bytes) { return Part(Kind::Copy, bytes.len(), bytes.data()); }
  static Part copy(str::Str text) { return Part(Kind::Copy, text.len(), text.data()); }

  constexpr Kind kind() const { return kind_; }
  // Zero: the number of zeros. Num: the value. Copy: the byte count.
  constexpr usize count() const { return count_; }
  // Copy: the bytes. Otherwise null.
  constexpr const u8* bytes() const { return bytes_; }

  // The length of the part's text in bytes.
  usize len() const;
  // Writes the part's text at the start of `out` and returns its length;
  // None, with nothing written, when `out` is shorter than the text.
  Option<usize> write(SliceMut<u8> out) const;

private:
  constexpr Part(Kind kind, usize count, const u8* bytes) : kind_(kind), count_(count), bytes_(bytes) {}
  Kind kind_;
  usize count_;
  const u8* bytes_;
};

struct [[gnu::visibility("default")]] Formatted {
  // "", "+" or "-".
  str::Str sign;
  Slice<Part> parts;

  // The length of the sign and all parts in bytes, saturating at the
  // largest usize.
  usize len() const;
  // Writes the sign and the parts at the start of `out` and returns the
  // length; None when `out` is shorter than the text (what was already
  // written before the part that did not fit stays in `out`, but no length
  // is reported).
  Option<usize> write(SliceMut<u8> out) const;
};

} // namespace vesk::core::fmt::numfmt
