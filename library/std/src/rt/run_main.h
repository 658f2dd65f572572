// run_main: a C++ program's main through the runtime entry.
//
//   int main(int argc, char** argv) {
//     return vesk::rt::run_main(argc, argv, [&] { return real_main(argc, argv); });
//   }
//
// Gives a C++ main what every program of the language gets: descriptors
// 0-2 open, the SIGPIPE policy (ignored unless `policy` says otherwise),
// the main thread named "main", a panic out of `main` reported and turned
// into status 101 (with the destructors of the frames it crossed run),
// standard output flushed at the end, and the exit gate passed. `main` is
// any callable taking nothing and returning an integer (the exit status)
// or nothing (status 0); it is called once. The result is the status for
// main to return. See std/src/rt/lang_start.h for the steps.
#pragma once

#include "core/src/primitive/int.h"
#include "std/src/rt/lang_start.h"
#include "std/src/sys/pal/unix/init.h"

#include <type_traits>

namespace vesk::std::rt {

using sys::pal::SigPipe;

template <class F> int run_main(int argc, char** argv, F&& main, SigPipe policy = SigPipe::Default) {
  using Callable = ::std::remove_reference_t<F>;
  i32 (*const call)(const void*) = [](const void* data) -> i32 {
    Callable& callable = *static_cast<Callable*>(const_cast<void*>(data));
    if constexpr (::std::is_void_v<::std::invoke_result_t<Callable&>>) {
      callable();
      return 0;
    } else {
      return static_cast<i32>(callable());
    }
  };
  return static_cast<int>(__veskc::lang_start_internal(static_cast<const void*>(__builtin_addressof(main)), call, argc,
                                                       argv, static_cast<u8>(policy)));
}

} // namespace vesk::std::rt
