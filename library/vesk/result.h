/// \file
/// vesk/result.h: Result<T, E>, the value of a fallible operation or its
/// error.
///
/// `return Ok(value);` and `return Err(error);` build one, `Ok()` is the
/// success of a Result<void, E>. `value()` and `error()` panic at the
/// caller's line on the wrong side; `*` and `->` are the unchecked forms.
/// `VESK_TRY(expr)` passes an error up to the enclosing function (it is a GNU
/// statement expression: g++ and clang accept it, also under -Wpedantic).
/// Result is [[nodiscard]]: an ignored error is a bug.
#pragma once

#include "core/src/result/result.h"

namespace vesk::result {
using ::vesk::core::result::Err;
using ::vesk::core::result::ErrValue;
using ::vesk::core::result::Ok;
using ::vesk::core::result::OkValue;
using ::vesk::core::result::Result;
} // namespace vesk::result

// The vocabulary with it (vesk::prelude).
#include "vesk/prelude.h"
