// Hexadecimal, octal and binary digits of an integer's bit pattern.

#include "core/src/fmt/num.h"

namespace vesk::core::fmt::num::detail {

namespace {

constexpr char LOWER_HEX_DIGITS[] = "0123456789abcdef";
constexpr char UPPER_HEX_DIGITS[] = "0123456789ABCDEF";
constexpr char OCTAL_DIGITS[] = "01234567";
constexpr char BINARY_DIGITS[] = "01";

// One digit per `Shift` bits from the least significant end, at least one
// digit. The buffer holds the longest text: one digit per bit for binary.
template <unsigned Shift, const char* Digits, class UInt> Result pad_radix(UInt bits, str::Str prefix, Formatter& f) {
  u8 buffer[sizeof(UInt) * 8];
  u8* const end = buffer + sizeof buffer;
  u8* at = end;
  do {
    *--at = static_cast<u8>(Digits[static_cast<unsigned>(bits) & ((1u << Shift) - 1)]);
    bits >>= Shift;
  } while (bits != 0);
  return f.pad_integral(true, prefix, Str::from_utf8_unchecked(at, static_cast<usize>(end - at)));
}

template <class UInt> Result radix_of(UInt bits, Radix radix, Formatter& f) {
  switch (radix) {
  case Radix::LowerHex: return pad_radix<4, LOWER_HEX_DIGITS>(bits, "0x", f);
  case Radix::UpperHex:
    // The prefix keeps a lower-case x.
    return pad_radix<4, UPPER_HEX_DIGITS>(bits, "0x", f);
  case Radix::Octal: return pad_radix<3, OCTAL_DIGITS>(bits, "0o", f);
  case Radix::Binary: return pad_radix<1, BINARY_DIGITS>(bits, "0b", f);
  }
  __builtin_unreachable();
}

} // namespace

Result radix_u64(u64 bits, Radix radix, Formatter& f) { return radix_of(bits, radix, f); }
Result radix_u128(u128 bits, Radix radix, Formatter& f) { return radix_of(bits, radix, f); }

} // namespace vesk::core::fmt::num::detail
