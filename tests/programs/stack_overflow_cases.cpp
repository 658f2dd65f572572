// stack_overflow_cases CASE: faults after the overflow detection is set up
// (the runtime entry's step, called here first thing), and what the
// process shows for each.
//
//   main_recursion     unbounded recursion on the main thread
//   spawned_unnamed    the same on a spawned thread without a name
//   spawned_named      the same on a thread named "deep"
//   raw_thread         the same on a pthread the library did not spawn
//                      (no registration, no alternate stack)
//   null_deref         a read through a null pointer
//   kill_segv          SIGSEGV sent with kill()
//   foreign_handlers   SIGSEGV and SIGBUS handlers installed before
//                      set-up; prints "kept" when both survive and no
//                      alternate stack was made
//   foreign_altstack   a thread with its own alternate stack; prints
//                      "kept" when make_handler leaves it alone
//   no_guard_page      a thread whose stack has no guard page; prints the
//                      panic's message
//   registry           a spawned named thread's registration; prints "ok"
//   entry_recursion    unbounded recursion in a main run through the
//                      runtime entry, which sets the detection up itself

#include "alloc/src/string/string.h"
#include "std/src/panic/catch_unwind.h"
#include "std/src/rt/run_main.h"
#include "std/src/sys/pal/unix/stack_overflow.h"
#include "std/src/sys/thread/os_id.h"
#include "std/src/thread/builder.h"

#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <cstdint>

namespace {

namespace so = vesk::std::sys::pal::stack_overflow;

volatile int STOP = -1;

[[gnu::noinline]] int recurse(int depth) {
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  if (depth == STOP) return 0;
  return recurse(depth + 1) + frame[0];
}

void* raw_recursion(void*) {
  (void)recurse(0);
  return nullptr;
}

void foreign_handler(int) {}

bool altstack_enabled() {
  stack_t current{};
  return sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0;
}

int run(const char* which) {
  if (strcmp(which, "foreign_handlers") == 0) {
    struct sigaction action {};
    action.sa_handler = &foreign_handler;
    sigaction(SIGSEGV, &action, nullptr);
    sigaction(SIGBUS, &action, nullptr);
  }
  so::init();

  if (strcmp(which, "main_recursion") == 0) return recurse(0);
  if (strcmp(which, "spawned_unnamed") == 0 || strcmp(which, "spawned_named") == 0) {
    vesk::std::thread::Builder builder;
    if (strcmp(which, "spawned_named") == 0)
      builder = std::move(builder).name(vesk::alloc::string::String::from("deep"));
    auto handle = std::move(builder).spawn([] { return recurse(0); });
    if (handle.is_err()) return 3;
    (void)handle.release_value().join();
    return 0;
  }
  if (strcmp(which, "raw_thread") == 0) {
    pthread_t thread;
    if (pthread_create(&thread, nullptr, &raw_recursion, nullptr) != 0) return 3;
    pthread_join(thread, nullptr);
    return 0;
  }
  if (strcmp(which, "null_deref") == 0) {
    volatile int* volatile nowhere = nullptr;
    return *nowhere;
  }
  if (strcmp(which, "kill_segv") == 0) {
    kill(getpid(), SIGSEGV);
    // A swallowed signal would let the program go on to here.
    fputs("survived", stderr);
    return 0;
  }
  if (strcmp(which, "foreign_handlers") == 0) {
    struct sigaction segv {
    }, bus{};
    sigaction(SIGSEGV, nullptr, &segv);
    sigaction(SIGBUS, nullptr, &bus);
    const bool kept = segv.sa_handler == &foreign_handler && bus.sa_handler == &foreign_handler;
    // Nothing was installed, so no thread gets an alternate stack.
    auto handle = vesk::std::thread::Builder().spawn([] { return altstack_enabled(); });
    const bool spawned_has_stack = handle.release_value().join().release_value();
    // (The main thread's own alternate stack is not looked at: a
    // sanitizer's runtime may have made one.)
    const bool installed = so::NEED_ALTSTACK.load();
    if (kept && !installed && !spawned_has_stack)
      fputs("kept", stderr);
    else
      fprintf(stderr, "handlers kept: %d, installed: %d, spawned stack: %d", kept, installed, spawned_has_stack);
    return 0;
  }
  if (strcmp(which, "foreign_altstack") == 0) {
    pthread_t thread;
    auto body = [](void*) -> void* {
      static char own[65536];
      stack_t stack{};
      stack.ss_sp = own;
      stack.ss_size = sizeof own;
      sigaltstack(&stack, nullptr);
      {
        so::Handler handler = so::make_handler(false);
        stack_t after{};
        sigaltstack(nullptr, &after);
        if (handler.data() == nullptr && after.ss_sp == own) fputs("kept", stderr);
      }
      // The foreign code takes its stack down again (a sanitizer's thread
      // teardown would otherwise try to unmap the static array).
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      off.ss_size = sizeof own;
      sigaltstack(&off, nullptr);
      return nullptr;
    };
    pthread_create(&thread, nullptr, body, nullptr);
    pthread_join(thread, nullptr);
    return 0;
  }
  if (strcmp(which, "no_guard_page") == 0) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setguardsize(&attr, 0);
    pthread_t thread;
    auto body = [](void*) -> void* {
      auto caught = vesk::std::panic::catch_unwind([] { so::Handler handler = so::make_handler(false); });
      if (caught.is_err()) {
        auto payload = caught.release_error();
        if (const vesk::Str* message = payload.downcast_ref<vesk::Str>())
          fprintf(stderr, "caught: %.*s", static_cast<int>(message->len()), message->char_data());
      }
      return nullptr;
    };
    pthread_create(&thread, &attr, body, nullptr);
    pthread_join(thread, nullptr);
    return 0;
  }
  if (strcmp(which, "registry") == 0) {
    auto handle = vesk::std::thread::Builder().name(vesk::alloc::string::String::from("reg")).spawn([] {
      const auto info = so::thread_info::current_info();
      if (info.is_none()) return false;
      pthread_attr_t attr;
      pthread_getattr_np(pthread_self(), &attr);
      void* low = nullptr;
      size_t size = 0;
      pthread_attr_getstack(&attr, &low, &size);
      pthread_attr_destroy(&attr);
      const auto at = reinterpret_cast<std::uintptr_t>(low);
      return info->has_name && strcmp(info->name, "reg") == 0 && info->tid == vesk::std::sys::thread::gettid() &&
             info->guard_start < at && at < info->guard_end && altstack_enabled();
    });
    const bool registered = handle.release_value().join().release_value();
    // The main thread is registered by the set-up.
    const auto main_info = so::thread_info::current_info();
    if (registered && main_info.is_some() && main_info->has_name && strcmp(main_info->name, "main") == 0)
      fputs("ok", stderr);
    return 0;
  }
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (strcmp(argv[1], "entry_recursion") == 0) return vesk::std::rt::run_main(argc, argv, [] { return recurse(0); });
  return run(argv[1]);
}
