/// \file
/// vesk/string.h: owned text.
///
/// `String` owns a growable block of valid UTF-8 (moved, not copied: `clone()`
/// copies); `CString` owns a NUL-terminated byte string; `Wtf8Buf` holds
/// text that may carry unpaired surrogates. Case mapping (`to_lowercase`,
/// `to_uppercase`, ...) and replacement return new Strings. Allocation
/// failure panics through the allocator's handler.
#pragma once

#include "alloc/src/borrow/cow_str.h"
#include "alloc/src/borrow/cow_str_debug.h"
#include "alloc/src/ffi/c_string.h"
#include "alloc/src/str/case.h"
#include "alloc/src/str/replace.h"
#include "alloc/src/string/string.h"
#include "alloc/src/string/string_debug.h"
#include "alloc/src/wtf8/wtf8.h"
#include "vesk/str.h"

namespace vesk::string {
using ::vesk::alloc::borrow::CowStr;
using ::vesk::alloc::ffi::CString;
using ::vesk::alloc::ffi::NulError;
using ::vesk::alloc::str::replace;
using ::vesk::alloc::str::replacen;
using ::vesk::alloc::str::to_casefold_unnormalized;
using ::vesk::alloc::str::to_lowercase;
using ::vesk::alloc::str::to_uppercase;
using ::vesk::alloc::string::FromUtf16Error;
using ::vesk::alloc::string::FromUtf8Error;
using ::vesk::alloc::string::String;
using ::vesk::alloc::wtf8::Wtf8;
using ::vesk::alloc::wtf8::Wtf8Buf;
} // namespace vesk::string

// The vocabulary with it (vesk::prelude).
#include "vesk/prelude.h"
