// panic_report_cases CASE: the default panic report as a whole process
// writes it, and the hook rules that end a process. Each case first writes
// "pid N\n", so that the test can check the kernel thread id of the main
// thread's reports.

#include "alloc/src/string/string.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/panicking/panicking.h"
#include "std/src/env/args.h"
#include "std/src/panic/backtrace_style.h"
#include "std/src/panic/catch_unwind.h"
#include "std/src/panicking/hook.h"
#include "std/src/thread/current.h"
#include "std/src/thread/id.h"
#include "std/src/thread/thread.h"

#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace {

using namespace vesk;

// Runs one panic scenario, chosen by the first argument, and lets standard error and the exit
// status tell the result. Most scenarios panic at `HERE` inside `catch_unwind`, so the report is
// written while the process carries on and returns 0. Threads are joined before `run` returns, so
// their reports are finished before the process ends. An unknown name returns 2, as a missing one
// does.
constexpr Location HERE{"report.vsk", 5, 9};

void caught(Str message) {
  (void)vesk::std::panic::catch_unwind([message] { core::panicking::panic(message, HERE); });
}

void* unnamed_thread(void*) {
  caught("from an unnamed thread");
  return nullptr;
}

void* named_thread(void*) {
  // The thread comes from plain `pthread_create`, so it has to install its own handle, and must do
  // so before the panic for the report to find the name "worker".
  const auto installed = vesk::std::thread::set_current(
      vesk::std::thread::Thread::make(vesk::std::thread::ThreadId::allocate(), alloc::string::String::from("worker")));
  // A failed installation ends the thread without a panic, so it shows up as a missing report.
  if (installed.is_err()) return nullptr;
  caught("from a named thread");
  return nullptr;
}

::std::string long_message(char fill, size_t length) { return ::std::string(length, fill); }

void* long_panic(void* index) {
  // The pointer carries the index itself: 0 to 5 become 'a' to 'f'. Each thread thus has its own
  // letter, and a report mixed with another thread's is visible in the text.
  const char fill = static_cast<char>('a' + reinterpret_cast<size_t>(index));
  const ::std::string message = long_message(fill, 700);
  for (int round = 0; round < 5; ++round)
    (void)vesk::std::panic::catch_unwind([&message] {
      // The arguments borrow `message`, which outlives the panic because `catch_unwind` returns
      // before the string is destroyed.
      core::panicking::panic_fmt(
          format_args<"{}">(Str::from_utf8_unchecked(reinterpret_cast<const u8*>(message.data()), message.size())),
          HERE);
    });
  return nullptr;
}

int run(const char* name) {
  if (strcmp(name, "twice") == 0) {
    caught("first");
    caught("second");
    return 0;
  }
  if (strcmp(name, "style_set_before_the_first_report") == 0) {
    // Has to precede the panic, since the case is about a style chosen before any report was
    // written.
    vesk::std::panic::set_backtrace_style(vesk::std::panic::PanicBacktraceStyle::Off);
    caught("first");
    return 0;
  }
  if (strcmp(name, "suppressed") == 0) core::panicking::panic_nounwind_nobacktrace("no trace");
  if (strcmp(name, "thread_names") == 0) {
    caught("from main");
    pthread_t thread;
    pthread_create(&thread, nullptr, named_thread, nullptr);
    // Joining before the next create keeps the reports in a fixed order and lets one variable
    // serve both threads.
    pthread_join(thread, nullptr);
    pthread_create(&thread, nullptr, unnamed_thread, nullptr);
    pthread_join(thread, nullptr);
    return 0;
  }
  if (strcmp(name, "long_message") == 0) {
    // 5 + 2000 + 3 = 2008 bytes; the distinct ends reveal a cut at either side.
    const ::std::string message = "start" + long_message('m', 2000) + "end";
    (void)vesk::std::panic::catch_unwind([&message] {
      core::panicking::panic_fmt(
          format_args<"{}">(Str::from_utf8_unchecked(reinterpret_cast<const u8*>(message.data()), message.size())),
          HERE);
    });
    return 0;
  }
  if (strcmp(name, "concurrent") == 0) {
    pthread_t threads[6];
    // All six threads start before the first join so that their 6 * 5 = 30 reports can overlap.
    // The index is passed by value, as `i` changes while they run.
    for (size_t i = 0; i < 6; ++i) pthread_create(&threads[i], nullptr, long_panic, reinterpret_cast<void*>(i));
    for (pthread_t thread : threads) pthread_join(thread, nullptr);
    return 0;
  }
  if (strcmp(name, "set_hook_from_hook") == 0) {
    // This outer call runs outside any panic; only the nested one runs inside the hook.
    vesk::std::panicking::set_hook([](const vesk::std::panic::PanicHookInfo&) {
      vesk::std::panicking::set_hook([](const vesk::std::panic::PanicHookInfo&) {});
    });
    caught("outer");
    return 0;
  }
  if (strcmp(name, "take_hook_from_hook") == 0) {
    vesk::std::panicking::set_hook(
        [](const vesk::std::panic::PanicHookInfo&) { (void)vesk::std::panicking::take_hook(); });
    caught("outer");
    return 0;
  }
  // Every argument but the program's name, in ArgsOs Debug form, then the
  // same through Args, which panics on one that is not UTF-8.
  if (strcmp(name, "args") == 0) {
    vesk::std::env::ArgsOs os = vesk::std::env::args_os();
    (void)os.next();
    const ::std::string shown = [&] {
      alloc::string::String text;
      (void)core::fmt::write(text, format_args<"{:?}\n">(os));
      return ::std::string(text.as_str().char_data(), text.len());
    }();
    (void)!write(2, shown.data(), shown.size());
    // A fresh iterator, so this pass includes the program's name. The Debug line is already
    // written by then and survives a panic in the loop, which nothing here catches.
    vesk::std::env::Args args = vesk::std::env::args();
    while (args.next().is_some()) {
    }
    return 0;
  }
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  char pid[32];
  const int length = snprintf(pid, sizeof pid, "pid %d\n", static_cast<int>(getpid()));
  (void)!write(2, pid, static_cast<size_t>(length));
  return run(argv[1]);
}
