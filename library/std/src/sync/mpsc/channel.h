// Message channels: many senders, one receiver, messages in the order
// each sender sent them.
//
//   auto [sender, receiver] = mpsc::channel<int>();
//   ::std::thread worker([tx = sender.clone()] { (void)tx.send(42); });
//   int answer = receiver.recv().value();      // waits for the message
//
// - `channel<T>()`: an unbounded channel; sending never waits. The queue
//   lives on the heap and grows (doubling) as messages wait in it.
// - `sync_channel<T>(bound)`: a bounded channel; a send waits while
//   `bound` messages wait. `sync_channel<T>(0)` is a rendezvous: each send
//   waits until the receiver has taken its message, and nothing is ever
//   buffered.
// Both return the pair (the sender, the receiver) as a struct that
// structured bindings take apart. The shared block is allocated here and
// freed by the last handle; an allocation failure goes to the
// allocation-failure handler. T must be nothrow-movable (messages move in
// and out under the channel's lock).
//
// See sender.h and receiver.h for the operations, errors and
// disconnection; errors.h for the error values.
#pragma once

#include "core/src/primitive/int.h"
#include "std/src/sync/mpsc/errors.h"
#include "std/src/sync/mpsc/receiver.h"
#include "std/src/sync/mpsc/sender.h"
#include "std/src/sync/mpsc/shared.h"
#include "std/src/sync/mpsc/zero_token.h"

namespace vesk::std::sync::mpsc {

template <class T> struct Channel {
  Sender<T> sender;
  Receiver<T> receiver;

  static Channel make() {
    detail::Shared<T>* shared = detail::Shared<T>::make(None);
    return Channel{Sender<T>(shared), Receiver<T>(shared)};
  }
};

template <class T> struct SyncChannel {
  SyncSender<T> sender;
  Receiver<T> receiver;

  static SyncChannel make(usize bound) {
    detail::Shared<T>* shared = detail::Shared<T>::make(Option<usize>(bound));
    return SyncChannel{SyncSender<T>(shared), Receiver<T>(shared)};
  }
};

template <class T> [[nodiscard]] Channel<T> channel() { return Channel<T>::make(); }
template <class T> [[nodiscard]] SyncChannel<T> sync_channel(usize bound) { return SyncChannel<T>::make(bound); }

} // namespace vesk::std::sync::mpsc
