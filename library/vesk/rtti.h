/// \file
/// vesk/rtti.h: the library's interfaces for programs built with RTTI.
///
/// The library is built without RTTI, so it has no type information for its
/// interfaces (`fmt::Write`, `io::Read`, `io::BufRead`, `io::Write`,
/// `io::Seek`, the panic payload). A program class derived from one of them
/// and compiled with RTTI needs that information, and without it the link
/// fails with "undefined reference to `typeinfo for vesk::...`". Under RTTI
/// (g++ and clang define __GXX_RTTI) this header defines it in the program,
/// as weak inline objects of the C++ runtime's own class type-info type, so
/// `dynamic_cast` and `typeid` work on the program's classes. The public
/// headers that declare the interfaces include it; with -fno-rtti it is
/// empty. Objects the library creates carry no type information: `typeid`
/// of one through an interface reference is not supported.
#pragma once

#if defined(__GXX_RTTI)
#include <cxxabi.h>

// Each interface has no base class, so its type information is a plain
// class type-info under the mangled name of the class.
namespace vesk::detail::rtti {
inline const ::abi::__class_type_info FMT_WRITE __asm__("_ZTIN4vesk4core3fmt5WriteE"){"N4vesk4core3fmt5WriteE"};
inline const ::abi::__class_type_info IO_WRITE __asm__("_ZTIN4vesk4core2io5WriteE"){"N4vesk4core2io5WriteE"};
inline const ::abi::__class_type_info IO_SEEK __asm__("_ZTIN4vesk4core2io4SeekE"){"N4vesk4core2io4SeekE"};
inline const ::abi::__class_type_info IO_READ __asm__("_ZTIN4vesk5alloc2io4ReadE"){"N4vesk5alloc2io4ReadE"};
inline const ::abi::__class_type_info IO_BUF_READ __asm__("_ZTIN4vesk5alloc2io7BufReadE"){"N4vesk5alloc2io7BufReadE"};
inline const ::abi::__class_type_info PANIC_PAYLOAD __asm__("_ZTIN4vesk5alloc9panicking12PanicPayloadE"){
    "N4vesk5alloc9panicking12PanicPayloadE"};
} // namespace vesk::detail::rtti
#endif
