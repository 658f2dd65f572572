// IsTriviallyRelocatable<T>: whether a T may move to another address by
// copying its bytes, the old bytes then being forgotten (no destructor runs
// on them, no move constructor on the new ones).
//
// Every trivially copyable type is. A class that holds no pointer into
// itself and whose identity is not its address (an owning pointer, a heap
// buffer) opts in by specialising the template; a class that points into
// itself (a small-buffer string whose pointer refers to its own buffer) must
// not. Growth of heap buffers and the slice sorts move elements this way.
#pragma once

#include <type_traits>

namespace vesk::core::mem {

template <class T> struct IsTriviallyRelocatable : ::std::bool_constant<::std::is_trivially_copyable_v<T>> {};
template <class T> inline constexpr bool is_trivially_relocatable = IsTriviallyRelocatable<T>::value;

} // namespace vesk::core::mem
