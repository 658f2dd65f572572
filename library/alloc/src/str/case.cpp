#include "alloc/src/str/case.h"

#include "core/src/arch/cpu_features.h"
#include "core/src/char/methods.h"
#include "core/src/str/validations.h"

namespace vesk::alloc::str {

namespace {

using core::unicode::conversions::CaseMapping;
using string::String;

// Sixteen or thirty-two bytes as one vector: the compiler's vector
// extension, so that no intrinsics header is needed and each operation
// below is one SSE2 (or, in the 32-byte form, AVX2) instruction.
typedef char Block [[gnu::vector_size(16)]];
typedef char WideBlock [[gnu::vector_size(32)]];

Block load(const u8* at) {
  Block block;
  __builtin_memcpy(&block, at, 16);
  return block;
}
[[gnu::target("avx2"), gnu::always_inline]] inline WideBlock load_wide(const u8* at) {
  WideBlock block;
  __builtin_memcpy(&block, at, 32);
  return block;
}

// One bit per byte whose top bit is set.
int top_bits(Block block) { return __builtin_ia32_pmovmskb128(block); }
[[gnu::target("avx2"), gnu::always_inline]] inline int top_bits(WideBlock block) {
  return __builtin_ia32_pmovmskb256(block);
}

enum class AsciiCase : u8 { Lower, Upper };

// Flips bit 5 (0x20) of every byte in [Low, Low + 25]: upper to lower for
// 'A'..'Z' (those bytes have it clear), lower to upper for 'a'..'z'. Adding
// 0x80 - Low moves the range to the bottom of the signed bytes, so one
// signed comparison tests it.
template <u8 Low> Block flip_case(Block block) {
  const Block shifted = block + static_cast<char>(0x80 - Low);
  const Block in_range = shifted < static_cast<char>(-128 + 26);
  return block ^ (in_range & 0x20);
}
template <u8 Low> [[gnu::target("avx2"), gnu::always_inline]] inline WideBlock flip_case(WideBlock block) {
  const WideBlock shifted = block + static_cast<char>(0x80 - Low);
  const WideBlock in_range = shifted < static_cast<char>(-128 + 26);
  return block ^ (in_range & 0x20);
}

template <class V> void store(u8* at, V block) { __builtin_memcpy(at, &block, sizeof block); }
[[gnu::target("avx2"), gnu::always_inline]] inline void store(u8* at, WideBlock block) {
  __builtin_memcpy(at, &block, sizeof block);
}

constexpr u8 low_of(AsciiCase to) { return to == AsciiCase::Lower ? 'A' : 'a'; }

// Converts the leading ASCII of the `n` bytes at `in` 16 bytes at a time
// into `dst` and returns how many bytes it converted (a multiple of 16,
// stopping before the first block that holds a non-ASCII byte). Four
// blocks share one ASCII test while they last.
template <AsciiCase To> usize convert_ascii_blocks_16(const u8* in, usize n, u8* dst) {
  constexpr u8 LOW = low_of(To);
  usize i = 0;
  while (i + 64 <= n) {
    const Block a = load(in + i), b = load(in + i + 16), c = load(in + i + 32), d = load(in + i + 48);
    if (top_bits(a | b | c | d) != 0) break;
    store(dst + i, flip_case<LOW>(a));
    store(dst + i + 16, flip_case<LOW>(b));
    store(dst + i + 32, flip_case<LOW>(c));
    store(dst + i + 48, flip_case<LOW>(d));
    i += 64;
  }
  while (i + 16 <= n) {
    const Block block = load(in + i);
    if (top_bits(block) != 0) break;
    store(dst + i, flip_case<LOW>(block));
    i += 16;
  }
  return i;
}

// The same 32 bytes at a time (128 per ASCII test); the last blocks that
// do not fill 32 bytes go through the 16-byte form. AVX2 only.
template <AsciiCase To> [[gnu::target("avx2")]] usize convert_ascii_blocks_32(const u8* in, usize n, u8* dst) {
  constexpr u8 LOW = low_of(To);
  usize i = 0;
  while (i + 128 <= n) {
    const WideBlock a = load_wide(in + i), b = load_wide(in + i + 32), c = load_wide(in + i + 64),
                    d = load_wide(in + i + 96);
    if (top_bits(a | b | c | d) != 0) break;
    store(dst + i, flip_case<LOW>(a));
    store(dst + i + 32, flip_case<LOW>(b));
    store(dst + i + 64, flip_case<LOW>(c));
    store(dst + i + 96, flip_case<LOW>(d));
    i += 128;
  }
  while (i + 32 <= n) {
    const WideBlock block = load_wide(in + i);
    if (top_bits(block) != 0) break;
    store(dst + i, flip_case<LOW>(block));
    i += 32;
  }
  return i + convert_ascii_blocks_16<To>(in + i, n - i, dst + i);
}

// Below this many bytes the 16-byte form is as fast as the wide one.
constexpr usize WIDE_BLOCKS_MIN = 256;

// Converts the leading ASCII of `text` into `out`'s spare room (which
// holds at least text.len() bytes) and returns how many bytes it
// converted, a multiple of 16.
template <AsciiCase To> usize convert_ascii_prefix(Str text, String& out) {
  auto& bytes = out.as_mut_vec();
  u8* dst = bytes.as_mut_ptr() + bytes.len();
  const usize done = text.len() >= WIDE_BLOCKS_MIN && core::arch::has_avx2()
                         ? convert_ascii_blocks_32<To>(text.data(), text.len(), dst)
                         : convert_ascii_blocks_16<To>(text.data(), text.len(), dst);
  bytes.set_len(bytes.len() + done);
  return done;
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

template <AsciiCase To> u8 ascii_case(u8 byte) {
  if constexpr (To == AsciiCase::Lower) return static_cast<u8>(byte >= 'A' && byte <= 'Z' ? byte + 0x20 : byte);
  return static_cast<u8>(byte >= 'a' && byte <= 'z' ? byte - 0x20 : byte);
}

// Writes `code` as UTF-8 at `out`, `length` (its encoded length) bytes.
void encode(u32 code, usize length, u8* out) {
  switch (length) {
  case 1: out[0] = static_cast<u8>(code); return;
  case 2:
    out[0] = static_cast<u8>(0xC0 | (code >> 6));
    out[1] = static_cast<u8>(0x80 | (code & 0x3F));
    return;
  case 3:
    out[0] = static_cast<u8>(0xE0 | (code >> 12));
    out[1] = static_cast<u8>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<u8>(0x80 | (code & 0x3F));
    return;
  default:
    out[0] = static_cast<u8>(0xF0 | (code >> 18));
    out[1] = static_cast<u8>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<u8>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<u8>(0x80 | (code & 0x3F));
    return;
  }
}

usize encoded_length(u32 code) { return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4; }

// Lowercasing or uppercasing of the whole text, past the 16-byte ASCII
// prefix. Characters are decoded and encoded in place; each is mapped by
// the direct table, and whatever that table escapes (several characters, a
// result in another plane), a result longer than its input and, when
// lowercasing, the capital sigma take the general path through `String`.
//
// The loop writes through a raw pointer into the spare capacity, which it
// keeps at least as large as the input still to read: the direct path
// never writes more bytes than it reads, and the general path re-reserves
// after each character.
template <AsciiCase To> String convert(Str text) {
  namespace conversions = core::unicode::conversions;
  using conversions::detail::DIRECT_ESCAPE;
  using conversions::detail::DIRECT_LIMIT;
  constexpr bool lower = To == AsciiCase::Lower;
  const u8* const index =
      lower ? conversions::detail::LOWERCASE_DIRECT_INDEX : conversions::detail::UPPERCASE_DIRECT_INDEX;
  const auto blocks =
      lower ? conversions::detail::LOWERCASE_DIRECT_BLOCKS : conversions::detail::UPPERCASE_DIRECT_BLOCKS;

  String out = String::with_capacity(text.len());
  const usize done = convert_ascii_prefix<To>(text, out);
  const u8* const start = text.data();
  const u8* p = start + done;
  const u8* const end = start + text.len();
  auto& bytes = out.as_mut_vec();
  u8* dst = bytes.as_mut_ptr() + bytes.len();
  while (p < end) {
    const u8 lead = *p;
    if (lead < 0x80) {
      *dst++ = ascii_case<To>(lead);
      ++p;
      continue;
    }
    // The text is valid UTF-8: the continuation bytes are there.
    u32 code;
    usize width;
    if (lead < 0xE0) {
      code = (u32{lead} & 0x1F) << 6 | (u32{p[1]} & 0x3F);
      width = 2;
    } else if (lead < 0xF0) {
      code = (u32{lead} & 0x0F) << 12 | (u32{p[1]} & 0x3F) << 6 | (u32{p[2]} & 0x3F);
      width = 3;
    } else {
      code = (u32{lead} & 0x07) << 18 | (u32{p[1]} & 0x3F) << 12 | (u32{p[2]} & 0x3F) << 6 | (u32{p[3]} & 0x3F);
      width = 4;
    }
    u32 mapped = code;
    bool direct = true;
    if (code < DIRECT_LIMIT) {
      const u16 delta = conversions::detail::direct_delta(index, blocks, code);
      direct = delta != DIRECT_ESCAPE && !(lower && code == CAPITAL_SIGMA);
      mapped = conversions::detail::apply_direct_delta(code, delta);
    }
    if (direct) {
      const usize length = encoded_length(mapped);
      if (length <= width) {
        encode(mapped, length, dst);
        dst += length;
        p += width;
        continue;
      }
    }
    bytes.set_len(static_cast<usize>(dst - bytes.as_mut_ptr()));
    const usize position = static_cast<usize>(p - start);
    p += width;
    const Char c = Char::from_u32_unchecked(code);
    if (direct)
      out.push(Char::from_u32_unchecked(mapped));
    else if (lower && code == CAPITAL_SIGMA)
      out.push(map_uppercase_sigma(text, position));
    else
      push_mapping(out, lower ? conversions::to_lower(c) : conversions::to_upper(c));
    const usize remaining = static_cast<usize>(end - p);
    if (bytes.capacity() - bytes.len() < remaining) bytes.reserve(remaining);
    dst = bytes.as_mut_ptr() + bytes.len();
  }
  bytes.set_len(static_cast<usize>(dst - bytes.as_mut_ptr()));
  return out;
}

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

String to_lowercase(Str text) { return convert<AsciiCase::Lower>(text); }

String to_uppercase(Str text) { return convert<AsciiCase::Upper>(text); }

String to_casefold_unnormalized(Str text) {
  String out = String::with_capacity(text.len());
  const usize done = convert_ascii_prefix<AsciiCase::Lower>(text, out);
  const u8* p = text.data() + done;
  const u8* end = text.data() + text.len();
  while (p < end) {
    if (*p < 0x80) {
      const u8 byte = *p++;
      out.as_mut_vec().push(ascii_case<AsciiCase::Lower>(byte));
      continue;
    }
    push_mapping(out, core::unicode::conversions::to_casefold(Char::from_u32_unchecked(core::str::next_code_point(p))));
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
