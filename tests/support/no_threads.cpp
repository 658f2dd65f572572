// Linked into the test programs whose module is not marked CONCURRENT in
// its CMake definition (builds without sanitizers only): CI runs only the
// marked modules under ThreadSanitizer, so a thread started anywhere else
// would escape it. This definition takes the place of glibc's for the
// program, the library and the C++ runtime alike, and stops the program
// with a message that names the fix.

#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

extern "C" int pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
  static const char message[] =
      "this program started a thread, but its test module is not marked CONCURRENT in its CMake definition "
      "(vesk_test or vesk_test_program): mark it, so that ThreadSanitizer runs it in CI\n";
  (void)!write(STDERR_FILENO, message, sizeof message - 1);
  abort();
}
