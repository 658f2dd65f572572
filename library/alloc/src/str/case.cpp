#include "alloc/src/str/case.h"

#include "core/src/char/methods.h"
#include "core/src/str/validations.h"

namespace vesk::alloc::str {

namespace {

using core::unicode::conversions::CaseMapping;
using string::String;

constexpr u64 ONES = 0x0101010101010101;
constexpr u64 HIGH_BITS = 0x8080808080808080;

// For a word of ASCII bytes: 0x20 in every byte that lies in [low, high].
constexpr u64 ascii_range_mask(u64 word, u8 low, u8 high) {
  // Adding 0x80 - low sets a byte's top bit from `low` on; adding
  // 0x7F - high sets it from `high + 1` on. No byte carries into the next:
  // every byte is below 0x80 and each addend at most 0x80.
  const u64 from_low = word + ONES * (0x80u - low);
  const u64 above_high = word + ONES * (0x7Fu - high);
  return ((from_low ^ above_high) & HIGH_BITS) >> 2;
}

u64 load(const u8* at) {
  u64 word;
  __builtin_memcpy(&word, at, 8);
  return word;
}

enum class AsciiCase : u8 { Lower, Upper };

// Converts the leading ASCII of `text` 16 bytes at a time into `out`'s
// spare room and returns how many bytes it converted (a multiple of 16,
// stopping before the first block that holds a non-ASCII byte).
usize convert_ascii_prefix(Str text, String& out, AsciiCase to) {
  const u8* in = text.data();
  const usize n = text.len();
  auto& bytes = out.as_mut_vec();
  u8* dst = bytes.as_mut_ptr() + bytes.len();
  usize i = 0;
  while (i + 16 <= n) {
    u64 a = load(in + i);
    u64 b = load(in + i + 8);
    if (((a | b) & HIGH_BITS) != 0) break;
    if (to == AsciiCase::Lower) {
      a |= ascii_range_mask(a, 'A', 'Z');
      b |= ascii_range_mask(b, 'A', 'Z');
    } else {
      a ^= ascii_range_mask(a, 'a', 'z');
      b ^= ascii_range_mask(b, 'a', 'z');
    }
    __builtin_memcpy(dst + i, &a, 8);
    __builtin_memcpy(dst + i + 8, &b, 8);
    i += 16;
  }
  bytes.set_len(bytes.len() + i);
  return i;
}

void push_mapping(String& out, const CaseMapping& mapping) {
  out.push(mapping.chars[0]);
  for (usize k = 1; k < 3 && mapping.chars[k].to_u32() != 0; ++k) out.push(mapping.chars[k]);
}

// The character that ends just before byte `end` (which is a boundary).
u32 previous_code_point(const u8* start, usize& end) {
  usize at = end - 1;
  while (at > 0 && (start[at] & 0xC0) == 0x80) --at;
  end = at;
  const u8* p = start + at;
  return core::str::next_code_point(p);
}

constexpr u32 CAPITAL_SIGMA = 0x3A3;

} // namespace

Char map_uppercase_sigma(Str text, usize position) {
  constexpr Char small_sigma = U'\u03C3';
  constexpr Char final_sigma = U'\u03C2';
  const u8* bytes = text.data();
  // A cased character must precede, past any case-ignorable ones.
  usize at = position;
  bool cased_before = false;
  while (at > 0) {
    const Char c = Char::from_u32_unchecked(previous_code_point(bytes, at));
    if (core::character::is_case_ignorable(c)) continue;
    cased_before = core::character::is_cased(c);
    break;
  }
  if (!cased_before) return small_sigma;
  // And no cased character may follow, past any case-ignorable ones.
  const u8* p = bytes + position + 2;
  const u8* end = bytes + text.len();
  while (p < end) {
    const Char c = Char::from_u32_unchecked(core::str::next_code_point(p));
    if (core::character::is_case_ignorable(c)) continue;
    return core::character::is_cased(c) ? small_sigma : final_sigma;
  }
  return final_sigma;
}

String to_lowercase(Str text) {
  String out = String::with_capacity(text.len());
  const usize done = convert_ascii_prefix(text, out, AsciiCase::Lower);
  const u8* start = text.data();
  const u8* p = start + done;
  const u8* end = start + text.len();
  while (p < end) {
    if (*p < 0x80) {
      const u8 byte = *p++;
      out.as_mut_vec().push(static_cast<u8>(byte >= 'A' && byte <= 'Z' ? byte + 0x20 : byte));
      continue;
    }
    const usize position = static_cast<usize>(p - start);
    const Char c = Char::from_u32_unchecked(core::str::next_code_point(p));
    if (c.to_u32() == CAPITAL_SIGMA)
      out.push(map_uppercase_sigma(text, position));
    else
      push_mapping(out, core::unicode::conversions::to_lower(c));
  }
  return out;
}

String to_uppercase(Str text) {
  String out = String::with_capacity(text.len());
  const usize done = convert_ascii_prefix(text, out, AsciiCase::Upper);
  const u8* p = text.data() + done;
  const u8* end = text.data() + text.len();
  while (p < end) {
    if (*p < 0x80) {
      const u8 byte = *p++;
      out.as_mut_vec().push(static_cast<u8>(byte >= 'a' && byte <= 'z' ? byte - 0x20 : byte));
      continue;
    }
    push_mapping(out, core::unicode::conversions::to_upper(Char::from_u32_unchecked(core::str::next_code_point(p))));
  }
  return out;
}

String to_casefold_unnormalized(Str text) {
  String out = String::with_capacity(text.len());
  const usize done = convert_ascii_prefix(text, out, AsciiCase::Lower);
  const u8* p = text.data() + done;
  const u8* end = text.data() + text.len();
  while (p < end) {
    if (*p < 0x80) {
      const u8 byte = *p++;
      out.as_mut_vec().push(static_cast<u8>(byte >= 'A' && byte <= 'Z' ? byte + 0x20 : byte));
      continue;
    }
    push_mapping(out,
                 core::unicode::conversions::to_casefold(Char::from_u32_unchecked(core::str::next_code_point(p))));
  }
  return out;
}

String word_to_titlecase(Str word) {
  String out = String::with_capacity(word.len());
  const u8* start = word.data();
  const u8* p = start;
  const u8* end = start + word.len();
  bool seen_cased = false;
  while (p < end) {
    const usize position = static_cast<usize>(p - start);
    const Char c = Char::from_u32_unchecked(core::str::next_code_point(p));
    if (!seen_cased) {
      if (core::character::is_cased(c)) {
        seen_cased = true;
        push_mapping(out, core::unicode::conversions::to_title(c));
      } else {
        out.push(c);
      }
    } else if (c.to_u32() == CAPITAL_SIGMA) {
      out.push(map_uppercase_sigma(word, position));
    } else {
      push_mapping(out, core::unicode::conversions::to_lower(c));
    }
  }
  return out;
}

} // namespace vesk::alloc::str
