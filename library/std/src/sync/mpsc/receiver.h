// The receiving half of a channel.
//
// - `recv()`: the next message, waiting for one; RecvError once the
//   channel is empty and every sender is gone.
// - `try_recv()`: the next message if one is there; TryRecvError Empty, or
//   Disconnected as above. On a rendezvous channel a message is there only
//   while a sender waits in `send`.
// - `recv_timeout(d)`, `recv_deadline(t)`: as `recv`, giving up with
//   RecvTimeoutError Timeout after `d` (a duration too large for the clock
//   waits without limit) or at the instant `t`; Disconnected as above.
// - `iter()`: `for (T message : receiver.iter())` receives until the
//   channel is empty and disconnected; `try_iter()` stops at the first
//   empty moment instead.
//
// Messages still queued after every sender is gone are received first: a
// disconnection never loses one. Destroying the receiver destroys what is
// still queued and makes every send fail.
//
// There is one receiver per channel; it is move-only, and one thread at a
// time uses it (concurrent receives are not a data race, but messages then
// split between the threads in no defined way). A moved-from receiver may
// only be destroyed or assigned to. Debug: "Receiver { .. }".
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/option/option.h"
#include "core/src/result/result.h"
#include "core/src/time/duration.h"
#include "std/src/sync/mpsc/errors.h"
#include "std/src/sync/mpsc/sender.h"
#include "std/src/sync/mpsc/shared.h"
#include "std/src/time/instant.h"

#include <cstddef>
#include <utility>

namespace vesk::std::sync::mpsc {

template <class T> class Receiver {
public:
  Receiver(Receiver&& other) noexcept : shared_(::std::exchange(other.shared_, nullptr)) {}
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      if (shared_ != nullptr) shared_->drop_receiver();
      shared_ = ::std::exchange(other.shared_, nullptr);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() {
    if (shared_ != nullptr) shared_->drop_receiver();
  }

  Result<T, RecvError> recv() const {
    auto received = shared_->recv(detail::Wait::forever());
    if (received.is_ok()) return Ok(::std::move(received).release_value());
    return Err(RecvError{});
  }

  Result<T, TryRecvError> try_recv() const {
    auto received = shared_->recv(detail::Wait::none());
    if (received.is_ok()) return Ok(::std::move(received).release_value());
    return Err(received.release_error() == detail::RecvFailure::Empty ? TryRecvError::Empty
                                                                      : TryRecvError::Disconnected);
  }

  Result<T, RecvTimeoutError> recv_timeout(core::time::Duration timeout) const {
    return timed(detail::Wait::after(timeout));
  }
  Result<T, RecvTimeoutError> recv_deadline(time::Instant deadline) const {
    return timed(detail::Wait::until(deadline));
  }

  // The messages as a range; `Blocking` chooses between `iter` and
  // `try_iter`.
  template <bool Blocking> class Messages {
  public:
    class iterator {
    public:
      using value_type = T;
      using difference_type = ::std::ptrdiff_t;
      T operator*() { return ::std::move(current_).unwrap(); }
      iterator& operator++() {
        advance();
        return *this;
      }
      bool operator==(::std::nullptr_t) const { return current_.is_none(); }

    private:
      friend class Messages;
      explicit iterator(const Receiver* receiver) : receiver_(receiver) { advance(); }
      void advance() {
        auto received = Blocking ? receiver_->shared_->recv(detail::Wait::forever())
                                 : receiver_->shared_->recv(detail::Wait::none());
        current_ = None;
        if (received.is_ok()) current_ = ::std::move(received).release_value();
      }
      const Receiver* receiver_;
      Option<T> current_;
    };
    iterator begin() const { return iterator(receiver_); }
    ::std::nullptr_t end() const { return nullptr; }

  private:
    friend class Receiver;
    explicit Messages(const Receiver* receiver) : receiver_(receiver) {}
    const Receiver* receiver_;
  };

  Messages<true> iter() const { return Messages<true>(this); }
  Messages<false> try_iter() const { return Messages<false>(this); }

private:
  friend struct Channel<T>;
  friend struct SyncChannel<T>;
  explicit Receiver(detail::Shared<T>* shared) : shared_(shared) {}

  Result<T, RecvTimeoutError> timed(detail::Wait wait) const {
    auto received = shared_->recv(wait);
    if (received.is_ok()) return Ok(::std::move(received).release_value());
    return Err(received.release_error() == detail::RecvFailure::Timeout ? RecvTimeoutError::Timeout
                                                                        : RecvTimeoutError::Disconnected);
  }

  detail::Shared<T>* shared_;
};

} // namespace vesk::std::sync::mpsc

namespace vesk::core::fmt {
template <class T> struct Debug<std::sync::mpsc::Receiver<T>> {
  static Result fmt(const std::sync::mpsc::Receiver<T>&, Formatter& f) {
    return std::sync::mpsc::detail::debug_handle("Receiver", f);
  }
};
} // namespace vesk::core::fmt
