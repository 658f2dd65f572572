#pragma once
// Paths and platform strings.
//
// What you get: `vesk::path::Path` (a borrowed path) and `PathBuf` (an owned
// one), their `Components` read from either end without allocating, the
// lexical operations (join, push, pop, parent, file name, stem, prefix and
// extension, strip_prefix, starts_with, ends_with, normalize_lexically,
// trailing separators), `absolute`, and comparison and hashing by
// components; `vesk::path::OsStr` and `OsString`, the byte strings every
// file, process and socket name is made of.

#include "alloc/src/ffi/os_str.h"
#include "std/src/path/components.h"
#include "std/src/path/path.h"

namespace vesk::path {
using ::vesk::alloc::ffi::OsStr;
using ::vesk::alloc::ffi::OsString;
using ::vesk::std::path::absolute;
using ::vesk::std::path::Component;
using ::vesk::std::path::Components;
using ::vesk::std::path::Iter;
using ::vesk::std::path::NormalizeError;
using ::vesk::std::path::Path;
using ::vesk::std::path::PathBuf;
using ::vesk::std::path::Prefix;
using ::vesk::std::path::PrefixComponent;
using ::vesk::std::path::StripPrefixError;
} // namespace vesk::path
