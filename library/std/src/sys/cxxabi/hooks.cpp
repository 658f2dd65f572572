// The few C++ ABI hooks that g++ emits calls to, defined by the library
// itself so that libstdc++ is never needed at run time. All stay hidden:
// programs that link libstdc++ keep theirs.

#include "core/src/panicking/panicking.h"

#include <stdlib.h>
#include <unistd.h>

extern "C" [[noreturn]] void __cxa_pure_virtual() {
  static const char message[] = "fatal runtime error: pure virtual function called, aborting\n";
  (void)::write(2, message, sizeof message - 1);
  ::abort();
}

extern "C" [[noreturn]] void __cxa_deleted_virtual() {
  static const char message[] = "fatal runtime error: deleted virtual function called, aborting\n";
  (void)::write(2, message, sizeof message - 1);
  ::abort();
}

// clang guards a noexcept function that calls code which may unwind with a
// catch-all landing pad that calls __cxa_begin_catch and std::terminate. A
// panic reaching one has tried to leave a function that cannot unwind.
extern "C" void* __cxa_begin_catch(void* exception) noexcept { return exception; }

namespace std {
__attribute__((noreturn)) void terminate() noexcept;
void terminate() noexcept { vesk::core::panicking::panic_cannot_unwind(); }
} // namespace std
