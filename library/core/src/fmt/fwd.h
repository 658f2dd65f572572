// Forward declarations of the formatting engine's types, for headers that
// declare a Debug or Display form without needing the engine itself.
#pragma once

namespace vesk::core::result {
template <class T, class E> class Result;
} // namespace vesk::core::result

namespace vesk::core::fmt {
class Formatter;
struct Error;
template <class T> struct Display;
template <class T> struct Debug;
} // namespace vesk::core::fmt
