// The default panic report:
//
//   <empty line>
//   thread '<name>' (<kernel thread id>) panicked at <file>:<line>:<column>:
//   <message>
//   <the backtrace, or once per process the note on how to get one>

#include "alloc/src/string/string.h"
#include "core/src/fmt/format_args.h"
#include "core/src/fmt/num.h"
#include "core/src/panic/location_display.h"
#include "core/src/sync/atomic.h"
#include "std/src/io/stdio/output_capture.h"
#include "std/src/panic/backtrace_style.h"
#include "std/src/panicking/panic_count.h"
#include "std/src/panicking/panicking.h"
#include "std/src/sys/backtrace/lock.h"
#include "std/src/sys/stdio/raw_stderr.h"
#include "std/src/sys/thread/os_id.h"
#include "std/src/thread/current.h"

namespace vesk::std::panicking {

namespace {

core::sync::atomic::Atomic<bool> FIRST_PANIC{true};

// The current thread's name, without creating its handle: its own name,
// "main" for the recorded main thread, else "<unnamed>".
Str thread_name() {
  return thread::with_current_name([](Option<Str> name) { return name.is_some() ? *name : Str("<unnamed>"); });
}

// Collects the first line into a stack buffer so that it reaches the
// terminal in one write; reports overflow instead of writing part of it.
class LineBuffer final : public core::fmt::Write {
public:
  core::fmt::Result write_str(Str text) override {
    if (text.len() > sizeof bytes_ - length_) return Err(core::fmt::Error{});
    __builtin_memcpy(bytes_ + length_, text.data(), text.len());
    length_ += text.len();
    return Ok();
  }
  Str text() const { return Str::from_utf8_unchecked(bytes_, length_); }

private:
  u8 bytes_[512];
  usize length_ = 0;
};

// What one report says.
struct Report {
  Str thread_name;
  u64 thread_id;
  const Location* location;
  Str message;
  Option<panic::PanicBacktraceStyle> style;
};

// Writes the report under the backtrace lock, so that reports of
// concurrent panics never interleave; write errors are ignored.
void write_report(core::fmt::Write& destination, const Report& report) {
  const auto guard = sys::backtrace::lock();
  LineBuffer line;
  if (core::fmt::write(line, format_args<"\nthread '{}' ({}) panicked at {}:\n{}\n">(
                                 report.thread_name, report.thread_id, *report.location, report.message))
          .is_ok())
    (void)destination.write_str(line.text());
  else
    (void)core::fmt::write(destination, format_args<"\nthread '{}' ({}) panicked at {}:\n{}\n">(
                                            report.thread_name, report.thread_id, *report.location, report.message));

  if (report.style.is_none()) return;
  switch (*report.style) {
  case panic::PanicBacktraceStyle::Short:
  case panic::PanicBacktraceStyle::Full:
    // FIXME: backtrace capture and printing are not built yet; the "stack
    // backtrace:" block belongs here.
    break;
  case panic::PanicBacktraceStyle::Off:
    if (FIRST_PANIC.exchange(false))
      (void)destination.write_str("note: run with `VESK_BACKTRACE=1` environment variable to display a backtrace\n");
    break;
  }
}

// The captured bytes as a text sink.
class CaptureSink final : public core::fmt::Write {
public:
  explicit CaptureSink(alloc::vec::Vec<u8>& bytes) : bytes_(&bytes) {}
  core::fmt::Result write_str(Str text) override {
    bytes_->extend_from_slice(text.as_bytes<u8>());
    return Ok();
  }

private:
  alloc::vec::Vec<u8>* bytes_;
};

// Calls `write` with where the report goes: the thread's output capture
// when a test harness installed one, else descriptor 2 through the raw
// writer (unbuffered, unlocked). The sink's lock is only tried: a thread
// that panics while it holds its own sink (reading what was captured, say)
// must not wait for itself, so a held sink sends the report to descriptor
// 2 instead. The sink is put back either way.
template <class F> void with_destination(F&& write) {
  auto capture = io::try_set_output_capture(None);
  if (capture.is_ok() && capture.value().is_some()) {
    io::LocalStream sink = ::std::move(*capture.release_value());
    bool captured = false;
    {
      auto& shared = const_cast<sync::poison::Mutex<alloc::vec::Vec<u8>>&>(*sink);
      auto locked = shared.try_lock();
      if (locked.is_ok() || locked.error().is_poisoned()) {
        auto bytes = locked.is_ok() ? locked.release_value() : locked.release_error().into_poison_error().into_inner();
        CaptureSink destination(*bytes);
        write(destination);
        captured = true;
      }
    }
    (void)io::try_set_output_capture(::std::move(sink));
    if (captured) return;
  }
  sys::stdio::RawStderr destination;
  write(destination);
}

} // namespace

} // namespace vesk::std::panicking

namespace vesk::std::panicking {

void default_hook(const panic::PanicHookInfo& info) {
  // A panic during a panic (a destructor panicking while the thread
  // unwinds) always gets the full backtrace.
  Option<panic::PanicBacktraceStyle> style;
  if (!info.force_no_backtrace)
    style = panic_count::get_count() >= 2 ? Option<panic::PanicBacktraceStyle>(panic::PanicBacktraceStyle::Full)
                                          : panic::get_backtrace_style();
  const Report report{thread_name(), sys::thread::gettid(), info.location, panic::payload_as_str(info.payload), style};
  with_destination([&report](core::fmt::Write& destination) { write_report(destination, report); });
}

} // namespace vesk::std::panicking

namespace vesk::std::panic {

Str payload_as_str(core::any::AnyRef payload) {
  if (const Str* text = payload.downcast<Str>()) return *text;
  if (const alloc::string::String* text = payload.downcast<alloc::string::String>()) return text->as_str();
  return "Box<dyn Any>";
}

} // namespace vesk::std::panic

namespace vesk::core::fmt {

Result Display<std::panic::PanicHookInfo>::fmt(const std::panic::PanicHookInfo& info, Formatter& f) {
  VESK_TRY(f.write_fmt(format_args<"panicked at {}">(*info.location)));
  if (info.payload.is<Str>() || info.payload.is<alloc::string::String>())
    return f.write_fmt(format_args<":\n{}">(std::panic::payload_as_str(info.payload)));
  return Ok();
}

} // namespace vesk::core::fmt
