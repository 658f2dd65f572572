/*
 * Does the out-of-line work of platform strings: the costly half of the split-boundary test, UTF-8
 * checks and ASCII case mapping. The inline test in the header settles the ends and ASCII
 * neighbours first, and comes here only for the rest.
 */
#include "alloc/src/ffi/os_str.h"

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/panicking/panicking.h"
#include "core/src/str/converts.h"

namespace vesk::alloc::ffi {

namespace detail {

void os_str_boundary_fail(usize index, const Location& location) {
  core::panicking::panic_fmt(format_args<"byte index {} is not an OsStr boundary">(index), location);
}

namespace {
// The length of the UTF-8 sequence that `lead` starts, 0 for a byte that
// starts none.
usize sequence_length(u8 lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 could only start overlong forms, and bytes above F4 would pass U+10FFFF, so both
  // give 0, as do continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}
bool is_one_char(const u8* bytes, usize length) {
  // Validation alone would also accept several shorter characters, such as two ASCII bytes for
  // length 2; the lead byte's length rules that out.
  return sequence_length(bytes[0]) == length && core::str::from_utf8(Slice<u8>(bytes, length)).is_ok();
}
} // namespace

bool is_boundary_slow(Slice<u8> bytes, usize index) {
  const usize length = bytes.len();
  // The inline caller has already answered for `index` equal to the length, so the read below
  // stays in range.
  if (index > length) return false;
  // A complete character starts at `index`...
  const usize width = sequence_length(bytes.data()[index]);
  if (width != 0 && width <= length - index && is_one_char(bytes.data() + index, width)) return true;
  // ... or one ends there.
  const usize most = index < 4 ? index : 4;
  // Starts at 2 because a one-byte character is ASCII, which the caller has tested. For E2 82 AC
  // FF at index 3, k = 2 fails on 82 and k = 3 matches.
  for (usize k = 2; k <= most; ++k)
    if (is_one_char(bytes.data() + index - k, k)) return true;
  return false;
}

} // namespace detail

Option<Str> OsStr::to_str() const {
  auto text = core::str::from_utf8(bytes_);
  if (text.is_err()) return None;
  return text.value();
}

borrow::CowStr OsStr::to_string_lossy() const { return string::String::from_utf8_lossy(bytes_); }

OsString OsStr::to_os_string() const { return OsString::from(*this); }

namespace {
template <class Map> OsString map_bytes(Slice<u8> bytes, Map map) {
  vec::Vec<u8> out = vec::Vec<u8>::with_capacity(bytes.len());
  for (const u8 b : bytes) out.push(map(b));
  return OsString::from_vec(::std::move(out));
}
// Bytes from 0x80 up pass unchanged, so valid UTF-8 stays valid.
u8 lower(u8 b) { return b >= 'A' && b <= 'Z' ? static_cast<u8>(b + 32) : b; }
u8 upper(u8 b) { return b >= 'a' && b <= 'z' ? static_cast<u8>(b - 32) : b; }
} // namespace

OsString OsStr::to_ascii_lowercase() const { return map_bytes(bytes_, lower); }
OsString OsStr::to_ascii_uppercase() const { return map_bytes(bytes_, upper); }

bool OsStr::is_ascii() const {
  for (const u8 b : bytes_)
    if (b >= 0x80) return false;
  return true;
}

bool OsStr::eq_ignore_ascii_case(OsStr other) const {
  if (len() != other.len()) return false;
  for (usize i = 0; i < len(); ++i)
    if (lower(data()[i]) != lower(other.data()[i])) return false;
  return true;
}

Result<string::String, OsString> OsString::into_string() {
  // Checked through a borrow, so that on failure the bytes are still here to hand back; success
  // justifies the unchecked conversion.
  if (core::str::from_utf8(bytes_.as_slice()).is_err()) return Err(::std::move(*this));
  return Ok(string::String::from_utf8_unchecked(::std::move(bytes_)));
}

} // namespace vesk::alloc::ffi
