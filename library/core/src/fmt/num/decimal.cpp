// Decimal integers: the digit writers and Display.

#include "core/src/fmt/num.h"
#include "core/src/fmt/num/digits.h"
#include "core/src/panicking/panicking.h"

namespace vesk::core::fmt::num::detail {

u8* write_u32(u32 n, u8* end) { return write_digits(n, end); }
u8* write_u64(u64 n, u8* end) { return write_digits(n, end); }
u8* write_u128(u128 n, u8* end) { return write_digits_u128(n, end); }

usize decimal_len_u64(u64 n) {
  usize len = 1;
  while (n >= 10) {
    n /= 10;
    ++len;
  }
  return len;
}

usize decimal_len_u128(u128 n) {
  usize len = 1;
  while (n > ~u64{0}) {
    n /= 10;
    ++len;
  }
  return len - 1 + decimal_len_u64(static_cast<u64>(n));
}

namespace {
Str text_between(const u8* start, const u8* end) {
  return Str::from_utf8_unchecked(start, static_cast<usize>(end - start));
}
} // namespace

// The digits would occupy the last `needed` bytes of the buffer: a shorter
// buffer is reported as that range running past its end.
Str fmt_u64_short_buffer(u64 n, SliceMut<u8> buffer, const panic::Location& at) {
  const usize needed = decimal_len_u64(n);
  if (needed > buffer.len()) [[unlikely]]
    core::slice::index::slice_index_fail(0, needed, buffer.len(), at);
  return text_between(write_digits(n, buffer.end()), buffer.end());
}

Str fmt_u128_short_buffer(u128 n, SliceMut<u8> buffer, const panic::Location& at) {
  const usize needed = decimal_len_u128(n);
  if (needed > buffer.len()) [[unlikely]]
    core::slice::index::slice_index_fail(0, needed, buffer.len(), at);
  // The 16-digit blocks are written whole, so a buffer that holds exactly
  // the digits is enough.
  return text_between(write_digits_u128(n, buffer.end()), buffer.end());
}

Result display_u32(u32 magnitude, bool is_nonnegative, Formatter& f) {
  u8 buffer[10];
  u8* const end = buffer + sizeof buffer;
  return f.pad_integral(is_nonnegative, Str(), text_between(write_digits(magnitude, end), end));
}

Result display_u64(u64 magnitude, bool is_nonnegative, Formatter& f) {
  u8 buffer[20];
  u8* const end = buffer + sizeof buffer;
  return f.pad_integral(is_nonnegative, Str(), text_between(write_digits(magnitude, end), end));
}

Result display_u128(u128 magnitude, bool is_nonnegative, Formatter& f) {
  u8 buffer[39];
  u8* const end = buffer + sizeof buffer;
  return f.pad_integral(is_nonnegative, Str(), text_between(write_digits_u128(magnitude, end), end));
}

} // namespace vesk::core::fmt::num::detail
