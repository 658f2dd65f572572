#include "std/src/panic/backtrace_style.h"

#include "core/src/str/converts.h"
#include "std/src/sys/env/getenv.h"
#include "core/src/sync/atomic.h"


namespace vesk::std::panic {

namespace {

// The cached style plus one; 0 while undecided.
core::sync::atomic::Atomic<u8> SHOULD_CAPTURE{0};

PanicBacktraceStyle from_environment() {
  const Option<Slice<u8>> value = sys::env::getenv_bytes("VESK_BACKTRACE");
  if (value.is_none()) return PanicBacktraceStyle::Off;
  // Any other value, invalid UTF-8 included, asks for the short form.
  const auto text_or_error = core::str::from_utf8(*value);
  const Str text = text_or_error.is_ok() ? text_or_error.value() : Str("");
  if (text == Str("full")) return PanicBacktraceStyle::Full;
  if (text == Str("0")) return PanicBacktraceStyle::Off;
  return PanicBacktraceStyle::Short;
}

} // namespace

Option<PanicBacktraceStyle> get_backtrace_style() {
  const u8 cached = SHOULD_CAPTURE.load(core::sync::atomic::memory_order_acquire);
  if (cached >= 1 && cached <= 3) return static_cast<PanicBacktraceStyle>(cached - 1);

  const PanicBacktraceStyle style = from_environment();
  u8 expected = 0;
  if (!SHOULD_CAPTURE.compare_exchange_strong(expected, static_cast<u8>(static_cast<u8>(style) + 1),
                                              core::sync::atomic::memory_order_acq_rel, core::sync::atomic::memory_order_acquire))
    return static_cast<PanicBacktraceStyle>(expected - 1); // another thread decided first
  return style;
}

void set_backtrace_style(PanicBacktraceStyle style) {
  SHOULD_CAPTURE.store(static_cast<u8>(static_cast<u8>(style) + 1), core::sync::atomic::memory_order_release);
}

} // namespace vesk::std::panic
