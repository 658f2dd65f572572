#include "core/src/str/validations.h"

namespace vesk::core::str {

namespace {

// The high bit of every byte of a word: set in some byte means non-ASCII.
constexpr u64 NONASCII_MASK = 0x8080808080808080;

inline u64 load_word(const u8* at) {
  u64 word;
  __builtin_memcpy(&word, at, sizeof word);
  return word;
}

// The second byte of a sequence has a narrower range after some leads: that
// is what excludes overlong forms (E0, F0), surrogates (ED) and values above
// U+10FFFF (F4). Every later byte is a plain continuation byte.
struct Range {
  u8 low;
  u8 high;
};
constexpr Range second_byte_range(u8 first) {
  switch (first) {
  case 0xE0:
    return {0xA0, 0xBF};
  case 0xED:
    return {0x80, 0x9F};
  case 0xF0:
    return {0x90, 0xBF};
  case 0xF4:
    return {0x80, 0x8F};
  default:
    return {0x80, 0xBF};
  }
}

} // namespace

result::Result<void, Utf8Error> run_utf8_validation(slice::Slice<u8> bytes) {
  const u8* const data = bytes.data();
  const usize length = bytes.len();
  usize i = 0;
  while (i < length) {
    const u8 first = data[i];
    if (first < 0x80) {
      if ((reinterpret_cast<usize>(data + i) & 7) == 0) {
        // Two aligned words per step. `i + 16 <= length` rather than a
        // subtraction from the length, which would wrap for short inputs.
        while (i + 16 <= length) {
          if ((load_word(data + i) | load_word(data + i + 8)) & NONASCII_MASK) break;
          i += 16;
        }
        while (i < length && data[i] < 0x80) ++i;
      } else {
        ++i;
      }
      continue;
    }

    // The bytes of a sequence are checked in order, so the end of input is
    // only reported when every byte before the missing one was right.
    const usize start = i;
    const usize available = length - start;
    const auto invalid = [start](u8 error_len) { return result::Err(Utf8Error(start, error_len)); };
    const auto incomplete = [start] { return result::Err(Utf8Error(start, None)); };
    switch (utf8_char_width(first)) {
    case 2:
      if (available < 2) return incomplete();
      if (!utf8_is_cont_byte(data[start + 1])) return invalid(1);
      i = start + 2;
      break;
    case 3: {
      if (available < 2) return incomplete();
      const Range range = second_byte_range(first);
      if (data[start + 1] < range.low || data[start + 1] > range.high) return invalid(1);
      if (available < 3) return incomplete();
      if (!utf8_is_cont_byte(data[start + 2])) return invalid(2);
      i = start + 3;
      break;
    }
    case 4: {
      if (available < 2) return incomplete();
      const Range range = second_byte_range(first);
      if (data[start + 1] < range.low || data[start + 1] > range.high) return invalid(1);
      if (available < 3) return incomplete();
      if (!utf8_is_cont_byte(data[start + 2])) return invalid(2);
      if (available < 4) return incomplete();
      if (!utf8_is_cont_byte(data[start + 3])) return invalid(3);
      i = start + 4;
      break;
    }
    default:
      return invalid(1);
    }
  }
  return result::Ok();
}

} // namespace vesk::core::str
