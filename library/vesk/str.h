/// \file
/// vesk/str.h: text views and what reads them.
///
/// `Str` is a borrowed view of valid UTF-8; string literals become one after
/// a compile-time check, bytes through `str::from_utf8` (a Result) or
/// `Utf8Chunks` (lossy). Searching (`find`, `contains`, `split`, `trim`, ...),
/// characters (`Char` with its Unicode properties and case mapping) and byte
/// strings (`ByteStr`, shown with invalid bytes escaped) are here too, and
/// walking a text: `chars()`, `char_indices()`, `bytes()`, `lines()`,
/// `split_whitespace()`, `split_by(text, predicate)`.
///
/// C++ strings: a Str converts to `std::string_view` implicitly (it borrows
/// the same bytes); a `std::string_view` or `std::string` becomes a Str only
/// through the check `str::from_utf8(view)`, and a runtime `const char*`
/// through `str::from_c_str_checked` (`Str::from_c_literal` takes only text
/// the compiler can check). A Str taken from a temporary String does not
/// compile on g++ and is warned about on clang.
/// Nothing here allocates: owned text is in vesk/string.h.
#pragma once

#include "core/src/char/char.h"
#include "core/src/char/convert.h"
#include "core/src/char/errors.h"
#include "core/src/char/methods.h"
#include "core/src/ffi/c_str.h"
#include "core/src/str/byte_str.h"
#include "core/src/str/converts.h"
#include "core/src/str/count.h"
#include "core/src/str/escape.h"
#include "core/src/str/iter.h"
#include "core/src/str/lossy.h"
#include "core/src/str/parse_bool.h"
#include "core/src/str/split.h"
#include "core/src/str/str.h"
#include "core/src/str/str_mut.h"
#include "core/src/str/substr_range.h"
#include "core/src/str/trim.h"
#include "core/src/str/utf8_error.h"

namespace vesk::str {
using ::vesk::core::character::Char;
using ::vesk::core::ffi::CStr;
using ::vesk::core::str::ByteRange;
using ::vesk::core::str::ByteStr;
using ::vesk::core::str::char_indices;
using ::vesk::core::str::CharIndex;
using ::vesk::core::str::CharIndices;
using ::vesk::core::str::chars;
using ::vesk::core::str::Chars;
using ::vesk::core::str::count_chars;
using ::vesk::core::str::ends_with;
using ::vesk::core::str::from_c_str_checked;
using ::vesk::core::str::from_utf8;
using ::vesk::core::str::from_utf8_mut;
using ::vesk::core::str::lines;
using ::vesk::core::str::Lines;
using ::vesk::core::str::parse_bool;
using ::vesk::core::str::ParseBoolError;
using ::vesk::core::str::rsplit;
using ::vesk::core::str::split;
using ::vesk::core::str::split_by;
using ::vesk::core::str::split_whitespace;
using ::vesk::core::str::SplitBy;
using ::vesk::core::str::SplitWhitespace;
using ::vesk::core::str::starts_with;
using ::vesk::core::str::Str;
using ::vesk::core::str::strip_prefix;
using ::vesk::core::str::strip_suffix;
using ::vesk::core::str::StrMut;
using ::vesk::core::str::substr_range;
using ::vesk::core::str::trim;
using ::vesk::core::str::trim_end;
using ::vesk::core::str::trim_end_matches;
using ::vesk::core::str::trim_matches;
using ::vesk::core::str::trim_start;
using ::vesk::core::str::trim_start_matches;
using ::vesk::core::str::Utf8Chunk;
using ::vesk::core::str::Utf8Chunks;
using ::vesk::core::str::Utf8Error;

// The Unicode properties of a character.
using ::vesk::core::character::is_alphabetic;
using ::vesk::core::character::is_alphanumeric;
using ::vesk::core::character::is_control;
using ::vesk::core::character::is_lowercase;
using ::vesk::core::character::is_numeric;
using ::vesk::core::character::is_uppercase;
using ::vesk::core::character::is_whitespace;
} // namespace vesk::str

// The vocabulary with it (vesk::prelude).
#include "vesk/prelude.h"
