#include "std/src/sys/pal/unix/time.h"

#include "core/src/fmt/builders.h"
#include "core/src/fmt/num.h"
#include "std/src/sys/pal/unix/cvt.h"

namespace vesk::std::sys::pal::time {

namespace {
constexpr core::io::StaticErrorMessage INVALID_TIMESTAMP{"invalid timestamp", core::io::ErrorKind::InvalidData};
} // namespace

core::io::Result<Timespec> Timespec::from_parts(i64 sec, i64 nsec) {
  if (nsec < 0 || nsec >= NANOS_PER_SEC) return Err(core::io::Error::from_static_message(INVALID_TIMESTAMP));
  return Ok(Timespec{sec, static_cast<u32>(nsec)});
}

// The clocks the library reads cannot fail on Linux; a failure here is a
// broken kernel or an invalid clock id.
void detail::clock_gettime_failed() {
  (void)cvt(-1).unwrap();
  __builtin_unreachable();
}

void detail::invalid_clock_reading(long nsec) {
  (void)Timespec::from_parts(0, nsec).unwrap();
  __builtin_unreachable();
}

} // namespace vesk::std::sys::pal::time

namespace vesk::core::fmt {

Result Debug<std::sys::pal::time::Timespec>::fmt(const std::sys::pal::time::Timespec& t, Formatter& f) {
  return f.debug_struct_field2_finish("Timespec", "tv_sec", DebugRef(t.tv_sec), "tv_nsec", DebugRef(t.tv_nsec));
}

} // namespace vesk::core::fmt
