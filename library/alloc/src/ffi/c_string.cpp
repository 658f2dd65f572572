/*
 * Builds owned C strings from byte vectors and raw pointers, takes them apart again, and formats
 * their errors. The checking constructors look for the first NUL, then move the vector either into
 * an error or on to their unchecked counterpart, which makes the storage exact. That exactness
 * lets into_raw give away a bare pointer, because from_raw can recover the block's size from the
 * NUL alone.
 */
#include "alloc/src/ffi/c_string.h"

#include "alloc/src/alloc/global.h"
#include "alloc/src/vec/vec_debug.h"
#include "core/src/fmt/builders.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/slice/memchr.h"
#include "core/src/str/converts.h"

#include <new>

namespace vesk::alloc::ffi {

CString::CString() : inner_(vec::Vec<u8>::with_capacity(1)) { inner_.push(0); }

// The block has length + 1 bytes, but make has not yet stored the final NUL, so the vector gets
// only length as its length and the full size as its capacity: for the bytes a, NUL, b these are 3
// and 4, with position 1.
Result<CString, NulError> CString::nul_error(u8* data, usize length, usize position) {
  return Err(NulError(position, vec::Vec<u8>::from_raw_parts(data, length, length + 1)));
}

Result<CString, NulError> CString::make(vec::Vec<u8>&& bytes) {
  const Option<usize> nul = core::slice::memchr(0, bytes.as_slice());
  if (nul.is_some()) return Err(NulError(*nul, ::std::move(bytes)));
  return Ok(from_vec_unchecked(::std::move(bytes)));
}

CString CString::from_vec_unchecked(vec::Vec<u8> bytes) {
  // Reserving exactly one byte first keeps the push from growing the block by a larger step; the
  // shrink afterwards drops spare capacity that the caller's vector brought along.
  bytes.reserve_exact(1);
  bytes.push(0);
  bytes.shrink_to_fit();
  return CString(::std::move(bytes));
}

Result<CString, FromVecWithNulError> CString::from_vec_with_nul(vec::Vec<u8> bytes) {
  const Option<usize> nul = core::slice::memchr(0, bytes.as_slice());
  // An empty vector ends up here too. The 0 is only a filler, as position() returns none for this
  // kind.
  if (nul.is_none()) return Err(FromVecWithNulError(FromVecWithNulErrorKind::NotNulTerminated, 0, ::std::move(bytes)));
  // The first NUL must be at the last index: a, b, NUL has it at 2 with length 3 and passes, while
  // a, NUL, b, NUL has it at 1 with length 4 and fails.
  if (*nul + 1 != bytes.len())
    return Err(FromVecWithNulError(FromVecWithNulErrorKind::InteriorNul, *nul, ::std::move(bytes)));
  return Ok(from_vec_with_nul_unchecked(::std::move(bytes)));
}

CString CString::from_vec_with_nul_unchecked(vec::Vec<u8> bytes) {
  bytes.shrink_to_fit();
  return CString(::std::move(bytes));
}

CString CString::from(CStr text) { return CString(vec::Vec<u8>::from_slice(text.to_bytes_with_nul())); }

CString CString::from_raw(char* ptr) {
  // The block came from into_raw, so its layout is the exact one CString
  // storage always has: length + 1 bytes, alignment 1. The vector adopts it.
  const usize size = core::ffi::detail::strlen(ptr) + 1;
  return CString(vec::Vec<u8>::from_raw_parts(reinterpret_cast<u8*>(ptr), size, size));
}

char* CString::into_raw() {
  // Read before the move below, after which inner_ no longer owns the block.
  char* raw = reinterpret_cast<char*>(inner_.as_mut_ptr());
  // The vector moves into storage whose destructor never runs: the block
  // now belongs to the caller.
  alignas(vec::Vec<u8>) unsigned char storage[sizeof(vec::Vec<u8>)];
  ::new (static_cast<void*>(storage)) vec::Vec<u8>(::std::move(inner_));
  return raw;
}

Result<string::String, IntoStringError> CString::into_string() {
  // The check only borrows the bytes, so on failure the whole CString, NUL included, can still
  // move into the error.
  const auto checked = core::str::from_utf8(as_bytes());
  if (checked.is_err()) return Err(IntoStringError(::std::move(*this), checked.error()));
  return Ok(string::String::from_utf8_unchecked(into_bytes()));
}

} // namespace vesk::alloc::ffi

namespace vesk::core::fmt {

using alloc::ffi::FromVecWithNulErrorKind;

Result Display<alloc::ffi::NulError>::fmt(const alloc::ffi::NulError& e, Formatter& f) {
  return f.write_fmt(format_args<"nul byte found in provided data at position: {}">(e.nul_position()));
}

Result Debug<alloc::ffi::NulError>::fmt(const alloc::ffi::NulError& e, Formatter& f) {
  const usize position = e.nul_position();
  const Slice<u8> bytes = e.as_bytes();
  return f.debug_tuple_field2_finish("NulError", DebugRef(position), DebugRef(bytes));
}

Result Display<alloc::ffi::FromVecWithNulError>::fmt(const alloc::ffi::FromVecWithNulError& e, Formatter& f) {
  if (e.kind() == FromVecWithNulErrorKind::NotNulTerminated) return f.write_str("data provided is not nul terminated");
  return f.write_fmt(format_args<"data provided contains an interior nul byte at pos {}">(*e.position()));
}

namespace {
// Pairs the kind with its position for nested Debug output; it borrows the error, which must
// outlive it.
struct VecErrorKind {
  const alloc::ffi::FromVecWithNulError* error;
};
} // namespace

template <> struct Debug<VecErrorKind> {
  static Result fmt(const VecErrorKind& kind, Formatter& f) {
    if (kind.error->kind() == FromVecWithNulErrorKind::NotNulTerminated) return f.write_str("NotNulTerminated");
    const usize position = *kind.error->position();
    return f.debug_tuple_field1_finish("InteriorNul", DebugRef(position));
  }
};

Result Debug<alloc::ffi::FromVecWithNulError>::fmt(const alloc::ffi::FromVecWithNulError& e, Formatter& f) {
  const VecErrorKind kind{&e};
  const Slice<u8> bytes = e.as_bytes();
  return f.debug_struct_field2_finish("FromVecWithNulError", "error_kind", DebugRef(kind), "bytes", DebugRef(bytes));
}

Result Display<alloc::ffi::IntoStringError>::fmt(const alloc::ffi::IntoStringError&, Formatter& f) {
  return f.write_str("C string contained non-utf8 bytes");
}

Result Debug<alloc::ffi::IntoStringError>::fmt(const alloc::ffi::IntoStringError& e, Formatter& f) {
  const Utf8Error error = e.utf8_error();
  return f.debug_struct_field2_finish("IntoStringError", "inner", DebugRef(e.as_cstring()), "error", DebugRef(error));
}

} // namespace vesk::core::fmt
