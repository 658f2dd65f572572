#include "std/src/panic/backtrace_style.h"

#include "core/src/sync/atomic.h"
#include "std/src/sys/env/unix.h"

namespace vesk::std::panic {

namespace {

// The cached style plus one; 0 while undecided.
core::sync::atomic::Atomic<u8> SHOULD_CAPTURE{0};

// Read in place under the environment lock: the panic and allocation-
// failure paths must not allocate for it.
PanicBacktraceStyle from_environment() {
  return sys::env::with_var("VESK_BACKTRACE", [](Option<Slice<u8>> value) {
    if (value.is_none()) return PanicBacktraceStyle::Off;
    // Any other value, invalid UTF-8 included, asks for the short form.
    const OsStr text = OsStr::from_bytes(*value);
    if (text == OsStr("full")) return PanicBacktraceStyle::Full;
    if (text == OsStr("0")) return PanicBacktraceStyle::Off;
    return PanicBacktraceStyle::Short;
  });
}

} // namespace

Option<PanicBacktraceStyle> get_backtrace_style() {
  const u8 cached = SHOULD_CAPTURE.load(core::sync::atomic::memory_order_acquire);
  if (cached >= 1 && cached <= 3) return static_cast<PanicBacktraceStyle>(cached - 1);

  const PanicBacktraceStyle style = from_environment();
  u8 expected = 0;
  if (!SHOULD_CAPTURE.compare_exchange_strong(expected, static_cast<u8>(static_cast<u8>(style) + 1),
                                              core::sync::atomic::memory_order_acq_rel,
                                              core::sync::atomic::memory_order_acquire))
    return static_cast<PanicBacktraceStyle>(expected - 1); // another thread decided first
  return style;
}

void set_backtrace_style(PanicBacktraceStyle style) {
  SHOULD_CAPTURE.store(static_cast<u8>(static_cast<u8>(style) + 1), core::sync::atomic::memory_order_release);
}

} // namespace vesk::std::panic
