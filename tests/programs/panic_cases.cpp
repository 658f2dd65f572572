// panic_cases CASE: each case ends the process the way one failure of the
// panic path must; the test compares standard error byte for byte and the
// signal.

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/panicking/panicking.h"
#include "std/src/panic/catch_unwind.h"
#include "std/src/panicking/exception.h"
#include "std/src/panicking/panic_count.h"
#include "std/src/panicking/panicking.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// The process's malloc, so that one request of a chosen size can be made to
// fail: the library allocates through glibc's malloc, which this replaces.
// A sanitizer owns malloc itself; there the cases that need this exit 77.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VESK_SANITIZED_MALLOC 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VESK_SANITIZED_MALLOC 1
#endif
static size_t fail_malloc_of_size = 0;
#ifndef VESK_SANITIZED_MALLOC
extern "C" void* __libc_malloc(size_t size);
extern "C" void* malloc(size_t size) {
  if (size != 0 && size == fail_malloc_of_size) {
    fail_malloc_of_size = 0;
    return nullptr;
  }
  return __libc_malloc(size);
}
#endif

namespace {

using namespace vesk;

constexpr Location HERE{"cases.vsk", 7, 3};

// A value whose formatting panics: formatting it in a report runs while the
// thread is inside its panic hook.
struct PanicsWhenShown {};

} // namespace

template <> struct vesk::core::fmt::Display<PanicsWhenShown> {
  static Result fmt(const PanicsWhenShown&, Formatter&) { core::panicking::panic("inner", HERE); }
};

// Re-raises a payload while the report is being written.
struct ResumesWhenShown {};
template <> struct vesk::core::fmt::Display<ResumesWhenShown> {
  static Result fmt(const ResumesWhenShown&, Formatter&) {
    vesk::std::panicking::resume_unwind(vesk::alloc::boxed::AnyBox::make(7));
  }
};

namespace {

void* panic_on_thread(void*) { core::panicking::panic("on a foreign thread", HERE); }

// A second copy of the runtime in the same process: the library file copied
// under another name (the loader would share one file), opened privately.
void* load_second_runtime() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&__veskc::__vesk_try), &info) == 0) return nullptr;
  char copy[4096];
  const char* dir = getenv("TMPDIR") != nullptr ? getenv("TMPDIR") : "/tmp";
  snprintf(copy, sizeof copy, "%s/libvesk-second-copy-%d.so", dir, static_cast<int>(getpid()));
  const int in = open(info.dli_fname, O_RDONLY);
  const int out = open(copy, O_WRONLY | O_CREAT | O_TRUNC, 0700);
  char buffer[65536];
  for (ssize_t got; (got = read(in, buffer, sizeof buffer)) > 0;)
    if (write(out, buffer, static_cast<size_t>(got)) != got) return nullptr;
  close(in);
  close(out);
  void* handle = dlopen(copy, RTLD_NOW | RTLD_LOCAL);
  unlink(copy);
  return handle;
}

// The other copy's catch point turns the exception back into a payload with
// its own entry point, which must refuse an exception of this copy.
using OtherCleanup = vesk::std::panicking::RawPayload (*)(void*);
OtherCleanup other_cleanup;
void panic_here(void*) { core::panicking::panic("raised by the first copy", HERE); }
void cleanup_there(void*, void* exception) { other_cleanup(exception); }

int run(const char* name) {
  if (strcmp(name, "abort_flag") == 0) {
    vesk::std::panicking::panic_count::set_always_abort();
    core::panicking::panic_fmt(format_args<"boom {}">(7), HERE);
  }
  if (strcmp(name, "panic_in_hook") == 0) core::panicking::panic_fmt(format_args<"outer {}">(PanicsWhenShown{}), HERE);
  if (strcmp(name, "resume_in_hook") == 0)
    core::panicking::panic_fmt(format_args<"outer {}">(ResumesWhenShown{}), HERE);
  if (strcmp(name, "second_runtime") == 0) {
    void* other = load_second_runtime();
    if (other == nullptr) return 4;
    using TryCall = vesk::std::panic::detail::TryResult (*)(void (*)(void*), void*, void (*)(void*, void*));
    const auto other_try = reinterpret_cast<TryCall>(dlsym(other, "__vesk_try"));
    other_cleanup = reinterpret_cast<OtherCleanup>(dlsym(other, "__vesk_panic_cleanup"));
    if (other_try == nullptr || other_cleanup == nullptr) return 4;
    (void)other_try(panic_here, nullptr, cleanup_there);
    return 0;
  }
  // The payload box of a literal message is a 16-byte Str; a formatted
  // message's is a 24-byte String; the exception object is 64 bytes, in a
  // block of 144 with the prefix that the C++ runtime may read (the report
  // names the object's size).
#ifdef VESK_SANITIZED_MALLOC
  if (strncmp(name, "no_memory", 9) == 0) return 77;
#endif
  if (strcmp(name, "no_memory_for_payload") == 0) {
    fail_malloc_of_size = 16;
    core::panicking::panic("cannot box me", HERE);
  }
  if (strcmp(name, "no_memory_for_exception") == 0) {
    (void)vesk::std::panic::catch_unwind([] {
      fail_malloc_of_size = 144;
      core::panicking::panic("cannot raise me", HERE);
    });
    return 0;
  }
  if (strcmp(name, "nounwind") == 0) core::panicking::panic_nounwind("must not unwind");
  if (strcmp(name, "no_catch_point") == 0) core::panicking::panic("nobody catches this", HERE);
  if (strcmp(name, "foreign_thread") == 0) {
    pthread_t thread;
    pthread_create(&thread, nullptr, panic_on_thread, nullptr);
    pthread_join(thread, nullptr);
    return 0;
  }
  if (strcmp(name, "foreign_exception") == 0) {
    (void)vesk::std::panic::catch_unwind([] { throw 42; });
    return 0;
  }
  if (strcmp(name, "swallowed") == 0) {
    try {
      core::panicking::panic("swallow me", HERE);
    } catch (...) {
    }
    return 0;
  }
  if (strcmp(name, "rethrown") == 0) {
    const auto caught = vesk::std::panic::catch_unwind([] {
      try {
        core::panicking::panic("through a C++ catch", HERE);
      } catch (...) {
        throw;
      }
    });
    return caught.is_err() ? 3 : 0;
  }
  if (strcmp(name, "cannot_unwind") == 0) {
    vesk::std::panic::abort_on_unwind([] { core::panicking::panic("escapes", HERE); });
    return 0;
  }
  if (strcmp(name, "resume_with_abort_flag") == 0) {
    auto caught = vesk::std::panic::catch_unwind([] { core::panicking::panic("first", HERE); });
    vesk::std::panicking::panic_count::set_always_abort();
    vesk::std::panicking::resume_unwind(caught.release_error());
  }
  return 2;
}

} // namespace

int main(int argc, char** argv) { return argc == 2 ? run(argv[1]) : 2; }
