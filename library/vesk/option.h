/// \file
/// vesk/option.h: Option<T>, a value that may be absent.
///
/// `Some(x)` holds a value and `None` holds nothing; an Option owns what it
/// holds, and Option<T&> borrows. `value()`, `unwrap()` and `expect()` panic
/// at the caller's line when the option is empty; `*` and `->` are the
/// unchecked forms for code that has tested `is_some()`. Nothing allocates.
#pragma once

#include "core/src/option/option.h"

namespace vesk::option {
using ::vesk::core::option::None;
using ::vesk::core::option::NoneType;
using ::vesk::core::option::Option;
using ::vesk::core::option::Some;
} // namespace vesk::option

// The vocabulary with it (vesk::prelude).
#include "vesk/prelude.h"
