/// \file
/// vesk/prelude.h: the vocabulary, safe to bring into scope.
///
///     #include "vesk/prelude.h"
///     using namespace vesk::prelude;
///
/// `vesk::prelude` holds the names nearly every program uses (text, vectors,
/// Option and Result with their constructors, the integer names, the
/// formatting calls) and no namespace of the library, so it sits beside
/// `std::` without ambiguity. (`using namespace vesk;` would not: the
/// library's own layer named `std` lives in namespace vesk.) Everything
/// else is reached through its concept's namespace: `vesk::io::Error`,
/// `vesk::fmt::Display`, `vesk::collections::BTreeMap`. Every public
/// header includes this one at its end, so any of them brings the prelude.
#pragma once

#include "core/src/primitive/float.h"
#include "core/src/primitive/int.h"
#include "vesk/fmt.h"
#include "vesk/option.h"
#include "vesk/result.h"
#include "vesk/str.h"
#include "vesk/string.h"
#include "vesk/vec.h"

namespace vesk::prelude {
using ::vesk::f16;
using ::vesk::f32;
using ::vesk::f64;
using ::vesk::i128;
using ::vesk::i16;
using ::vesk::i32;
using ::vesk::i64;
using ::vesk::i8;
using ::vesk::isize;
using ::vesk::u128;
using ::vesk::u16;
using ::vesk::u32;
using ::vesk::u64;
using ::vesk::u8;
using ::vesk::usize;

using ::vesk::alloc::string::String;
using ::vesk::alloc::vec::Vec;
using ::vesk::core::character::Char;
using ::vesk::core::option::None;
using ::vesk::core::option::Option;
using ::vesk::core::option::Some;
using ::vesk::core::result::Err;
using ::vesk::core::result::Ok;
using ::vesk::core::result::Result;
using ::vesk::core::slice::Slice;
using ::vesk::core::slice::SliceMut;
using ::vesk::core::str::Str;

using ::vesk::alloc::fmt::format;
using ::vesk::core::fmt::format_args;
} // namespace vesk::prelude
