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
  case 0xE0: return {0xA0, 0xBF};
  case 0xED: return {0x80, 0x9F};
  case 0xF0: return {0x90, 0xBF};
  case 0xF4: return {0x80, 0x8F};
  default: return {0x80, 0xBF};
  }
}

// The exact walk: it names the failing sequence and its error length. The
// fast walk below hands it the input from a sequence boundary `from` before
// which everything is known to be valid.
result::Result<void, Utf8Error> validate_exact(const u8* data, usize length, usize from) {
  usize i = from;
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
    default: return invalid(1);
    }
  }
  return result::Ok();
}

// The fast walk: a deterministic automaton over bytes whose transitions are
// packed into one 64-bit row per byte value. A state is the bit offset of
// its 6-bit field in a row, so a step is one load and one shift, with no
// branch that depends on the text. Nine states: between sequences (ACCEPT),
// one, two or three continuation bytes owed (CONT1..3), the four leads whose
// second byte has a narrower range (after E0, ED, F0, F4), and REJECT.
enum : u64 {
  ACCEPT = 0,
  CONT1 = 6,
  CONT2 = 12,
  CONT3 = 18,
  AFTER_E0 = 24,
  AFTER_ED = 30,
  AFTER_F0 = 36,
  AFTER_F4 = 42,
  REJECT = 48,
};

consteval auto make_transitions() {
  struct Rows {
    u64 row[256];
  } rows{};
  for (unsigned b = 0; b < 256; ++b) {
    const auto to = [&](u64 from, u64 next) { rows.row[b] |= next << from; };
    // Every state not listed goes to REJECT.
    for (u64 from = ACCEPT; from <= REJECT; from += 6) to(from, REJECT);
    const auto set = [&](u64 from, u64 next) {
      rows.row[b] &= ~(u64{63} << from);
      to(from, next);
    };
    if (b < 0x80) set(ACCEPT, ACCEPT);
    if (b >= 0xC2 && b <= 0xDF) set(ACCEPT, CONT1);
    if (b == 0xE0) set(ACCEPT, AFTER_E0);
    if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) set(ACCEPT, CONT2);
    if (b == 0xED) set(ACCEPT, AFTER_ED);
    if (b == 0xF0) set(ACCEPT, AFTER_F0);
    if (b >= 0xF1 && b <= 0xF3) set(ACCEPT, CONT3);
    if (b == 0xF4) set(ACCEPT, AFTER_F4);
    if (b >= 0x80 && b <= 0xBF) {
      set(CONT1, ACCEPT);
      set(CONT2, CONT1);
      set(CONT3, CONT2);
    }
    if (b >= 0xA0 && b <= 0xBF) set(AFTER_E0, CONT1);
    if (b >= 0x80 && b <= 0x9F) set(AFTER_ED, CONT1);
    if (b >= 0x90 && b <= 0xBF) set(AFTER_F0, CONT2);
    if (b >= 0x80 && b <= 0x8F) set(AFTER_F4, CONT2);
  }
  return rows;
}
constexpr auto TRANSITIONS = make_transitions();

inline u64 step(u64 state, u8 byte) { return TRANSITIONS.row[byte] >> (state & 63); }

} // namespace

// Blocks of 16 bytes: ASCII that starts between sequences is skipped 32 or
// 16 bytes at a time by word loads; any other block runs through the
// automaton.
// Only when it rejects, or the input ends inside a sequence, does the exact
// walk run, from the last block boundary that fell between sequences, to
// name the error. Valid input is read once.
result::Result<void, Utf8Error> run_utf8_validation(slice::Slice<u8> bytes) {
  const u8* const data = bytes.data();
  const usize length = bytes.len();
  usize i = 0;
  usize boundary = 0; // a sequence boundary with only valid text before it
  u64 state = ACCEPT;
  while (i + 16 <= length) {
    if ((state & 63) == ACCEPT) {
      boundary = i;
      if (((load_word(data + i) | load_word(data + i + 8)) & NONASCII_MASK) == 0) {
        // Text that starts with ASCII tends to go on with it.
        i += 16;
        while (i + 32 <= length &&
               ((load_word(data + i) | load_word(data + i + 8) | load_word(data + i + 16) | load_word(data + i + 24)) &
                NONASCII_MASK) == 0)
          i += 32;
        continue;
      }
    }
    for (usize k = 0; k < 16; ++k) state = step(state, data[i + k]);
    if ((state & 63) == REJECT) return validate_exact(data, length, boundary);
    i += 16;
  }
  if ((state & 63) == ACCEPT) boundary = i;
  for (; i < length; ++i) state = step(state, data[i]);
  if ((state & 63) != ACCEPT) return validate_exact(data, length, boundary);
  return result::Ok();
}

} // namespace vesk::core::str
