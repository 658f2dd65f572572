// The text forms of the channel errors.
#include "std/src/sync/mpsc/errors.h"

namespace vesk::std::sync::mpsc::detail {

// The SendError templates in the header forward here without the message, so one copy serves every
// T, and T needs no text form of its own.
core::fmt::Result send_error_display(core::fmt::Formatter& f) { return f.pad("sending on a closed channel"); }
core::fmt::Result send_error_debug(core::fmt::Formatter& f) { return f.pad("SendError { .. }"); }

// The error's kind arrives as a bool to keep this free of T: true is Full, false is Disconnected,
// which reads the same as a SendError.
core::fmt::Result try_send_error_display(bool full, core::fmt::Formatter& f) {
  if (full) return f.pad("sending on a full channel");
  return f.pad("sending on a closed channel");
}
core::fmt::Result try_send_error_debug(bool full, core::fmt::Formatter& f) {
  // The dots stand for the unsent message, which is not passed in.
  if (full) return f.pad("Full(..)");
  return f.pad("Disconnected(..)");
}

} // namespace vesk::std::sync::mpsc::detail

namespace vesk::core::fmt {

using std::sync::mpsc::RecvError;
using std::sync::mpsc::RecvTimeoutError;
using std::sync::mpsc::TryRecvError;

Result Display<RecvError>::fmt(const RecvError&, Formatter& f) { return f.pad("receiving on a closed channel"); }
Result Debug<RecvError>::fmt(const RecvError&, Formatter& f) { return f.pad("RecvError"); }

Result Display<TryRecvError>::fmt(const TryRecvError& error, Formatter& f) {
  // Anything but Empty falls through to the closed text, so a new variant would need its own test
  // here and in the Debug form.
  if (error == TryRecvError::Empty) return f.pad("receiving on an empty channel");
  return f.pad("receiving on a closed channel");
}
Result Debug<TryRecvError>::fmt(const TryRecvError& error, Formatter& f) {
  if (error == TryRecvError::Empty) return f.pad("Empty");
  return f.pad("Disconnected");
}

Result Display<RecvTimeoutError>::fmt(const RecvTimeoutError& error, Formatter& f) {
  if (error == RecvTimeoutError::Timeout) return f.pad("timed out waiting on channel");
  // Worded differently from the Disconnected text of TryRecvError, though a RecvError converts to
  // either.
  return f.pad("channel is empty and sending half is closed");
}
Result Debug<RecvTimeoutError>::fmt(const RecvTimeoutError& error, Formatter& f) {
  if (error == RecvTimeoutError::Timeout) return f.pad("Timeout");
  // Same word as for TryRecvError, so the debug text alone does not name the error's type.
  return f.pad("Disconnected");
}

} // namespace vesk::core::fmt
