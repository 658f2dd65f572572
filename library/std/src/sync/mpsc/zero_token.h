// ZeroToken: the token of one operation on a zero-capacity (rendezvous)
// channel, a pointer-sized integer: the address of the packet that holds
// the offered message (`Packet::token` in shared.h), unique while the
// operation lasts.
//
// Debug prints it exactly as the unsigned integer, so the hexadecimal
// Debug flags apply: `{:?}` gives 4096, `{:x?}` 1000, `{:#X?}` 0x1000.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/fmt/num.h"
#include "core/src/primitive/int.h"

namespace vesk::std::sync::mpsc {

struct ZeroToken {
  usize value;
  friend constexpr bool operator==(ZeroToken, ZeroToken) = default;
};

} // namespace vesk::std::sync::mpsc

namespace vesk::core::fmt {
template <> struct Debug<std::sync::mpsc::ZeroToken> {
  static Result fmt(std::sync::mpsc::ZeroToken token, Formatter& f) { return Debug<usize>::fmt(token.value, f); }
};
} // namespace vesk::core::fmt
