// The formatting interfaces: Display, Debug, LowerHex, UpperHex, Octal,
// Binary, LowerExp, UpperExp and Pointer.
//
// Each is a class template that a type opts into by specialisation:
//
//   template <> struct vesk::core::fmt::Display<Point> {
//     static fmt::Result fmt(const Point& p, Formatter& f);
//   };
//
// The format-string builder checks at compile time that the argument's type
// has the interface a placeholder asks for, and stores the matching erased
// function (`erased_fmt`) in the argument entry.
#pragma once

#include "core/src/fmt/error.h"

#include <concepts>
#include <type_traits>

namespace vesk::core::fmt {

class Formatter;
struct Error;

template <class T> struct Display { static constexpr bool unimplemented = true; };
template <class T> struct Debug { static constexpr bool unimplemented = true; };
template <class T> struct LowerHex { static constexpr bool unimplemented = true; };
template <class T> struct UpperHex { static constexpr bool unimplemented = true; };
template <class T> struct Octal { static constexpr bool unimplemented = true; };
template <class T> struct Binary { static constexpr bool unimplemented = true; };
template <class T> struct LowerExp { static constexpr bool unimplemented = true; };
template <class T> struct UpperExp { static constexpr bool unimplemented = true; };
template <class T> struct Pointer { static constexpr bool unimplemented = true; };

template <template <class> class Interface, class T>
concept Implements = requires(const T& value, Formatter& formatter) {
  { Interface<T>::fmt(value, formatter) } -> ::std::same_as<result::Result<void, Error>>;
};

// The entry function of an argument: the value pointer back to its type.
template <template <class> class Interface, class T>
result::Result<void, Error> erased_fmt(const void* value, Formatter& formatter) {
  return Interface<T>::fmt(*static_cast<const T*>(value), formatter);
}

} // namespace vesk::core::fmt
