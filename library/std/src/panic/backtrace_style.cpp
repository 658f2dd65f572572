#include "std/src/panic/backtrace_style.h"

#include <atomic>

#include <stdlib.h>
#include <string.h>

namespace vesk::std::panic {

namespace {

// The cached style plus one; 0 while undecided.
::std::atomic<u8> SHOULD_CAPTURE{0};

PanicBacktraceStyle from_environment() {
  // FIXME: read through the environment lock once the environment module
  // exists; until then a concurrent setenv may race with this read.
  const char* value = ::getenv("VESK_BACKTRACE");
  if (value == nullptr) return PanicBacktraceStyle::Off;
  if (::strcmp(value, "full") == 0) return PanicBacktraceStyle::Full;
  if (::strcmp(value, "0") == 0) return PanicBacktraceStyle::Off;
  return PanicBacktraceStyle::Short;
}

} // namespace

Option<PanicBacktraceStyle> get_backtrace_style() {
  const u8 cached = SHOULD_CAPTURE.load(::std::memory_order_acquire);
  if (cached >= 1 && cached <= 3) return static_cast<PanicBacktraceStyle>(cached - 1);

  const PanicBacktraceStyle style = from_environment();
  u8 expected = 0;
  if (!SHOULD_CAPTURE.compare_exchange_strong(expected, static_cast<u8>(static_cast<u8>(style) + 1),
                                              ::std::memory_order_acq_rel, ::std::memory_order_acquire))
    return static_cast<PanicBacktraceStyle>(expected - 1); // another thread decided first
  return style;
}

void set_backtrace_style(PanicBacktraceStyle style) {
  SHOULD_CAPTURE.store(static_cast<u8>(static_cast<u8>(style) + 1), ::std::memory_order_release);
}

} // namespace vesk::std::panic
