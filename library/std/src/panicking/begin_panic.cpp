// The panic handler that the core entries call, the payload kinds, the hook
// dispatch with its abort rules, and raising.

#include "std/src/panicking/panicking.h"

#include "alloc/src/string/string.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/panic/location_display.h"
#include "core/src/panicking/panicking.h"
#include "std/src/panicking/exception.h"
#include "std/src/panicking/hook.h"
#include "std/src/panicking/panic_count.h"
#include "std/src/panicking/short_backtrace.h"
#include "std/src/sys/pal/unix/abort.h"
#include "std/src/sys/stdio/raw_stderr.h"

namespace vesk::std::panicking {

namespace {

using alloc::boxed::AnyBox;
using alloc::panicking::PanicPayload;
using core::any::AnyRef;
using sys::stdio::abort_with_message;

// A message that is one static text: no allocation until it unwinds.
class StaticStrPayload final : public PanicPayload {
public:
  explicit StaticStrPayload(Str message) : message_(message) {}
  core::fmt::Result fmt(core::fmt::Formatter& f) override { return f.write_str(message_); }
  AnyBox take_box() override { return AnyBox::make(message_); }
  AnyRef get() override { return AnyRef::of(message_); }
  Option<Str> as_str() override { return message_; }

private:
  Str message_;
};

// A formatted message: formatted once, into the String that also becomes
// the payload, when the hook or the unwinding first asks for it.
class FormatStringPayload final : public PanicPayload {
public:
  explicit FormatStringPayload(const core::fmt::Arguments& message) : message_(message) {}
  core::fmt::Result fmt(core::fmt::Formatter& f) override {
    if (string_.is_some()) return f.write_str(string_->as_str());
    return core::fmt::write(f.sink(), message_);
  }
  AnyBox take_box() override {
    alloc::string::String contents = static_cast<alloc::string::String&&>(formatted());
    string_.emplace();
    return AnyBox::make(static_cast<alloc::string::String&&>(contents));
  }
  AnyRef get() override { return AnyRef::of(formatted()); }

private:
  alloc::string::String& formatted() {
    if (string_.is_none()) {
      alloc::string::String text;
      (void)core::fmt::write(text, message_);
      string_.emplace(static_cast<alloc::string::String&&>(text));
    }
    return *string_;
  }
  const core::fmt::Arguments& message_;
  Option<alloc::string::String> string_;
};

// The raw static string of `begin_panic`; asked for twice, it aborts.
class BeginPanicPayload final : public PanicPayload {
public:
  explicit BeginPanicPayload(Str message) : message_(message) {}
  core::fmt::Result fmt(core::fmt::Formatter& f) override { return f.write_str(inner()); }
  AnyBox take_box() override {
    const Str message = inner();
    message_.reset();
    return AnyBox::make(message);
  }
  AnyRef get() override { return AnyRef::of(inner()); }

private:
  Str& inner() {
    if (message_.is_none()) [[unlikely]]
      sys::pal::abort_internal();
    return *message_;
  }
  Option<Str> message_;
};

// Writes the payload's Display for the abort-always report.
struct PayloadDisplay {
  PanicPayload* payload;
};

} // namespace

} // namespace vesk::std::panicking

namespace vesk::core::fmt {
template <> struct Display<std::panicking::PayloadDisplay> {
  static Result fmt(const std::panicking::PayloadDisplay& shown, Formatter& f) { return shown.payload->fmt(f); }
};
} // namespace vesk::core::fmt

namespace vesk::std::panicking {

void panic_with_hook(PanicPayload& payload, const Location& location, bool may_unwind, bool suppress_backtrace) {
  switch (panic_count::increase(true)) {
  case panic_count::PanicVerdict::AbortFlagSet:
    abort_with_message(format_args<"aborting due to panic at {}:\n{}\n">(location, PayloadDisplay{&payload}));
  case panic_count::PanicVerdict::HookReentered: {
    // The payload's own formatting may be what panicked: only its static
    // text is shown.
    const Str text = payload.as_str().unwrap_or(Str());
    abort_with_message(
        format_args<"panicked at {}:\n{}\nthread panicked while processing panic. aborting.\n">(location, text));
  }
  case panic_count::PanicVerdict::Proceed: break;
  }

  const panic::PanicHookInfo info{payload.get(), &location, may_unwind, suppress_backtrace};
  run_hook(info);
  panic_count::finished_panic_hook();

  if (!may_unwind) {
    abort_with_message(format_args<"thread caused non-unwinding panic. aborting.\n">());
  }
  __veskc::vesk_panic(payload);
}

void begin_panic(Str message, const Location& location) {
  __vesk_end_short_backtrace([&] {
    BeginPanicPayload payload(message);
    panic_with_hook(payload, location, true, false);
  });
  __builtin_unreachable();
}

// A caught payload raised again needs no payload object: no hook runs, so
// nothing but the raise would ever ask for it, and its box goes straight
// into the exception. The raise is inline here and nothing with a
// destructor is alive across it, so this is the only library frame the
// unwinder walks, and it has no landing pad.
void resume_unwind(alloc::boxed::AnyBox payload) {
  const u64 global = panic_count::GLOBAL_PANIC_COUNT.fetch_add(1, core::sync::atomic::Ordering::SeqCst) + 1;
  if (global & panic_count::ALWAYS_ABORT_FLAG) {
    abort_with_message(format_args<"aborting due to panic\n">());
  }
  if (panic_count::in_panic_hook()) {
    abort_with_message(format_args<"thread panicked while processing panic. aborting.\n">());
  }
  panic_count::increase_local_for_resume();
  const RawPayload cause = RawPayload::from(static_cast<alloc::boxed::AnyBox&&>(payload));
  detail::failed_to_initiate_panic(detail::raise_exception(cause));
}

} // namespace vesk::std::panicking

namespace __veskc {

extern "C" void vesk_begin_unwind(const vesk::core::panic::PanicInfo& info) {
  vesk::std::panicking::__vesk_end_short_backtrace([&] {
    const vesk::Option<vesk::Str> text = info.message->as_str();
    if (text.is_some()) {
      vesk::std::panicking::StaticStrPayload payload(*text);
      vesk::std::panicking::panic_with_hook(payload, *info.location, info.may_unwind, info.suppress_backtrace);
    }
    vesk::std::panicking::FormatStringPayload payload(*info.message);
    vesk::std::panicking::panic_with_hook(payload, *info.location, info.may_unwind, info.suppress_backtrace);
  });
  __builtin_unreachable();
}

} // namespace __veskc
