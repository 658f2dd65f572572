// The sending halves of a channel.
//
// - Sender<T> (from `channel`): `send` never waits; the queue grows as
//   needed.
// - SyncSender<T> (from `sync_channel`): `send` waits while the channel
//   holds its bound of messages; on a rendezvous channel (bound 0) it
//   waits until the receiver has taken the message. `try_send` never
//   waits: TrySendError Full when there is no room (on a rendezvous
//   channel: unless a receiver is already waiting in a receive).
//
// Every send fails only when the receiver is gone, and then hands the
// message back inside the error (SendError, or TrySendError Disconnected);
// a message that was sent is received exactly once, or destroyed with the
// channel if the receiver goes first. Messages from one sender arrive in
// the order they were sent.
//
// Handles are move-only; `clone()` makes another sender of the same
// channel (any number of threads may each hold one). The channel counts as
// disconnected for its receiver once every sender is destroyed. A
// moved-from handle may only be destroyed or assigned to. Debug:
// "Sender { .. }" and "SyncSender { .. }".
#pragma once

#include "core/src/fmt/formatter.h"
#include "core/src/result/result.h"
#include "std/src/sync/mpsc/errors.h"
#include "std/src/sync/mpsc/shared.h"

#include <utility>

namespace vesk::std::sync::mpsc {

template <class T> class Receiver;
template <class T> struct Channel;
template <class T> struct SyncChannel;

namespace detail {
// The handle part that both senders share.
template <class T> class SenderHandle {
public:
  SenderHandle(SenderHandle&& other) noexcept : shared_(::std::exchange(other.shared_, nullptr)) {}
  SenderHandle& operator=(SenderHandle&& other) noexcept {
    if (this != &other) {
      if (shared_ != nullptr) shared_->drop_sender();
      shared_ = ::std::exchange(other.shared_, nullptr);
    }
    return *this;
  }
  SenderHandle(const SenderHandle&) = delete;
  SenderHandle& operator=(const SenderHandle&) = delete;
  ~SenderHandle() {
    if (shared_ != nullptr) shared_->drop_sender();
  }

protected:
  explicit SenderHandle(Shared<T>* shared) : shared_(shared) {}
  SenderHandle clone_handle() const {
    shared_->add_sender();
    return SenderHandle(shared_);
  }
  Shared<T>* shared_;
};
} // namespace detail

template <class T> class Sender : private detail::SenderHandle<T> {
public:
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender&&) noexcept = default;

  // Queues `message`; Err with the message when the receiver is gone.
  Result<void, SendError<T>> send(T message) const { return this->shared_->send_unbounded(::std::move(message)); }

  [[nodiscard]] Sender clone() const { return Sender(this->clone_handle()); }

private:
  friend struct Channel<T>;
  explicit Sender(detail::Shared<T>* shared) : detail::SenderHandle<T>(shared) {}
  explicit Sender(detail::SenderHandle<T>&& handle) : detail::SenderHandle<T>(::std::move(handle)) {}
};

template <class T> class SyncSender : private detail::SenderHandle<T> {
public:
  SyncSender(SyncSender&&) noexcept = default;
  SyncSender& operator=(SyncSender&&) noexcept = default;

  // Sends `message`, waiting for room (or, on a rendezvous channel, for the
  // receiver to take it); Err with the message when the receiver is gone,
  // also when it goes while this call waits.
  Result<void, SendError<T>> send(T message) const {
    auto sent = this->shared_->send_bounded(::std::move(message), true);
    if (sent.is_ok()) return Ok();
    return Err(SendError<T>{sent.release_error().into_inner()});
  }

  // Sends `message` if that needs no waiting; Err Full or Disconnected,
  // with the message, otherwise.
  Result<void, TrySendError<T>> try_send(T message) const {
    return this->shared_->send_bounded(::std::move(message), false);
  }

  [[nodiscard]] SyncSender clone() const { return SyncSender(this->clone_handle()); }

private:
  friend struct SyncChannel<T>;
  explicit SyncSender(detail::Shared<T>* shared) : detail::SenderHandle<T>(shared) {}
  explicit SyncSender(detail::SenderHandle<T>&& handle) : detail::SenderHandle<T>(::std::move(handle)) {}
};

namespace detail {
[[gnu::visibility("default")]] core::fmt::Result debug_handle(Str name, core::fmt::Formatter& f);
} // namespace detail

} // namespace vesk::std::sync::mpsc

namespace vesk::core::fmt {
template <class T> struct Debug<std::sync::mpsc::Sender<T>> {
  static Result fmt(const std::sync::mpsc::Sender<T>&, Formatter& f) {
    return std::sync::mpsc::detail::debug_handle("Sender", f);
  }
};
template <class T> struct Debug<std::sync::mpsc::SyncSender<T>> {
  static Result fmt(const std::sync::mpsc::SyncSender<T>&, Formatter& f) {
    return std::sync::mpsc::detail::debug_handle("SyncSender", f);
  }
};
} // namespace vesk::core::fmt
