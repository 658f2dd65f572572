/*
 * Measures NUL-terminated strings, builds checked CStr views over borrowed bytes, and formats
 * those views and their errors. Both checked constructors start from the first NUL: one requires
 * it to be the last byte, the other ends the view there. The error formatters then branch on the
 * kind recorded at construction.
 */
#include "core/src/ffi/c_str.h"

#include "core/src/fmt/builders.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/slice/memchr.h"
#include "core/src/str/byte_str.h"
#include "core/src/str/converts.h"

namespace vesk::core::ffi {

namespace detail {

// The word loop reads whole aligned words, which may run past the NUL into
// bytes that are not part of the string (a stack buffer's redzone, say):
// harmless, since an aligned word never crosses a page, but the address
// sanitizer cannot know that.
[[gnu::no_sanitize_address]] usize strlen(const char* text) {
  const char* at = text;
  // Steps bytewise to an 8-byte boundary, which the word loop relies on; an address ending in 5
  // takes three steps, unless a NUL comes first.
  while ((reinterpret_cast<usize>(at) & 7) != 0) {
    if (*at == '\0') return static_cast<usize>(at - text);
    ++at;
  }
  for (;;) {
    u64 word;
    __builtin_memcpy(&word, at, 8);
    // Leaves `at` on the word holding the NUL, so the bytewise loop below ends within 8 bytes.
    if (slice::detail::contains_zero_byte(word)) break;
    at += 8;
  }
  while (*at != '\0') ++at;
  return static_cast<usize>(at - text);
}

} // namespace detail

Result<CStr, FromBytesWithNulError> CStr::from_bytes_with_nul(Slice<u8> bytes) {
  const Option<usize> nul = slice::memchr(0, bytes);
  if (nul.is_none()) return Err(FromBytesWithNulError::not_nul_terminated());
  // One comparison proves the NUL both last and unique: for 'a', 0, 'b', 0 the first is at 1, and
  // 2 != 4 reports position 1.
  if (*nul + 1 != bytes.len()) return Err(FromBytesWithNulError::interior_nul(*nul));
  return Ok(from_bytes_with_nul_unchecked(bytes));
}

Result<CStr, FromBytesUntilNulError> CStr::from_bytes_until_nul(Slice<u8> bytes) {
  const Option<usize> nul = slice::memchr(0, bytes);
  if (nul.is_none()) return Err(FromBytesUntilNulError{});
  // Bytes after the NUL are dropped: 'a', 'b', 0, 'c' gives length 3.
  return Ok(from_bytes_with_nul_unchecked(Slice<u8>(bytes.data(), *nul + 1)));
}

Result<Str, Utf8Error> CStr::to_str() const { return str::from_utf8(to_bytes()); }

} // namespace vesk::core::ffi

namespace vesk::core::fmt {

Result Display<ffi::FromBytesWithNulError>::fmt(const ffi::FromBytesWithNulError& e, Formatter& f) {
  if (e.kind() == ffi::FromBytesWithNulErrorKind::NotNulTerminated)
    return f.write_str("data provided is not nul terminated");
  // `position()` holds a value here only because the other kind has already returned.
  return f.write_fmt(format_args<"data provided contains an interior nul byte at byte position {}">(*e.position()));
}

Result Debug<ffi::FromBytesWithNulError>::fmt(const ffi::FromBytesWithNulError& e, Formatter& f) {
  if (e.kind() == ffi::FromBytesWithNulErrorKind::NotNulTerminated) return f.write_str("NotNulTerminated");
  const usize position = *e.position();
  return f.debug_struct_field1_finish("InteriorNul", "position", DebugRef(position));
}

Result Display<ffi::FromBytesUntilNulError>::fmt(const ffi::FromBytesUntilNulError&, Formatter& f) {
  return f.write_str("data provided does not contain a nul");
}

Result Debug<ffi::FromBytesUntilNulError>::fmt(const ffi::FromBytesUntilNulError&, Formatter& f) {
  return f.debug_tuple_field1_finish("FromBytesUntilNulError", DebugRef(detail::Unit{}));
}

Result Debug<ffi::CStr>::fmt(const ffi::CStr& s, Formatter& f) {
  return Debug<str::ByteStr>::fmt(str::ByteStr(s.to_bytes()), f);
}

} // namespace vesk::core::fmt
