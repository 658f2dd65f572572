// from_ascii_bytes_radix for every integer width in every radix, against
// std::from_chars on the same bytes.
//
// The first input byte picks the type, the second the radix (2 to 36); the
// rest is the text. std::from_chars reads the longest run of digits (with a
// '-' first for signed types) and reports where it stopped, so the grammars
// differ only where ours is defined differently:
//   - a leading '+' is ours to skip; a sign right after it is invalid;
//   - the whole text must be digits, so a run that stops early is an
//     invalid digit, unless the run itself overflowed first;
//   - a run that overflows is PosOverflow, or NegOverflow after a '-';
//   - no bytes at all is Empty, a sign alone an invalid digit.
// Everything else must agree: the verdict, the kind and the value.

#include "core/src/num/parse_int.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace {

using namespace vesk;

[[noreturn]] void fail(const char* what, int line, const u8* data, usize size) {
  std::fprintf(stderr, "int_parse_fuzz:%d: check failed: %s\ninput (%zu bytes):", line, what, size);
  for (usize k = 0; k < size; ++k) std::fprintf(stderr, " %02X", data[k]);
  std::fprintf(stderr, "\n");
  std::abort();
}
#define CHECK(condition)                                                                                               \
  do {                                                                                                                 \
    if (!(condition)) fail(#condition, __LINE__, data, size);                                                          \
  } while (0)

template <class T> void check(const u8* data, usize size, u32 radix, const u8* text, usize length) {
  const auto ours = core::num::from_ascii_bytes_radix<T>(Slice<u8>(text, length), radix);

  const char* chars = reinterpret_cast<const char*>(text);
  // The grammar's own cases first.
  if (length == 0) {
    CHECK(ours.is_err() && ours.error().kind() == IntErrorKind::Empty);
    return;
  }
  if (length == 1 && (chars[0] == '+' || chars[0] == '-')) {
    CHECK(ours.is_err() && ours.error().kind() == IntErrorKind::InvalidDigit);
    return;
  }
  const char* begin = chars;
  const char* end = chars + length;
  if (*begin == '+') {
    ++begin;
    if (*begin == '-' || *begin == '+') {
      CHECK(ours.is_err() && ours.error().kind() == IntErrorKind::InvalidDigit);
      return;
    }
  }

  T value{};
  const auto peer = std::from_chars(begin, end, value, static_cast<int>(radix));
  if (peer.ec == std::errc() && peer.ptr == end) {
    CHECK(ours.is_ok());
    CHECK(ours.value() == value);
  } else if (peer.ec == std::errc::result_out_of_range) {
    CHECK(ours.is_err());
    CHECK(ours.error().kind() == (*begin == '-' ? IntErrorKind::NegOverflow : IntErrorKind::PosOverflow));
  } else {
    // Stopped early, or no digits at all.
    CHECK(ours.is_err());
    CHECK(ours.error().kind() == IntErrorKind::InvalidDigit);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  if (size < 2) return 0;
  const u32 radix = 2 + data[1] % 35;
  const u8* text = data + 2;
  const usize length = size - 2;
  switch (data[0] % 10) {
  case 0: check<u8>(data, size, radix, text, length); break;
  case 1: check<u16>(data, size, radix, text, length); break;
  case 2: check<u32>(data, size, radix, text, length); break;
  case 3: check<u64>(data, size, radix, text, length); break;
  case 4: check<u128>(data, size, radix, text, length); break;
  case 5: check<i8>(data, size, radix, text, length); break;
  case 6: check<i16>(data, size, radix, text, length); break;
  case 7: check<i32>(data, size, radix, text, length); break;
  case 8: check<i64>(data, size, radix, text, length); break;
  case 9: check<i128>(data, size, radix, text, length); break;
  }
  return 0;
}
