#include "core/src/str/count.h"

namespace vesk::core::str {

namespace {

// Below this the word-at-a-time setup costs more than it saves.
constexpr usize WORD_COUNT_THRESHOLD = 32;
// Words whose flags are summed in one accumulator before its bytes are
// added up. Every flag word adds at most 1 to each byte, so 192 words keep
// each byte of the accumulator at 192 or below: it cannot carry into the
// next byte.
constexpr usize CHUNK_WORDS = 192;
constexpr usize UNROLL = 4;

constexpr u64 LOW_BIT_OF_EACH_BYTE = 0x0101010101010101;

inline u64 load_word(const u8* at) {
  u64 word;
  __builtin_memcpy(&word, at, sizeof word);
  return word;
}

inline usize starts_char(u8 byte) { return static_cast<signed char>(byte) >= -0x40 ? 1 : 0; }

// 1 in each byte that starts a character: not 10xxxxxx, that is, bit 7
// clear or bit 6 set. Shifting the word by 7 (and 6) brings each byte's
// bit 7 (bit 6) down to that byte's bit 0.
constexpr u64 non_continuation_flags(u64 word) { return ((~word >> 7) | (word >> 6)) & LOW_BIT_OF_EACH_BYTE; }

// The sum of the eight bytes of `counts`: add the even and odd bytes as four
// 16-bit lanes, then the multiplication gathers all lanes into the top lane.
// No lane overflows: at most 8 * 192 in total.
constexpr usize sum_bytes(u64 counts) {
  constexpr u64 EVEN_BYTES = 0x00FF00FF00FF00FF;
  const u64 pairs = (counts & EVEN_BYTES) + ((counts >> 8) & EVEN_BYTES);
  return static_cast<usize>((pairs * 0x0001000100010001) >> 48);
}

} // namespace

namespace detail {

usize char_count_general_case(const u8* bytes, usize length) {
  usize count = 0;
  usize i = 0;
  for (; i + 4 <= length; i += 4)
    count += starts_char(bytes[i]) + starts_char(bytes[i + 1]) + starts_char(bytes[i + 2]) + starts_char(bytes[i + 3]);
  for (; i < length; ++i) count += starts_char(bytes[i]);
  return count;
}

usize do_count_chars(Str text) {
  const u8* const bytes = text.data();
  const usize length = text.len();

  // Head up to the first 8-byte boundary, body of whole words, tail. Head
  // and tail are shorter than a word by construction.
  const usize misalignment = reinterpret_cast<usize>(bytes) & 7;
  usize head = misalignment == 0 ? 0 : 8 - misalignment;
  if (head > length) head = length;
  const usize body_words = (length - head) / 8;
  if (body_words == 0) return char_count_general_case(bytes, length);
  const u8* const body = bytes + head;
  const usize tail = length - head - body_words * 8;

  usize total = char_count_general_case(bytes, head) + char_count_general_case(body + body_words * 8, tail);
  for (usize chunk_start = 0; chunk_start < body_words; chunk_start += CHUNK_WORDS) {
    const usize remaining = body_words - chunk_start;
    const usize chunk_words = remaining < CHUNK_WORDS ? remaining : CHUNK_WORDS;
    const u8* const chunk = body + chunk_start * 8;
    const usize unrolled_words = chunk_words - chunk_words % UNROLL;

    u64 counts = 0;
    for (usize w = 0; w < unrolled_words; w += UNROLL) {
      const u8* const at = chunk + w * 8;
      counts += non_continuation_flags(load_word(at));
      counts += non_continuation_flags(load_word(at + 8));
      counts += non_continuation_flags(load_word(at + 16));
      counts += non_continuation_flags(load_word(at + 24));
    }
    total += sum_bytes(counts);

    if (unrolled_words != chunk_words) {
      u64 leftover = 0;
      for (usize w = unrolled_words; w < chunk_words; ++w) leftover += non_continuation_flags(load_word(chunk + w * 8));
      total += sum_bytes(leftover);
    }
  }
  return total;
}

} // namespace detail

usize count_chars(Str text) {
  if (text.len() < WORD_COUNT_THRESHOLD) return detail::char_count_general_case(text.data(), text.len());
  return detail::do_count_chars(text);
}

} // namespace vesk::core::str
