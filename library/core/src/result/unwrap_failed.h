// The reporter of `Result::unwrap` and `Result::expect` on an error:
// "{message}: {error:?}". `unwrap` passes "called `Result::unwrap()` on an
// `Err` value", `expect` its own text. The error is borrowed with its Debug
// function, so that this one function serves every error type. Cold, out
// of line, never returns; reports the Location it is given, the caller's.
// A null `error_debug` reports "{message}" alone, for a type without Debug;
// the checked `value()` and `error()` report the other side this way too.
#pragma once

namespace vesk::core::panic {
struct Location;
} // namespace vesk::core::panic
namespace vesk::core::str {
class Str;
} // namespace vesk::core::str
namespace vesk::core::fmt {
class Formatter;
struct Error;
} // namespace vesk::core::fmt
namespace vesk::core::result {
template <class T, class E> class Result;
} // namespace vesk::core::result

namespace vesk::core::result {

using ErasedDebugFn = Result<void, fmt::Error> (*)(const void* value, fmt::Formatter& formatter);

// The Debug form of the value of a Result<void, E>: "()".
[[gnu::visibility("default")]] Result<void, fmt::Error> debug_unit(const void* value, fmt::Formatter& formatter);

[[noreturn, gnu::cold, gnu::visibility("default")]] void
unwrap_failed(str::Str message, const void* error, ErasedDebugFn error_debug, const panic::Location& location);

} // namespace vesk::core::result
