// fmt::Error and fmt::Result: the one failure of the formatting engine.
//
// fmt::Error carries no information; it only says "stop". A sink or a
// formatting function returns it and the engine stops at once, leaving what
// was written so far in place.
#pragma once

namespace vesk::core::fmt {

struct Error {
  friend constexpr bool operator==(Error, Error) { return true; }
};

} // namespace vesk::core::fmt

#include "core/src/result/result.h"

namespace vesk::core::fmt {

using Result = result::Result<void, Error>;

} // namespace vesk::core::fmt
