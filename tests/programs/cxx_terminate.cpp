// Panics that reach the C++ runtime's terminate path in an ordinary C++
// program: a destructor without noexcept(false), and a destructor that
// panics while another panic unwinds. The program's frames keep the C++
// runtime's own personality routine, so its terminate path runs; the
// process must abort with a report naming a panic in a function that
// cannot unwind, never follow a stray pointer.
//
// `own_handler` first lets a caught panic install the library's terminate
// handler, then puts the C++ runtime's verbose handler back in its place,
// so the runtime's own report of the exception is what runs.

#include "core/src/panicking/panicking.h"
#include "std/src/panic/catch_unwind.h"

#include <cstring>
#include <exception>

namespace {

constexpr vesk::Location HERE{"cases.vsk", 11, 1};

// Implicitly noexcept.
struct PanicsOnDrop {
  ~PanicsOnDrop() { vesk::core::panicking::panic("from a noexcept destructor", HERE); }
};

struct PanicsWhileUnwinding {
  ~PanicsWhileUnwinding() noexcept(false) { vesk::core::panicking::panic("second", HERE); }
};

[[gnu::noinline]] void noexcept_destructor() { PanicsOnDrop value; }

[[gnu::noinline]] void panic_while_unwinding() {
  PanicsWhileUnwinding value;
  vesk::core::panicking::panic("first", HERE);
}

[[gnu::noinline]] void caught_panic() { vesk::core::panicking::panic("caught", HERE); }

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (::std::strcmp(argv[1], "noexcept_destructor") == 0) {
    (void)vesk::std::panic::catch_unwind(noexcept_destructor);
  } else if (::std::strcmp(argv[1], "panic_while_unwinding") == 0) {
    (void)vesk::std::panic::catch_unwind(panic_while_unwinding);
  } else if (::std::strcmp(argv[1], "own_handler") == 0) {
    (void)vesk::std::panic::catch_unwind(caught_panic);
    ::std::set_terminate(__gnu_cxx::__verbose_terminate_handler);
    (void)vesk::std::panic::catch_unwind(noexcept_destructor);
  } else {
    return 2;
  }
  return 0;
}
