// FormattingOptions: the options of one placeholder, in the exact layout that
// templates carry (a 32-bit flags word, a 16-bit width, a 16-bit precision).
#pragma once

#include "core/src/char/char.h"
#include "core/src/option/option.h"
#include "core/src/primitive/int.h"

namespace vesk::core::fmt {

// The enumerators are the two-bit codes kept at ALIGN_SHIFT, so get_align can cast the field
// straight back; the fourth code, 3, has no enumerator because it means that no alignment was
// given.
enum class Alignment : u8 { Left = 0, Right = 1, Center = 2 };

namespace flags {
// The low 21 bits hold the fill character, enough for the largest Unicode scalar value, 0x10FFFF;
// the flag bits start directly above, at bit 21.
inline constexpr u32 FILL_MASK = 0x1FFFFF;
inline constexpr u32 SIGN_PLUS = 1u << 21;
inline constexpr u32 SIGN_MINUS = 1u << 22;
inline constexpr u32 ALTERNATE = 1u << 23;
inline constexpr u32 SIGN_AWARE_ZERO_PAD = 1u << 24;
inline constexpr u32 DEBUG_LOWER_HEX = 1u << 25;
inline constexpr u32 DEBUG_UPPER_HEX = 1u << 26;
inline constexpr u32 WIDTH = 1u << 27;
inline constexpr u32 PRECISION = 1u << 28;
inline constexpr u32 ALIGN_SHIFT = 29;
inline constexpr u32 ALIGN_MASK = 3u << ALIGN_SHIFT;
inline constexpr u32 ALIGN_UNKNOWN = 3u << ALIGN_SHIFT;
// Fill ' ', alignment not given, nothing else.
inline constexpr u32 DEFAULT = ALIGN_UNKNOWN | 0x20;
} // namespace flags

// A width or precision counts only while its bit in `flags` is set, so a stored 0 with the bit set
// is a real width of 0, not a missing one.
struct FormattingOptions {
  u32 flags = flags::DEFAULT;
  u16 width = 0;
  u16 precision = 0;

  constexpr character::Char get_fill() const { return character::Char::from_u32_unchecked(flags & flags::FILL_MASK); }
  constexpr Option<Alignment> get_align() const {
    const u32 align = (flags & flags::ALIGN_MASK) >> flags::ALIGN_SHIFT;
    if (align == 3) return None;
    return static_cast<Alignment>(align);
  }
  constexpr Option<u16> get_width() const {
    if (flags & flags::WIDTH) return width;
    return None;
  }
  constexpr Option<u16> get_precision() const {
    if (flags & flags::PRECISION) return precision;
    return None;
  }
  constexpr bool get_sign_plus() const { return flags & flags::SIGN_PLUS; }
  constexpr bool get_sign_minus() const { return flags & flags::SIGN_MINUS; }
  constexpr bool get_alternate() const { return flags & flags::ALTERNATE; }
  constexpr bool get_sign_aware_zero_pad() const { return flags & flags::SIGN_AWARE_ZERO_PAD; }
  constexpr bool get_debug_lower_hex() const { return flags & flags::DEBUG_LOWER_HEX; }
  constexpr bool get_debug_upper_hex() const { return flags & flags::DEBUG_UPPER_HEX; }

  constexpr FormattingOptions& fill(character::Char c) {
    // A scalar value fits in the 21 cleared bits, so the OR cannot spill into the flags above.
    flags = (flags & ~flags::FILL_MASK) | c.to_u32();
    return *this;
  }
  constexpr FormattingOptions& align(Option<Alignment> a) {
    // For example, Center stores 2 << 29 = 0x40000000, and None stores 3 << 29 = 0x60000000, which
    // get_align reads back as None.
    const u32 bits = a.is_some() ? static_cast<u32>(*a) : 3u;
    flags = (flags & ~flags::ALIGN_MASK) | (bits << flags::ALIGN_SHIFT);
    return *this;
  }
  constexpr FormattingOptions& set_width(Option<u16> w) {
    if (w.is_some()) {
      flags |= flags::WIDTH;
      width = *w;
    } else {
      flags &= ~flags::WIDTH;
      // Equality compares the raw fields, so a stale number left here would make two options
      // without a width compare unequal.
      width = 0;
    }
    return *this;
  }
  constexpr FormattingOptions& set_precision(Option<u16> p) {
    if (p.is_some()) {
      flags |= flags::PRECISION;
      precision = *p;
    } else {
      flags &= ~flags::PRECISION;
      precision = 0;
    }
    return *this;
  }
  // `flag` is a mask such as SIGN_PLUS, not a bit number. Passing WIDTH or PRECISION would flip
  // the bit without touching the stored number.
  constexpr FormattingOptions& set_flag(u32 flag, bool on) {
    flags = on ? (flags | flag) : (flags & ~flag);
    return *this;
  }

  friend constexpr bool operator==(const FormattingOptions&, const FormattingOptions&) = default;
};
static_assert(sizeof(FormattingOptions) == 8);

} // namespace vesk::core::fmt
