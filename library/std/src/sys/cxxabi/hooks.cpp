// The few C++ ABI hooks that g++ emits calls to, defined by the library
// itself so that libstdc++ is never needed at run time. All stay hidden:
// programs that link libstdc++ keep theirs.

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
