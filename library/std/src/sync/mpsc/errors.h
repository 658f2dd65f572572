// The errors of the message channels.
//
// Receiving:
// - RecvError: the channel is empty and every sender is gone, so nothing
//   can arrive any more. Display "receiving on a closed channel".
// - TryRecvError: Empty (0), nothing queued right now, Display "receiving
//   on an empty channel"; Disconnected (1), as RecvError, Display
//   "receiving on a closed channel".
// - RecvTimeoutError: Timeout (0), nothing arrived in time, Display "timed
//   out waiting on channel"; Disconnected (1), Display "channel is empty
//   and sending half is closed".
// A RecvError converts to the Disconnected variant of the other two, so
// `VESK_TRY` can pass it on from a function that returns either.
//
// Sending (the message comes back to the caller, never lost):
// - SendError<T>: the receiver is gone. Display "sending on a closed
//   channel", Debug "SendError { .. }" (the message is not shown).
// - TrySendError<T>: Full, a bounded channel has no room (or no receiver
//   is waiting on a rendezvous channel), Display "sending on a full
//   channel", Debug "Full(..)"; Disconnected, as SendError, Display
//   "sending on a closed channel", Debug "Disconnected(..)".
//
// Debug of the receiving errors is the variant's name ("RecvError",
// "Empty", "Disconnected", "Timeout"). Nothing here allocates.
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/primitive/int.h"
#include "core/src/result/result.h"

#include <utility>

namespace vesk::std::sync::mpsc {

struct RecvError {
  friend constexpr bool operator==(RecvError, RecvError) = default;
};

enum class TryRecvError : u8 { Empty = 0, Disconnected = 1 };

enum class RecvTimeoutError : u8 { Timeout = 0, Disconnected = 1 };

// The receiver is gone; `value` is the message that could not be sent.
template <class T> struct SendError { T value; };

template <class T> class TrySendError {
public:
  enum class Kind : u8 { Full = 0, Disconnected = 1 };

  static TrySendError full(T value) { return TrySendError(Kind::Full, ::std::move(value)); }
  static TrySendError disconnected(T value) { return TrySendError(Kind::Disconnected, ::std::move(value)); }

  Kind kind() const { return kind_; }
  bool is_full() const { return kind_ == Kind::Full; }
  bool is_disconnected() const { return kind_ == Kind::Disconnected; }
  // The message that was not sent.
  T& value() { return value_; }
  const T& value() const { return value_; }
  T into_inner() && { return ::std::move(value_); }

private:
  TrySendError(Kind kind, T value) : kind_(kind), value_(::std::move(value)) {}
  Kind kind_;
  T value_;
};

namespace detail {
[[gnu::visibility("default")]] core::fmt::Result send_error_display(core::fmt::Formatter& f);
[[gnu::visibility("default")]] core::fmt::Result send_error_debug(core::fmt::Formatter& f);
[[gnu::visibility("default")]] core::fmt::Result try_send_error_display(bool full, core::fmt::Formatter& f);
[[gnu::visibility("default")]] core::fmt::Result try_send_error_debug(bool full, core::fmt::Formatter& f);
} // namespace detail

} // namespace vesk::std::sync::mpsc

namespace vesk::core::result {
template <> struct ErrorFrom<std::sync::mpsc::TryRecvError, std::sync::mpsc::RecvError> {
  static constexpr std::sync::mpsc::TryRecvError convert(std::sync::mpsc::RecvError) {
    return std::sync::mpsc::TryRecvError::Disconnected;
  }
};
template <> struct ErrorFrom<std::sync::mpsc::RecvTimeoutError, std::sync::mpsc::RecvError> {
  static constexpr std::sync::mpsc::RecvTimeoutError convert(std::sync::mpsc::RecvError) {
    return std::sync::mpsc::RecvTimeoutError::Disconnected;
  }
};
} // namespace vesk::core::result

namespace vesk::core::fmt {
template <> struct Display<std::sync::mpsc::RecvError> {
  [[gnu::visibility("default")]] static Result fmt(const std::sync::mpsc::RecvError&, Formatter& f);
};
template <> struct Debug<std::sync::mpsc::RecvError> {
  [[gnu::visibility("default")]] static Result fmt(const std::sync::mpsc::RecvError&, Formatter& f);
};
template <> struct Display<std::sync::mpsc::TryRecvError> {
  [[gnu::visibility("default")]] static Result fmt(const std::sync::mpsc::TryRecvError& error, Formatter& f);
};
template <> struct Debug<std::sync::mpsc::TryRecvError> {
  [[gnu::visibility("default")]] static Result fmt(const std::sync::mpsc::TryRecvError& error, Formatter& f);
};
template <> struct Display<std::sync::mpsc::RecvTimeoutError> {
  [[gnu::visibility("default")]] static Result fmt(const std::sync::mpsc::RecvTimeoutError& error, Formatter& f);
};
template <> struct Debug<std::sync::mpsc::RecvTimeoutError> {
  [[gnu::visibility("default")]] static Result fmt(const std::sync::mpsc::RecvTimeoutError& error, Formatter& f);
};
template <class T> struct Display<std::sync::mpsc::SendError<T>> {
  static Result fmt(const std::sync::mpsc::SendError<T>&, Formatter& f) {
    return std::sync::mpsc::detail::send_error_display(f);
  }
};
template <class T> struct Debug<std::sync::mpsc::SendError<T>> {
  static Result fmt(const std::sync::mpsc::SendError<T>&, Formatter& f) {
    return std::sync::mpsc::detail::send_error_debug(f);
  }
};
template <class T> struct Display<std::sync::mpsc::TrySendError<T>> {
  static Result fmt(const std::sync::mpsc::TrySendError<T>& error, Formatter& f) {
    return std::sync::mpsc::detail::try_send_error_display(error.is_full(), f);
  }
};
template <class T> struct Debug<std::sync::mpsc::TrySendError<T>> {
  static Result fmt(const std::sync::mpsc::TrySendError<T>& error, Formatter& f) {
    return std::sync::mpsc::detail::try_send_error_debug(error.is_full(), f);
  }
};
} // namespace vesk::core::fmt
