// Death tests of panics: a panic now unwinds, and one that reached
// GoogleTest's own catch-all would not end the child process. Running the
// statement inside the library's no-unwind region makes the panic print its
// report and abort, which is what a death test waits for.
//
// The shim is not a template over the library's std layer on purpose: a
// test file that sees namespace vesk::std cannot use the death-test macros
// inside namespace vesk, whose `std::` they spell unqualified.
#pragma once

namespace vesk::testing {

void abort_on_panic_erased(void (*call)(void* data), void* data);

template <class F> void abort_on_panic(F&& statement) {
  abort_on_panic_erased([](void* data) { (*static_cast<decltype(&statement)>(data))(); }, &statement);
}

} // namespace vesk::testing
