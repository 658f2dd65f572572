// CxxText: the C++ standard library's strings and string views, recognised
// by their shape so that no C++ library header is needed here.
//
// A type qualifies when it holds chars with a traits type and answers
// `data()` and `size()`: `std::string_view`, `std::string`, and their
// allocator and traits variants. Checking such text is `from_utf8`
// (str/converts.h); formatting it is text with each invalid UTF-8 sequence
// shown as U+FFFD (str/byte_str.h).
#pragma once

#include "core/src/primitive/int.h"

#include <concepts>
#include <type_traits>

namespace vesk::core::str {

template <class T>
concept CxxText = requires(const T& text) {
  typename T::traits_type;
  { text.data() } -> ::std::convertible_to<const char*>;
  { text.size() } -> ::std::convertible_to<usize>;
}
&&::std::is_same_v<typename T::value_type, char>;

} // namespace vesk::core::str
