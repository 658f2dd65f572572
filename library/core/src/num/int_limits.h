// The primitive integer types as one family: the `Integer` concept (u8 …
// u128, i8 … i128 and their other spellings; not bool nor the character
// types) and, per type, its width in bits and its smallest and largest
// values. The integer methods of this folder are written against these.
#pragma once

#include "core/src/primitive/int.h"
#include "core/src/primitive/int_traits.h"

#include <type_traits>

namespace vesk::core::num {

template <class T>
concept Integer = (::std::is_integral_v<T> || ::std::is_same_v<T, u128> ||
                   ::std::is_same_v<T, i128>)&&!::std::is_same_v<T, bool> &&
                  !::std::is_same_v<T, char> && !::std::is_same_v<T, wchar_t> && !::std::is_same_v<T, char8_t> &&
                  !::std::is_same_v<T, char16_t> && !::std::is_same_v<T, char32_t>;

template <class T>
concept SignedInteger = Integer<T> && primitive::IS_SIGNED<T>;
template <class T>
concept UnsignedInteger = Integer<T> && !primitive::IS_SIGNED<T>;

// The unsigned type of T's width (T itself when it is unsigned).
template <Integer T> using Unsigned = primitive::UnsignedOf<T>;

template <Integer T> inline constexpr u32 BITS = static_cast<u32>(sizeof(T) * 8);

template <Integer T>
inline constexpr T MAX = static_cast<T>(primitive::IS_SIGNED<T> ? static_cast<Unsigned<T>>(~Unsigned<T>(0)) >> 1
                                                                : static_cast<Unsigned<T>>(~Unsigned<T>(0)));
template <Integer T>
inline constexpr T MIN = primitive::IS_SIGNED<T> ? static_cast<T>(static_cast<Unsigned<T>>(MAX<T>) + 1) : T(0);

static_assert(MAX<i8> == 127 && MIN<i8> == -128 && MAX<u16> == 0xFFFF && MIN<u16> == 0);
static_assert(MAX<u128> == ~u128(0) && MIN<i128> < 0 && BITS<i128> == 128);

} // namespace vesk::core::num
