// thread_local_cases CASE MECHANISM: thread-local teardown that must end
// the process. MECHANISM is "glibc" (glibc's registration) or "fallback"
// (the library's own list on the exit key).
//
//   dtor_panics  a thread-local's destructor panics at thread exit.

#include "std/src/panicking/panicking.h"
#include "std/src/sys/thread_local/destructors.h"
#include "std/src/thread/local.h"

#include <pthread.h>
#include <string.h>

namespace {

struct PanicsOnDrop {
  ~PanicsOnDrop() noexcept(false) { vesk::std::panicking::begin_panic("thread local destructor panicked"); }
};
VESK_THREAD_LOCAL(PanicsOnDrop, PANICS_ON_DROP);

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  if (strcmp(argv[2], "fallback") == 0) (void)vesk::std::sys::thread_locals::detail::replace_thread_atexit(nullptr);
  if (strcmp(argv[1], "dtor_panics") == 0) {
    pthread_t handle;
    auto start = [](void*) -> void* {
      PANICS_ON_DROP.with([](PanicsOnDrop&) {});
      return nullptr;
    };
    if (pthread_create(&handle, nullptr, start, nullptr) != 0) return 3;
    pthread_join(handle, nullptr);
    return 0;
  }
  return 2;
}
