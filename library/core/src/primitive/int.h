// The language's primitive integer types under their own names.
//
// Every layer of the library spells sizes the way the language does: u8 to
// u128, i8 to i128, and the pointer-sized usize and isize. They are plain
// aliases of the compiler's types and live directly in namespace vesk so that
// every header can use them unqualified.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

using u8 = ::std::uint8_t;
using u16 = ::std::uint16_t;
using u32 = ::std::uint32_t;
using u64 = ::std::uint64_t;
// __extension__: the 128-bit types are a GNU extension, and -Wpedantic
// programs that include the library should not hear about it.
__extension__ typedef unsigned __int128 u128;
using i8 = ::std::int8_t;
using i16 = ::std::int16_t;
using i32 = ::std::int32_t;
using i64 = ::std::int64_t;
__extension__ typedef __int128 i128;
using usize = ::std::size_t;
using isize = ::std::ptrdiff_t;

static_assert(sizeof(usize) == 8 && sizeof(void*) == 8, "libvesk targets x86-64 only");

} // namespace vesk
