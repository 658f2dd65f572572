/*
 * Implements text held as generalized UTF-8, where a surrogate without its partner is kept as a
 * 3-byte sequence. The scan in `next_surrogate` carries the conversions and both formatters: they
 * hop from one surrogate to the next and treat the bytes between as plain UTF-8. On the building
 * side, the appends join a lead surrogate at the end with a trail that follows it into one 4-byte
 * character. The flag `is_known_utf8_` lets the consuming conversions skip the scan, so an append
 * that may bring in a surrogate has to clear it.
 */
#include "alloc/src/wtf8/wtf8.h"

#include "core/src/char/escape.h"
#include "core/src/slice/memchr.h"
#include "core/src/str/escape.h"

namespace vesk::alloc::wtf8 {

namespace {

// As long as an encoded surrogate, so one can be overwritten in place without moving the bytes
// after it.
constexpr u8 REPLACEMENT[3] = {0xEF, 0xBF, 0xBD}; // U+FFFD

// The surrogate whose 3-byte sequence starts at `at`.
u32 decode_surrogate(const u8* at) { return 0xD000u | (static_cast<u32>(at[1] & 0x3F) << 6) | (at[2] & 0x3Fu); }

// Generalized UTF-8 of a code point up to 0x10FFFF, surrogates included.
usize encode(u32 code, u8 out[4]) {
  if (code < 0x80) {
    out[0] = static_cast<u8>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<u8>(0xC0 | code >> 6);
    out[1] = static_cast<u8>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    // Surrogates take this branch too: 0xD800 becomes ED A0 80 and 0xDC00 becomes ED B0 80, so the
    // second byte alone tells lead from trail.
    out[0] = static_cast<u8>(0xE0 | code >> 12);
    out[1] = static_cast<u8>(0x80 | (code >> 6 & 0x3F));
    out[2] = static_cast<u8>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<u8>(0xF0 | code >> 18);
  out[1] = static_cast<u8>(0x80 | (code >> 12 & 0x3F));
  out[2] = static_cast<u8>(0x80 | (code >> 6 & 0x3F));
  out[3] = static_cast<u8>(0x80 | (code & 0x3F));
  return 4;
}

constexpr bool is_surrogate(u32 code) { return code >= 0xD800 && code <= 0xDFFF; }
// For example D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The result is at least
// 0x10000, so it encodes to four bytes.
constexpr u32 join(u32 lead, u32 trail) { return 0x10000 + ((lead - 0xD800) << 10) + (trail - 0xDC00); }

// The trail surrogate that starts `bytes`, if any.
Option<u32> initial_trail_surrogate(Slice<u8> bytes) {
  if (bytes.len() >= 3 && bytes.data()[0] == 0xED && bytes.data()[1] >= 0xB0) return decode_surrogate(bytes.data());
  return None;
}

} // namespace

Option<usize> Wtf8::next_surrogate(usize from) const {
  const u8* data = bytes_.data();
  usize at = from;
  // A surrogate is ED followed by A0 or above; ED followed by less is an
  // ordinary character of U+D000 to U+D7FF.
  while (at < len()) {
    // ED is outside the continuation range 80 to BF, so a match is the start of a sequence and not
    // the middle of one.
    const Option<usize> found = core::slice::memchr(0xED, Slice<u8>(data + at, len() - at));
    if (found.is_none()) return None;
    at += *found;
    if (at + 1 < len() && data[at + 1] >= 0xA0) return at;
    at += 1;
  }
  return None;
}

Option<Str> Wtf8::as_str() const {
  if (next_surrogate(0).is_some()) return None;
  return Str::from_utf8_unchecked(bytes_.data(), len());
}

borrow::CowStr Wtf8::to_string_lossy() const {
  Option<usize> surrogate = next_surrogate(0);
  if (surrogate.is_none()) return borrow::CowStr::borrowed(Str::from_utf8_unchecked(bytes_.data(), len()));
  // Each surrogate is exchanged for three bytes, so the result is exactly `len()` bytes long and
  // this capacity is enough.
  string::String out = string::String::with_capacity(len());
  usize at = 0;
  while (surrogate.is_some()) {
    out.push_str(Str::from_utf8_unchecked(bytes_.data() + at, *surrogate - at));
    out.push_str(Str::from_utf8_unchecked(REPLACEMENT, 3));
    at = *surrogate + 3;
    surrogate = next_surrogate(at);
  }
  out.push_str(Str::from_utf8_unchecked(bytes_.data() + at, len() - at));
  return borrow::CowStr::owned(::std::move(out));
}

Wtf8Buf Wtf8::to_owned() const {
  // Appending through `push_wtf8` clears the flag, so `into_string` on the copy scans even when
  // the text is plain.
  Wtf8Buf out = Wtf8Buf::with_capacity(len());
  out.push_wtf8(*this);
  return out;
}

void Wtf8::clone_into(Wtf8Buf& target) const {
  if (!bytes_.is_empty() && target.owns(bytes_.data())) [[unlikely]] {
    // A view of the target's own bytes: clearing the target first would
    // leave it viewing the spare capacity.
    const vec::Vec<u8> copy = vec::Vec<u8>::from_slice(bytes_);
    // The copy has a block of its own, so the nested call goes straight to the clear and append.
    Wtf8::from_bytes_unchecked(copy.as_slice()).clone_into(target);
    return;
  }
  target.clear();
  target.push_wtf8(*this);
}

Wtf8Buf Wtf8Buf::from_wide(Slice<u16> units) {
  // A lower bound: each unit yields at least one byte, and others up to three, so the buffer may
  // still grow.
  Wtf8Buf out = with_capacity(units.len());
  const u16* data = units.data();
  const usize count = units.len();
  for (usize i = 0; i < count; ++i) {
    u32 code = data[i];
    // A pair is joined here and its second unit consumed, which is why the unchecked push
    // suffices. A lead with no trail after it, or a trail on its own, is kept as a surrogate.
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < count && data[i + 1] >= 0xDC00 && data[i + 1] <= 0xDFFF)
      code = join(code, data[++i]);
    out.push_code_point_unchecked(code);
  }
  return out;
}

void Wtf8Buf::push_code_point_unchecked(u32 code_point) {
  // Joining the surrogate away later does not set the flag again: false means only that a scan is
  // needed.
  if (is_surrogate(code_point)) is_known_utf8_ = false;
  u8 buffer[4];
  const usize width = encode(code_point, buffer);
  bytes_.extend_from_slice(Slice<u8>(buffer, width));
}

Option<u32> Wtf8Buf::final_lead_surrogate() const {
  const usize length = len();
  if (length < 3) return None;
  const u8* tail = bytes_.as_ptr() + length - 3;
  if (tail[0] == 0xED && tail[1] >= 0xA0 && tail[1] < 0xB0) return decode_surrogate(tail);
  return None;
}

void Wtf8Buf::push(u32 code_point) {
  if (code_point >= 0xDC00 && code_point <= 0xDFFF) {
    const Option<u32> lead = final_lead_surrogate();
    if (lead.is_some()) {
      // The lead's three bytes make way for the joined character: ED A0 BD followed by DE00 ends
      // as F0 9F 98 80.
      bytes_.truncate(len() - 3);
      push_code_point_unchecked(join(*lead, code_point));
      return;
    }
  }
  push_code_point_unchecked(code_point);
}

void Wtf8Buf::push_wtf8(Wtf8 other) {
  Slice<u8> bytes = other.as_bytes();
  if (!bytes.is_empty() && bytes_.index_of(bytes.data()).is_some()) [[unlikely]] {
    // A view of our own bytes would change under the surrogate joining and
    // move when the buffer grows: append a copy.
    const Vec<u8> copy = Vec<u8>::from_slice(bytes);
    push_wtf8(Wtf8::from_bytes_unchecked(copy.as_slice()));
    return;
  }
  const Option<u32> lead = final_lead_surrogate();
  const Option<u32> trail = initial_trail_surrogate(bytes);
  if (lead.is_some() && trail.is_some()) {
    bytes_.truncate(len() - 3);
    push_code_point_unchecked(join(*lead, *trail));
    // The trail is already part of the joined character, so only what follows it is appended,
    // possibly nothing.
    bytes = bytes.from(3);
  }
  bytes_.extend_from_slice(bytes);
  // Whether `other` holds a surrogate is not known without a scan.
  is_known_utf8_ = false;
}

Result<string::String, Wtf8Buf> Wtf8Buf::into_string() {
  if (is_known_utf8_ || as_slice().next_surrogate(0).is_none())
    return Ok(string::String::from_utf8_unchecked(::std::move(bytes_)));
  // On failure the caller gets the buffer back with its bytes unchanged.
  return Err(::std::move(*this));
}

string::String Wtf8Buf::into_string_lossy() {
  if (!is_known_utf8_) {
    u8* data = bytes_.as_mut_ptr();
    Option<usize> surrogate = as_slice().next_surrogate(0);
    while (surrogate.is_some()) {
      // Length and block stay the same, so `data` remains valid throughout the loop.
      __builtin_memcpy(data + *surrogate, REPLACEMENT, 3);
      surrogate = as_slice().next_surrogate(*surrogate + 3);
    }
  }
  return string::String::from_utf8_unchecked(::std::move(bytes_));
}

} // namespace vesk::alloc::wtf8

namespace vesk::core::fmt {

Result Display<alloc::wtf8::Wtf8>::fmt(const alloc::wtf8::Wtf8& text, Formatter& f) {
  const u8* data = text.as_bytes().data();
  Option<usize> surrogate = text.next_surrogate(0);
  // Only text without surrogates goes through `pad`; otherwise the pieces are written as they
  // come.
  if (surrogate.is_none()) return f.pad(Str::from_utf8_unchecked(data, text.len()));
  usize at = 0;
  while (surrogate.is_some()) {
    VESK_TRY(f.write_str(Str::from_utf8_unchecked(data + at, *surrogate - at)));
    VESK_TRY(f.write_str("\xEF\xBF\xBD"));
    at = *surrogate + 3;
    surrogate = text.next_surrogate(at);
  }
  return f.write_str(Str::from_utf8_unchecked(data + at, text.len() - at));
}

Result Debug<alloc::wtf8::Wtf8>::fmt(const alloc::wtf8::Wtf8& text, Formatter& f) {
  const u8* data = text.as_bytes().data();
  VESK_TRY(f.write_char(Char::from_u32_unchecked('"')));
  usize at = 0;
  Option<usize> surrogate = text.next_surrogate(0);
  while (surrogate.is_some()) {
    VESK_TRY(str::detail::write_debug_escaped(Str::from_utf8_unchecked(data + at, *surrogate - at), f));
    // Unlike Display, this keeps the surrogate's value visible, so different ill-formed texts can
    // be told apart.
    const auto escape = character::detail::EscapeBuffer::unicode(alloc::wtf8::decode_surrogate(data + *surrogate));
    VESK_TRY(f.write_str(escape.as_str()));
    at = *surrogate + 3;
    surrogate = text.next_surrogate(at);
  }
  VESK_TRY(str::detail::write_debug_escaped(Str::from_utf8_unchecked(data + at, text.len() - at), f));
  return f.write_char(Char::from_u32_unchecked('"'));
}

} // namespace vesk::core::fmt
