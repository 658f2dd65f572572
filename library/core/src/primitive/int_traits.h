// Width and sign of the primitive integer types, the 128-bit ones included
// (std::make_unsigned and std::is_signed do not know those in every
// language mode).
#pragma once

#include "core/src/primitive/int.h"

namespace vesk::core::primitive {

template <usize Bytes> struct UnsignedOfSize;
template <> struct UnsignedOfSize<1> { using type = u8; };
template <> struct UnsignedOfSize<2> { using type = u16; };
template <> struct UnsignedOfSize<4> { using type = u32; };
template <> struct UnsignedOfSize<8> { using type = u64; };
template <> struct UnsignedOfSize<16> { using type = u128; };

// The unsigned type of T's width.
template <class T> using UnsignedOf = typename UnsignedOfSize<sizeof(T)>::type;

template <class T> inline constexpr bool IS_SIGNED = T(-1) < T(0);

} // namespace vesk::core::primitive
