// decode_utf16: UTF-16 code units to characters, one at a time.
//
// DecodeUtf16 borrows a run of u16 units and yields, per call to `next`,
// either a character or a DecodeUtf16Error naming an unpaired surrogate: a
// low surrogate (0xDC00 to 0xDFFF) without a high one before it, or a high
// surrogate (0xD800 to 0xDBFF) not followed by a low one. In the second case
// the unit that followed is not lost: it is decoded by the next call. A
// valid pair gives 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00).
// Nothing allocates or panics.
#pragma once

#include "core/src/char/char.h"
#include "core/src/fmt/formatter.h"
#include "core/src/option/option.h"
#include "core/src/primitive/int.h"
#include "core/src/result/result.h"
#include "core/src/slice/slice.h"

namespace vesk::core::character {

class DecodeUtf16Error {
public:
  explicit constexpr DecodeUtf16Error(u16 code) : code_(code) {}
  // The surrogate that has no partner.
  constexpr u16 unpaired_surrogate() const { return code_; }
  friend constexpr bool operator==(DecodeUtf16Error, DecodeUtf16Error) = default;

private:
  u16 code_;
};

class DecodeUtf16 {
public:
  explicit constexpr DecodeUtf16(slice::Slice<u16> units) : units_(units), at_(0) {}

  // The next character or error; none once the units are used up.
  constexpr Option<result::Result<Char, DecodeUtf16Error>> next() {
    using Item = result::Result<Char, DecodeUtf16Error>;
    if (at_ == units_.len()) return None;
    const u16 unit = units_.data()[at_++];
    if (unit < 0xD800 || unit > 0xDFFF) return Item(result::Ok(Char::from_u32_unchecked(unit)));
    if (unit >= 0xDC00 || at_ == units_.len()) return Item(result::Err(DecodeUtf16Error(unit)));
    const u16 low = units_.data()[at_];
    if (low < 0xDC00 || low > 0xDFFF) return Item(result::Err(DecodeUtf16Error(unit)));
    ++at_;
    const u32 code = 0x10000 + ((static_cast<u32>(unit) - 0xD800) << 10) + (static_cast<u32>(low) - 0xDC00);
    return Item(result::Ok(Char::from_u32_unchecked(code)));
  }

private:
  slice::Slice<u16> units_;
  usize at_;
};

constexpr DecodeUtf16 decode_utf16(slice::Slice<u16> units) { return DecodeUtf16(units); }

} // namespace vesk::core::character

namespace vesk::core::fmt {

// "unpaired surrogate found: " and the unit in lower-case hexadecimal,
// without a prefix.
template <> struct Display<character::DecodeUtf16Error> {
  [[gnu::visibility("default")]] static Result fmt(const character::DecodeUtf16Error& error, Formatter& f);
};
// "DecodeUtf16Error { code: 55296 }": the unpaired unit in decimal.
template <> struct Debug<character::DecodeUtf16Error> {
  [[gnu::visibility("default")]] static Result fmt(const character::DecodeUtf16Error& error, Formatter& f);
};

} // namespace vesk::core::fmt

namespace vesk {
using core::character::decode_utf16;
using core::character::DecodeUtf16;
using core::character::DecodeUtf16Error;
} // namespace vesk
