// panic_cases CASE: each case ends the process the way one failure of the
// panic path must; the test compares standard error byte for byte and the
// signal.

#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/panicking/panicking.h"
#include "std/src/panic/catch_unwind.h"
#include "std/src/panicking/panic_count.h"
#include "std/src/panicking/panicking.h"

#include <pthread.h>
#include <string.h>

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


int run(const char* name) {
  if (strcmp(name, "abort_flag") == 0) {
    vesk::std::panicking::panic_count::set_always_abort();
    core::panicking::panic_fmt(format_args<"boom {}">(7), HERE);
  }
  if (strcmp(name, "panic_in_hook") == 0) core::panicking::panic_fmt(format_args<"outer {}">(PanicsWhenShown{}), HERE);
  if (strcmp(name, "resume_in_hook") == 0)
    core::panicking::panic_fmt(format_args<"outer {}">(ResumesWhenShown{}), HERE);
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
