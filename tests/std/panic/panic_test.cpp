// Panics unwinding through C++ frames to a catch point, the payloads they
// carry, and every way the panic path ends a process.

#include "alloc/src/fmt/format.h"
#include "alloc/src/string/string.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/panic/location_display.h"
#include "core/src/panicking/panicking.h"
#include "std/src/panic/catch_unwind.h"
#include "std/src/panicking/panic_count.h"
#include "std/src/panicking/panicking.h"
#include "support/child.h"
#include "support/sink.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>

namespace {

using namespace vesk;
using vesk::std::panic::catch_unwind;
using vesk::testing::run_program;

constexpr Location HERE{"test.vsk", 1, 1};

struct Guard {
  int* dropped;
  bool* saw_panicking;
  ~Guard() {
    ++*dropped;
    *saw_panicking = vesk::std::panicking::thread_is_panicking();
  }
};

// Every path that returns recurses: the others end in a panic, which g++
// counts as infinite recursion.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
[[gnu::noinline]] int descend(int depth, int* dropped, bool* saw_panicking) {
  Guard guard{dropped, saw_panicking};
  if (depth > 0) return descend(depth - 1, dropped, saw_panicking) + 1;
  core::panicking::panic("deep down", HERE);
}
#pragma GCC diagnostic pop

TEST(CatchUnwind, ReturnsTheResultWhenNothingPanics) {
  auto result = catch_unwind([] { return 41 + 1; });
  ASSERT_TRUE(result.is_ok());
  EXPECT_EQ(result.value(), 42);
  EXPECT_TRUE(catch_unwind([] {}).is_ok());
}

// Opaque to the optimiser, so the value really comes back from a call.
template <class T> [[gnu::noinline]] T opaque(T value) {
  asm volatile("" : "+r"(value));
  return value;
}
enum class Shade : u8 { Dark = 0xF0 };
const int SOME_INT = 0;
struct Wide {
  u64 a, b, c;
};

// Integers, enumerations and pointers come back in the catch point's result
// register, of which only the value's own low bytes count; every other
// result is built in a slot of the caller. A wrong width, a sign lost or a
// stale upper byte would change one of these.
TEST(CatchUnwind, ResultsOfEveryKindComeBackIntact) {
  EXPECT_EQ(catch_unwind([] { return opaque(true); }).value(), true);
  EXPECT_EQ(catch_unwind([] { return opaque(false); }).value(), false);
  EXPECT_EQ(catch_unwind([] { return opaque(i8{-2}); }).value(), -2);
  EXPECT_EQ(catch_unwind([] { return opaque(u16{0xFFFE}); }).value(), 0xFFFE);
  EXPECT_EQ(catch_unwind([] { return opaque(i32{-2147483647 - 1}); }).value(), -2147483647 - 1);
  EXPECT_EQ(catch_unwind([] { return opaque(~u64{0} - 1); }).value(), ~u64{0} - 1);
  EXPECT_EQ(catch_unwind([] { return opaque(Shade::Dark); }).value(), Shade::Dark);
  EXPECT_EQ(catch_unwind([] { return opaque(&SOME_INT); }).value(), &SOME_INT);

  auto text = catch_unwind([] { return alloc::string::String::from(Str("built in the caller's slot")); });
  ASSERT_TRUE(text.is_ok());
  EXPECT_EQ(vesk::testing::view(text.value().as_str()), "built in the caller's slot");
  auto wide = catch_unwind([] { return Wide{opaque(u64{1}), 2, opaque(u64{3})}; });
  ASSERT_TRUE(wide.is_ok());
  EXPECT_EQ(wide.value().a + wide.value().b * 10 + wide.value().c * 100, 321u);

  // A callable given as a const reference runs as such.
  const auto constant = [] { return opaque(7); };
  EXPECT_EQ(catch_unwind(constant).value(), 7);
}

int plain_function() { return opaque(40) + 2; }
[[noreturn]] void panicking_function() { core::panicking::panic("from a function", HERE); }
String text_function() { return String::from(Str("from a function")); }
struct Adder {
  int base;
  int operator()() { return base + opaque(1); }
};

// Every kind of callable that takes no arguments, by value and by
// reference. Functions once did not compile: the callable's address was
// taken as an object pointer.
TEST(CatchUnwind, AcceptsEveryCallable) {
  EXPECT_EQ(catch_unwind(plain_function).value(), 42);
  EXPECT_EQ(catch_unwind(&plain_function).value(), 42);
  int (*const pointer)() = &plain_function;
  EXPECT_EQ(catch_unwind(pointer).value(), 42);
  int (&reference)() = plain_function;
  EXPECT_EQ(catch_unwind(reference).value(), 42);
  EXPECT_EQ(vesk::testing::view(catch_unwind(text_function).value().as_str()), "from a function");
  Adder adder{9};
  EXPECT_EQ(catch_unwind(adder).value(), 10);
  EXPECT_EQ(catch_unwind(Adder{19}).value(), 20);

  ::testing::internal::CaptureStderr();
  auto caught = catch_unwind(panicking_function);
  (void)::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(caught.is_err());
  EXPECT_EQ(vesk::testing::view(*caught.release_error().downcast_ref<Str>()), "from a function");

  vesk::std::panic::abort_on_unwind(plain_function);
}

TEST(CatchUnwind, RunsEveryDestructorAndHandsBackThePayload) {
  int dropped = 0;
  bool saw_panicking = false;
  auto result = catch_unwind([&] { return descend(9, &dropped, &saw_panicking); });
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(dropped, 10) << "one guard per frame";
  EXPECT_TRUE(saw_panicking) << "destructors run while the thread is panicking";
  EXPECT_FALSE(vesk::std::panicking::thread_is_panicking()) << "the catch lowers the count";
  EXPECT_EQ(vesk::std::panicking::panic_count::get_count(), 0u);

  vesk::std::panic::Payload payload = result.release_error();
  const Str* message = payload.downcast_ref<Str>();
  ASSERT_NE(message, nullptr) << "a literal message downcasts to a static string";
  EXPECT_EQ(vesk::testing::view(*message), "deep down");
  EXPECT_EQ(payload.downcast_ref<int>(), nullptr);
}

struct PanicsWhenShown {};

} // namespace

template <> struct vesk::core::fmt::Display<PanicsWhenShown> {
  static Result fmt(const PanicsWhenShown&, Formatter&) { core::panicking::panic("shown", HERE); }
};

namespace {

// The panic starts in a formatting function called from the library's
// format, whose frame owns the String under construction: unwinding through
// it frees that String (the leak checker of the sanitized build says so).
TEST(CatchUnwind, UnwindsThroughLibraryFramesRunningTheirDestructors) {
  auto caught = catch_unwind([] {
    return alloc::fmt::format(format_args<"a literal long enough to allocate a buffer: {}">(PanicsWhenShown{}));
  });
  ASSERT_TRUE(caught.is_err());
  EXPECT_EQ(vesk::testing::view(*caught.release_error().downcast_ref<Str>()), "shown");
}

TEST(CatchUnwind, FormattedMessagesBecomeStringPayloads) {
  auto caught = catch_unwind([] { core::panicking::panic_fmt(format_args<"x = {}, y = {:?}">(5, true), HERE); });
  ASSERT_TRUE(caught.is_err());
  vesk::std::panic::Payload payload = caught.release_error();
  const alloc::string::String* text = payload.downcast_ref<alloc::string::String>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(vesk::testing::view(text->as_str()), "x = 5, y = true");
  EXPECT_EQ(vesk::testing::view(vesk::std::panic::payload_as_str(payload.as_ref())), "x = 5, y = true");
}

TEST(PanicInfo, DisplaysLocationAndMessage) {
  const core::fmt::Arguments message = format_args<"plain">();
  const core::panic::PanicInfo info{&message, &HERE, true, false};
  EXPECT_EQ(vesk::testing::format(format_args<"{}">(info)), "panicked at test.vsk:1:1:\nplain");
  const Str text = "hello";
  const vesk::std::panic::PanicHookInfo hook{core::any::AnyRef::of(text), &HERE, true, false};
  EXPECT_EQ(vesk::testing::format(format_args<"{}">(hook)), "panicked at test.vsk:1:1:\nhello");
  const int other = 3;
  const vesk::std::panic::PanicHookInfo opaque{core::any::AnyRef::of(other), &HERE, true, false};
  EXPECT_EQ(vesk::testing::format(format_args<"{}">(opaque)), "panicked at test.vsk:1:1");
}

TEST(CatchUnwind, ResumeUnwindRaisesTheSamePayloadWithoutAReport) {
  auto first = catch_unwind([] { core::panicking::panic("original", HERE); });
  ASSERT_TRUE(first.is_err());
  vesk::std::panic::Payload payload = first.release_error();
  const void* identity = payload.as_ref().raw();

  auto second =
      catch_unwind([&] { vesk::std::panicking::resume_unwind(static_cast<vesk::std::panic::Payload&&>(payload)); });
  ASSERT_TRUE(second.is_err());
  vesk::std::panic::Payload again = second.release_error();
  EXPECT_EQ(again.as_ref().raw(), identity) << "the same object comes back";
  EXPECT_FALSE(vesk::std::panicking::thread_is_panicking());
}

TEST(CatchUnwind, PanicsNestInsideCatchPoints) {
  auto outer = catch_unwind([] {
    auto inner = catch_unwind([] { core::panicking::panic("inner", HERE); });
    EXPECT_TRUE(inner.is_err());
    core::panicking::panic("outer", HERE);
  });
  ASSERT_TRUE(outer.is_err());
  EXPECT_EQ(vesk::testing::view(*outer.release_error().downcast_ref<Str>()), "outer");
}

TEST(CatchUnwind, AnyValueAsPayload) {
  auto caught = catch_unwind([] { vesk::std::panicking::resume_unwind(alloc::boxed::AnyBox::make(1234)); });
  ASSERT_TRUE(caught.is_err());
  vesk::std::panic::Payload payload = caught.release_error();
  EXPECT_EQ(vesk::testing::view(vesk::std::panic::payload_as_str(payload.as_ref())), "Box<dyn Any>");
  const Option<int> value = payload.downcast<int>();
  ASSERT_TRUE(value.is_some());
  EXPECT_EQ(*value, 1234);
}

// The report's first line carries the kernel thread id, which varies.
const ::std::string REPORT = "\nthread '(main|<unnamed>)' \\([0-9]+\\) panicked at ";
const ::std::string NOTE = "note: run with `VESK_BACKTRACE=1` environment variable to display a backtrace\n";

::std::string escape(const ::std::string& text) {
  static const ::std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return ::std::regex_replace(text, special, R"(\$&)");
}

TEST(PanicAborts, EveryFailureEndsTheProcessWithItsText) {
  // No VESK_BACKTRACE: the note is printed. Two copies of the library in one
  // process are what one case is about, which a sanitizer would report.
  const ::std::vector<::std::string> env{"PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_odr_violation=0"};
  const struct {
    const char* name;
    ::std::string stderr_pattern;
    int exit_code; // -1: killed by SIGABRT
  } cases[] = {
      {"abort_flag", escape("aborting due to panic at cases.vsk:7:3:\nboom 7\n"), -1},
      {"panic_in_hook",
       escape("panicked at cases.vsk:7:3:\ninner\nthread panicked while processing panic. aborting.\n"), -1},
      {"second_runtime",
       REPORT + escape("cases.vsk:7:3:\nraised by the first copy\n" + NOTE +
                       "fatal runtime error: Vesk cannot catch foreign exceptions, aborting\n"),
       -1},
      {"no_memory_for_payload",
       REPORT + escape("cases.vsk:7:3:\ncannot box me\n" + NOTE + "memory allocation of 16 bytes failed\n" + NOTE), -1},
      {"no_memory_for_exception",
       REPORT + escape("cases.vsk:7:3:\ncannot raise me\n" + NOTE + "memory allocation of 64 bytes failed\n" + NOTE),
       -1},
      {"resume_in_hook", escape("thread panicked while processing panic. aborting.\n"), -1},
      {"nounwind",
       REPORT + escape("library/core/src/panicking/panicking.cpp:225:5:\nmust not unwind\n" + NOTE +
                       "thread caused non-unwinding panic. aborting.\n"),
       -1},
      {"no_catch_point",
       REPORT + escape("cases.vsk:7:3:\nnobody catches this\n" + NOTE +
                       "fatal runtime error: failed to initiate panic, error 5, aborting\n"),
       -1},
      {"foreign_thread",
       "\nthread '<unnamed>' \\([0-9]+\\) panicked at " +
           escape("cases.vsk:7:3:\non a foreign thread\n" + NOTE +
                  "fatal runtime error: failed to initiate panic, error 5, aborting\n"),
       -1},
      {"foreign_exception", escape("fatal runtime error: Vesk cannot catch foreign exceptions, aborting\n"), -1},
      {"swallowed",
       REPORT + escape("cases.vsk:7:3:\nswallow me\n" + NOTE +
                       "fatal runtime error: Vesk panics must be rethrown, aborting\n"),
       -1},
      {"rethrown", REPORT + escape("cases.vsk:7:3:\nthrough a C++ catch\n" + NOTE), 3},
      {"cannot_unwind",
       REPORT + escape("cases.vsk:7:3:\nescapes\n" + NOTE) + REPORT +
           escape("library/core/src/panicking/panicking.cpp:225:5:\npanic in a function that cannot unwind\n"
                  "thread caused non-unwinding panic. aborting.\n"),
       -1},
      {"resume_with_abort_flag", REPORT + escape("cases.vsk:7:3:\nfirst\n" + NOTE + "aborting due to panic\n"), -1},
  };
  for (const auto& c : cases) {
    const auto result = run_program("panic_cases", {c.name}, &env);
    if (result.exited_with(77)) continue; // needs its own malloc, which a sanitizer does not allow
    EXPECT_TRUE(::std::regex_match(result.err, ::std::regex(c.stderr_pattern))) << c.name << ": stderr was\n"
                                                                                << result.err;
    if (c.exit_code < 0)
      EXPECT_TRUE(result.killed_by(SIGABRT)) << c.name << ": status " << result.status;
    else
      EXPECT_TRUE(result.exited_with(c.exit_code)) << c.name << ": status " << result.status;
  }
}

// What the library reports when a panic reaches the C++ runtime's
// terminate path: its handler, installed by the first panic, sees a panic
// in flight on the thread. g++-built programs used to end with the
// runtime's "terminate called without an active exception", since g++'s
// personality routine calls the terminate path directly for an exception
// that is not C++'s.
const ::std::string CANNOT_UNWIND =
    REPORT + escape("library/core/src/panicking/panicking.cpp:225:5:\npanic in a function that cannot unwind\n"
                    "thread caused non-unwinding panic. aborting.\n");

// A noexcept frame run by the library's personality routine. g++ gives it
// no call site for the panic to cross: the search fails and the raise
// reports error 3. clang's catch-all pad catches it and ends in the C++
// runtime's std::terminate.
TEST(PanicAborts, APanicCannotCrossANoexceptFrame) {
  const ::std::vector<::std::string> env{"PATH=/usr/bin:/bin"};
  const auto result = run_program("noexcept_crossing", {}, &env);
  EXPECT_TRUE(result.killed_by(SIGABRT)) << result.status;
#if defined(__clang__)
  const ::std::string tail = CANNOT_UNWIND;
#else
  const ::std::string tail = escape("fatal runtime error: failed to initiate panic, error 3, aborting\n");
#endif
  EXPECT_TRUE(::std::regex_match(result.err, ::std::regex(REPORT + escape("cases.vsk:9:1:\ncrossing\n" + NOTE) + tail)))
      << result.err;
}

// Ordinary C++ frames with the C++ runtime's personality routine: a
// destructor that is implicitly noexcept, and one that panics while another
// panic unwinds. Both abort, never by a signal other than SIGABRT.
//
// With the runtime's own handler put back (`own_handler`), clang's pad has
// handed it our exception, which it takes for a dependent C++ one: it reads
// the word before the object, which must lead to the panic's type record
// (it once led into the heap: a segfault), then rethrows, catches and
// destroys the exception, which our cleanup reports. g++'s path hands it
// nothing.
TEST(PanicAborts, APanicReachingTheCxxTerminatePathAborts) {
  const ::std::vector<::std::string> env{"PATH=/usr/bin:/bin"};
#if defined(__clang__)
  const ::std::string runtime_report =
      escape("terminate called after throwing an instance of 'panic in a function that cannot unwind'\n"
             "fatal runtime error: Vesk panics must be rethrown, aborting\n");
#else
  const ::std::string runtime_report = escape("terminate called without an active exception\n");
#endif
  const struct {
    const char* name;
    ::std::string reports;
  } cases[] = {
      {"noexcept_destructor", REPORT + escape("cases.vsk:11:1:\nfrom a noexcept destructor\n" + NOTE) + CANNOT_UNWIND},
      {"panic_while_unwinding", REPORT + escape("cases.vsk:11:1:\nfirst\n" + NOTE) + REPORT +
                                    escape("cases.vsk:11:1:\nsecond\n") + CANNOT_UNWIND},
      {"own_handler", REPORT + escape("cases.vsk:11:1:\ncaught\n" + NOTE) + REPORT +
                          escape("cases.vsk:11:1:\nfrom a noexcept destructor\n") + runtime_report},
  };
  for (const auto& c : cases) {
    const auto result = run_program("cxx_terminate", {c.name}, &env);
    EXPECT_TRUE(result.killed_by(SIGABRT)) << c.name << ": status " << result.status;
    EXPECT_TRUE(::std::regex_match(result.err, ::std::regex(c.reports))) << c.name << ": stderr was\n" << result.err;
  }
}

} // namespace
