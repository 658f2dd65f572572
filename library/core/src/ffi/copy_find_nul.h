// Copying bytes while looking for a NUL among them: the one pass that
// building a C string from bytes of known length needs (each block is
// tested as it is copied, so the source is read once).
//
// Every load lies inside the source and every store inside the
// destination, so this is safe under the address sanitizer. Nothing
// allocates or panics.
#pragma once

#include "core/src/primitive/int.h"

namespace vesk::core::ffi {

namespace detail {
// The forms behind `copy_find_nul`, each with its contract: for any
// length, 16 bytes at a time; 32 bytes at a time (only where
// `arch::has_avx2()` holds); and the choice between the two.
[[gnu::visibility("default")]] usize copy_find_nul_16(u8* to, const u8* from, usize len);
[[gnu::visibility("default")]] usize copy_find_nul_32(u8* to, const u8* from, usize len);
[[gnu::visibility("default")]] usize copy_find_nul_long(u8* to, const u8* from, usize len);

using Bytes16 = u8 __attribute__((vector_size(16)));
// Bit i set when byte i of `v` is zero.
inline u32 zero_bits_16(Bytes16 v) {
  return static_cast<u32>(
      __builtin_ia32_pmovmskb128(reinterpret_cast<char __attribute__((vector_size(16)))>(v == Bytes16{})));
}
} // namespace detail

// Copies the `len` bytes at `from` to `to` (which must not overlap them)
// and returns the index of the first NUL among them, or `len` when there
// is none. All `len` bytes are copied either way. Inputs of 16 to 32 bytes
// are two overlapping 16-byte blocks, inline; longer ones take the 32-byte
// form when the processor has AVX2 and the input is long, else the 16-byte
// one.
inline usize copy_find_nul(u8* to, const u8* from, usize len) {
  if (len < 16 || len > 32) return detail::copy_find_nul_long(to, from, len);
  detail::Bytes16 head, tail;
  __builtin_memcpy(&head, from, 16);
  __builtin_memcpy(&tail, from + len - 16, 16);
  __builtin_memcpy(to, &head, 16);
  __builtin_memcpy(to + len - 16, &tail, 16);
  if (const u32 zeros = detail::zero_bits_16(head)) [[unlikely]]
    return static_cast<usize>(__builtin_ctz(zeros));
  // The bytes the two blocks share were seen clean in the first one.
  const u32 zeros = detail::zero_bits_16(tail);
  return zeros == 0 ? len : len - 16 + static_cast<usize>(__builtin_ctz(zeros));
}

} // namespace vesk::core::ffi
